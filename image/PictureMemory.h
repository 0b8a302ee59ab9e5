#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// How much memory an opened picture takes on its way from the file through the
// render to the saved copy, and whether this computer has that much to give.
namespace corvane
{
// The whole process's peak while a picture of this many pixels is opened, rendered at
// full size and saved, beyond what the program takes with no picture: the picture and
// the render's output (4 bytes a pixel each) and the planes between, plus the output
// rows the widest blur keeps aside while it writes over the output, about this share of
// the longer side (so a wide panorama needs more a pixel). Measured with the batch
// (bench/batch_memory.sh) at 6 to 96 megapixels in 3:2 (9.8-11 MiB per megapixel) and
// at 64 megapixels in 4:1 (11.5), rounded up. Lower these as the render's peak comes down.
constexpr uint64_t renderPeakBytesPerPixel = 10;
constexpr uint64_t renderPeakAsideRowsPercentOfLongSide = 18;
constexpr uint64_t renderPeakFixedBytes = uint64_t (60) << 20;

// The peak above for a picture of these sides; saturates instead of overflowing.
uint64_t estimateRenderPeakBytes (int64_t width, int64_t height) noexcept;

// What the process may use now (platform::getUsableMemorySize), never above the
// figure in the environment variable CORVANE_MEMORY_LIMIT (bytes) when that is set;
// 0 when nothing says.
uint64_t getUsableMemoryForPictures() noexcept;

// Tests stand in a machine where this much can be used; 0 returns to the real one.
void setUsableMemoryForPictures (uint64_t bytes) noexcept;

// Whether the estimated peak fits into what can be used (true when that is unknown).
bool renderFitsInMemory (int64_t width, int64_t height) noexcept;

// What the user is told about a picture whose render does not fit, or whose memory
// could not be had on the way: "\"name\" is too large for this computer's memory (it
// needs about 5.1 GB; 2.0 GB can be used)."
juce::String describePictureTooLargeForMemory (const juce::String& fileName, int64_t width, int64_t height);

// A size for people: "5.1 GB" from 1 GiB on, "750 MB" below (powers of 1024).
juce::String describeMemorySize (uint64_t bytes);

} // namespace corvane
