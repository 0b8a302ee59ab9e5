#pragma once

// Pictures and data the benchmarks share.

#include "effects/GrainTextures.h"
#include "image/ContentPackBuilder.h"
#include "image/PictureLoading.h"
#include "image/SxContentPack.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace benchpictures
{
// A file of the repository. The compiler may see this header by a path relative to the
// build folder (ccache's base folder), so the folders above the program and above the
// working folder are searched as well.
inline juce::File findRepositoryFile (const juce::String& relativePath)
{
    juce::Array<juce::File> starts;
    if (juce::File::isAbsolutePath (__FILE__))
        starts.add (juce::File (__FILE__).getParentDirectory());
    starts.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
    starts.add (juce::File::getCurrentWorkingDirectory());

    for (auto folder : starts)
    {
        for (; ! folder.isRoot(); folder = folder.getParentDirectory())
            if (const auto file = folder.getChildFile (relativePath); file.existsAsFile())
                return file;
    }

    return {};
}

// The preset photograph enlarged to the size asked for. Without it every figure would be
// of a blank picture, so the run stops.
inline std::unique_ptr<SxImageRgbaBytes> makePhoto (int width, int height)
{
    const corvane::Retained<SxImageRgbaBytes> photo (corvane::loadImageFile (findRepositoryFile ("resources/photos/coffee.png")));

    if (photo == nullptr)
    {
        std::fprintf (stderr, "resources/photos/coffee.png not found above the program or the working folder\n");
        std::exit (1);
    }

    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    picture->drawScaled (photo.get(),
                         { 0.0f, 0.0f, (float) photo->getWidth() - 1.0f, (float) photo->getHeight() - 1.0f },
                         { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f },
                         2);
    return picture;
}

// Every byte drawn from a seeded generator.
inline std::unique_ptr<SxImageRgbaBytes> noisePicture (int width, int height, unsigned seed)
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    std::mt19937 rng (seed);
    auto* bytes = reinterpret_cast<std::uint8_t*> (p->getData());

    for (std::size_t i = 0; i < p->getNumPixels() * 4; ++i)
        bytes[i] = (std::uint8_t) (rng() & 0xff);

    return p;
}

// The generated grain textures, once per run.
inline void useGeneratedGrains()
{
    static const bool ready = []
    {
        const juce::File pack = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvane-bench-grains.bin");
        corvane::ContentPackBuilder builder (1);
        corvane::addGrainTexturesToPack (builder);
        builder.writeTo (pack);
        corvane::useGrainTexturePack (std::make_shared<corvane::ContentPack> (corvane::ContentPack::read (pack)));
        return true;
    }();
    juce::ignoreUnused (ready);
}
} // namespace benchpictures
