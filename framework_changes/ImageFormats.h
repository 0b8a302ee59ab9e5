#pragma once

#include "image/PictureMemory.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace corvane
{
// Decoders refuse pictures beyond these before allocating anything: 2^28 pixels is
// 1 GiB of ARGB, and a side of 2^20 keeps every line stride inside an int.
constexpr int64_t maxDecodedPixels = int64_t (1) << 28;
constexpr int64_t maxDecodedSide = int64_t (1) << 20;

bool isAcceptedImageSize (int64_t width, int64_t height) noexcept;

// Why the last decode on this thread gave no picture, where the decoder can tell;
// the writers note outOfMemory too when their memory could not be had.
struct DecodeFailure
{
    enum class Kind
    {
        none,
        beyondLimits, // larger than any picture the program opens (isAcceptedImageSize)
        tooLarge, // its render would not fit in the memory the process may use
        outOfMemory, // its memory could not be had on the way
        incomplete, // the file ends early or parts of it cannot be read
        unsupportedForm, // a whole file of a form no reader here takes: see form
        noPixels // the sides the file states, one of them 0
    };

    Kind kind = Kind::none;
    // The picture's sides, for the kinds about its size or memory and for noPixels.
    int64_t width = 0, height = 0;
    // For tooLarge: the figures the decision compared (RenderMemoryDecision).
    uint64_t needed = 0, usable = 0;
    // For unsupportedForm: what the file holds, as words that follow "It is", such as
    // "a TIFF of 12-bit samples".
    char form[96] = {};
};

void noteDecodeFailure (const DecodeFailure&) noexcept;
DecodeFailure takeDecodeFailure() noexcept;

// While one is alive on a thread, the pictures decoded there are pictures the user opens
// to render: their sides are also checked against the memory their render takes. Other
// decodes (artwork, grain textures, thumbnails) only meet the absolute caps, so that a
// picture that fits is never rendered without its grain. The memory that can be used is
// read once, when the outermost one starts, before anything of the picture is read:
// every check of the opening compares with that figure, so what the decode itself takes
// never turns a picture that passed its header into one refused further on.
class ScopedPictureOpening
{
public:
    // The road is the outermost one's: its memory is judged by that road's estimate.
    explicit ScopedPictureOpening (PictureRoad road = PictureRoad::window) noexcept;
    ~ScopedPictureOpening();
    ScopedPictureOpening (const ScopedPictureOpening&) = delete;
    ScopedPictureOpening& operator= (const ScopedPictureOpening&) = delete;

private:
    bool previous;
};

// While one is alive on a thread, the pictures decoded there are shown small (preset
// thumbnails): a decoder refuses one of more than maxThumbnailDecodePixels pixels as it
// would decode it (a JPEG at its scale), noting beyondLimits.
class ScopedThumbnailDecoding
{
public:
    ScopedThumbnailDecoding() noexcept;
    ~ScopedThumbnailDecoding();
    ScopedThumbnailDecoding (const ScopedThumbnailDecoding&) = delete;
    ScopedThumbnailDecoding& operator= (const ScopedThumbnailDecoding&) = delete;

private:
    bool previous;
};

// 16 MB of ARGB: a JPEG thumbnail of up to 16384 x 16384 at an eighth of its size.
constexpr int64_t maxThumbnailDecodePixels = int64_t (1) << 22;

// The check of a file's picture sides before anything is decoded: sides within the
// absolute caps (else beyondLimits is noted), within the thumbnail bound while a
// thumbnail is decoded (ScopedThumbnailDecoding; else beyondLimits) and, while a
// picture is being opened (ScopedPictureOpening), a render that fits in the memory
// the process could use when the opening started (decideRenderMemory; else tooLarge,
// with the decision's figures).
bool isOpenableImageSize (int64_t width, int64_t height) noexcept;

// For a decoder whose memory could not be had: notes outOfMemory with the sides this
// thread last accepted through isOpenableImageSize.
void noteAllocationFailure() noexcept;

// A framework image whose pixel memory was really allocated, or a null image.
juce::Image createImage (juce::Image::PixelFormat format, int width, int height, bool clear);

//==============================================================================
// PNG on libpng for reading, with the resolution as "resX"/"resY" (dots per inch,
// from pHYs in metres). Writing is our own: row bands are filtered and deflated
// in parallel and joined into one zlib stream, so large pictures save quickly;
// the bytes do not depend on the number of threads.
class PNGImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "PNG"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override;

    // zlib level of the writer, chosen by measurement: on photographs level 4 is
    // 6-8 % smaller than 1-3 and within 1 % of 6, at about a third of 6's time.
    static constexpr int compressionLevel = 4;
};

