/*
 * Turns a mask into at most a given number of solid regions, or leaves it alone. All work is done
 * on a copy that is written back once the count is acceptable, so a false result means the mask is
 * unchanged.
 */
#include "library/filters/MaskRegionSimplifying.h"

#include "effects/ColourListsAndRegions.h"
#include "library/filters/MedianFilters.h"
#include "library/filters/PaletteMapping.h"

#include <algorithm>
#include <vector>

namespace corvane
{
namespace
{
    int countRegions (const SxImageAlphaByte& mask)
    {
        std::vector<SxPixelRect> bounds;
        std::vector<SxPathPoint> seeds;
        return labelMaskRegions (&mask, nullptr, bounds, seeds, 200, true, nullptr);
    }

} // namespace

bool simplifyMaskRegions (SxImageAlphaByte* mask, int maximumCount)
{
    if (mask == nullptr || mask->isEmpty())
        return false;

    const int width = mask->getWidth(), height = mask->getHeight();
    SxImageAlphaByte copy (mask);
    posterizeAlpha (&copy, 2);

    // A selection that covers the whole mask is read the other way round.
    if (copy.getBoundsAbove (200) == SxIntBounds { 0, 0, width - 1, height - 1 })
        copy.invert();

    int count = countRegions (copy);

    if (count > maximumCount)
    {
        // Integer division: a larger side of 2048 gives radius 10, while one below 205 gives 0,
        // for which the filter only copies.
        medianFilterAlpha (&copy, &copy, 5 * std::max (width, height) / 1024);
        count = countRegions (copy);
    }

    if (count > maximumCount || count == 0)
        return false;

    mask->copyFrom (&copy);
    return true;
}

} // namespace corvane
