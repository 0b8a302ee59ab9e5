#pragma once

#include "image/SxRgbaPixel.h"

#include <cstdint>

// Process-wide lookup tables that replace the multiplications of table-driven blends, and
// the blends that read them. Built once, on first use by any thread; never freed.
namespace corvane
{
// keep[a][v] = trunc ((1 - a / 255) x v) and take[a][v] = trunc (v x a / 255), in single
// precision, 256 rows (alpha) of 256 values each.
void buildBlendTables() noexcept;
const std::int32_t* getBlendKeepTable() noexcept;
const std::int32_t* getBlendTakeTable() noexcept;

// The two tone ramps over R + G + B (0 .. 765): rising 2 i / 765 x 255 and falling
// (1 - (i / 765 - 0.5) x 2) x 255. Building them builds the blend tables too.
void buildToneRampTables() noexcept;
const float* getToneRampRising() noexcept;
const float* getToneRampFalling() noexcept;

// Each colour byte c of p := take[q.A][q.c] + keep[q.A][p.c], that is
// trunc (q.c x q.A / 255) + trunc (p.c x (1 - q.A / 255)); p's alpha stays.
void blendPixelThroughTables (SxRgbaPixel* p, SxRgbaPixel q) noexcept;

// The same with the row floor (amount x q.A / 256), clamped to 0 .. 255: 256 is the plain
// blend, 128 halves q's alpha.
void blendPixelThroughTablesScaled (SxRgbaPixel* p, SxRgbaPixel q, int amount) noexcept;

} // namespace corvane
