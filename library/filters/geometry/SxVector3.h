#pragma once

#include <cmath>

// A direction or normal of the lighting code.
struct SxVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    // Divides by the length; a zero vector is the caller's to avoid.
    void normalize() noexcept
    {
        const float length = std::sqrt (x * x + y * y + z * z);
        x /= length;
        y /= length;
        z /= length;
    }
};
