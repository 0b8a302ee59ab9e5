#pragma once

#include "image/SxPathPoint.h"

#include <vector>

// Seed points scattered evenly but irregularly: one per cell of a square grid, moved
// randomly within its cell, reproducibly for a seed.
namespace corvane
{
// For rows r and columns c of trunc (size / cell + 2) cells each (rows outer), the point
// (trunc (u x cell - cell / 2 + c x cell), trunc (v x cell - cell / 2 + r x cell)) with u then v
// drawn from a generator seeded as seedSharedRandom seeds the shared one; the shared
// generator itself is left alone. A cell size of 0 or less gives no points.
std::vector<SxPathPoint> jitteredGridPoints (int width, int height, int cellSize, int seed);

} // namespace corvane
