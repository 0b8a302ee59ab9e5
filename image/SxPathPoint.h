#pragma once

#include <cstdint>

// The point record passed by value between the document view, the tools and the
// picture operations. The three further words travel unchanged.
struct SxPathPoint
{
    float x = 0.0f, y = 0.0f, weight = 1.0f;
    std::uint32_t extra[3] = { 0, 0, 0 };

    constexpr SxPathPoint() noexcept = default;
    constexpr SxPathPoint (float px, float py, float w = 1.0f) noexcept : x (px), y (py), weight (w) {}
};

static_assert (sizeof (SxPathPoint) == 24, "the point record is 24 bytes");
