// Builds the content pack that ships beside the program:
//     corvane_packtool <output.bin> [binaryFileVersion]
// Until the real grain textures exist it packs generated stand-ins under their names.

#include "image/ContentPackBuilder.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
constexpr int grainCount = 6;

// Smooth grey noise: random values box-blurred to the given grain radius, stretched
// back to the full range.
juce::Image makeGrain (int size, int radius, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> noise ((size_t) (size * size));
    for (auto& v : noise)
        v = random.nextFloat();

    std::vector<float> blurred (noise.size());
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool horizontal = pass == 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k)
                {
                    const int sx = horizontal ? (x + k + size) % size : x;
                    const int sy = horizontal ? y : (y + k + size) % size;
                    sum += noise[(size_t) (sy * size + sx)];
                }
                blurred[(size_t) (y * size + x)] = sum / (float) (2 * radius + 1);
            }
        noise.swap (blurred);
    }

    const auto [lo, hi] = std::minmax_element (noise.begin(), noise.end());
    const float range = juce::jmax (1.0e-6f, *hi - *lo);

    juce::Image image (juce::Image::RGB, size, size, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto v = (juce::uint8) juce::roundToInt ((noise[(size_t) (y * size + x)] - *lo) / range * 255.0f);
            pixels.setPixelColour (x, y, juce::Colour (v, v, v));
        }
    return image;
}

juce::MemoryBlock toPng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: corvane_packtool <output.bin> [binaryFileVersion]\n";
        return 2;
    }

    const int version = argc == 3 ? juce::String (argv[2]).getIntValue() : 1;
    corvane::ContentPackBuilder builder (version);

    // Both packs list the same names in the same order: the effects look a chosen
    // thumbnail's name up in the full-size pack.
    for (int i = 1; i <= grainCount; ++i)
    {
        const auto name = "Grain-" + juce::String (i).paddedLeft ('0', 2);
        builder.addItem ("Corvane_Grains", name, toPng (makeGrain (256, i, 1000 + i)));
    }
    for (int i = 1; i <= grainCount; ++i)
    {
        const auto name = "Grain-" + juce::String (i).paddedLeft ('0', 2);
        builder.addItem ("Corvane_Thumbnail_Grains", name, toPng (makeGrain (88, juce::jmax (1, i / 2), 1000 + i)));
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    if (! builder.writeTo (output))
    {
        std::cerr << "corvane_packtool: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
