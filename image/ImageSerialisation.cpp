/*
 * Stores pictures and reads them back as records in streams, as text in property sets and as files
 * in the picture folder. Streams and compressed text share one zlib block, written by
 * compressBlock and read by readBlock; the raw text form keeps the sides and the unpacked pixels
 * under separate keys. For blocks and text, the stored sides are tested against the bytes
 * available before a picture is allocated. The create functions return a new picture or null,
 * while loadFromAppDataFile fills the object it is called on.
 */
#include "image/ImageSerialisation.h"

#include "framework_changes/ImageFormats.h"
#include "image/Base64Text.h"
#include "image/RawPictureFile.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/ZlibStreams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// There is no terminating zero, so sizeof gives exactly the four bytes that are written.
const char recordMagic[] = { 'I', 'M', 'A', 'G' };
// Records use the fastest zlib level, property sets the one that compresses hardest.
constexpr int recordLevel = 1;
constexpr int propertySetLevel = 9;

bool canStoreSides (int width, int height)
{
    return width >= 0 && height >= 0 && width <= corvane::maxStoredPictureSide && height <= corvane::maxStoredPictureSide;
}

// The compressed block: flag 0, 16-bit width and height, the pixel bytes.
bool compressBlock (int width, int height, const void* pixels, size_t numBytes, int level, juce::MemoryBlock& out)
{
    if (! canStoreSides (width, height) || (pixels == nullptr && numBytes > 0))
        return false;

    // Sides go low byte first: a width of 300 is 0x2c 0x01.
    const uint8_t header[5] = { 0, (uint8_t) width, (uint8_t) (width >> 8), (uint8_t) height, (uint8_t) (height >> 8) };
    corvane::ZlibCompressor compressor (level);

    if (! compressor.write (header, sizeof (header)) || ! compressor.write (pixels, numBytes) || ! compressor.finish())
        return false;

    out = compressor.getResult();
    return true;
}

template <typename Picture>
constexpr size_t bytesPerPixel()
{
    // A type other than SxImageRgbaBytes counts as one byte per pixel, even its const form, so
    // Picture must be given without const.
    return std::is_same_v<Picture, SxImageRgbaBytes> ? 4 : 1;
}

template <typename Picture>
auto* pixelBytes (Picture& picture)
{
    return reinterpret_cast<uint8_t*> (picture.getData());
}

// Deflate gives at most 1032 bytes for each compressed byte. Sides that need more
// than the bytes after them can hold are refused before anything is allocated; a
// block up to this much short still loads with zero pixels, as stored pictures
// always did.
constexpr uint64_t maxInflateRatio = 1032;
constexpr uint64_t shortBlockSlack = uint64_t (1) << 20;

// Whether a picture of these sides may be made from a block of stored bytes
// (compressed or not; below 0 when the stream does not know its length).
bool sidesFitStoredBytes (int64_t width, int64_t height, size_t bytesPerPixel, int64_t storedBytes, bool compressed)
{
    // Sides of zero need no pixel memory; the caller decides what they mean.
    if (width <= 0 || height <= 0)
        return true;

    if (! corvane::isOpenableImageSize (width, height))
        return false;

    const auto pixels = (uint64_t) width * (uint64_t) height;
    if (storedBytes < 0)
        return true;
    // For example, 1000 compressed bytes can give 1032000 bytes, and the slack raises the limit to
    // 2080576: a colour picture of 720 x 720 (2073600 bytes) fits, one of 730 x 730 (2131600) does
    // not.
    const auto deliverable = (uint64_t) storedBytes * (compressed ? maxInflateRatio : 1);
    return pixels * bytesPerPixel <= deliverable + shortBlockSlack;
}

// What readBlock returns when a side is zero or can't be read. Only a record with the magic asks
// for null.
enum class ZeroSide
{
    givesNull,
    givesEmptyPicture
};

