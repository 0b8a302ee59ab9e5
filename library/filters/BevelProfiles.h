#pragma once

#include "effects/ValueNoise.h"

#include <cstdint>

// Edge profiles: a distance map's ramp value v (0..1) at pixel (x, y), with a scale, mapped
// to the value of the edge there (0..1). The base keeps v; the straight profile gives a
// hard edge and the two ripped ones a torn edge against value noise.
namespace corvane
{
class SxBevelCallback
{
public:
    virtual ~SxBevelCallback() = default;

    virtual float profile (float v, float x, float y, float scale) const;

    // count bytes of row y (pixels from column 0) through the profile as bytes: the
    // result is clamped to 0..1 (NaN giving 0), times 255, truncated. out may be in.
    // The profiles here override it so that the row loop makes no virtual call a pixel.
    virtual void profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const;
};

// 1 where v > 0, else 0.
class SxBevelStraight final : public SxBevelCallback
{
public:
    float profile (float v, float x, float y, float scale) const override;
    void profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const override;
};

// The noise of the two ripped profiles: initialised with 200, then given the seed, and
// read at (x / scale / (12 noiseSize) + 100, y / scale / (12 noiseSize) + 100).
class SxBevelRipNoise : public SxBevelCallback
{
public:
    SxBevelRipNoise (int seed, float noiseSize) noexcept;

    float noiseAt (float x, float y, float scale) const noexcept;

private:
    ValueNoise noise;
    float size;
};

// 1 from v = 1 on, 0 up to v = 0; between, 1 where v exceeds the noise, else 0.
class SxBevelRipInside final : public SxBevelRipNoise
{
public:
    using SxBevelRipNoise::SxBevelRipNoise;

    float profile (float v, float x, float y, float scale) const override;
    void profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const override;
};

// As the inside profile, except that v equal to the noise gives 1: 0 only where the noise
// exceeds v.
class SxBevelRipOutside final : public SxBevelRipNoise
{
public:
    using SxBevelRipNoise::SxBevelRipNoise;

    float profile (float v, float x, float y, float scale) const override;
    void profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const override;
};

} // namespace corvane
