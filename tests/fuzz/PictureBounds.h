// What every picture-reading fuzz target asserts of a picture it was given: its pixels
// are bounded by the bytes they came from, and every row of them is read, so a file
// that claims more than it holds reports here (or costs its whole memory and time,
// which the fuzzer reports), instead of passing as a picture allocated and never used.
// The bound lets through a JPEG whose frame claims a little more than its scans hold
// (a padded picture): for Huffman coding, libjpeg's own decoder must find every bit
// the picture needs.
#pragma once

#include "image/PictureLoading.h"
#include "image/PictureMemory.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace corvane::fuzz
{
// No format of the list packs more pixels into a byte: GIF's codes of at least two
// bits, each for at most 4096 pixels; PNG's deflate (at most 1032:1) of one-bit
// pixels; a Huffman-coded JPEG's bit for each block of its smallest component
// (subsampled at most 4 x 4). Arithmetic-coded JPEG, CCITT fax and other TIFF
// compressions have no such ratio: for them only the pixels are read.
constexpr uint64_t mostPixelsPerInputByte = 16384;

inline void check (bool condition)
{
    if (! condition)
        std::abort();
}

// Whether the bytes can be held to that ratio: anything but TIFF and arithmetic JPEG.
inline bool hasBoundedRatio (const uint8_t* data, size_t size)
{
    if (size >= 2 && data[0] == 0xff && data[1] == 0xd8)
        return peekJpegFrame (data, size).smallestFileBytes > 0;
    return ! (size >= 2 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')));
}

namespace detail
{
    struct CountingErrors
    {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        int dataEndedEarly = 0;
        std::vector<uint8_t> row;
    };

    // libjpeg's plain decoder over every row: whether Huffman-coded data lacked a bit
    // it needed (JWRN_HIT_MARKER); false for anything else, a failure included.
    inline bool jpegDataEndsEarly (const uint8_t* data, size_t size)
    {
        jpeg_decompress_struct cinfo;
        CountingErrors err;
        cinfo.err = jpeg_std_error (&err.pub);
        err.pub.output_message = [] (j_common_ptr) {};
        err.pub.error_exit = [] (j_common_ptr c)
        { std::longjmp (reinterpret_cast<CountingErrors*> (c->err)->jump, 1); };
        err.pub.emit_message = [] (j_common_ptr c, int level)
        {
            if (level < 0 && c->err->msg_code == JWRN_HIT_MARKER)
                ++reinterpret_cast<CountingErrors*> (c->err)->dataEndedEarly;
        };
        jpeg_create_decompress (&cinfo);

        if (setjmp (err.jump) == 0)
        {
            jpeg_mem_src (&cinfo, data, (unsigned long) size);
            if (jpeg_read_header (&cinfo, TRUE) == JPEG_HEADER_OK && ! cinfo.arith_code)
            {
                jpeg_start_decompress (&cinfo);
                err.row.resize ((size_t) cinfo.output_width * (size_t) cinfo.output_components);
                JSAMPROW rows[1] = { err.row.data() };
                while (cinfo.output_scanline < cinfo.output_height && err.dataEndedEarly == 0)
                    jpeg_read_scanlines (&cinfo, rows, 1);
            }
        }
        jpeg_destroy_decompress (&cinfo);
        return err.dataEndedEarly > 0;
    }
} // namespace detail

inline void checkBoundedByInput (int width, int height, const uint8_t* data, size_t size)
{
    check (width > 0 && height > 0);
    if (hasBoundedRatio (data, size))
        check ((uint64_t) width * (uint64_t) height <= (uint64_t) size * mostPixelsPerInputByte + 4096);
    if (size >= 2 && data[0] == 0xff && data[1] == 0xd8)
        check (! detail::jpegDataEndsEarly (data, size));
}

// Every byte of the rows, so an allocation that was never filled shows.
inline unsigned readEveryRow (const uint8_t* firstRow, size_t rowBytes, size_t lineStride, int height)
{
    unsigned sum = 0;
    for (int y = 0; y < height; ++y)
    {
        const auto* row = firstRow + (size_t) y * lineStride;
        for (size_t i = 0; i < rowBytes; ++i)
            sum += row[i];
    }
    return sum;
}

// The machine a target's pictures are opened on, whose memory caps them as the program's
// openings are capped: the fuzzer stops a run above 2 GB, and its time-out a decode that
// runs past it. On 256 MiB the largest picture opened (about 15 megapixels in the window,
// 17 in a batch) decodes in a few seconds under the sanitizers; on 1.5 GB a whole
// arithmetic-coded JPEG of 10000 x 10000, a few hundred bytes, took 23 s to open and 31 s
// in the batch's load-ahead.
inline void standInFuzzerMachine()
{
    setUsableMemoryForPictures (uint64_t (256) << 20);
}

// Decodes with decode () as a caller that shows pictures small caps them: the decoders
// refuse a picture of more than maxThumbnailDecodePixels at its header
// (ScopedThumbnailDecoding). A target that is given pictures with no cap of the program's
// on their pixels bounds its work by this: arithmetic-coded JPEG packs a whole picture of
// 16000 x 16000 into a few hundred bytes, and its decode takes a minute under the
// sanitizers. withinCap says whether the picture was within the cap (false when it was
// refused for its size): one beyond it is not to be decoded at a scale either, as the
// data of a JPEG read at an eighth of its size is still decoded whole.
template <typename Decode>
auto decodeWithinPixelCap (Decode&& decode, bool& withinCap)
{
    const ScopedThumbnailDecoding cap;
    takeDecodeFailure();
    auto decoded = decode();
    withinCap = takeDecodeFailure().kind != DecodeFailure::Kind::beyondLimits;
    return decoded;
}

} // namespace corvane::fuzz