// Reads the compressed block from an inflating stream. Sides are unsigned 16-bit
// values; a block cut short leaves the rest of the pixels zero.
template <typename Picture>
Picture* readBlock (corvane::ZlibInputStream& in, int64_t compressedBytes, ZeroSide zeroSide, bool honourByteOrderFlag)
{
    uint8_t flag = 0;
    uint16_t width = 0, height = 0;

    // A field the stream cannot deliver reads as 0, as the stored forms always had it.
    in.readUInt8 (flag);
    // The test stops at the first bad field, so a stream that ends early and a picture stored with
    // a zero side give the same result.
    if (! in.readUInt16 (width) || width == 0 || ! in.readUInt16 (height) || height == 0)
        return zeroSide == ZeroSide::givesNull ? nullptr : new Picture();

    if (! sidesFitStoredBytes (width, height, bytesPerPixel<Picture>(), compressedBytes, true))
        return nullptr;

    corvane::Retained<Picture> picture (Picture::create (width, height));
    if (picture == nullptr)
        return nullptr;

    const auto numBytes = picture->getNumPixels() * bytesPerPixel<Picture>();
    const auto delivered = in.readFully (pixelBytes (*picture), numBytes);

    // Colour pixels stored byte-reversed (B, G, R, A); what was not delivered is zero.
    if (honourByteOrderFlag && flag != 0)
    {
        auto* p = pixelBytes (*picture);
        // Only whole pixels are turned round. With 10 bytes delivered, the pixels at 0 and 4 are
        // reversed and the last 2 bytes stay as they are.
        for (size_t i = 0; i + 4 <= delivered; i += 4)
        {
            std::swap (p[i], p[i + 3]);
            std::swap (p[i + 1], p[i + 2]);
        }
    }

    return picture.release();
}

template <typename Picture>
bool saveToSet (const Picture& picture, SxPropertySet& set, const juce::String& prefix, bool raw)
try
{
    const auto width = picture.getWidth();
    const auto height = picture.getHeight();
    const auto numBytes = picture.getNumPixels() * bytesPerPixel<Picture>();
    const void* pixels = picture.getData();

    if (! canStoreSides (width, height) || (pixels == nullptr && numBytes > 0))
        return false;

    // Loading doesn't detect the form, so it must be given the same raw value. The compressed form
    // needs just the _data key, as the block holds its own sides.
    if (raw)
    {
        set.setFloat (prefix + "_width", (float) width);
        set.setFloat (prefix + "_height", (float) height);
        set.setString (prefix + "_data", corvane::toBase64Text (pixels, numBytes));
        return true;
    }

    juce::MemoryBlock block;
    if (! compressBlock (width, height, pixels, numBytes, propertySetLevel, block))
        return false;

    set.setString (prefix + "_data", corvane::toBase64Text (block));
    return true;
}
catch (const std::bad_alloc&)
{
    return false;
}

// A stored side of the raw form, or -1 when it is not a usable size.
int rawSide (const SxPropertySet& set, const juce::String& key)
{
    // A missing key gives 0, 12.9 gives 12, and NaN fails both comparisons below and gives -1.
    const auto value = std::trunc (set.getDoubleValue (key, 0.0));
    return value >= 0.0 && value <= (double) std::numeric_limits<int>::max() ? (int) value : -1;
}

