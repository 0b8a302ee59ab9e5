#include "effects/GrainTextures.h"

#include "effects/FilmGrain.h"
#include "image/ContentPackBuilder.h"
#include "image/SxContentPack.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane
{
namespace
{
    // One item of the pack, decoded by its first caller while later callers wait.
    struct SharedTexture
    {
        std::once_flag decoded;
        Retained<SxImageAlphaByte> texture;
    };

    std::mutex packLock;
    std::shared_ptr<const ContentPack> replacementPack;
    // The current pack's decoded items by item index; emptied when the pack changes.
    std::vector<std::shared_ptr<SharedTexture>> sharedTextures;

    std::shared_ptr<const ContentPack> productPack()
    {
        // The product's pack lives for the whole process.
        return std::shared_ptr<const ContentPack> (&SxContentPack::getPack(), [] (const ContentPack*) {});
    }

    // Whichever pack the textures come from now, kept alive for the caller.
    std::shared_ptr<const ContentPack> currentPack()
    {
        {
            const std::scoped_lock lock (packLock);
            if (replacementPack != nullptr)
                return replacementPack;
        }

        return productPack();
    }

    // The position among the grain items of the item the pack reads for this name (the
    // first whose whole or short name matches), or -1; also the count of grain items.
    std::pair<int, int> findGrainItem (const ContentPack& pack, const juce::String& name)
    {
        int found = -1, count = 0;

        for (const auto& entry : pack.getEntries())
        {
            if (entry.packName != grainPackName)
                continue;

            for (const auto& item : entry.items)
            {
                if (found < 0 && (item.name == name || ContentPack::getShortName (item.name) == name))
                    found = count;

                ++count;
            }
        }

        return { found, count };
    }

    SxImageAlphaByte* decodeGrainTexture (const ContentPack& pack, const juce::String& name)
    {
        const auto image = pack.loadImage (grainPackName, name);

        if (! image.isValid())
            return nullptr;

        // Without memory the decode throws, and is tried again by the next render: a null
        // texture would be taken for a name the pack does not hold, and forgotten.
        const SxImageRgbaBytes colour (image);
        return new SxImageAlphaByte (&colour);
    }

    // One texture: the noise's feature size in pixels, its seed, and how far the values
    // spread around 127 (standard deviation in grey levels).
    struct GrainRecipe
    {
        float grainSize;
        int seed;
        float spread;
        float fineShare; // a second, finer noise mixed in for a less regular clump
    };

    constexpr GrainRecipe recipes[] = {
        { 10.0f, 1101, 30.0f, 0.0f },
        { 14.0f, 1202, 30.0f, 0.0f },
        { 18.0f, 1303, 32.0f, 0.0f },
        { 24.0f, 1404, 34.0f, 0.0f },
        { 30.0f, 1505, 36.0f, 0.0f },
        { 40.0f, 1606, 38.0f, 0.0f },
        { 14.0f, 1707, 28.0f, 0.5f },
        { 22.0f, 1808, 32.0f, 0.5f },
        { 32.0f, 1909, 36.0f, 0.5f },
        { 48.0f, 2010, 40.0f, 0.4f },
        { 64.0f, 2111, 42.0f, 0.4f },
        { 20.0f, 2212, 48.0f, 0.3f },
    };

    constexpr int textureSize = 1024;
    constexpr int thumbnailSize = 88;

} // namespace

//==============================================================================
juce::StringArray getGrainTextureNames()
{
    return currentPack()->getItemNames (grainPackName, false);
}

int getGrainTextureCount()
{
    return currentPack()->getItemCount (grainPackName);
}

SxImageAlphaByte* loadGrainTexture (const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;

    return decodeGrainTexture (*currentPack(), name);
}

void useGrainTexturePack (std::shared_ptr<const ContentPack> pack)
{
    // Released outside the lock: the last reference to a texture may go with them.
    std::vector<std::shared_ptr<SharedTexture>> forgotten;
    const std::scoped_lock lock (packLock);
    replacementPack = std::move (pack);
    forgotten.swap (sharedTextures);
}

Retained<SxImageAlphaByte> getSharedGrainTexture (const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;

    // Reads the product pack's index outside the lock the first time.
    auto pack = productPack();
    std::shared_ptr<SharedTexture> slot;
    {
        const std::scoped_lock lock (packLock);

        if (replacementPack != nullptr)
            pack = replacementPack;

        const auto [index, count] = findGrainItem (*pack, name);

        if (index < 0)
            return nullptr;

        if (sharedTextures.size() < (size_t) count)
            sharedTextures.resize ((size_t) count);

        auto& shared = sharedTextures[(size_t) index];

        if (shared == nullptr)
            shared = std::make_shared<SharedTexture>();

        slot = shared;
    }

    // Decoding takes a while: not under the lock, and once for every thread asking.
    std::call_once (slot->decoded, [&]
                    { slot->texture.reset (decodeGrainTexture (*pack, name)); });

    return retainShared (slot->texture.get());
}

//==============================================================================
int getGeneratedGrainCount() noexcept
{
    return (int) std::size (recipes);
}

juce::String getGrainTextureName (int index)
{
    return "Grain-" + juce::String (index + 1).paddedLeft ('0', 2);
}

std::unique_ptr<SxImageAlphaByte> generateGrainTexture (int index)
{
    if (index < 0 || index >= getGeneratedGrainCount())
        return nullptr;

    const auto& recipe = recipes[index];
    auto texture = std::make_unique<SxImageAlphaByte> (textureSize, textureSize);
    generateGrainRows (texture.get(), recipe.grainSize, 1.0f, recipe.seed, 0.0f, 0.0f);

    const auto count = texture->getNumPixels();
    auto* bytes = texture->getData();
    std::vector<float> values (bytes, bytes + count);

    if (recipe.fineShare > 0.0f)
    {
        SxImageAlphaByte fine (textureSize, textureSize);
        generateGrainRows (&fine, recipe.grainSize * 0.35f, 1.0f, recipe.seed + 17, 0.0f, 0.0f);

        for (size_t i = 0; i < count; ++i)
            values[i] = values[i] * (1.0f - recipe.fineShare) + (float) fine.getData()[i] * recipe.fineShare;
    }

    double sum = 0.0, squares = 0.0;
    for (const auto v : values)
    {
        sum += v;
        squares += (double) v * v;
    }

    const double mean = sum / (double) count;
    const double deviation = std::sqrt (std::max (1.0e-9, squares / (double) count - mean * mean));
    const double gain = recipe.spread / deviation;

    for (size_t i = 0; i < count; ++i)
        bytes[i] = (std::uint8_t) std::clamp ((int) std::lround (127.0 + ((double) values[i] - mean) * gain), 0, 255);

    return texture;
}

namespace
{
    std::unique_ptr<SxImageAlphaByte> cornerOf (const SxImageAlphaByte& texture)
    {
        auto thumbnail = std::make_unique<SxImageAlphaByte> (thumbnailSize, thumbnailSize);
        thumbnail->copyRect (&texture, { 0.0f, 0.0f, (float) thumbnailSize - 1.0f, (float) thumbnailSize - 1.0f }, SxPathPoint (0.0f, 0.0f));
        return thumbnail;
    }

} // namespace

std::unique_ptr<SxImageAlphaByte> generateGrainThumbnail (int index)
{
    const auto texture = generateGrainTexture (index);
    return texture != nullptr ? cornerOf (*texture) : nullptr;
}

juce::MemoryBlock encodeGreyPng (const SxImageAlphaByte& mask)
{
    juce::Image image (juce::Image::RGB, mask.getWidth(), mask.getHeight(), false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < mask.getHeight(); ++y)
        {
            const auto* row = mask.getLinePointer (y);

            for (int x = 0; x < mask.getWidth(); ++x)
                pixels.setPixelColour (x, y, juce::Colour (row[x], row[x], row[x]));
        }
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

void addGrainTexturesToPack (ContentPackBuilder& builder)
{
    std::vector<juce::MemoryBlock> thumbnails;

    // Both packs list the same names in the same order.
    for (int i = 0; i < getGeneratedGrainCount(); ++i)
    {
        const auto texture = generateGrainTexture (i);
        builder.addItem (grainPackName, getGrainTextureName (i), encodeGreyPng (*texture));
        thumbnails.push_back (encodeGreyPng (*cornerOf (*texture)));
    }

    for (int i = 0; i < getGeneratedGrainCount(); ++i)
        builder.addItem (grainThumbnailPackName, getGrainTextureName (i), thumbnails[(size_t) i]);
}

} // namespace corvane
