#include "library/filters/BevelProfiles.h"

namespace corvane
{
namespace
{
    std::uint8_t profileByte (float p) noexcept
    {
        if (! (p > 0.0f))
            return 0;
        return p >= 1.0f ? (std::uint8_t) 255 : (std::uint8_t) (p * 255.0f);
    }

    // The row through the profile of the concrete class, called without dispatch.
    template <typename Profile>
    void rowThrough (const Profile& p, const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) noexcept
    {
        for (int x = 0; x < count; ++x)
            out[x] = profileByte (p.Profile::profile ((float) in[x] / 255.0f, (float) x, (float) y, scale));
    }

    float ripNoise (const ValueNoise& noise, float size, float x, float y, float scale) noexcept
    {
        return noise.sample (x / scale / (12.0f * size) + 100.0f, y / scale / (12.0f * size) + 100.0f);
    }

    ValueNoise seededNoise (int seed) noexcept
    {
        ValueNoise noise;
        noise.init (200);
        noise.setSeed (seed);
        return noise;
    }
} // namespace

float SxBevelCallback::profile (float v, float, float, float) const
{
    return v;
}

void SxBevelCallback::profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const
{
    for (int x = 0; x < count; ++x)
        out[x] = profileByte (profile ((float) in[x] / 255.0f, (float) x, (float) y, scale));
}

float SxBevelStraight::profile (float v, float, float, float) const
{
    return v > 0.0f ? 1.0f : 0.0f;
}

void SxBevelStraight::profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const
{
    rowThrough (*this, in, out, count, y, scale);
}

//==============================================================================
SxBevelRipInside::SxBevelRipInside (int seed, float noiseSize) noexcept : noise (seededNoise (seed)), size (noiseSize) {}

float SxBevelRipInside::noiseAt (float x, float y, float scale) const noexcept
{
    return ripNoise (noise, size, x, y, scale);
}

float SxBevelRipInside::profile (float v, float x, float y, float scale) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (v <= 0.0f)
        return 0.0f;
    return v > noiseAt (x, y, scale) ? 1.0f : 0.0f;
}

void SxBevelRipInside::profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const
{
    rowThrough (*this, in, out, count, y, scale);
}

SxBevelRipOutside::SxBevelRipOutside (int seed, float noiseSize) noexcept : noise (seededNoise (seed)), size (noiseSize) {}

float SxBevelRipOutside::noiseAt (float x, float y, float scale) const noexcept
{
    return ripNoise (noise, size, x, y, scale);
}

float SxBevelRipOutside::profile (float v, float x, float y, float scale) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (v <= 0.0f)
        return 0.0f;
    return noiseAt (x, y, scale) > v ? 0.0f : 1.0f;
}

void SxBevelRipOutside::profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const
{
    rowThrough (*this, in, out, count, y, scale);
}

} // namespace corvane
