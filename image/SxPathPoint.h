#pragma once

#include <cmath>
#include <cstdint>

// The point record passed by value between the document view, the tools and the
// picture operations, and the element of point lists and strokes. The three further
// words travel unchanged; a point made by an operation has weight 1 and zero words.
struct SxPathPoint
{
    float x = 0.0f, y = 0.0f, weight = 1.0f;
    std::uint32_t extra[3] = { 0, 0, 0 };

    constexpr SxPathPoint() noexcept = default;
    constexpr SxPathPoint (float px, float py, float w = 1.0f) noexcept : x (px), y (py), weight (w) {}

    bool isZero() const noexcept { return x == 0.0f && y == 0.0f; }

    void clampTo (float minX, float minY, float maxX, float maxY) noexcept
    {
        x = std::fmin (std::fmax (x, minX), maxX);
        y = std::fmin (std::fmax (y, minY), maxY);
    }

    float squaredDistanceTo (SxPathPoint other) const noexcept
    {
        const float dx = x - other.x, dy = y - other.y;
        return dx * dx + dy * dy;
    }

    // Distance to the infinite line through a and b (a != b).
    float distanceToLine (SxPathPoint a, SxPathPoint b) const noexcept
    {
        const float bx = b.x - a.x, by = b.y - a.y;
        return std::abs ((x - a.x) * by - (y - a.y) * bx) / std::sqrt (bx * bx + by * by);
    }

    float length() const noexcept { return std::sqrt (x * x + y * y); }

    // (y, -x) with the flag, else (-y, x).
    SxPathPoint perpendicular (bool clockwise) const noexcept
    {
        return clockwise ? SxPathPoint (y, -x) : SxPathPoint (-y, x);
    }

    // With y pointing down a positive angle turns counter-clockwise on the screen.
    void rotate (float angle) noexcept
    {
        const float c = std::cos (angle), s = std::sin (angle);
        const float nx = x * c + y * s;
        y = y * c - x * s;
        x = nx;
    }

    void rotateAround (float angle, float cx, float cy) noexcept
    {
        x -= cx;
        y -= cy;
        rotate (angle);
        x += cx;
        y += cy;
    }

    // Maps the point from a picture of the old size to one of the new size: mode 1
    // stretch, 2 fill (larger ratio), 3 fit (smaller ratio), 4 fit and centre; any other
    // mode, or an old side that is not a positive finite number (sizes come from files),
    // leaves it unchanged.
    void fitToSize (float newWidth, float newHeight, float oldWidth, float oldHeight, int mode) noexcept
    {
        if (! (oldWidth > 0.0f && oldHeight > 0.0f && std::isfinite (oldWidth) && std::isfinite (oldHeight)))
            return;

        const float sx = newWidth / oldWidth, sy = newHeight / oldHeight;
        const float small = std::fmin (sx, sy), large = std::fmax (sx, sy);

        switch (mode)
        {
            case 1:
                x *= sx;
                y *= sy;
                break;
            case 2:
                x *= large;
                y *= large;
                break;
            case 3:
                x *= small;
                y *= small;
                break;
            case 4:
                x = x * small + (newWidth - oldWidth * small) / 2.0f;
                y = y * small + (newHeight - oldHeight * small) / 2.0f;
                break;
            default:
                break;
        }
    }

    // The curve point between p1 (t = 0) and p2 (t = 1): a forward arc through p1, p2,
    // p3 and a backward arc through p0, p1, p2, blended by smoothstep. Sets x and y only.
    void interpolateCurve (SxPathPoint p0, SxPathPoint p1, SxPathPoint p2, SxPathPoint p3, float t) noexcept
    {
        const float u = 1.0f - t;
        const float forward = 1.0f - u * u * u;
        const float backward = 1.0f - t * t * t;
        const float g = t * t * (3.0f - 2.0f * t);

        const auto blend = [&] (float c0, float c1, float c2, float c3)
        {
            const float a = c1 + (c3 - c1) * t / 2.0f + (c2 - (c1 + c3) / 2.0f) * forward;
            const float b = c0 + (c2 - c0) * (t + 1.0f) / 2.0f + (c1 - (c0 + c2) / 2.0f) * backward;
            return a * g + b * (1.0f - g);
        };

        x = blend (p0.x, p1.x, p2.x, p3.x);
        y = blend (p0.y, p1.y, p2.y, p3.y);
    }
};

static_assert (sizeof (SxPathPoint) == 24, "the point record is 24 bytes");

inline float squared (float v) noexcept
{
    return v * v;
}
