#pragma once

#include "effects/SpotlightEllipse.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxRgbaPixel.h"

// Mapping, outline, handle and soft-colour operations on a spotlight ellipse, for
// tools that show or edit ellipses outside the document view's own drawing. The
// mapping operations use the ellipse's cache as it is (refresh it after a change);
// the drawing operations refresh it first. A radius that is not a positive finite
// number draws no outline or handles, and counts every pixel as outside.
namespace corvane
{
// (x rx, y ry) turned by the orientation, plus the centre; and back.
void localToImage (const SpotlightEllipse& ellipse, SxPathPoint& point) noexcept;
void imageToLocal (const SpotlightEllipse& ellipse, SxPathPoint& point) noexcept;

// 0 at the centre, 1 on the outline.
double normalizedDistance (const SpotlightEllipse& ellipse, SxPathPoint point) noexcept;
// Distance from the centre to the outline point of parameter angle a, unturned.
double radiusAtAngle (const SpotlightEllipse& ellipse, double angle) noexcept;
// The outline point of parameter angle a on the picture.
SxPathPoint pointAtAngle (const SpotlightEllipse& ellipse, double angle) noexcept;

// The outline as a closed polyline: 255 (opaque white on a picture), or 0 with erase.
void drawOutlineToMask (SpotlightEllipse& ellipse, SxImageAlphaByte* mask, bool erase);
void drawOutlineToImage (SpotlightEllipse& ellipse, SxImageRgbaBytes* picture, bool erase);

// A cross of half size crossSize at the centre, a ringed dot there when drawCentre,
// and a dot of handleRadius at each of the four handles; white, or transparent black
// when dark.
void drawHandles (SpotlightEllipse& ellipse, SxImageRgbaBytes* picture, bool dark, int handleRadius, int crossSize, bool drawCentre);

// Lays the colour over every pixel with its alpha scaled by the soft falloff: full
// outside the outline, nothing inside the core of relative radius softness (the
// reverse with invert). Rows run on all cores.
void paintSoftColour (SpotlightEllipse& ellipse, SxImageRgbaBytes* picture, SxRgbaPixel colour, bool invert);

} // namespace corvane
