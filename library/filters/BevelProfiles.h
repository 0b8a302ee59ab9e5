#pragma once

#include "effects/ValueNoise.h"

#include <cstdint>

// Edge profiles: they map a normalised distance value v (0 .. 1) at pixel (x, y) with a
// scale s to a value in 0 .. 1, shaping the ramps of the distance maps into bevels and
// ripped edges. They live on the stack of one call; profileRow may run on several rows
// at once.
class SxBevelCallback
{
public:
    virtual ~SxBevelCallback() = default;

    // v itself.
    virtual float profile (float v, float x, float y, float s) const;

    // Every byte b of row y becomes trunc(profile(b / 255, x, y, 1) held to 0 .. 1 x 255).
    virtual void profileRow (std::uint8_t* row, int width, int y) const;
};

// 1 where v > 0, else 0.
class SxBevelStraight final : public SxBevelCallback
{
public:
    float profile (float v, float x, float y, float s) const override;
    void profileRow (std::uint8_t* row, int width, int y) const override;
};

// The ripped profiles: 1 at v >= 1, 0 at v <= 0, between them a threshold against value
// noise (initialised with seed 200, then given the seed) of feature size noiseSize,
// sampled at (x / s / (12 noiseSize) + 100, y / s / (12 noiseSize) + 100).
class SxBevelRip : public SxBevelCallback
{
public:
    SxBevelRip (int seed, float noiseSize);

protected:
    float noiseAt (float x, float y, float s) const noexcept;

    corvane::ValueNoise noise;
    float noiseSize;
};

// Inside the ramp: 1 where v is above the noise.
class SxBevelRipInside final : public SxBevelRip
{
public:
    using SxBevelRip::SxBevelRip;
    float profile (float v, float x, float y, float s) const override;
    void profileRow (std::uint8_t* row, int width, int y) const override;
};

// Inside the ramp: 0 where the noise is above v. Differs from SxBevelRipInside only
// where the noise equals v.
class SxBevelRipOutside final : public SxBevelRip
{
public:
    using SxBevelRip::SxBevelRip;
    float profile (float v, float x, float y, float s) const override;
    void profileRow (std::uint8_t* row, int width, int y) const override;
};
