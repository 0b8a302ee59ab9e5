// Feeds arbitrary bytes as a property-set file of its own ("PROP" and the binary
// form, or "CPRP" and that form compressed). Whatever is read writes out in both
// forms and reads back equal.
#include "FuzzScratch.h"
#include "image/SxPropertySet.h"

#include <cstdlib>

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
    const auto folder = corvane::fuzz::makeScratchFolder ("propfile");
    inputFile = folder.getChildFile ("in.prop");
    outputFile = folder.getChildFile ("out.prop");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    check (inputFile.replaceWithData (data, size) || size == 0);
    if (size == 0)
        inputFile.create();

    auto set = SxPropertySet::createFromFile (inputFile);

    // An empty key cannot be written in a form that reads back.
    if (set.containsKey (""))
        return 0;

    for (const bool compressed : { false, true })
    {
        check (set.writeToFile (outputFile, compressed));
        auto again = SxPropertySet::createFromFile (outputFile);
        check (again.getAllProperties() == set.getAllProperties());
    }

    return 0;
}
