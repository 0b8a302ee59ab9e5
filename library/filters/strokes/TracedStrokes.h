#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxStroke.h"
#include "library/filters/strokes/SxBezierCurve.h"

#include <memory>
#include <vector>

// Strokes along the traced outlines of a mask: the mask is traced into curves, the
// curves are cleaned up and flattened, and every point list becomes a stroke coloured
// by the picture at its middle point, with opacity 1. Appended to the list.
namespace corvane
{
using CurveList = std::vector<std::unique_ptr<SxBezierCurve>>;

// The clean-up, each step on every curve and skipped for a value of 0: anchors closer
// than simplifyDistance merged, curves whose anchor polyline is at most minimumLength
// dropped, handles smoothed by handleSmoothing.
void cleanUpCurves (CurveList& curves, float simplifyDistance, float handleSmoothing, float minimumLength);

// The picture's edge lines, traced, cut into pieces of 200, each piece multiplied into
// one to ten jittered copies (positionRandom with seed 0, so a picture always gives the
// same strokes). Colours are read where the points lie, transparent black outside.
void extractSketchStrokes (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float simplifyDistance, float handleSmoothing, float minimumLength);

// The contour lines of the picture and of a dodged copy of it, traced.
void extractSketchStrokesTwoPass (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float edgeScale, float simplifyDistance, float handleSmoothing, float minimumLength);

// The mask's outlines chopped into pieces of 20; colours are read at the middle point
// held to the picture.
void extractMaskStrokes (const SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, std::vector<SxStroke>& strokes, float simplifyDistance, float handleSmoothing, float minimumLength);

// The outlines of the mask values low .. high, chopped, without clean-up.
void extractMaskBandStrokes (const SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, int bandLow, int bandHigh, std::vector<SxStroke>& strokes);

} // namespace corvane
