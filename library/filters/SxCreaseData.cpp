#include "library/filters/SxCreaseData.h"

#include "library/filters/geometry/SxSegment.h"

#include <cstdint>

void SxCreaseData::prepareForSegment (const SxSegment& segment) noexcept
{
    segmentLength = segment.length;
    inverseLength = segment.inverseLength;
    sign = mWayup != 0 ? 1.0f : -1.0f;
    normalX = -segment.dy * segment.inverseLength;
    normalY = segment.dx * segment.inverseLength;

    // Seeds come from files: wrap rather than overflow.
    noise.setSeed ((int) (std::uint32_t) ((std::int64_t) mSeed * 34));
    noise.setLacunarity (mFrequency / 25.0f * 0.5f);
    noise.setOctaves (7);
}
