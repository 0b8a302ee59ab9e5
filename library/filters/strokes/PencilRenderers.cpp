/*
 * Gathers pencil strokes from a source picture and paints them into a target picture. The
 * renderers share one order of work: they turn away unusable pictures, collect strokes in a local
 * list, and pass that list to paintStrokes together with a brush whose mask is already built. The
 * source is read to the end before the target is written, which matters when both are the same
 * picture. The reduced variant searches a smaller copy for its hatching and maps the strokes back
 * before they are painted.
 */
#include "library/filters/strokes/PencilRenderers.h"

#include "image/PictureLoops.h"
#include "library/filters/strokes/Hatching.h"
#include "library/filters/strokes/StrokeField.h"
#include "library/filters/strokes/StrokePainting.h"
#include "library/filters/strokes/SxPencilBrush.h"

#include <memory>

namespace corvane
{
namespace
{
    // Runs before any brush or stroke is made; when it is false the renderers return with the
    // target as it was.
    bool usable (const SxImageRgbaBytes* source, const SxImageRgbaBytes* target) noexcept
    {
        return source != nullptr && target != nullptr && ! source->isEmpty() && ! target->isEmpty();
    }

    // The source, or a copy of it when it is also the target.
    struct WorkingSource
    {
        // The pointers are compared, so the copy is made when both name the same picture object.
        // Members are initialised in the order they are declared, and picture's initialiser reads
        // copy, so copy has to stay declared first.
        WorkingSource (const SxImageRgbaBytes* source, const SxImageRgbaBytes* target)
            : copy (source == target ? std::make_unique<SxImageRgbaBytes> (source) : nullptr),
              picture (copy != nullptr ? copy.get() : source)
        {
        }

        std::unique_ptr<SxImageRgbaBytes> copy;
        const SxImageRgbaBytes* picture;
    };

    // The mask is built at once because stampDab asks the brush for its scaled mask without
    // calling rebuildMask itself.
    std::unique_ptr<SxBrush> rebuiltPencil (float diameter)
    {
        auto brush = std::make_unique<SxPencilBrush> (diameter);
        brush->rebuildMask();
        return brush;
    }

} // namespace

void renderPencilStrokeField (const SxImageRgbaBytes* source,
                              SxImageRgbaBytes* target,
                              float density,
                              int seed,
                              float strokeLength,
                              float variation,
                              float strokeSize,
                              float baseAngle,
                              float textureStrength,
                              const SxImageAlphaByte* texture,
                              float textureScale)
{
    if (! usable (source, target))
        return;

    const WorkingSource working (source, target);
    auto brush = rebuiltPencil (strokeSize);

    std::vector<SxStroke> strokes;
    // Has to come before the hatching, since it empties the list. There is no coverage mask, so
    // strokes have opacity 1, and the colours come from the picture, so the white fixed colour is
    // not used. The density becomes a whole count, 2500.7 giving 2500.
    generateStrokeField (working.picture, nullptr, 0, loops::truncSaturated (density), 0, strokeLength, variation, strokeSize, baseAngle, brush.get(), strokes, 360.0f, false, true, { 255, 255, 255, 255 });
    extractHatching (working.picture, strokes, density, seed, 10.0f, *brush);
    paintStrokes (target, strokes, brush.get(), textureStrength, texture, textureScale, true);
}

void renderPencilHatching (const SxImageRgbaBytes* source,
                           SxImageRgbaBytes* target,
                           float density,
                           int seed,
                           float brushDiameter,
                           float textureStrength,
                           const SxImageAlphaByte* texture,
                           float textureScale)
{
    if (! usable (source, target))
        return;

    const WorkingSource working (source, target);
    auto brush = rebuiltPencil (brushDiameter);

    std::vector<SxStroke> strokes;
    extractHatching (working.picture, strokes, density, seed, 10.0f, *brush);
    paintStrokes (target, strokes, brush.get(), textureStrength, texture, textureScale, true);
}

SxPathPoint hatchingReducedSize (int width, int height)
{
    const auto fitted = aspectFitRect ({ 0.0f, 0.0f, (float) width, (float) height }, { 0.0f, 0.0f, 1500.0f, 1500.0f });
    // The added 1 keeps each side at 1 or more even when a very thin picture is fitted to less
    // than a pixel. A fitted rectangle of 1500 by 999.6 gives 1501 by 1000.
    return { (float) ((int) (fitted.right - fitted.left) + 1), (float) ((int) (fitted.bottom - fitted.top) + 1) };
}

void extractHatchingReduced (const SxImageRgbaBytes* source, std::vector<SxStroke>& strokes, float density, int seed, float brushDiameter, SxRgbaPixel colour, float edgeThreshold)
{
    if (source == nullptr || source->isEmpty())
        return;

    const int w = source->getWidth(), h = source->getHeight();
    const auto size = hatchingReducedSize (w, h);
    SxImageRgbaBytes reduced ((int) size.x, (int) size.y);
    // Both rectangles run from the first to the last pixel index, so corner is matched to corner.
    reduced.drawScaled (source,
                        { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) },
                        { 0.0f, 0.0f, size.x - 1.0f, size.y - 1.0f },
                        1);

    // Only the diameter is read.
    const SxPencilBrush brush (brushDiameter);
    // Taken before the extraction appends anything; read later, it would make the loop below miss
    // the new strokes.
    const std::size_t first = strokes.size();
    extractHatchingFromEdges (&reduced, strokes, density, seed, brush, edgeThreshold);

    // The strokes made here; a caller's own strokes stay as they are.
    for (std::size_t i = first; i < strokes.size(); ++i)
    {
        // The strokes were found in the reduced picture's coordinates. For a source 3000 wide and
        // a copy 1501 wide, x grows by a factor of about 2.
        strokes[i].fitToSize ({ (float) w, (float) h }, size);
        strokes[i].setColor (colour);
    }
}

void renderPencilHatchingReduced (const SxImageRgbaBytes* source,
                                  SxImageRgbaBytes* target,
                                  float density,
                                  int seed,
                                  float brushDiameter,
                                  float textureStrength,
                                  const SxImageAlphaByte* texture,
                                  float textureScale,
                                  SxRgbaPixel colour,
                                  float edgeThreshold)
{
    if (! usable (source, target))
        return;

    // No WorkingSource is needed, because the extraction draws the source into its own reduced
    // picture and is done before painting begins.
    std::vector<SxStroke> strokes;
    extractHatchingReduced (source, strokes, density, seed, brushDiameter, colour, edgeThreshold);
    auto brush = rebuiltPencil (brushDiameter);
    paintStrokes (target, strokes, brush.get(), textureStrength, texture, textureScale, true);
}

} // namespace corvane
