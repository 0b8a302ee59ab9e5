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
// at 64 megapixels in 4:1 (11.5), rounded up. The address space the same road takes
// beyond the program's own (its VmPeak less a batch's with a tiny picture) stays below
// it too: 10.6 bytes a pixel at 96 and 200 megapixels, 10.1 at 256. Lower these as the
// render's peak comes down.
constexpr uint64_t renderPeakBytesPerPixel = 10;
constexpr uint64_t renderPeakAsideRowsPercentOfLongSide = 18;
constexpr uint64_t renderPeakFixedBytes = uint64_t (60) << 20;

// The peak above for a picture of these sides; saturates instead of overflowing.
uint64_t estimateRenderPeakBytes (int64_t width, int64_t height) noexcept;

// The address space the program holds with no picture open, all its threads started (a
// batch's VmPeak with a 16 x 16 picture, rounded up): the libraries and heap, and a
// stack for each thread, the row pool's among them. Under an address-space limit
// (RLIMIT_AS) a picture gets what is left beyond this or beyond what the process holds
// now, whichever is more; a fixed figure, where it applies, gives the same answer
// whichever threads happen to run yet when a picture's sides are checked.
uint64_t getProgramAddressSpace() noexcept;

// What a picture may use now: the smallest of the memory available
// (platform::getAvailableMemorySize), the address space left under the process's limit
// (see above; buffers made ahead for the picture itself are not counted as held) and the
// figure in the environment variable CORVANE_MEMORY_LIMIT (bytes) when that is set;
// 0 when nothing says.
uint64_t getUsableMemoryForPictures() noexcept;

// Tests stand in a machine where this much can be used; 0 returns to the real one.
void setUsableMemoryForPictures (uint64_t bytes) noexcept;

// Whether the estimated peak fits into what can be used (true when that is unknown).
bool renderFitsInMemory (int64_t width, int64_t height) noexcept;

// What the user is told about a picture whose render does not fit, checked before it
// is decoded: "\"name\" is too large for this computer's memory (it needs about 5.1 GB;
// 2.0 GB can be used)." The two figures are given with as many digits as it takes to
// tell them apart.
juce::String describePictureTooLargeForMemory (const juce::String& fileName, int64_t width, int64_t height);

// Where the memory ran out on the way, although the estimate fitted when the picture
// was opened (another program took memory meanwhile): "\"name\" is too large for this
// computer's memory: it ran out while the picture was rendered (it needs about 5.1 GB,
// and less could be had)." stage names the step ("opened", "rendered", "saved", ...).
juce::String describeMemoryRanOut (const juce::String& fileName, int64_t width, int64_t height, const juce::String& stage);

// A picture beyond the sides and pixel count the program opens whatever its memory:
// "\"name\" is larger than this program opens (20000 x 19200 pixels; at most
// 268,435,456 pixels, and 1,048,576 on a side)."
juce::String describePictureBeyondLimits (const juce::String& fileName, int64_t width, int64_t height);

// A size for people: "5.1 GB" from 1 GiB on, "750 MB" below (powers of 1024).
juce::String describeMemorySize (uint64_t bytes);

} // namespace corvane