template <typename Picture>
Picture* createFromSet (const SxPropertySet& set, const juce::String& prefix, bool raw)
{
    try
    {
        juce::MemoryBlock bytes;

        if (raw)
        {
            const auto width = rawSide (set, prefix + "_width");
            const auto height = rawSide (set, prefix + "_height");
            if (width < 0 || height < 0)
                return nullptr;

            // Missing or undecodable data leaves the pixels zero.
            corvane::fromBase64Text (set.getValue (prefix + "_data"), bytes);
            if (! sidesFitStoredBytes (width, height, bytesPerPixel<Picture>(), (int64_t) bytes.getSize(), false))
                return nullptr;

            corvane::Retained<Picture> picture (Picture::create (width, height));
            if (picture == nullptr)
                return nullptr;

            // Surplus data is ignored and short data fills only the start, so the copy stays
            // within both buffers.
            const auto numBytes = std::min (bytes.getSize(), picture->getNumPixels() * bytesPerPixel<Picture>());
            if (numBytes > 0)
                std::memcpy (pixelBytes (*picture), bytes.getData(), numBytes);

            return picture.release();
        }

        return corvane::pictureFromCompressedText<Picture> (set.getValue (prefix + "_data"));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

//==============================================================================
namespace corvane
{
template <typename Picture>
Picture* pictureFromCompressedText (const juce::String& text)
{
    try
    {
        juce::MemoryBlock bytes;
        // Text that can't be decoded gives null, but decoded bytes without a readable header give
        // an empty picture.
        if (text.isEmpty() || ! fromBase64Text (text, bytes))
            return nullptr;

        // The stream reads from bytes without copying them, so bytes must be declared first and
        // outlive it.
        juce::MemoryInputStream compressed (bytes.getData(), bytes.getSize(), false);
        ZlibInputStream in (compressed);
        return readBlock<Picture> (in, (int64_t) bytes.getSize(), ZeroSide::givesEmptyPicture, std::is_same_v<Picture, SxImageRgbaBytes>);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// The template's body is visible only here, so other files can link against these two
// instantiations and no others.
template SxImageRgbaBytes* pictureFromCompressedText<SxImageRgbaBytes> (const juce::String&);
template SxImageAlphaByte* pictureFromCompressedText<SxImageAlphaByte> (const juce::String&);

void deleteAppDataImageFile (const juce::String& fileName)
{
    // The result is ignored, so a file that is already gone is no error.
    getPictureFilesFolder().getChildFile (fileName).deleteFile();
}
} // namespace corvane

bool SxImageRgbaBytes::saveToAppDataFile (const juce::String& fileName) const
{
    return corvane::writeRawPictureFile (*this, corvane::getPictureFilesFolder().getChildFile (fileName));
}

bool SxImageRgbaBytes::loadFromAppDataFile (const juce::String& fileName, bool deleteAfter)
{
    // The old picture is given up before reading, so after a failed read this object is empty and
    // has no id.
    freeBuffer();
    width = height = 0;
    ownsBuffer = true;
    swappedOut = false;
    id.clear();

    const auto file = corvane::getPictureFilesFolder().getChildFile (fileName);
    corvane::Retained<SxImageRgbaBytes> read;

    try
    {
        read.reset (corvane::readRawPictureFile (file));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    if (read == nullptr)
        return false;

    takeOver (*read);
    ownsBuffer = true;

    // Reached only after a successful load, so a failed one leaves the file in place.
    if (deleteAfter)
        file.deleteFile();

    return true;
}

bool SxImageRgbaBytes::writeToStream (juce::OutputStream& out) const
try
{
    juce::MemoryBlock block;

    // The length comes before the block in the record, so the whole block is compressed in memory
    // first. Its size must fit the signed 32-bit field.
    if (! compressBlock (width, height, data, getNumPixels() * sizeof (SxRgbaPixel), recordLevel, block)
        || block.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;

    return out.write (recordMagic, sizeof (recordMagic))
           && out.writeInt ((int) block.getSize())
           && out.write (block.getData(), block.getSize());
}
catch (const std::bad_alloc&)
{
    return false;
}

SxImageRgbaBytes* SxImageRgbaBytes::createFromStream (juce::InputStream& in)
{
    try
    {
        // Kept for the bare form: without the magic, the bytes just read belong to the block and
        // must be read again, so the stream has to be seekable.
        const auto start = in.getPosition();
        char magic[4] = {};

        if (in.read (magic, 4) == 4 && std::memcmp (magic, recordMagic, 4) == 0)
        {
            uint8_t lengthBytes[4] = {};
            if (in.read (lengthBytes, 4) != 4)
                return nullptr;

            const auto length = (int32_t) juce::ByteOrder::littleEndianInt (lengthBytes);
            const auto total = in.getTotalLength();

            // A length beyond what is left in the stream is refused; a stream that doesn't know
            // its total (below 0) skips that test.
            if (length < 0 || (total >= 0 && length > total - in.getPosition()))
                return nullptr;

            corvane::ZlibInputStream block (in, length);
            return readBlock<SxImageRgbaBytes> (block, length, ZeroSide::givesNull, false);
        }

        // No record around it: the bare block follows.
        in.setPosition (start);
        // Below 0 when the stream's length is unknown; sidesFitStoredBytes then checks the sides
        // alone.
        const auto remaining = in.getNumBytesRemaining();
        corvane::ZlibInputStream block (in);
        // The byte order flag has no effect in either stream form; only compressed text acts on
        // it.
        return readBlock<SxImageRgbaBytes> (block, remaining, ZeroSide::givesEmptyPicture, false);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

bool SxImageRgbaBytes::saveToPropertySet (SxPropertySet& set, const juce::String& keyPrefix, bool raw) const
{
    return saveToSet (*this, set, keyPrefix, raw);
}

SxImageRgbaBytes* SxImageRgbaBytes::createFromPropertySet (const SxPropertySet& set, const juce::String& keyPrefix, bool raw)
{
    return createFromSet<SxImageRgbaBytes> (set, keyPrefix, raw);
}

bool SxImageAlphaByte::saveToPropertySet (SxPropertySet& set, const juce::String& keyPrefix, bool raw) const
{
    return saveToSet (*this, set, keyPrefix, raw);
}

SxImageAlphaByte* SxImageAlphaByte::createFromPropertySet (const SxPropertySet& set, const juce::String& keyPrefix, bool raw)
{
    return createFromSet<SxImageAlphaByte> (set, keyPrefix, raw);
}
