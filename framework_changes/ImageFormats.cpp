/*
 * Holds the checks that picture decoders share, the reader and writer of the ZRA bitmap format,
 * and the loaders that choose a format by content. A decoder passes the sides from the header to
 * isOpenableImageSize before it allocates, and a refusal is kept per thread until
 * takeDecodeFailure collects it. The two scoped classes set thread-local flags that tighten this
 * check while they live, so they must be alive on the thread that decodes.
 */
#include "ImageFormats.h"

#include "image/PictureMemory.h"
#include "platform/ReplacingFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

namespace corvane
{
bool isAcceptedImageSize (int64_t width, int64_t height) noexcept
{
    // The side limits come first so that the product cannot overflow: two sides of 2^20 give at
    // most 2^40. A picture of 16384 x 16384 is exactly 2^28 pixels and passes; 20000 x 20000 is
    // 400 million and does not.
    return width >= 1 && height >= 1 && width <= maxDecodedSide && height <= maxDecodedSide
           && width * height <= maxDecodedPixels;
}

namespace
{
    // Thread-local, so decodes running side by side do not mix up their failures, limits or sides.
    thread_local DecodeFailure lastDecodeFailure;
    thread_local int64_t lastAcceptedWidth = 0, lastAcceptedHeight = 0;
    thread_local bool openingPicture = false;
    thread_local uint64_t openingUsable = 0;
    thread_local PictureRoad openingRoad = PictureRoad::window;
    thread_local bool decodingThumbnail = false;
} // namespace

void noteDecodeFailure (const DecodeFailure& failure) noexcept
{
    lastDecodeFailure = failure;
}

DecodeFailure takeDecodeFailure() noexcept
{
    // Reading also resets, so a second call in a row answers Kind::none.
    return std::exchange (lastDecodeFailure, DecodeFailure());
}

ScopedPictureOpening::ScopedPictureOpening (PictureRoad road) noexcept : previous (openingPicture)
{
    // A nested opening changes neither figure: the outermost one's memory reading and road stay in
    // force until it ends.
    if (! previous)
    {
        openingUsable = getUsableMemoryForPictures();
        openingRoad = road;
    }
    openingPicture = true;
}

ScopedPictureOpening::~ScopedPictureOpening()
{
    // Puts back the earlier value instead of false, so the end of a nested opening leaves the
    // outer one active.
    openingPicture = previous;
}

ScopedThumbnailDecoding::ScopedThumbnailDecoding() noexcept : previous (decodingThumbnail)
{
    decodingThumbnail = true;
}

ScopedThumbnailDecoding::~ScopedThumbnailDecoding()
{
    decodingThumbnail = previous;
}

bool isOpenableImageSize (int64_t width, int64_t height) noexcept
{
    // Sides below 1 are refused without noting a failure.
    if (width < 1 || height < 1)
        return false;

    if (! isAcceptedImageSize (width, height) || (decodingThumbnail && width * height > maxThumbnailDecodePixels))
    {
        noteDecodeFailure ({ DecodeFailure::Kind::beyondLimits, width, height });
        return false;
    }

    if (openingPicture)
    {
        if (const auto decision = decideRenderMemory (width, height, openingRoad, openingUsable); ! decision.fits())
        {
            noteDecodeFailure ({ DecodeFailure::Kind::tooLarge, width, height, decision.needed, decision.usable });
            return false;
        }
    }

    // Remembered only once every check has passed, so that noteAllocationFailure can report the
    // sides if the memory then runs out.
    lastAcceptedWidth = width;
    lastAcceptedHeight = height;
    return true;
}

void noteAllocationFailure() noexcept
{
    noteDecodeFailure ({ DecodeFailure::Kind::outOfMemory, lastAcceptedWidth, lastAcceptedHeight });
}

juce::Image createImage (juce::Image::PixelFormat format, int width, int height, bool clear)
{
    if (! isAcceptedImageSize (width, height))
        return {};

    // The framework's software bitmap does not throw when its allocation fails; it
    // leaves the pixel pointer null, which we must not hand on.
    juce::Image image (format, width, height, clear, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.data != nullptr ? image : juce::Image();
}

namespace
{
    bool readsHeader (juce::InputStream& in, int needed, const char* magic, int magicOffset)
    {
        char header[16] = {};
        // Consumes the bytes it reads, so the caller has to rewind. needed may be 16 at most, the
        // size of the buffer; a shorter stream is simply no match.
        if (in.read (header, needed) != needed)
            return false;
        return std::memcmp (header + magicOffset, magic, std::strlen (magic)) == 0;
    }

    void writeInt32LE (uint8_t* out, int32_t v)
    {
        // Shifting the unsigned value fixes the byte order on any machine: 300 is stored as 44, 1,
        // 0, 0.
        const auto u = (uint32_t) v;
        out[0] = (uint8_t) u;
        out[1] = (uint8_t) (u >> 8);
        out[2] = (uint8_t) (u >> 16);
        out[3] = (uint8_t) (u >> 24);
    }

    int32_t readInt32LE (const uint8_t* in)
    {
        // Each byte is widened to unsigned before the shift, as a top byte of 128 or more would
        // not fit a signed int. Four bytes of 255 give -1, which the size check refuses when it is
        // a side.
        return (int32_t) ((uint32_t) in[0] | ((uint32_t) in[1] << 8) | ((uint32_t) in[2] << 16) | ((uint32_t) in[3] << 24));
    }
} // namespace

//==============================================================================
bool RAWJuceImageFormat::canUnderstand (juce::InputStream& in) { return readsHeader (in, 3, "ZRA", 0); }
bool RAWJuceImageFormat::usesFileExtension (const juce::File& f) { return f.hasFileExtension ("zra"); }

juce::Image RAWJuceImageFormat::decodeImage (juce::InputStream& in)
{
    uint8_t header[15];
    if (in.read (header, sizeof (header)) != (int) sizeof (header) || std::memcmp (header, "ZRA", 3) != 0)
    {
        noteDecodeFailure ({ DecodeFailure::Kind::incomplete, 0, 0 });
        return {};
    }

    const auto width = readInt32LE (header + 3);
    const auto height = readInt32LE (header + 7);
    const bool hasAlpha = readInt32LE (header + 11) != 0;

    // Sides come from the file: checked before anything is allocated, as is the
    // length of its pixel rows where the stream knows it.
    if (! isOpenableImageSize (width, height))
        return {};

    // RGB rows are padded to a multiple of 4: a width of 5 takes 15 bytes, and (15 + 3) & ~3 makes
    // 16. ARGB rows are multiples of 4 already.
    const size_t stride = hasAlpha ? (size_t) width * 4 : (((size_t) width * 3 + 3) & ~(size_t) 3);
    const auto remaining = in.getNumBytesRemaining();
    const auto incomplete = [&]
    {
        noteDecodeFailure ({ DecodeFailure::Kind::incomplete, width, height });
        return juce::Image();
    };
    // Refuses a cut-off file before its bitmap is allocated. A negative count means the stream
    // does not know its length; the row loop then finds the missing data.
    if (remaining >= 0 && (uint64_t) remaining < stride * (uint64_t) height)
        return incomplete();

    try
    {
        auto image = createImage (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
        if (image.isNull())
        {
            noteAllocationFailure();
            return {};
        }

        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        // Rows are read straight into the bitmap, which relies on its line stride being the one in
        // the file.
        jassert ((size_t) data.lineStride == stride);

        for (int y = 0; y < height; ++y)
            if (in.read (data.getLinePointer (y), (int) stride) != (int) stride)
                return incomplete();
        return image;
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
        return {};
    }
}

bool RAWJuceImageFormat::writeImageToStream (const juce::Image& source, juce::OutputStream& out)
{
    if (source.isNull())
        return false;

    auto image = source;
    // The header can only say alpha or no alpha, so other formats are converted to ARGB first.
    if (image.getFormat() == juce::Image::SingleChannel || image.getFormat() == juce::Image::UnknownFormat)
        image = source.convertedToFormat (juce::Image::ARGB);

    const bool hasAlpha = image.hasAlphaChannel();
    const int width = image.getWidth(), height = image.getHeight();

    uint8_t header[15];
    std::memcpy (header, "ZRA", 3);
    writeInt32LE (header + 3, width);
    writeInt32LE (header + 7, height);
    writeInt32LE (header + 11, hasAlpha ? 1 : 0);
    if (! out.write (header, sizeof (header)))
        return false;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const size_t stride = hasAlpha ? (size_t) width * 4 : (((size_t) width * 3 + 3) & ~(size_t) 3);
    const size_t rowBytes = (size_t) width * (size_t) data.pixelStride;
    // Starts as zeros and only the pixel bytes are copied over it, so the padding is written as
    // zeros and not as whatever the bitmap holds there.
    std::vector<uint8_t> row (stride, 0);

    for (int y = 0; y < height; ++y)
    {
        std::memcpy (row.data(), data.getLinePointer (y), rowBytes);
        if (! out.write (row.data(), stride))
            return false;
    }
    return flushAndCheck (out);
}

bool flushAndCheck (juce::OutputStream& out)
{
    // Flushing comes before the status is asked, since buffered bytes may fail only when they are
    // really written. Streams of other kinds are reported as fine.
    out.flush();
    if (auto* replacing = dynamic_cast<platform::ReplacingFile*> (&out))
        return replacing->isOk();
    if (auto* file = dynamic_cast<juce::FileOutputStream*> (&out))
        return file->getStatus().wasOk();
    return true;
}

//==============================================================================
std::span<juce::ImageFileFormat* const> getDefaultImageFormats()
{
    static PNGImageFormat png;
    static JPEGImageFormat jpeg;
    static GIFImageFormat gif;
    static RAWJuceImageFormat raw;
    // Holds pointers to the function's own statics, so callers must not delete them. The order
    // decides which format wins when several accept a stream.
    static const std::array<juce::ImageFileFormat*, 4> formats { &png, &jpeg, &gif, &raw };
    return formats;
}

juce::ImageFileFormat* findImageFormatForStream (juce::InputStream& in)
{
    const auto start = in.getPosition();
    for (auto* format : getDefaultImageFormats())
    {
        const bool found = format->canUnderstand (in);
        // Rewound after each probe, matching or not, so the next format and the later decodeImage
        // both start at the header.
        in.setPosition (start);
        if (found)
            return format;
    }
    return nullptr;
}

juce::ImageFileFormat* findImageFormatForFileExtension (const juce::File& file)
{
    for (auto* format : getDefaultImageFormats())
        if (format->usesFileExtension (file))
            return format;
    return nullptr;
}

juce::Image loadImage (juce::InputStream& in)
{
    // Drops a failure left by an earlier decode on this thread, so what is taken afterwards
    // belongs to this picture.
    takeDecodeFailure();
    if (auto* format = findImageFormatForStream (in))
        return format->decodeImage (in);
    return {};
}

juce::Image loadImage (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};
    juce::BufferedInputStream buffered (stream, 8192);
    return loadImage (buffered);
}

juce::Image loadImage (const void* data, size_t size)
{
    if (data == nullptr || size <= 4)
        return {};
    // false means the bytes are not copied: data has to stay valid until the call returns.
    juce::MemoryInputStream stream (data, size, false);
    return loadImage (stream);
}

} // namespace corvane
