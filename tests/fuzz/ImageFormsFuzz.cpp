// Feeds arbitrary bytes to the picture-form readers. The first byte picks the
// reader: the image record (or bare block) from a stream, the compressed
// property-set form (the bytes taken as the inflated-to-be block's compressed
// data), the property-set forms from raw text, or the raw picture file.
// Every picture read is bounded by the bytes it came from, read whole, and must write
// out and read back equal.
#include "FuzzScratch.h"
#include "PictureBounds.h"
#include "image/Base64Text.h"
#include "image/RawPictureFile.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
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

template <typename Picture>
using Held = corvane::Retained<Picture>;

// Deflate gives at most 1032 bytes for one, and a block cut short may leave up to
// 1 MiB of its picture to zeros.
template <typename Picture>
void checkBoundedByInput (const Picture& picture, size_t inputBytes)
{
    const auto bytes = (uint64_t) picture.getNumPixels() * sizeof (*picture.getData());
    check (bytes <= (uint64_t) inputBytes * 1032 + (uint64_t (1) << 20));
    (void) corvane::fuzz::readEveryRow (reinterpret_cast<const uint8_t*> (picture.getData()), (size_t) bytes, 0, bytes > 0 ? 1 : 0);
}

// Round trips only for pictures small enough to write out quickly; a damaged
// input may legitimately describe a huge, mostly empty one.
template <typename Picture>
bool worthRoundTrip (const Picture& picture)
{
    return picture.getNumPixels() > 0 && picture.getNumPixels() <= (1u << 20) && picture.getWidth() <= 65535 && picture.getHeight() <= 65535;
}

void checkRecordRoundTrip (const SxImageRgbaBytes& picture)
{
    if (! worthRoundTrip (picture))
        return;

    juce::MemoryOutputStream out;
    check (picture.writeToStream (out));
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    Held<SxImageRgbaBytes> again (SxImageRgbaBytes::createFromStream (in));
    check (again != nullptr && again->equals (&picture));
}

template <typename Picture>
void checkSetRoundTrip (const Picture& picture, bool raw)
{
    if (! worthRoundTrip (picture))
        return;

    SxPropertySet set;
    check (picture.saveToPropertySet (set, "K", raw));
    Held<Picture> again (Picture::createFromPropertySet (set, "K", raw));
    check (again != nullptr && again->getWidth() == picture.getWidth() && again->getHeight() == picture.getHeight()
           && std::memcmp (again->getData(), picture.getData(), picture.getNumPixels() * (sizeof (*picture.getData()))) == 0);
}

juce::File scratchFile()
{
    static const auto file = corvane::getPictureFilesFolder().getChildFile ("fuzz.tmp");
    return file;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Keep the raw files away from the real user's folders.
    const auto home = corvane::fuzz::makeScratchFolder ("forms");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    corvane::getPictureFilesFolder().createDirectory();
    corvane::fuzz::standInFuzzerMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = data[0] % 4;
    ++data;
    --size;

    if (mode == 0)
    {
        juce::MemoryInputStream in (data, size, false);
        if (Held<SxImageRgbaBytes> picture { SxImageRgbaBytes::createFromStream (in) })
        {
            checkBoundedByInput (*picture, size);
            checkRecordRoundTrip (*picture);
        }
    }
    else if (mode == 1)
    {
        // The bytes as the stored, compressed data of both picture kinds.
        SxPropertySet set;
        set.setString ("K_data", corvane::toBase64Text (data, size));
        if (Held<SxImageRgbaBytes> picture { SxImageRgbaBytes::createFromPropertySet (set, "K", false) })
        {
            checkBoundedByInput (*picture, size);
            checkSetRoundTrip (*picture, false);
        }
        if (Held<SxImageAlphaByte> mask { SxImageAlphaByte::createFromPropertySet (set, "K", false) })
        {
            checkBoundedByInput (*mask, size);
            checkSetRoundTrip (*mask, false);
        }
    }
    else if (mode == 2)
    {
        // The bytes as text: "width;height;data" for the raw form, the whole for the
        // compressed one.
        const auto text = corvane::stringFromUntrustedUtf8 (data, size);
        SxPropertySet set;
        set.setString ("K_data", text);
        set.setString ("R_width", text.upToFirstOccurrenceOf (";", false, false));
        set.setString ("R_height", text.fromFirstOccurrenceOf (";", false, false).upToFirstOccurrenceOf (";", false, false));
        set.setString ("R_data", text.fromLastOccurrenceOf (";", false, false));

        if (Held<SxImageRgbaBytes> picture { SxImageRgbaBytes::createFromPropertySet (set, "K", false) })
            checkBoundedByInput (*picture, size);
        if (Held<SxImageAlphaByte> mask { SxImageAlphaByte::createFromPropertySet (set, "K", false) })
            checkBoundedByInput (*mask, size);
        if (Held<SxImageRgbaBytes> picture { SxImageRgbaBytes::createFromPropertySet (set, "R", true) })
        {
            checkBoundedByInput (*picture, size);
            checkSetRoundTrip (*picture, true);
        }
        if (Held<SxImageAlphaByte> mask { SxImageAlphaByte::createFromPropertySet (set, "R", true) })
        {
            checkBoundedByInput (*mask, size);
            checkSetRoundTrip (*mask, true);
        }
    }
    else
    {
        check (scratchFile().replaceWithData (data, size) || size == 0);
        SxImageRgbaBytes picture;
        if (picture.loadFromAppDataFile (scratchFile().getFileName(), false))
        {
            check (picture.getWidth() > 0 && (size_t) picture.getNumPixels() * 4 + 4 <= size);
            checkBoundedByInput (picture, size);
        }
    }

    return 0;
}
