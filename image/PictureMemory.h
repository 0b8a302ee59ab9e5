#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// How much memory an opened picture takes on its way from the file through the
// render to the saved copy, and whether this computer has that much to give.
namespace corvane
{
// The two roads a picture takes from its file through the full-size render to the saved
// copy. The window keeps the opened picture all along (the view and the next render read
// it), and its save holds the picture and the render while the writer runs. A batch
// lends the opened picture to the render once it has been read (as its work picture and
// the local contrast's luminance) and gives it back before the writer starts. A writer
// holds a few bands of its file beside them, whatever the picture holds (each band goes
// to the file once those before it have).
enum class PictureRoad
{
    window,
    batch
};

// The working picture fits a 1301 x 1301 box. A render of more pixels writes its blurs
// over its own rows (BlackWhite::rendersOverItself); one of as many or fewer goes through
// planes of its own of the picture's size.
constexpr uint64_t previewPicturePixels = 1301 * 1301;

// The process's peak on a road beyond what it held before the picture: the picture and
// the render's output (4 bytes a pixel each), the planes between and, in the window, both
// while the writer runs; and a fixed part (the writers' bands and the decoders' tables,
// the grain texture, the working picture's render, the threads' first pages). A picture
// larger than the working picture also takes the output rows the widest blur keeps aside
// while it writes over them (the unsharp mask's box and half of it again: this share of
// the longer side, and never more rows than the picture has), and the sharpen's strips of
// columns down its height (copied and passed twice) on each thread the row bands are
// spread over, as far as there are strips. Measured in address space: as the program's
// heap and mapped buffers (RenderMemoryPeak: 8.4-10.9 bytes a pixel between 3 and 12
// megapixels in the window, every effect, softened and sharpened, saved as JPEG, PNG and
// TIFF, and a batch of each effect within its estimate from grey grain, the most a JPEG
// writer meets); in a batch as its VmPeak less a batch's with a tiny picture, the most of
// every effect on 15 threads (bench/batch_memory.sh --shapes, bench/memory_caps.sh):
// 8 MiB at 65500 x 16, 162 at 65500 x 160, 1104 at 65500 x 1600, 1611 at 40000 x 4000
// (2073 translucent), 725 at 8192 x 8192, 1631 at 4000 x 40000, 1284 at 1600 x 65500,
// 11 at 16 x 65500, 1987 at 200 megapixels and 2479 at 256. Lower these as the peaks come
// down.
constexpr uint64_t renderPeakBytesPerPixel = 12;
constexpr uint64_t batchRenderPeakBytesPerPixel = 10;
constexpr uint64_t renderPeakAsideRowsPercentOfLongSide = 21;
constexpr uint64_t renderPeakColumnBytesPerThread = 384;
constexpr uint64_t renderPeakColumnStripPixels = 32;
constexpr uint64_t renderPeakFixedBytes = uint64_t (80) << 20;

// The peak above for a picture of these sides on the road; saturates instead of overflowing.
uint64_t estimateRenderPeakBytes (int64_t width, int64_t height, PictureRoad road = PictureRoad::window) noexcept;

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
// figure in the environment variable CORVANE_MEMORY_LIMIT when that is a valid limit
// (readMemoryLimit); 0 when nothing says.
uint64_t getUsableMemoryForPictures() noexcept;

// Tests stand in a machine where this much can be used; 0 returns to the real one.
void setUsableMemoryForPictures (uint64_t bytes) noexcept;

// Tests stand in a machine with this much memory available (the figure
// platform::getAvailableMemorySize gives, which every other program moves); the limits
// still count. 0 returns to the real one.
void setAvailableMemoryForPictures (uint64_t bytes) noexcept;

// One decision on a picture's memory: what its render needs and what could be used when
// it was decided (0 when nothing says), the two figures its refusal states.
struct RenderMemoryDecision
{
    uint64_t needed = 0, usable = 0;

    bool fits() const noexcept { return usable == 0 || needed <= usable; }
};

// The decision for a picture of these sides on the road against a usable figure read once.
RenderMemoryDecision decideRenderMemory (int64_t width, int64_t height, PictureRoad road, uint64_t usable) noexcept;

// What the user is told about a picture whose render does not fit, from the figures the
// decision compared: "\"name\" is too large for this computer's memory (it needs about
// 5.1 GB; 2.0 GB can be used)." The two figures are given with as many digits as it
// takes to tell them apart.
juce::String describePictureTooLargeForMemory (const juce::String& fileName, const RenderMemoryDecision& decision);

// Where the memory ran out on the way, although the estimate fitted when the picture
// was opened (another program took memory meanwhile): "\"name\" is too large for this
// computer's memory: it ran out while the picture was rendered (it needs about 5.1 GB,
// and less could be had)." stage names the step ("opened", "rendered", "saved", ...); the
// figure is the road's estimate.
juce::String describeMemoryRanOut (const juce::String& fileName, int64_t width, int64_t height, const juce::String& stage, PictureRoad road = PictureRoad::window);

// A picture beyond the sides and pixel count the program opens whatever its memory:
// "\"name\" is larger than this program opens (20000 x 19200 pixels; at most
// 268,435,456 pixels, and 1,048,576 on a side)."
juce::String describePictureBeyondLimits (const juce::String& fileName, int64_t width, int64_t height);

// A size for people in the units a computer's file sizes are shown in: "5.1 GB" (10^9
// bytes) from 1 GB on, "750 MB" (10^6 bytes) below, and less than a megabyte in bytes
// ("1,000 bytes").
juce::String describeMemorySize (uint64_t bytes);

// CORVANE_MEMORY_LIMIT read: a limit is a plain whole number of bytes above 0 ("3000000000");
// bytes is 0 when the text sets none. Anything else (letters, a sign, a fraction or an
// exponent, a unit, 0, a number beyond 64 bits) sets no limit and gives the problem the
// user is told; an empty or missing text is no problem.
struct MemoryLimitSetting
{
    uint64_t bytes = 0;
    juce::String problem;
};
MemoryLimitSetting readMemoryLimit (const char* text);

// The problem with this process's CORVANE_MEMORY_LIMIT, read once; empty when there is none.
juce::String getMemoryLimitProblem();

} // namespace corvane
