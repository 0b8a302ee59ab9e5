#pragma once

#include "image/SxImageAlphaByte.h"

// Reducing a mask to a few solid regions.
namespace corvane
{
// Posterises a copy of the mask to 0 and 255 (inverted when the values above 200 span the
// whole mask), labels its separate regions at or above 200 and, when there are more than
// maximumCount, median-filters it with radius 5 x the larger side / 1024 and labels it
// again. At most maximumCount regions and at least one: the copy replaces the mask and
// the result is true; otherwise the mask is left as it is.
bool simplifyMaskRegions (SxImageAlphaByte* mask, int maximumCount);

} // namespace corvane
