/*
 * Turns the ramp bytes of a distance map into edge bytes, one row at a time. Each byte is scaled
 * to 0..1, sent through a profile and converted back by profileByte. The ripped profiles compare
 * the ramp with seeded noise that depends only on position, scale and seed, so a repeated call
 * gives the same tear.
 */
#include "library/filters/BevelProfiles.h"

namespace corvane
{
namespace
{
    std::uint8_t profileByte (float p) noexcept
    {
        // Written as a negated test so that NaN also ends here, before the cast. Below 1 the
        // product is truncated: 0.5 gives 127.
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

    // 1 at and above 1, 0 at and below 0; between, whether v passes the noise.
    float ripped (float v, bool passes) noexcept
    {
        if (v >= 1.0f)
            return 1.0f;
        if (v <= 0.0f)
            return 0.0f;
        // Only the open range between 0 and 1 is torn; the ends of the ramp ignore the noise.
        return passes ? 1.0f : 0.0f;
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

// Goes through the virtual profile, so a class that overrides only profile still gets correct
// rows.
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
SxBevelRipNoise::SxBevelRipNoise (int seed, float noiseSize) noexcept : noise (seededNoise (seed)), size (noiseSize) {}

float SxBevelRipNoise::noiseAt (float x, float y, float scale) const noexcept
{
    // With size 2.5 and scale 1, x = 60 reads the noise at 60 / 30 + 100 = 102; at scale 2, x =
    // 120 reads the same place. Scale and size must not be 0.
    return noise.sample (x / scale / (12.0f * size) + 100.0f, y / scale / (12.0f * size) + 100.0f);
}

float SxBevelRipInside::profile (float v, float x, float y, float scale) const
{
    return ripped (v, v > noiseAt (x, y, scale));
}

void SxBevelRipInside::profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const
{
    rowThrough (*this, in, out, count, y, scale);
}

float SxBevelRipOutside::profile (float v, float x, float y, float scale) const
{
    // The negated test decides the tie: where v equals the noise this gives 1 and the inside
    // profile 0.
    return ripped (v, ! (noiseAt (x, y, scale) > v));
}

void SxBevelRipOutside::profileRow (const std::uint8_t* in, std::uint8_t* out, int count, int y, float scale) const
{
    rowThrough (*this, in, out, count, y, scale);
}

} // namespace corvane
