/*
 * Turns masks into coloured strokes by way of curves. Each extract function traces one or more
 * masks into a curve list, and all but the band variant then clean that list up. The curves become
 * point lists either whole, through flattenToStrokes, or in short pieces, through chopToStrokes,
 * and both end in addStroke, which reads the colour from the picture the caller passed. Strokes
 * are added to the caller's list, and a null or empty picture leaves it untouched.
 */
#include "library/filters/strokes/TracedStrokes.h"

#include "effects/GreyAndContrast.h"
#include "effects/RandomSources.h"
#include "library/filters/strokes/EdgeLineMasks.h"
#include "library/filters/strokes/MaskTracing.h"
#include "library/filters/strokes/StrokeColours.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
    enum class ColourRead
    {
        atPoint,
        clamped
    };

    // The middle is the point at index n / 2 rounded down: index 2 for both 4 and 5 points. It is
    // copied, and the colour read, before the points are moved into the stroke. An empty list has
    // no middle and adds nothing.
    void addStroke (const SxImageRgbaBytes& picture, std::vector<SxPathPoint> points, ColourRead read, std::vector<SxStroke>& strokes)
    {
        if (points.empty())
            return;

        const auto middle = points[(std::size_t) ((double) points.size() * 0.5)];
        const auto colour = read == ColourRead::atPoint ? pixelAtPoint (picture, middle.x, middle.y)
                                                        : pixelAtClampedPoint (picture, middle.x, middle.y);
        strokes.emplace_back (std::move (points), colour, 1.0f);
    }

    void flattenToStrokes (const SxImageRgbaBytes& picture, const CurveList& curves, float samples, std::vector<SxStroke>& strokes)
    {
        for (const auto& curve : curves)
        {
            // A fresh list for each curve is needed, since flatten closes a closed curve on the
            // front of the list it is given.
            SxBezierCurve::PointList points;
            curve->flatten (points, samples);
            addStroke (picture, std::move (points), ColourRead::atPoint, strokes);
        }
    }

    void chopToStrokes (const SxImageRgbaBytes& picture, const CurveList& curves, std::vector<SxStroke>& strokes)
    {
        for (const auto& curve : curves)
        {
            std::vector<SxBezierCurve::PointList> pieces;
            // With 5 samples per segment, a straight, evenly spaced segment of 200 has samples 40
            // apart, so every step becomes a piece of its own. A curve no longer than 20 along its
            // samples yields no stroke.
            curve->chopByArcLength (pieces, 20.0f, 5.0f);
            for (auto& piece : pieces)
                addStroke (picture, std::move (piece), ColourRead::clamped, strokes);
        }
    }

    // Light lines on black traced: values from 76 on are foreground.
    void traceLines (CurveList& curves, const SxImageAlphaByte& lines, int turdSize)
    {
        traceMaskToCurves (curves, &lines, turdSize, -1, -1);
    }

    float anchorDistance (const SxBezierCurve& curve, std::size_t a, std::size_t b)
    {
        return std::sqrt (curve.points[a].mAnchor.squaredDistanceTo (curve.points[b].mAnchor));
    }

    // One to ten copies of every piece, each anchor moved by up to 2.5 times the
    // length of the step that leads to it over 30 (held to 0.125 .. 1).
    CurveList multiplyAndJitter (const CurveList& pieces)
    {
        CurveList copies;
        // One counter feeds every draw: one for the copy count of a piece and two for each anchor.
        // Adding or leaving out a draw shifts all jitter after it and changes the strokes of every
        // picture.
        int k = 0;

        for (const auto& piece : pieces)
        {
            const int count = (int) (positionRandom (k, 0) * 10.0f + 1.0f);
            ++k;

            for (int c = 0; c < count; ++c)
            {
                auto copy = std::make_unique<SxBezierCurve>();
                copy->points = piece->points;
                copy->closed = piece->closed;
                auto& points = copy->points;

                for (std::size_t l = 0; l < points.size(); ++l)
                {
                    // The first anchor has no step leading to it and borrows the one to the
                    // second. From there on the previous anchor has already been moved when the
                    // distance is taken.
                    const float step = l == 0 ? (points.size() > 1 ? anchorDistance (*copy, 0, 1) : 0.0f)
                                              : anchorDistance (*copy, l - 1, l);
                    // A step of 15 gives 0.5, so the anchor moves by up to 1.25 each way; steps of
                    // 30 and more get the full 2.5. Handles are not moved here and follow when the
                    // caller smooths them.
                    const float p = std::clamp (step / 30.0f, 0.125f, 1.0f);
                    points[l].mAnchor.x += (positionRandom (k, 0) * 5.0f - 2.5f) * p;
                    points[l].mAnchor.y += (positionRandom (k + 1, 0) * 5.0f - 2.5f) * p;
                    k += 2;
                }

                copies.push_back (std::move (copy));
            }
        }

        return copies;
    }

} // namespace

