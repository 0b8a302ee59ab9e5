/*
 * Shades a picture as if it lay on textured paper, using numbered grey textures from a content
 * pack as heights. Each relief function has texturePair choose, load, fit and mix two textures by
 * seed, then passes the heights to shade, which embosses the picture in place. The gouache variant
 * first mixes the textures with heights made from the picture itself. When neither texture can be
 * loaded, the picture is left unchanged.
 */
#include "library/filters/PaperReliefs.h"

#include "image/SxContentPack.h"
#include "image/SxImageAlphaByte.h"
#include "library/filters/PictureAdjustments.h"
#include "library/filters/lighting/TextureRelief.h"

#include <algorithm>
#include <memory>

namespace corvane
{
namespace
{
    enum class TextureFit
    {
        topLeftPart, // the item's top-left part of scale x its size, stretched
        wholeItem // the whole item resized
    };

    int textureNumber (juce::Random& random)
    {
        // nextFloat stays below 1, so the cast gives 1 to 4: 0.6 becomes 3.4 and then 3.
        return (int) (random.nextFloat() * 4.0f + 1.0f);
    }

    // The item over a mask of the picture's size, inverted; null when it is missing.
    std::unique_ptr<SxImageAlphaByte> reliefTexture (const juce::String& packName, const juce::String& itemName, int width, int height, TextureFit fit, float scale)
    {
        const Retained<SxImageAlphaByte> item (SxContentPack::loadGrayImage (packName, itemName));
        if (item == nullptr || item->isEmpty())
            return nullptr;

        const auto iw = (float) item->getWidth(), ih = (float) item->getHeight();
        auto texture = std::make_unique<SxImageAlphaByte> (width, height);
        const SxPixelRect whole { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };

        if (fit == TextureFit::topLeftPart)
        {
            const float s = std::min (1.0f, scale);
            const auto side = [s] (float itemSide)
            {
                // Keeps the part between one pixel and the whole item: 1000 at scale 0.5 gives
                // 500, while 1000 at 0.0001 is raised to 1. The rectangles are inclusive, hence
                // the - 1 at their use.
                const float v = itemSide * s;
                return v >= 1.0f ? std::min (v, itemSide) : 1.0f;
            };
            texture->drawScaled (item.get(), { 0.0f, 0.0f, side (iw) - 1.0f, side (ih) - 1.0f }, whole, SxResampleMode::boxOrBilinear);
        }
        else
        {
            texture->drawScaled (item.get(), { 0.0f, 0.0f, iw - 1.0f, ih - 1.0f }, whole, SxResampleMode::bilinear);
        }

        texture->invert();
        return texture;
    }

    // The mixed pair, or null when neither item is there.
    std::unique_ptr<SxImageAlphaByte> texturePair (const SxImageRgbaBytes& picture, int seed, const juce::String& packName, const juce::String& stem, TextureFit fit, float scale)
    {
        const auto choice = choosePaperTextures (seed);
        const int w = picture.getWidth(), h = picture.getHeight();
        auto first = reliefTexture (packName, stem + juce::String (choice.first), w, h, fit, scale);
        auto second = reliefTexture (packName, stem + juce::String (choice.second), w, h, fit, scale);

        // With one item missing the other is used unmixed; null comes back only when both are.
        if (first == nullptr)
            return second;

        if (second != nullptr)
            first->blendWith (second.get(), choice.blend);

        return first;
    }

    // Callers vary only depth and highlight; the other emboss settings are the same for every
    // relief.
    void shade (SxImageRgbaBytes* picture, const SxImageAlphaByte& heights, float depth, float highlight)
    {
        embossByTexture (picture, &heights, nullptr, 1.0f, -45.0f, 55.0f, depth, 0.0f, highlight, nullptr);
    }

    bool usable (const SxImageRgbaBytes* picture) noexcept
    {
        return picture != nullptr && ! picture->isEmpty();
    }

} // namespace

// The order of draws fixes what a seed gives, so adding or moving one changes existing results. An
// equal second number is redrawn only once, so the pair can still match; the redraw also makes
// blend the fourth draw instead of the third.
PaperTextureChoice choosePaperTextures (int seed)
{
    // A generator of its own: another thread's draws cannot change the pair.
    juce::Random random ((juce::int64) seed);
    PaperTextureChoice choice;
    choice.first = textureNumber (random);
    choice.second = textureNumber (random);

    if (choice.second == choice.first)
        choice.second = textureNumber (random);

    choice.blend = random.nextFloat();
    return choice;
}

void applyPaperRelief (SxImageRgbaBytes* picture, int seed, float strength, const juce::String& packName, const juce::String& itemStem, float scale)
{
    if (! usable (picture))
        return;

    // Strength 0 still gives a depth of 10; 0.5 gives 32.5.
    if (const auto heights = texturePair (*picture, seed, packName, itemStem, TextureFit::topLeftPart, scale))
        shade (picture, *heights, strength * 45.0f + 10.0f, 0.0f);
}

void applyGouacheRelief (SxImageRgbaBytes* picture, int seed, float strength, float amount, const juce::String& packName, bool keepDetail, float scale)
{
    if (! usable (picture))
        return;

    const auto textures = texturePair (*picture, seed, packName, "Gouche", TextureFit::topLeftPart, scale);
    if (textures == nullptr)
        return;

    SxImageAlphaByte detail (picture);
    // The textures come back inverted from reliefTexture, so the picture's own detail is inverted
    // too before they are mixed.
    detail.invert();
    // The last argument grows with the longer side, 0.8 at 1024 pixels and 1.6 at 2048, to keep
    // the sharpening in proportion to the picture.
    unsharpMaskAlpha (&detail, &detail, 2.2f, (float) std::max (picture->getWidth(), picture->getHeight()) / 1024.0f * 0.8f);
    detail.blendWith (textures.get(), keepDetail ? 0.35f : 0.65f);
    // Amount scales the base depth as well: strength 1 and amount 0.5 give 30, and amount 0 gives
    // 0.
    shade (picture, detail, (strength * 45.0f + 15.0f) * amount, 0.35f);
}

void applyRealismRelief (SxImageRgbaBytes* picture, int seed, float strength, float amount, const juce::String& packName)
{
    if (! usable (picture))
        return;

    // The scale of 1 has no effect with wholeItem. Unlike the other reliefs there is no base
    // depth, so strength 0 gives depth 0.
    if (const auto heights = texturePair (*picture, seed, packName, "Realism-", TextureFit::wholeItem, 1.0f))
        shade (picture, *heights, strength * 50.0f * amount, 0.35f);
}

} // namespace corvane
