#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"

#include <cstdint>
#include <vector>

// A spotlight: a turned ellipse on the picture. The effects darken what lies outside
// their spotlights, with a soft edge between the inner part (normalised radius up to the
// softness) and the rim.
struct SpotlightEllipse
{
    SxPathPoint center;
    SxPathPoint radius; // along the ellipse's own x and y axes
    double orientation = 0.0; // radians; local (lx, ly) lies at c + (lx cos o - ly sin o, lx sin o + ly cos o)
    double softness = 0.0;
    bool selected = false;

    // Refreshed by updateCache() after every change of centre, radii or orientation.
    double cosOrientation = 0.0, sinOrientation = 0.0;
    double cosNegOrientation = 0.0, sinNegOrientation = 0.0;
    double invRadiusX = 0.0, invRadiusY = 0.0;

    // The record loadSettings starts from: centre (0, 0), radii (1, 1), nothing else set.
    static SpotlightEllipse makeLoadTemplate() noexcept;

    void updateCache() noexcept;

    // 0 top, 1 right, 2 bottom, 3 left; other indices give (0, 0).
    SxPathPoint getHandlePosition (int index) const noexcept;
    // centre + R (sx rx, sy ry): sx -1 for even indices, sy -1 for indices 0 and 1.
    SxPathPoint getCorner (int index) const noexcept;

    // The point's distance from the centre in units of the radii (1 on the rim).
    double getNormalisedRadius (double x, double y) const noexcept;
    bool contains (float x, float y) const noexcept;

    // Integer bounds of the turned corners: (min x, min y, max x - 1, max y - 1).
    SxPixelRect getBoundingBox() const noexcept;

    // Mode 1 (stretch) scales x values by toWidth / fromWidth and y values by
    // toHeight / fromHeight; other modes change nothing.
    void rescale (float toWidth, float toHeight, float fromWidth, float fromHeight, int mode) noexcept;

    // Writes the soft mask: about 0 inside the inner part and 255 beyond the rim (the
    // reverse with inner set), dithered by up to 1.5 either way against banding. With
    // boundedOnly only the bounding box is written. The dither comes from a fresh seed,
    // or from the seed given.
    void drawMask (SxImageAlphaByte* mask, bool inner, bool boundedOnly) const;
    void drawMask (SxImageAlphaByte* mask, bool inner, bool boundedOnly, std::uint32_t ditherSeed, std::uint32_t ditherLayer = 0) const;

    // The mask bytes of columns firstColumn .. endColumn - 1 of one row (drawMask's rule);
    // out points at the byte of firstColumn.
    void drawMaskRow (std::uint8_t* out, int firstColumn, int endColumn, int row, bool inner, std::uint32_t ditherSeed, std::uint32_t ditherLayer) const noexcept;
};

namespace corvane
{
float pointDistance (SxPathPoint a, SxPathPoint b) noexcept;
SxPathPoint pointMidpoint (SxPathPoint a, SxPathPoint b) noexcept;

// False for the empty marker and the all-zero rectangle; otherwise inclusive bounds.
bool rectContainsPoint (const SxPixelRect& rect, float x, float y) noexcept;

// The darkening of the effects outside their spotlights: black with alpha
// trunc((spotlightStrength x 0.8 + 0.2) x 255), laid over every pixel through the mask
// of the spotlights (each a copy with softness 0.325 and radii x 1.15). Nothing for an
// empty list. Rows are spread over the cores; the dither of each row comes from the seed.
void darkenOutsideSpotlights (SxImageRgbaBytes* picture, const std::vector<SpotlightEllipse>& spotlights, float spotlightStrength, std::uint32_t ditherSeed);

// The union of the ellipses' areas, every pixel written: 0 inside any of them and 255
// outside all (a single ellipse's own mask), the reverse with inner. Several ellipses
// screen their inner masks together in list order. Their caches must be current. Rows
// are spread over the cores; ellipse i takes dither layer i of the seed.
void drawEllipseUnionMask (SxImageAlphaByte* mask, const std::vector<SpotlightEllipse>& ellipses, bool inner, std::uint32_t ditherSeed);

// The mask darkenOutsideSpotlights lays the black through (for tests and tools).
void drawSpotlightMask (SxImageAlphaByte* mask, const std::vector<SpotlightEllipse>& spotlights, std::uint32_t ditherSeed);

// The copy of a stored spotlight that the render draws: softness 0.325, radii x 1.15.
SpotlightEllipse makeRenderedSpotlight (const SpotlightEllipse& stored) noexcept;

} // namespace corvane
