// Feeds arbitrary bytes as a settings file (the main settings and the colour
// history share the form). The first byte picks the road: the reader alone, with
// the written text read back alike; the file on disk, opened as the program opens
// it and read as the colour history reads it; or the writer, given pairs of texts.
#include "FuzzScratch.h"
#include "framework_changes/SettingsFile.h"
#include "image/SafeXml.h"
#include "image/Utf8Text.h"

#include <cstdlib>
#include <cstring>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

juce::File scratchFolder;

// Names and values as the program may set them (NUL-separated texts, any characters):
// the writer's text reads back with every name in its place and every value that is
// not XML unchanged, takes space in proportion to what it holds, and is the same text
// when written again from what was read.
void writePairs (const uint8_t* data, size_t size)
{
    juce::StringArray texts;
    for (size_t start = 0; start <= size;)
    {
        const auto* end = static_cast<const uint8_t*> (std::memchr (data + start, 0, size - start));
        const auto length = end == nullptr ? size - start : (size_t) (end - data) - start;
        texts.add (corvane::stringFromUntrustedUtf8 (data + start, length));
        start += length + 1;
    }

    juce::StringPairArray pairs (false);
    for (int i = 0; i + 1 < texts.size() && i < 64; i += 2)
        if (texts[i].isNotEmpty())
            pairs.set (texts[i], texts[i + 1]);

    const auto text = corvane::SettingsFile::createText (pairs).toStdString();
    check (text.size() <= 200 + 16 * size);

    const auto read = corvane::SettingsFile::parse (text.data(), text.size());
    check (read.has_value() && read->getAllKeys() == pairs.getAllKeys());
    for (int i = 0; i < pairs.size(); ++i)
        check (corvane::parseUntrustedXml (pairs.getAllValues()[i]) != nullptr || read->getAllValues()[i] == pairs.getAllValues()[i]);

    const auto again = corvane::SettingsFile::createText (*read).toStdString();
    const auto readAgain = corvane::SettingsFile::parse (again.data(), again.size());
    check (readAgain.has_value() && *readAgain == *read);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    scratchFolder = corvane::fuzz::makeScratchFolder ("settings");
    corvane::setSetAsideNotice ([] (const juce::File&, const juce::File&, corvane::SetAsideReason) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = data[0] % 3;
    ++data;
    --size;

    if (mode == 2)
    {
        writePairs (data, size);
        return 0;
    }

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
