/*
 * Builds line masks from a picture by running it through contour, inversion, blur and blend
 * passes. Two of the functions hand a new image to the caller, while edgeLineMask writes into a
 * mask the caller owns.
 */
#include "library/filters/strokes/EdgeLineMasks.h"

#include "effects/BoxBlurs.h"
#include "effects/GreyAndContrast.h"
#include "effects/OverlayBlends.h"
#include "library/filters/ContourSketch.h"

namespace corvane
{
std::unique_ptr<SxImageAlphaByte> invertedContourMask (const SxImageRgbaBytes& source, SxImageRgbaBytes& work, float edgeScale, float contrast)
{
    contourSketchRgba (&source, &work, edgeScale, 1.0f, contrast);
    auto mask = std::make_unique<SxImageAlphaByte> (&work);
    mask->invert();
    adjustBrightnessContrastAlpha (mask.get(), mask.get(), 0.4f, 0.95f);
    return mask;
}

std::unique_ptr<SxImageRgbaBytes> dodgedCopy (const SxImageRgbaBytes& picture, float radius, bool twice)
{
    auto dodge = std::make_unique<SxImageRgbaBytes> (&picture);
    dodge->invertColors();
    boxBlurRgba (dodge.get(), dodge.get(), radius);
    // The blur has overwritten dodge by now, so the second layer has to be the untouched picture.
    blendImagesMasked (dodge.get(), dodge.get(), &picture);

    if (twice)
        blendImagesMasked (dodge.get(), dodge.get(), dodge.get());

    return dodge;
}

void edgeLineMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, float scale, float detail, float, float contrast)
{
    // With no picture to draw from, the mask keeps whatever it held.
    if (picture == nullptr || mask == nullptr || picture->isEmpty())
        return;

    contourSketchToMask (picture, mask, scale, detail, contrast);
    mask->invert();
}

} // namespace corvane
