#pragma once

#include "image/PixelRules.h"
#include "library/filters/geometry/SxVector3.h"

#include <cstdint>

namespace corvane::lighting
{
constexpr double storedPi = 3.141592;

// clamp (int (max (v, 0) x 255), 0, 255); NaN gives 0.
inline std::uint8_t unitToByte (float v) noexcept
{
    return truncToByte (v * 255.0f);
}

inline float dot (const SxVector3& a, const SxVector3& b) noexcept
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// normalise (left - right, up - down, flatness x 0.5): the relief normal of the lighting.
inline SxVector3 reliefNormal (float left, float right, float up, float down, float flatness) noexcept
{
    SxVector3 n { left - right, up - down, flatness * 0.5f };
    n.normalize();
    return n;
}
} // namespace corvane::lighting
