#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/SxSmartPtr.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

// The exchange with a host application that starts the program as its editor and
// hands the picture over in files. Switched off in this product; a product that
// answers supportsHostMode with true uses it. Everything the files hold comes from
// another program and is checked before it is used.
namespace corvane::host
{
// The exit code a host sees when its exchange files are missing.
inline constexpr int missingExchangeFileExitCode = 174;

// The host mode for the text that names the host (its executable path, or the
// command line "photoshop "): 4, 2, 9 or 10, else 0. Compared without case.
int hostModeForHostText (const juce::String& hostText);

// The executable path of the parent process, empty when it cannot be read.
juce::String getParentProcessPath();

// The picture's description as the host sends it.
struct HostRecord
{
    std::int16_t hiPlane = 0, loPlane = 0;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::int16_t imageMode = 0;
    std::int32_t rowBytes = 0;
    std::uint8_t hasMask = 0;
    std::int16_t maskLeft = 0, maskTop = 0, maskRight = 0, maskBottom = 0;
    std::int32_t maskRowBytes = 0;

    int getWidth() const noexcept { return right - left; }
    int getHeight() const noexcept { return bottom - top; }
    int getPlanes() const noexcept { return hiPlane - loPlane + 1; }
    int getBytesPerSample() const noexcept { return imageMode == 10 || imageMode == 11 ? 2 : 1; }
};

// The exchange files' little-endian 32-bit integers, strings and blocks, read from a C
// file handle or written to a stream (a platform::ReplacingFile, which checks every
// write). Reads fail (false) instead of going past the end; a length is never trusted
// beyond the bytes left in the file. Closes the file when destroyed.
class ExchangeFile
{
public:
    ExchangeFile() = default;
    // Reads the file.
    explicit ExchangeFile (const juce::File& file);
    // Writes to the stream, which must outlive this.
    explicit ExchangeFile (juce::OutputStream& destination);
    ~ExchangeFile();

    bool isOpen() const noexcept { return handle != nullptr || out != nullptr; }
    void close();

    bool readInt32 (std::int32_t& value);
    // int32 n counting the closing NUL, then n bytes; the text ends at the first NUL.
    bool readString (juce::String& text);
    // int32 n, then n bytes.
    bool readBlock (juce::MemoryBlock& block);
    bool readHostRecord (HostRecord& record);

    bool writeInt32 (std::int32_t value);
    bool writeString (const juce::String& text);
    bool writeBlob (const void* data, size_t size);
    bool writeHostRecord (const HostRecord& record);

private:
    bool readRaw (void* buffer, size_t size);
    bool writeRaw (const void* data, size_t size);
    // Bytes between the read position and the end.
    std::int64_t bytesLeft();

    std::FILE* handle = nullptr;
    juce::OutputStream* out = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ExchangeFile)
};

// What the image exchange file holds.
struct HostImage
{
    juce::String hostName;
    std::int32_t replayFlag = 0;
    HostRecord record;
    juce::MemoryBlock pixels, maskBytes;
};

// The header (name and replay flag); false when the file is missing or short.
bool readExchangeHeader (const juce::File& file, juce::String& hostName, std::int32_t& replayFlag);
// The whole file; false with the reason when it is missing, short or inconsistent.
bool readExchangeImage (const juce::File& file, HostImage& image, juce::String& error);

// The picture and the selection mask built from the host's pixels. The mask is 255
// where the edit goes back to the host: everywhere unless the host sent a selection
// (a fifth plane or a mask block), whose bytes are inverted (the host's 0 is 255).
struct HostPicture
{
    Retained<SxImageRgbaBytes> picture;
    Retained<SxImageAlphaByte> mask;
};

// Checks the record against the blocks (size, planes, strides, rectangles) before
// anything is allocated or read; false with the reason when they do not fit.
bool checkHostImage (const HostImage& image, juce::String& error);
bool convertHostImage (const HostImage& image, HostPicture& result, juce::String& error);

// One 16-bit sample as an 8-bit value: grey samples (mode 10) are v / 128, colour
// samples (mode 11) v * 255 / 32768; both stop at 255.
std::uint8_t greySample16 (unsigned v) noexcept;
std::uint8_t colourSample16 (unsigned v) noexcept;

// The rendered picture in the host's layout: a copy of the host's block (padding and
// the mask plane kept) with the colour and alpha samples replaced. Empty when the
// picture's size is not the record's or the record does not fit the block.
juce::MemoryBlock packHostPixels (const SxImageRgbaBytes& picture, const HostImage& original);

// The image file as the program hands it back: the application's name, the applied
// settings as XML and the pixel block. Written through a platform::ReplacingFile: false,
// with the file as it was, when it could not be written.
bool writeExchangeResult (const juce::File& file, const juce::String& applicationName, const juce::String& actionXml, const juce::MemoryBlock& pixels);
// The data file: one int32, 32.
bool writeExchangeDataFile (const juce::File& file);

// The settings a host leaves for a replay: an XML property set naming its effect in
// "EffectName". A missing, oversized or damaged file gives an empty set.
SxPropertySet readActionFile (const juce::File& file);

// The settings an external editor host keeps beside its picture: a "VER2" container
// (magic and binary set, no thumbnail), written through a platform::ReplacingFile.
// False, with the file as it was, when it could not be written.
bool writeSettingsContainer (const juce::File& file, const SxPropertySet& settings);

} // namespace corvane::host
