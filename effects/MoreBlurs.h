#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

// Further blurs of the shared code base that the black-and-white effects do not call.
// Source and destination may be the same picture unless said otherwise.
namespace corvane
{
// Planes of plain values, row after row.
struct FloatPlane
{
    int width = 0, height = 0;
    std::vector<float> values;

    FloatPlane() = default;
    FloatPlane (int w, int h) : width (w), height (h), values ((size_t) std::max (0, w) * (size_t) std::max (0, h)) {}
    float* row (int y) noexcept { return values.data() + (size_t) y * (size_t) width; }
    const float* row (int y) const noexcept { return values.data() + (size_t) y * (size_t) width; }
};

struct ShortPlane
{
    int width = 0, height = 0;
    std::vector<std::uint16_t> values;

    ShortPlane() = default;
    ShortPlane (int w, int h) : width (w), height (h), values ((size_t) std::max (0, w) * (size_t) std::max (0, h)) {}
    std::uint16_t* row (int y) noexcept { return values.data() + (size_t) y * (size_t) width; }
    const std::uint16_t* row (int y) const noexcept { return values.data() + (size_t) y * (size_t) width; }
};

// A triangle kernel of radius trunc(radius) (weights r + 1 - |i|), along rows and then
// columns, positions clamped to the edge; a radius below 1 copies.
void stackBlurRgba (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius);

// The clipped box blur with R, G and B weighted by alpha; alpha is the plain mean.
void boxBlurRgbaWeighted (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius);

// The fractional blurs at trunc(radius) (a copy at 0) and ceil(radius), mixed by the fraction.
void blurRgbaBlended (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius);
void blurAlphaBlended (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius);

// Clipped box blurs of planes (radius at least 1); with a region only the values inside it
// are written. Float results are sum / count, short results trunc(sum / count).
void boxBlurFloatPlane (const FloatPlane& src, FloatPlane& dst, float radius, const SxPixelRect* region = nullptr);
void boxBlurShortPlane (const ShortPlane& src, ShortPlane& dst, float radius, const SxPixelRect* region = nullptr);

// Separable blur with the 2r + 1 weights (cos(pi i / (r + 1)) + 1) / 2, normalised by the
// weights that fall inside the plane.
void hannBlurFloatPlane (const FloatPlane& src, FloatPlane& dst, float radius, const SxPixelRect* region = nullptr);

// Gaussian blur in place with sigma' = |1.35 sigma| + 1, edge values repeated; sigma <= 0
// does nothing.
void blurAlphaGaussian (SxImageAlphaByte* mask, float sigma);

// The mean along a line of trunc(length) pixels in the direction of the angle (radians),
// and with bothDirections also the other way; alpha is the plain mean, R, G and B are
// weighted by alpha; samples outside the picture are skipped. src and dst must differ.
void motionBlurRgba (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float length, float angle, bool bothDirections);

} // namespace corvane
