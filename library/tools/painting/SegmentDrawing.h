#pragma once

#include "effects/SxToolDocument.h"
#include "image/SxDirtyRect.h"
#include "library/filters/geometry/SxSegment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What the tools that edit straight lines on the picture (segments, creases) share:
// the middle, the grown hit boxes and the drawing of lines and handles.
namespace corvane::segment_drawing
{
inline SxPathPoint middleOf (const SxSegment& s) noexcept
{
    return { (s.mPt1.x + s.mPt2.x) * 0.5f, (s.mPt1.y + s.mPt2.y) * 0.5f };
}

// Inside the box (inclusive corners) grown by `by` on every side.
inline bool insideGrown (const SxDirtyRect& r, SxPathPoint p, float by) noexcept
{
    return p.x >= r.left - by && p.x <= r.right + by && p.y >= r.top - by && p.y <= r.bottom + by;
}

// The 22 x 22 button box (inclusive corners) centred on a view point.
inline SxDirtyRect buttonBoxAt (float cx, float cy) noexcept
{
    return { cx - 11.0f, cy - 11.0f, cx + 10.0f, cy + 10.0f };
}

// Every segment as a dark line under a thin white one, in view pixels.
void drawLines (juce::Graphics& g, const SxToolDocument& document, const std::vector<SxSegment>& segments);

// White dots ringed in dark grey on the middle and both ends of the segment.
void drawHandles (juce::Graphics& g, const SxToolDocument& document, const SxSegment& segment);

// A 46 x 46 button picture drawn into the 22 x 22 box.
void drawButton (juce::Graphics& g, const juce::Image& image, const SxDirtyRect& box);

// A drag of a grabbed part to q: part 0 puts the first end there, 1 the second, 2 moves
// the whole segment by q - last. The cache is brought up to date.
void dragSegmentPart (SxSegment& segment, int part, SxPathPoint q, SxPathPoint last);

} // namespace corvane::segment_drawing
