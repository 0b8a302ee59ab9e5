#pragma once

#include "effects/GrainTextures.h"
#include "image/ContentPackBuilder.h"
#include "image/ContentPackOverride.h"
#include "image/SxImageAlphaByte.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <random>

namespace corvane::test
{
// A content pack of generated grey items that the pack readers see while it lives.
class FakeContentPack
{
public:
    FakeContentPack& add (const juce::String& packName, const juce::String& itemName, const SxImageAlphaByte& grey)
    {
        builder.addItem (packName, itemName, encodeGreyPng (grey));
        return *this;
    }

    // Call once, after the items are added.
    bool install()
    {
        if (! builder.writeTo (file.getFile()))
            return false;
        scope = std::make_unique<SxContentPack::ScopedPackFile> (file.getFile());
        return true;
    }

private:
    ContentPackBuilder builder { 1 };
    juce::TemporaryFile file { ".bin" };
    std::unique_ptr<SxContentPack::ScopedPackFile> scope;
};

// A seeded grey texture with blobs a few pixels wide, values 60 .. 250.
inline SxImageAlphaByte greyTexture (int width, int height, unsigned seed)
{
    SxImageAlphaByte texture (width, height);
    std::mt19937 rng (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture.setValue ((std::uint8_t) (60 + (((x / 3) * 7 + (y / 3) * 13 + (int) (rng() % 40u)) % 190)), x, y);
    return texture;
}

} // namespace corvane::test
