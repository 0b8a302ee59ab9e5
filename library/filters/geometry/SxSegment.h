#pragma once

#include "image/SxDirtyRect.h"
#include "image/SxPathPoint.h"

#include <juce_core/juce_core.h>

class SxPropertySet;

// A straight line between two picture points with a cached direction. The crease and
// segment tools keep their lines as segments; transforms use them for edge tests.
class SxSegment
{
public:
    SxSegment() = default;
    SxSegment (SxPathPoint first, SxPathPoint second) noexcept : mPt1 (first), mPt2 (second) {}
    SxSegment (const SxSegment&) = default;
    SxSegment& operator= (const SxSegment&) = default;
    virtual ~SxSegment() = default;

    // The four ends as floats in a nested set stored as XML under the key. Loading a
    // missing key leaves the ends; a stored value that is not finite reads as 0.
    // Loading does not refresh the cache.
    virtual void save (SxPropertySet& parent, const juce::String& key) const;
    virtual void load (const SxPropertySet& parent, const juce::String& key);

    // Nudges mPt2 by 0.01 on an axis where it equals mPt1, so the segment is never
    // exactly vertical, horizontal or of zero length, then fills the cache.
    void updateCache() noexcept;

    // The crossing of the two segments with both ends truncated to whole pixels,
    // rounded to whole pixels; touching at an end counts. Parallel and collinear
    // segments give false. out keeps its weight and words.
    bool intersect (const SxSegment& other, SxPathPoint* out) const noexcept;

    // 0 when the segments cross; otherwise the least distance of an end to the other
    // segment, at most 65535.
    float distanceTo (const SxSegment& other) const noexcept;
    float distanceToPoint (float x, float y) const noexcept;

    //==============================================================================
    // Crease block.

    // Replaces the ends with the line through the mid-point, 5000 pixels each way, cut
    // where it crosses the rectangle's border (found with SxDirtyRect::intersectsSegment),
    // keeping the direction, and refreshes the cache. False (segment unchanged) when
    // that line does not cross the border or the segment has no length.
    bool extendToRect (const SxDirtyRect& rect) noexcept;

    SxPathPoint mPt1, mPt2;
    double dx = 0.0, dy = 0.0, length = 0.0;
    double directionX = 0.0, directionY = 0.0, inverseLength = 0.0;
};
