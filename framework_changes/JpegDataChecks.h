#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane
{
// A component's sampling factors in a JPEG frame header.
struct JpegSampling
{
    int horizontal = 1, vertical = 1;
};

// The fewest bytes Huffman-coded data can hold a JPEG picture of these sides in: the
// first scan codes every block of at least one component, each with a code of at
// least one bit. Arithmetic coding has no such floor.
int64_t smallestHuffmanJpegBytes (int64_t width, int64_t height, std::span<const JpegSampling> components) noexcept;

// Whether a JPEG stream's entropy-coded data holds every row of its frame, by the rules the
// reader applies to a file: Huffman-coded data lacks no bit its rows need, arithmetic-coded
// data is not read from the zeros past its end beyond what a whole file's last MCUs take,
// and no scan of a multi-scan frame is missing; only the end marker may be. Decoded at the
// smallest scale into a row, so it costs the data's decoding and no picture. A stream the
// library cannot read at all counts as holding it: its decoder says so in its own way.
bool jpegDataHoldsItsFrame (const void* data, size_t size) noexcept;

} // namespace corvane
