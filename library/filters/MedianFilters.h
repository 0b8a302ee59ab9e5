#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// Constant-time median filters over square windows of side 2r + 1; pixels outside the
// picture take the nearest edge pixel's value (rows and columns are clamped). Every
// interleaved 8-bit channel is filtered on its own.
namespace corvane
{
// Column histograms of this many bytes are kept per stripe.
constexpr int medianCacheBudget = 524288;
// Bytes of one column's histogram for one channel: 16 coarse and 256 fine counters.
constexpr int medianColumnHistogramBytes = 1088;
// Larger radii are filtered with this one: the window's counts must fit 32 bits.
constexpr int medianMaxRadius = 32767;

// Filters source rows into destination rows (same width and height, separate buffers) in
// overlapping vertical stripes of at most budget / 1088 columns; one stripe over the
// whole width when the window is wider than that.
void constantTimeMedian (const std::uint8_t* source,
                         std::uint8_t* destination,
                         int width,
                         int height,
                         int sourceStride,
                         int destinationStride,
                         int radius,
                         int channels,
                         int budget);

// One stripe of width columns. A stripe that does not touch the left (right) picture edge
// has r columns of context there that it does not write.
void constantTimeMedianStrip (const std::uint8_t* source,
                              std::uint8_t* destination,
                              int width,
                              int height,
                              int sourceStride,
                              int destinationStride,
                              int radius,
                              int channels,
                              bool touchesLeftEdge,
                              bool touchesRightEdge);

// Destination = median of the source; both the same size, and they may be the same mask.
void medianFilterAlpha (const SxImageAlphaByte* source, SxImageAlphaByte* destination, int radius);
// The same for the four channels of a colour picture, alpha included.
void medianFilterColor (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, int radius);
// The colour median under the name the image routines use.
inline void medianFilterRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, int radius)
{
    medianFilterColor (source, destination, radius);
}

// In place, in row bands that overlap by the radius, one band per processor
// (getCpuCount), each on a thread of its own; the result equals the one-band filter.
void medianFilterAlphaThreaded (SxImageAlphaByte* mask, int radius);
void medianFilterColorThreaded (SxImageRgbaBytes* picture, int radius);

// Filters one band in place; the band drivers run one per band.
class MedianFilterAlphaThread : public juce::Thread
{
public:
    MedianFilterAlphaThread (SxImageAlphaByte* bandToFilter, int radius);
    void run() override;

private:
    SxImageAlphaByte* band;
    float radiusValue;
};

class MedianFilterColorThread : public juce::Thread
{
public:
    MedianFilterColorThread (SxImageRgbaBytes* bandToFilter, int radius);
    void run() override;

private:
    SxImageRgbaBytes* band;
    float radiusValue;
};

} // namespace corvane
