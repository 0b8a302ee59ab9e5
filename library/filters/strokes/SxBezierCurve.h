#pragma once

#include "image/SxPathPoint.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class SxPropertySet;

// One anchor of a curve with its incoming (handle 1) and outgoing (handle 2) control
// points.
struct SxBezierCurvePoint
{
    SxPathPoint mAnchor, mHandle1, mHandle2;

    SxBezierCurvePoint() noexcept = default;
    SxBezierCurvePoint (SxPathPoint anchor, SxPathPoint handle1, SxPathPoint handle2) noexcept
        : mAnchor (anchor), mHandle1 (handle1), mHandle2 (handle2)
    {
    }
};

// One cubic piece p0 .. p3 in power form, evaluated in double.
struct SxBezierSegment
{
    SxPathPoint p0, p1, p2, p3;
    double ax = 0, bx = 0, cx = 0, ay = 0, by = 0, cy = 0;

    SxBezierSegment() noexcept = default;
    SxBezierSegment (SxPathPoint start, SxPathPoint control1, SxPathPoint control2, SxPathPoint end) noexcept;

    // The point at t in 0 .. 1, weight 1.
    SxPathPoint pointAt (double t) const noexcept;
};

// An open or closed path of cubic segments through its anchors. A closed curve has a
// segment from the last anchor back to the first; a lone anchor is a loop out to its
// outgoing handle and back.
class SxBezierCurve
{
public:
    using PointList = std::vector<SxPathPoint>;

    SxBezierCurve() = default;
    SxBezierCurve (const SxBezierCurve&) = default;
    SxBezierCurve (SxBezierCurve&&) = default;
    SxBezierCurve& operator= (const SxBezierCurve&) = default;
    SxBezierCurve& operator= (SxBezierCurve&&) = default;
    virtual ~SxBezierCurve() = default;

    // Written as a nested set's XML text under the key.
    virtual void saveToPropertySet (SxPropertySet& parent, const juce::String& key) const;
    // Leaves the curve as it is when the key is missing or its text is not XML.
    virtual void loadFromPropertySet (const SxPropertySet& parent, const juce::String& key);

    int getNumSegments() const noexcept;
    SxBezierSegment getSegment (int index) const noexcept;

    // Appends samples at t = 0, 1/n, 2/n, .. 1 of every segment (a joint appears twice);
    // a closed curve ends on its first point. n that is not a positive number appends
    // nothing.
    void flatten (PointList& out, float samplesPerSegment) const;

    // Cuts the sampled path into pieces whose length just passes pieceLength; the
    // unfinished rest is dropped.
    void chopByArcLength (std::vector<PointList>& out, float pieceLength, float samplesPerSegment) const;

    // A smooth path through the anchors (handles ignored), n samples per piece.
    void interpolateAnchors (PointList& out, float samplesPerPiece) const;

    SxPathPoint getBoundsCenter() const noexcept;
    bool isShorterThan (float length) const noexcept;

    void translate (float dx, float dy) noexcept;
    void rotateAndScale (double angle, SxPathPoint centre, float scale) noexcept;
    // Handles of the inner anchors turn along the line through the neighbours; where
    // the neighbours coincide they stay.
    void smoothHandles (float strength) noexcept;
    void relaxAnchors (float strength) noexcept;
    void removeCloseAnchors (float distance);
    // Open pieces each just over length long; the source stays as it is.
    std::vector<std::unique_ptr<SxBezierCurve>> splitByLength (float length) const;

    std::vector<SxBezierCurvePoint> points;
    bool closed = false;
    // False for a hole.
    bool positivePath = true;
};
