#pragma once

// Fuzz inputs that stand for picture files of any kind.
#include <juce_core/juce_core.h>

#include <tiffio.h>

#include <cstdint>
#include <span>

namespace corvane::fuzz
{
// libtiff reports every damaged file on standard error; a fuzzer meets thousands.
inline void silenceTiffMessages()
{
    TIFFSetErrorHandler (nullptr);
    TIFFSetWarningHandler (nullptr);
}

// The input as a file in the folder, named "<name>.<ending>": the first byte picks the
// ending, the rest is the file. A null File for an empty input or a failed write.
inline juce::File writePictureInput (const juce::File& folder, const juce::String& name, std::span<const char* const> endings, const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};

    const auto file = folder.getChildFile (name + "." + endings[data[0] % endings.size()]);
    return file.replaceWithData (data + 1, size - 1) || (size == 1 && file.create()) ? file : juce::File();
}

} // namespace corvane::fuzz
