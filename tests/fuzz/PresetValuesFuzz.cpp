// Feeds arbitrary bytes as an effect preset file and applies what it holds to each of
// the three effects, as choosing a preset does: every value lands within its
// parameter's range, and the effect then saves settings that load back to the same.
#include "FuzzChecks.h"
#include "FuzzScratch.h"
#include "image/SxContainerFile.h"

using corvane::fuzz::check;

namespace
{
juce::File presetFile;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvane::fuzz::effectPrototypes();
    presetFile = corvane::fuzz::makeScratchFolder ("preset").getChildFile ("in.pre");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    check (corvane::fuzz::writeInputFile (presetFile, data, size));

    SxPropertySet set;
    juce::StringArray lines;
    if (! corvane::container::readPresetFile (presetFile, set, lines))
        return 0;

    for (const auto& effect : corvane::fuzz::effectPrototypes())
    {
        effect->loadSettings (set, {});
        corvane::fuzz::checkEffectSettings (*effect);
    }

    return 0;
}