//==============================================================================
// JPEG on libjpeg(-turbo). Reading keeps every COM and APPn segment before the
// picture's data, in file order, as the image properties "markerCount" and
// "Marker"+k, "MarkerData"+k (code, payload as base-64), and the JFIF density as
// "resX"/"resY"; CMYK and YCCK pictures are turned into RGB with K applied. Writing
// puts the density and the kept segments back.
class JPEGImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "JPEG"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override;

    // As decodeImage, at the smallest of libjpeg's scales (1/8 to 8/8) whose longer side
    // is at least side pixels (the whole picture where none is); the sides are checked
    // (isOpenableImageSize) at that scale.
    static juce::Image decodeImageReaching (juce::InputStream&, int side);

    // A file of more segments than this carries them all in "markerSegments" instead of
    // "Marker"+k and "MarkerData"+k: one block of bytes, each segment its code, its
    // payload's length in two bytes (big-endian) and its payload, so that a header of
    // many segments costs linear work and what the file holds (a key and a set lookup
    // for each would cost their number squared).
    static constexpr int maxKeyedSegments = 1024;

    // The kept segments properties carry, in either form, in order: visit gets each one's
    // marker code and payload. One pass over the properties.
    static void forEachKeptSegment (const juce::NamedValueSet& properties,
                                    const std::function<void (int code, const uint8_t* payload, size_t length)>& visit);

    // As forEachKeptSegment, where change may rewrite a payload in place (its length
    // stays) and returns whether it did; true when any changed.
    static bool changeKeptSegments (juce::NamedValueSet& properties,
                                    const std::function<bool (int code, uint8_t* payload, size_t length)>& change);

    // 0..1, or below 0 for the default of 0.85.
    void setQuality (float newQuality) noexcept { quality = newQuality; }
    float getQuality() const noexcept { return quality; }

    static constexpr float defaultQuality = 0.85f;

    // Straight into rows of 4 bytes per pixel, A, R, G, B with A = 255, without the
    // framework image between: the same pixels, properties and failures as
    // decodeImage. allocate gets the sides once they are known and returns the first
    // of width * 4-byte rows that follow each other, or null to give up.
    //
    // A baseline picture of a megapixel or more is decoded in bands of rows on all cores
    // (bands 0), or in at most that many bands (1: on this thread); a damaged one is
    // decoded again on one thread, so it gives what it would give there.
    static bool decodeArgb (const void* data,
                            size_t size,
                            const std::function<uint8_t*(int width, int height)>& allocate,
                            juce::NamedValueSet& properties,
                            int bands = 0);

    // Pictures of at least two bands of about this many MCUs (a megapixel at 4:2:0) are
    // coded in bands of whole MCU rows on all cores, joined by restart markers: the
    // decoded pixels are those of the one-thread file, only the file's bytes differ.
    static constexpr int defaultMcusPerEncodeBand = 4096;

    // Writes rows of 4 bytes per pixel, A, R, G, B, whose alpha is 255 throughout (it
    // is not read), at the default quality: the same bytes as writeImageToStream gives
    // for an RGB image of these colours with these properties. mcusPerBand 0 codes on
    // one thread.
    static bool writeOpaqueArgb (const uint8_t* firstRow,
                                 int width,
                                 int height,
                                 const juce::NamedValueSet& properties,
                                 juce::OutputStream& out,
                                 int mcusPerBand = defaultMcusPerEncodeBand);

private:
    std::atomic<float> quality { -1.0f };
};

//==============================================================================
// GIF: the first picture of the file, transparent when the file says so (then
// ARGB, else RGB). Writing is not supported.
class GIFImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "GIF"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override { return false; }
};

//==============================================================================
// "ZRA": a framework bitmap as it lies in memory. "ZRA", width, height and
// has-alpha as little-endian int32, then the rows: premultiplied B, G, R, A with
// alpha, else B, G, R with the line stride rounded up to 4 bytes.
class RAWJuceImageFormat : public juce::ImageFileFormat
{
public:
    juce::String getFormatName() override { return "ZRA"; }
    bool canUnderstand (juce::InputStream&) override;
    bool usesFileExtension (const juce::File&) override;
    juce::Image decodeImage (juce::InputStream&) override;
    bool writeImageToStream (const juce::Image&, juce::OutputStream&) override;
};

//==============================================================================
// The system's format list, used wherever a picture is decoded by content: PNG,
// JPEG, GIF, ZRA, in that order. One process-wide list, made on first use.
std::span<juce::ImageFileFormat* const> getDefaultImageFormats();

// The first listed format that understands the stream; the position is restored.
juce::ImageFileFormat* findImageFormatForStream (juce::InputStream&);

// The first listed format that uses the file's extension (compared without case).
juce::ImageFileFormat* findImageFormatForFileExtension (const juce::File&);

// Decode with the first format that understands the data; a null image otherwise.
juce::Image loadImage (juce::InputStream&);
juce::Image loadImage (const juce::File&);
juce::Image loadImage (const void* data, size_t size);

// Flushes a writer's stream and tells whether everything reached it: a replacing file
// knows of every failed write; the framework's file stream reports one only through its
// status, which misses a last write cut short, so files are written through the former.
bool flushAndCheck (juce::OutputStream& out);

} // namespace corvane
