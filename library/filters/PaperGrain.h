#pragma once

#include "image/SxImageAlphaByte.h"

// Paper grain: value noise less film grain, kept for reuse, and a grain texture from the
// content pack tiled over a mask.
namespace corvane
{
// Fills the mask with paper grain. The grain is computed once for a mask size and kept
// for the process; a mask of another size replaces it, while the seed and scale of a
// later call of the kept size are not looked at. Safe on several threads (the grain is
// computed and copied out under a lock).
void cachedPaperGrain (SxImageAlphaByte* output, int seed, float scale);

// How often cachedPaperGrain has computed its grain; for tests.
int getPaperGrainComputationCount() noexcept;

// Four octaves of value noise (seed, lacunarity 5, scale 20, persistence 0.75) over
// cells of k / 15 x scale pixels, the lattice values blended with smoothstep in whole
// numbers. Rows are spread over the cores. A cell size that is not a positive number,
// or so small that the lattice leaves the int range, leaves the mask as it is.
void noiseTexture (SxImageAlphaByte* mask, float k, float scale, int seed);

// The pack's "GrainF_t" tiled into the mask (a tile is 675 x scale pixels wide), shifted
// by tileOffset whole tiles; without the item the mask stays as it was.
void applyGrainTexture (SxImageAlphaByte* mask, int tileOffset, float scale);

} // namespace corvane
