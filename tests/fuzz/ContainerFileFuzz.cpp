// Feeds arbitrary bytes as a preset or project container ("VER3", "VER2", bare XML,
// text, the old project form). Every reader must come back without a crash, a hang
// or a huge allocation; the file and memory readers of presets agree on the set, and
// a set that was read writes out and reads back equal.
#include "FuzzScratch.h"
#include "image/SxContainerFile.h"

#include <cstdlib>

namespace container = corvane::container;

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

juce::File inputFile, outputFile;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto folder = corvane::fuzz::makeScratchFolder ("container");
    inputFile = folder.getChildFile ("in.pre");
    outputFile = folder.getChildFile ("out.pre");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    check (inputFile.replaceWithData (data, size) || size == 0);
    if (size == 0)
        inputFile.create();

    SxPropertySet fromFile, fromBlock;
    juce::StringArray lines;
    const bool fileRead = container::readPresetFile (inputFile, fromFile, lines);
    const bool blockRead = container::readPresetBlock (data, size, fromBlock);
    check (fileRead == blockRead);
    check (fromFile.getAllProperties() == fromBlock.getAllProperties());

    // Shown at its size, whatever sides the file claims.
    const auto thumbnail = container::readThumbnail (inputFile);
    check (thumbnail.isNull() || (thumbnail.getWidth() > 0 && thumbnail.getHeight() > 0 && thumbnail.getWidth() <= container::thumbnailSide && thumbnail.getHeight() <= container::thumbnailSide));

    container::ProjectContents project;
    container::readProjectFile (inputFile, project);

    // An empty key cannot be written in a form that reads back.
    if (fileRead && ! fromFile.containsKey (""))
    {
        check (container::writeContainerFile (outputFile, fromFile, nullptr));
        SxPropertySet again;
        check (container::readPresetFile (outputFile, again, lines));
        check (again.getAllProperties() == fromFile.getAllProperties());
        check (container::readThumbnail (outputFile).getWidth() == container::thumbnailSide);
    }

    return 0;
}
