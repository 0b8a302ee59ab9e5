/*
 * Turns a picture into an oil-painted version of itself and a separate mask of its edge lines.
 * Both come from one working copy: it is painted first, its grey version feeds the line detection,
 * and both results are scaled to the picture's size. The picture is overwritten only near the end;
 * a null or empty one leaves the sketch pointer untouched.
 */
#include "library/filters/OilSketch.h"

#include "library/filters/EdgeSketches.h"
#include "library/filters/OilPaint.h"
#include "library/filters/RangeMasksAndLevels.h"

#include <algorithm>

namespace corvane
{
namespace
{
    float workingSide (int width, bool limitSize) noexcept
    {
        return limitSize ? 1500.0f : (float) width;
    }
} // namespace

SxPathPoint oilSketchWorkingSize (int width, int height, bool limitSize)
{
    const float f = workingSide (width, limitSize);
    const auto fitted = aspectFitRect ({ 0.0f, 0.0f, (float) width, (float) height }, { 0.0f, 0.0f, f, f });
    // Single precision, as the edge sizes rely on: 3000 x (1501 / 3000) is 1500 here.
    const float k = (float) (int) (fitted.right - fitted.left + 1.0f) / (float) width;
    // Truncation can reach 0 for a very flat picture: at k near 0.5, height 1 gives 0 and is
    // raised to 1.
    return { (float) std::max ((int) ((float) width * k), 1), (float) std::max ((int) ((float) height * k), 1) };
}

void oilPaintSketch (SxImageRgbaBytes* picture,
                     std::unique_ptr<SxImageAlphaByte>& sketch,
                     const SxImageAlphaByte* brushMask,
                     float edgeDetail,
                     float edgeStrength,
                     float coarseness,
                     float scatter,
                     bool limitSize)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    const int w = picture->getWidth(), h = picture->getHeight();
    const float f = workingSide (w, limitSize);
    const auto size = oilSketchWorkingSize (w, h, limitSize);
    const int ww = (int) size.x, wh = (int) size.y;

    SxImageRgbaBytes work (ww, wh);
    work.drawScaled (picture, { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) }, { 0.0f, 0.0f, (float) (ww - 1), (float) (wh - 1) }, SxResampleMode::bilinear);

    {
        // The copy must precede the fill, which overwrites work before blendFrom reads painted.
        const SxImageRgbaBytes painted (&work);
        work.fill ({ 255, 127, 127, 127 });
        work.blendFrom (&painted);
    }

    const auto m = (float) std::max (ww, wh);
    // At m = f, coarseness 0 gives radius 19 and 1 gives 9; at m = f / 2 both halve.
    oilPaintFilterThreaded (&work, brushMask, ((1.0f - coarseness) * 10.0f + 9.0f) * m / f);

    SxImageAlphaByte grey (&work);
    auto lines = std::make_unique<SxImageAlphaByte> (grey);
    // edgeDetail runs backwards: 0 passes 1.0 and 1 passes 0.1.
    sketchLines (&grey, lines.get(), edgeStrength * 0.45f + 0.1f, (1.0f - edgeDetail) * 0.9f + 0.1f, 0.0f, true, m / f);
    lines->resize (w, h, SxResampleMode::bilinear);
    scatterMask (lines.get(), (1.0f - coarseness) * scatter, 0);

    picture->drawScaled (&work, { 0.0f, 0.0f, (float) (ww - 1), (float) (wh - 1) }, { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) }, SxResampleMode::bilinear);
    sketch = std::move (lines);
}

} // namespace corvane
