/*
 * Shifts the place each pixel is read from according to the height stored under it, which makes
 * raised areas bulge. The point functions move one coordinate pair; the picture functions call
 * them per pixel and sample a copy bilinearly at the moved place. The copy is needed because a
 * moved point may refer to a pixel that has already been written. One whole-picture path is split
 * into row bands that run the same row function, and the other stays on the calling thread.
 */
#include "library/filters/lighting/HeightDisplacement.h"

#include "image/SxImageRgbaBytes.h"
#include "image/SxResampleMode.h"
#include "library/filters/lighting/LightingBands.h"
#include "library/filters/lighting/SxHeightField.h"
#include "library/filters/lighting/SxMaterial.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane
{
namespace
{
    int clampIndex (float v, int size) noexcept
    {
        // fmin/fmax first: a NaN or huge coordinate must not reach the int conversion.
        return (int) std::fmin (std::fmax (v, 0.0f), (float) (size - 1));
    }

    // The negated comparison sends NaN to 0 together with negative values. A value between size -
    // 1 and size passes unchanged, for example 99.6 with a size of 100, so callers that sample
    // still cap it at the last pixel.
    float clampResult (float v, int size) noexcept
    {
        if (! (v >= 0.0f))
            return 0.0f;
        return v >= (float) size ? (float) (size - 1) : v;
    }

    // Moves the point toward the centre in proportion to its distance from it, so the centre
    // itself stays put. With a field 200 wide, centre 100, x 150, height 0.5 and strength 1, push
    // is 1.375 and x becomes 150 - 0.5 * 1.375 = 149.3125. A negative height or strength moves it
    // outward instead.
    void displaceAbout (float& x, float& y, double cx, double cy, const SxHeightField* field, float strength) noexcept
    {
        if (field == nullptr || field->isEmpty())
            return;

        const int w = field->getWidth(), h = field->getHeight();
        // Read once, before x or y changes, so both axes use the height at the original point.
        const float height = field->getValue (clampIndex (x, w), clampIndex (y, h));
        const double push = (double) height * 2.75 * (double) strength;
        const double halfW = (double) w * 0.5, halfH = (double) h * 0.5;
        x = clampResult ((float) ((double) x - ((double) x - cx) / halfW * push), w);
        y = clampResult ((float) ((double) y - ((double) y - cy) / halfH * push), h);
    }

    // Both sizes are needed: the row loops take their limits from the picture, while the
    // displacement divides by half the field's size.
    bool usable (const SxImageRgbaBytes* picture, const SxHeightField* field) noexcept
    {
        return picture != nullptr && ! picture->isEmpty() && field != nullptr && ! field->isEmpty();
    }
} // namespace

void displaceByHeightFromCentre (float& x, float& y, const SxHeightField* field, float strength) noexcept
{
    if (field != nullptr)
        displaceAbout (x, y, (double) field->getWidth() * 0.5, (double) field->getHeight() * 0.5, field, strength);
}

void displaceByHeightPoint (float& x, float& y, float centreX, float centreY, const SxHeightField* field, float strength) noexcept
{
    displaceAbout (x, y, (double) centreX, (double) centreY, field, strength);
}

void displaceByHeightRows (const SxImageRgbaBytes* source,
                           SxImageRgbaBytes* target,
                           const SxHeightField* field,
                           const SxMaterial& material,
                           float centreX,
                           float centreY,
                           int x1,
                           int y1,
                           int x2,
                           int y2) noexcept
{
    if (! usable (target, field) || source == nullptr || source->isEmpty())
        return;

    const int w = target->getWidth(), h = target->getHeight();
    // Scaling by the larger side keeps the bulge in proportion to the picture: a target 2048 wide
    // and 1000 high doubles textureDisplacement.
    const float strength = (float) std::max (w, h) / 1024.0f * material.textureDisplacement;
    // The band is inclusive, and one that lies wholly outside the target leaves x1 above x2 or y1
    // above y2, so the loops do not run.
    x1 = std::max (x1, 0);
    y1 = std::max (y1, 0);
    x2 = std::min (x2, w - 1);
    y2 = std::min (y2, h - 1);

    for (int y = y1; y <= y2; ++y)
    {
        auto* line = target->getLinePointer (y);

        for (int x = x1; x <= x2; ++x)
        {
            float px = (float) x, py = (float) y;
            displaceAbout (px, py, (double) centreX, (double) centreY, field, strength);
            // The displaced point was clamped to the field, which may be larger than the picture,
            // so it is capped again at the picture's last column and row.
            source->sample (line[x], std::fmin (px, (float) (w - 1)), std::fmin (py, (float) (h - 1)), SxResampleMode::bilinear);
        }
    }
}

void displaceByHeight (SxImageRgbaBytes* picture, const SxHeightField* field, const SxMaterial& material, float centreX, float centreY)
{
    if (! usable (picture, field))
        return;

    // Declared before the bands start, because the callables below hand its raw pointer to the row
    // function and to the threads.
    const std::unique_ptr<SxImageRgbaBytes> source (picture->clone());
    const int right = picture->getWidth() - 1;

    // Both callables cover the same rows, first to last inclusive, at full width, so a band gives
    // the same pixels whichever of the two handles it.
    runLightingBands (
        picture->getHeight(),
        [&] (int first, int last)
        { return std::make_unique<PerspectiveThread> (source.get(), picture, field, material, centreX, centreY, first, last); },
        [&] (int first, int last)
        { displaceByHeightRows (source.get(), picture, field, material, centreX, centreY, 0, first, right, last); });
}

void displaceByMaterial (SxImageRgbaBytes* picture, const SxHeightField* field, const SxMaterial& material)
{
    if (! usable (picture, field))
        return;

    const std::unique_ptr<SxImageRgbaBytes> source (picture->clone());
    const int w = picture->getWidth(), h = picture->getHeight();
    // There is no size factor here, unlike in displaceByHeightRows: the same material moves points
    // equally far in small and large pictures.
    const float strength = material.materialScale * material.textureDisplacement;

    for (int y = 0; y < h; ++y)
    {
        auto* line = picture->getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            float px = (float) x, py = (float) y;
            displaceByHeightFromCentre (px, py, field, strength);
            source->sample (line[x], std::fmin (px, (float) (w - 1)), std::fmin (py, (float) (h - 1)), SxResampleMode::bilinear);
        }
    }
}
} // namespace corvane

PerspectiveThread::PerspectiveThread (const SxImageRgbaBytes* sourcePicture,
                                      SxImageRgbaBytes* targetPicture,
                                      const SxHeightField* heightField,
                                      const SxMaterial& materialToUse,
                                      float cx,
                                      float cy,
                                      int first,
                                      int last)
    : juce::Thread ("PerspectiveThread"),
      source (sourcePicture),
      target (targetPicture),
      field (heightField),
      material (materialToUse),
      centreX (cx),
      centreY (cy),
      firstRow (first),
      lastRow (last)
{
}

// Waits without a time limit, since run() uses this object's members and must have returned before
// they are destroyed. The pictures, the field and the material are only referred to, so they have
// to outlive the thread too.
PerspectiveThread::~PerspectiveThread()
{
    waitForThreadToExit (-1);
}

// Writes only its own rows of the target, so threads with separate row ranges do not touch the
// same pixels.
void PerspectiveThread::run()
{
    corvane::displaceByHeightRows (source, target, field, material, centreX, centreY, 0, firstRow, target->getWidth() - 1, lastRow);
}
