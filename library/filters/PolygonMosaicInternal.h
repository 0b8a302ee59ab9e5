#pragma once

#include "library/filters/PolygonMosaic.h"

#include <functional>

// Internal to the mosaic and its tests.
namespace corvane::mosaicinternal
{
// The process-wide random counter: raised before every draw, never reset.
int randomCounter() noexcept;

// The tiles of the grid for the settings' tile type, in the order they are rendered; none
// when the grid does not fit the type (another type's grid, or no grid at all).
void forEachGridTile (const MosaicState& state, const std::function<void (const TilePolygon&)>& visit);

} // namespace corvane::mosaicinternal