// The order matters: merging anchors changes the length that the minimum is tested against, and
// handles are smoothed last because they are built from the anchors that remain.
void cleanUpCurves (CurveList& curves, float simplifyDistance, float handleSmoothing, float minimumLength)
{
    if (simplifyDistance != 0.0f)
        for (auto& curve : curves)
            curve->removeCloseAnchors (simplifyDistance);

    if (minimumLength != 0.0f)
        curves.erase (std::remove_if (curves.begin(), curves.end(), [minimumLength] (const auto& curve)
                                      { return curve->isShorterThan (minimumLength); }),
                      curves.end());

    if (handleSmoothing != 0.0f)
        for (auto& curve : curves)
            curve->smoothHandles (handleSmoothing);
}

void extractSketchStrokes (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float simplifyDistance, float handleSmoothing, float minimumLength)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    SxImageAlphaByte mask (picture);
    // The size grows with the picture's width: 24 at 1024 pixels, 48 at 2048.
    edgeLineMask (picture, &mask, (float) picture->getWidth() / 1024.0f * 24.0f, 0.95f, 0.05f, 0.65f);
    adjustBrightnessContrastAlpha (&mask, &mask, -0.25f, 0.95f);

    CurveList curves;
    traceLines (curves, mask, 10);
    cleanUpCurves (curves, simplifyDistance, handleSmoothing, minimumLength);

    CurveList pieces;
    for (const auto& curve : curves)
        for (auto& piece : curve->splitByLength (200.0f))
            pieces.push_back (std::move (piece));

    auto copies = multiplyAndJitter (pieces);
    // No merging this time, so the jittered anchors all stay. The minimum now applies to single
    // copies, which drops short tails left by the split, and smoothing fits the handles to the
    // moved anchors.
    cleanUpCurves (copies, 0.0f, handleSmoothing, minimumLength);
    flattenToStrokes (*picture, copies, 20.0f, strokes);
}

void extractSketchStrokesTwoPass (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float edgeScale, float simplifyDistance, float handleSmoothing, float minimumLength)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    SxImageRgbaBytes work (picture);
    CurveList curves;
    // The mask is traced within this statement, before the second pass hands the same work image
    // over again.
    traceLines (curves, *invertedContourMask (*picture, work, edgeScale, 0.3625f), 10);

    const auto dodge = dodgedCopy (*picture, 3.0f, false);
    traceLines (curves, *invertedContourMask (*dodge, work, edgeScale, 0.23625f), 10);

    cleanUpCurves (curves, simplifyDistance, handleSmoothing, minimumLength);
    // Colours come from the original picture for both passes, not from the dodged copy.
    flattenToStrokes (*picture, curves, 5.0f, strokes);
}

void extractMaskStrokes (const SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, std::vector<SxStroke>& strokes, float simplifyDistance, float handleSmoothing, float minimumLength)
{
    if (picture == nullptr || mask == nullptr || picture->isEmpty())
        return;

    CurveList curves;
    traceLines (curves, *mask, 5);
    cleanUpCurves (curves, simplifyDistance, handleSmoothing, minimumLength);
    chopToStrokes (*picture, curves, strokes);
}

void extractMaskBandStrokes (const SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, int bandLow, int bandHigh, std::vector<SxStroke>& strokes)
{
    if (picture == nullptr || mask == nullptr || picture->isEmpty())
        return;

    CurveList curves;
    // The band goes straight to the tracer in place of the -1, -1 that traceLines passes. Without
    // a clean-up, short outlines still drop out in chopToStrokes, which discards unfinished
    // pieces.
    traceMaskToCurves (curves, mask, 5, bandLow, bandHigh);
    chopToStrokes (*picture, curves, strokes);
}

} // namespace corvane
