#pragma once

#include "image/SxPathPoint.h"

#include <juce_graphics/juce_graphics.h>

class SxSegment;

// A float rectangle of inclusive pixel coordinates (one pixel wide: right == left)
// that starts unset. The sentinel and an all-zero rectangle both count as unset.
struct SxDirtyRect
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    static constexpr SxDirtyRect unset() noexcept { return { 50000.0f, 50000.0f, -50000.0f, -50000.0f }; }

    bool isSentinel() const noexcept { return left == 50000.0f && top == 50000.0f && right == -50000.0f && bottom == -50000.0f; }
    bool isAllZero() const noexcept { return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f; }
    bool isUnset() const noexcept { return isSentinel() || isAllZero(); }

    int getWholeWidth() const noexcept { return (int) (right - left + 1.0f); }
    int getWholeHeight() const noexcept { return (int) (bottom - top + 1.0f); }

    // The sentinel takes the rectangle; anything else (all zero too) grows to hold it.
    void add (float l, float t, float r, float b) noexcept;
    void expand (float amount) noexcept;
    void reduce (float amount) noexcept;
    juce::Rectangle<int> getIntBounds() const noexcept;
    juce::Rectangle<float> getBounds() const noexcept;

    //==============================================================================
    // Geometry records' block.

    // The sentinel becomes the point; anything else (all zero too) grows to hold it.
    void addPoint (float x, float y) noexcept;
    // The same test as expand's: the sentinel or all zero.
    bool isEmpty() const noexcept { return isUnset(); }

    // Corners as points of weight 1.
    SxPathPoint getBottomLeft() const noexcept { return { left, bottom }; }
    SxPathPoint getBottomRight() const noexcept { return { right, bottom }; }
    SxPathPoint getTopRight() const noexcept { return { right, top }; }

    // Whether the segment crosses (or touches) the border; a segment wholly inside
    // gives false. Defined with the segment, in library/tools/geometry/SxSegment.cpp,
    // so only code that links the tools library can call it.
    bool intersectsSegment (const SxSegment& segment) const;
};
