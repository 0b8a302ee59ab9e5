// Builds the content pack that ships beside the program:
//     corvane_packtool <output.bin> [binaryFileVersion]
// The grain textures and their thumbnails, and the oil textures, are generated here from
// fixed seeds, so every build packs the same bytes.

#include "effects/GrainTextures.h"
#include "image/ContentPackBuilder.h"
#include "library/filters/OilTextures.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: corvane_packtool <output.bin> [binaryFileVersion]\n";
        return 2;
    }

    const int version = argc == 3 ? juce::String (argv[2]).getIntValue() : 1;
    corvane::ContentPackBuilder builder (version);
    corvane::addGrainTexturesToPack (builder);
    corvane::addOilTexturesToPack (builder);

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    if (! builder.writeTo (output))
    {
        std::cerr << "corvane_packtool: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
