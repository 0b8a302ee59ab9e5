// What every picture-reading fuzz target asserts of a picture it was given: its pixels
// are bounded by the bytes they came from, and every row of them is read, so a file
// that claims more than it holds reports here (or costs its whole memory and time,
// which the fuzzer reports), instead of passing as a picture allocated and never used.
#pragma once

#include "image/PictureLoading.h"
#include "image/PictureMemory.h"

#include <cstdint>
#include <cstdlib>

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

inline void checkBoundedByInput (int width, int height, const uint8_t* data, size_t size)
{
    check (width > 0 && height > 0);
    if (hasBoundedRatio (data, size))
        check ((uint64_t) width * (uint64_t) height <= (uint64_t) size * mostPixelsPerInputByte + 4096);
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

// The fuzzer stops a run above 2 GB; a machine of 1.5 GB keeps every picture the
// decoders accept inside that.
inline void standInFuzzerMachine()
{
    setUsableMemoryForPictures (uint64_t (1536) << 20);
}

} // namespace corvane::fuzz
