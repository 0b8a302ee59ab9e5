// Feeds arbitrary bytes as a settings file (the main settings and the colour
// history share the form). The first byte picks the road: the reader alone, with
// the written text read back alike; or the file on disk, opened as the program
// opens it and read as the colour history reads it.
#include "FuzzScratch.h"
#include "framework_changes/SettingsFile.h"

#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

juce::File scratchFolder;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    scratchFolder = corvane::fuzz::makeScratchFolder ("settings");
    corvane::setSetAsideNotice ([] (const juce::File&, const juce::File&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = data[0] % 2;
    ++data;
    --size;

    if (mode == 0)
    {
        const auto pairs = corvane::SettingsFile::parse (data, size);
        if (! pairs.has_value())
            return 0;

        // A value that is XML text comes back in the writer's layout, so the first
        // read-back may differ in spacing; from then on the text is stable.
        const auto text = corvane::SettingsFile::createText (*pairs).toStdString();
        const auto again = corvane::SettingsFile::parse (text.data(), text.size());
        check (again.has_value() && again->getAllKeys() == pairs->getAllKeys());

        const auto textAgain = corvane::SettingsFile::createText (*again).toStdString();
        const auto third = corvane::SettingsFile::parse (textAgain.data(), textAgain.size());
        check (third.has_value() && *third == *again);
        return 0;
    }

    const auto file = scratchFolder.getChildFile ("Color History.plist");
    check (file.replaceWithData (data, size) || size == 0);

    juce::File setAside;
    {
        corvane::SettingsFile settings (file, 3000);
        setAside = settings.getSetAsideFile();

        for (int i = 0; i < 27; ++i)
        {
            const auto index = juce::String (i);
            (void) (settings.getIntValue ("red" + index) + settings.getIntValue ("green" + index)
                    + settings.getIntValue ("blue" + index) + settings.getIntValue ("alpha" + index));
        }
    }

    check (setAside == juce::File() || ! file.exists());
    setAside.deleteFile();
    file.deleteFile();
    return 0;
}
