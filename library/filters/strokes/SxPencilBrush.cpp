#include "library/filters/strokes/SxPencilBrush.h"

#include <algorithm>
#include <cmath>

namespace
{
// Diameters come from callers' settings: NaN counts as 0, the rest is held to a dab side.
int wholeDiameter (float diameter) noexcept
{
    if (! std::isfinite (diameter))
        return 0;
    return (int) std::clamp (std::trunc (diameter), (float) -SxBrush::maxSide, (float) SxBrush::maxSide);
}
} // namespace

SxPencilBrush::SxPencilBrush (float brushDiameter) : SxBrush (wholeDiameter (brushDiameter), 1.0f, 1.0f)
{
}

void SxPencilBrush::rebuildMask()
{
    buildMask (true);
}
