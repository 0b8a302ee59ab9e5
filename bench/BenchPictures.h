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
// The preset photograph, found in the first folder above the benchmark program that holds
// it (source paths in the build are relative, so the compiled-in file name cannot lead
// there). A benchmark without it would measure a black picture: it stops instead.
inline const SxImageRgbaBytes& presetPhoto()
{
    static const corvane::Retained<SxImageRgbaBytes> photo = []
    {
        const juce::String name ("resources/photos/coffee.png");
        for (auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
             folder.getParentDirectory() != folder;
             folder = folder.getParentDirectory())
            if (folder.getChildFile (name).existsAsFile())
                return corvane::Retained<SxImageRgbaBytes> (corvane::loadImageFile (folder.getChildFile (name)));

        return corvane::Retained<SxImageRgbaBytes>();
    }();

    if (photo == nullptr)
    {
        std::fprintf (stderr, "benchmark: resources/photos/coffee.png not found above the program\n");
        std::exit (1);
    }

    return *photo;
}

// The preset photograph enlarged to the size asked for.
inline std::unique_ptr<SxImageRgbaBytes> makePhoto (int width, int height)
{
    const auto& photo = presetPhoto();
    auto picture = std::make_unique<SxImageRgbaBytes> (width, height);
    picture->drawScaled (&photo,
                         { 0.0f, 0.0f, (float) photo.getWidth() - 1.0f, (float) photo.getHeight() - 1.0f },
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
