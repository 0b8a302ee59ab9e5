#include "library/filters/BevelProfiles.h"

#include "image/PixelRules.h"

namespace
{
// The row loop with the profile of the exact class: no virtual call per pixel.
template <typename Profile>
void applyProfile (const Profile& p, std::uint8_t* row, int width, int y)
{
    const auto fy = (float) y;
    for (int x = 0; x < width; ++x)
        row[x] = corvane::truncToByte (p.Profile::profile ((float) row[x] / 255.0f, (float) x, fy, 1.0f) * 255.0f);
}
} // namespace

float SxBevelCallback::profile (float v, float, float, float) const
{
    return v;
}

void SxBevelCallback::profileRow (std::uint8_t* row, int width, int y) const
{
    // Subclasses that override only profile come here: one virtual call a pixel.
    for (int x = 0; x < width; ++x)
        row[x] = corvane::truncToByte (profile ((float) row[x] / 255.0f, (float) x, (float) y, 1.0f) * 255.0f);
}

float SxBevelStraight::profile (float v, float, float, float) const
{
    return v > 0.0f ? 1.0f : 0.0f;
}

void SxBevelStraight::profileRow (std::uint8_t* row, int width, int y) const
{
    applyProfile (*this, row, width, y);
}

SxBevelRip::SxBevelRip (int seed, float size) : noiseSize (size)
{
    noise.init (200);
    noise.setSeed (seed);
}

float SxBevelRip::noiseAt (float x, float y, float s) const noexcept
{
    const float cell = 12.0f * noiseSize;
    return noise.sample (x / s / cell + 100.0f, y / s / cell + 100.0f);
}

float SxBevelRipInside::profile (float v, float x, float y, float s) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (v <= 0.0f)
        return 0.0f;
    return v > noiseAt (x, y, s) ? 1.0f : 0.0f;
}

void SxBevelRipInside::profileRow (std::uint8_t* row, int width, int y) const
{
    applyProfile (*this, row, width, y);
}

float SxBevelRipOutside::profile (float v, float x, float y, float s) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (v <= 0.0f)
        return 0.0f;
    return noiseAt (x, y, s) > v ? 0.0f : 1.0f;
}

void SxBevelRipOutside::profileRow (std::uint8_t* row, int width, int y) const
{
    applyProfile (*this, row, width, y);
}
