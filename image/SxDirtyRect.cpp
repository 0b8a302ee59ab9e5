/*
 * Grows, pads and converts a rectangle of changed pixels whose right and bottom edges are
 * inclusive, with the first add or addPoint replacing the sentinel.
 */
#include "image/SxDirtyRect.h"

#include <algorithm>

void SxDirtyRect::add (float l, float t, float r, float b) noexcept
{
    if (isSentinel())
    {
        *this = { l, t, r, b };
        return;
    }

    left = std::min (left, l);
    top = std::min (top, t);
    right = std::max (right, r);
    bottom = std::max (bottom, b);
}

void SxDirtyRect::expand (float amount) noexcept
{
    // Shifting the sentinel's edges would stop isSentinel from recognising it, so an unset
    // rectangle is left alone.
    if (isUnset())
        return;

    left -= amount;
    top -= amount;
    right += amount;
    bottom += amount;
}

void SxDirtyRect::reduce (float amount) noexcept
{
    if (isUnset())
        return;

    left += amount;
    top += amount;
    right -= amount;
    bottom -= amount;
}

juce::Rectangle<int> SxDirtyRect::getIntBounds() const noexcept
{
    // The casts drop fractions toward zero, and inclusive edges add one: left 2 and right 5 give x
    // 2 and width 4.
    return { (int) left, (int) top, getWholeWidth(), getWholeHeight() };
}

juce::Rectangle<float> SxDirtyRect::getBounds() const noexcept
{
    return { left, top, (float) getWholeWidth(), (float) getWholeHeight() };
}

void SxDirtyRect::addPoint (float x, float y) noexcept
{
    if (isSentinel())
    {
        *this = { x, y, x, y };
        return;
    }

    left = std::min (left, x);
    top = std::min (top, y);
    right = std::max (right, x);
    bottom = std::max (bottom, y);
}
