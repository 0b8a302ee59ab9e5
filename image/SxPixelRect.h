#pragma once

// An inclusive float rectangle argument of the picture operations. Passed as a pointer,
// null means the whole picture.
struct SxPixelRect
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    constexpr SxPixelRect() noexcept = default;
    constexpr SxPixelRect (float l, float t, float r, float b) noexcept : left (l), top (t), right (r), bottom (b) {}

    // The "nothing set yet" value; clamped operations read it as the whole picture.
    static constexpr SxPixelRect emptyMarker() noexcept { return { 50000.0f, 50000.0f, -50000.0f, -50000.0f }; }

    constexpr bool isAllZero() const noexcept { return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f; }
    constexpr bool isEmptyMarker() const noexcept { return left == 50000.0f && top == 50000.0f && right == -50000.0f && bottom == -50000.0f; }

    constexpr bool operator== (const SxPixelRect&) const noexcept = default;
};

// Inclusive integer bounds, as found by the threshold searches; nothing found gives
// minX = width, minY = height, maxX = maxY = 0.
struct SxIntBounds
{
    int minX = 0, minY = 0, maxX = 0, maxY = 0;

    constexpr bool operator== (const SxIntBounds&) const noexcept = default;
};

namespace corvane
{
// All zero or the empty marker becomes the bounds; otherwise left and right are each
// clamped into left bound .. right bound, top and bottom into top bound .. bottom bound.
void clampRectToBounds (SxPixelRect* rect, float leftBound, float topBound, float rightBound, float bottomBound) noexcept;

// Fits a rectangle into a box keeping its aspect ratio, enlarging as well as
// shrinking, in whole numbers (truncating): with sw, sh the source's right - left and
// bottom - top and tw, th the box's, the result is (tw - nw) / 2, (th - nh) / 2 and
// that plus nw, nh, measured from 0. A source with a zero side is returned as it is.
// A picture made from the result is (nw + 1) x (nh + 1).
SxPixelRect aspectFitRect (SxPixelRect source, SxPixelRect box);

// Whether fittedWidth x fittedHeight whole pixels keep a width x height picture's shape:
// false only when it is grossly off, by more than a tenth and, on the shorter side, by
// more than two pixels. The fit above works on the spans between the first and the
// last pixels, which give a tiny picture another shape (2 x 3 becomes 1 : 2); a small
// picture's spans are off by a few hundredths, and a thin strip's truncations by a
// pixel or two, which both keep it.
bool fitKeepsShape (int fittedWidth, int fittedHeight, int width, int height) noexcept;

} // namespace corvane
