#pragma once

#include "image/SxPathPoint.h"

#include <array>
#include <vector>

// Tone curves: control points (x and y in 0 .. 1) joined by a natural cubic spline.
namespace corvane
{
using CurvePoints = std::vector<SxPathPoint>;

// The curve's value at x, 0 .. 1. Completes the caller's list in place: a point (0, first
// y) in front when the first x is not 0, a point (1, last y) at the end when the last x is
// not 1. An empty list is the identity.
float evalCurve (float x, CurvePoints& curve);

// evalCurve for exactly four points; the caller's points stay as they are.
float evalCurveFour (float x, SxPathPoint p0, SxPathPoint p1, SxPathPoint p2, SxPathPoint p3);

// The curve at i / 255 for i = 0 .. 255, times 255, truncated. Clamps every x of the
// caller's list to 0 .. 1 and completes it as evalCurve does.
std::array<int, 256> buildCurveTable (CurvePoints& curve);

} // namespace corvane
