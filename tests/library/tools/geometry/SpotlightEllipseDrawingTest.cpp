/*
 * Checks the drawing functions of a spotlight ellipse against geometry worked out by hand and
 * against a slow per-pixel version of the soft colour. The mapping test comes first and ties local
 * points, picture points and the normalised radius together, where 1 means on the outline. The
 * painting tests then use that radius to tell which pixels must change. Pictures come from seeded
 * generators and are compared byte by byte, so the result may not depend on rounding differences
 * or on the number of threads.
 */
#include "library/tools/geometry/SpotlightEllipseDrawing.h"
#include "image/ParallelRows.h"
#include "image/PixelRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>

using namespace corvane;

namespace
{
// Fields are set directly, so updateCache runs last, once they all hold their final values.
SpotlightEllipse makeEllipse (float cx, float cy, float rx, float ry, double angle, double softness)
{
    SpotlightEllipse e;
    e.center = { cx, cy };
    e.radius = { rx, ry };
    e.orientation = angle;
    e.softness = softness;
    e.updateCache();
    return e;
}

// A fixed seed yields the same pixels on each run. Every 32-bit draw fills all four channels, so
// the backgrounds also vary in alpha, which the blending depends on.
std::unique_ptr<SxImageRgbaBytes> randomPicture (int w, int h, unsigned seed)
{
    auto p = std::make_unique<SxImageRgbaBytes> (w, h);
    std::mt19937 rng (seed);
    for (std::size_t i = 0; i < p->getNumPixels(); ++i)
        p->getData()[i] = SxRgbaPixel::fromWord ((std::uint32_t) rng());
    return p;
}

// Both pictures must have the same size: the byte count comes from the first alone, at four bytes
// per pixel.
bool same (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return std::memcmp (a.getData(), b.getData(), a.getNumPixels() * 4) == 0;
}

// The soft colour pixel by pixel, from the ellipse's own normalised radius.
void referenceSoftColour (const SpotlightEllipse& e, SxImageRgbaBytes& picture, SxRgbaPixel colour, bool invert)
{
    // Softness is the normalised radius at which the fade starts; it ends at 1. The division below
    // needs a softness under 1.
    const double s = e.softness;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const double d = e.getNormalisedRadius ((double) x, (double) y);
            double m = std::clamp ((d - s) / (1.0 - s), 0.0, 1.0);
            // Smooths the linear ramp so that it starts and ends flat. With softness 0.2 and
            // radius 0.4 the ramp is 0.25 and m becomes 0.0625 x 2.5 = 0.15625.
            m = m * m * (3.0 - 2.0 * m);
            auto c = colour;
            // The cast cuts off the fraction, and the drawing code must do the same to match.
            // Alpha 230 at m = 0.15625 gives 35.9, stored as 35; inverted it gives 194.
            c.a = (std::uint8_t) ((double) colour.a * (invert ? 1.0 - m : m));
            blendPixelOver (picture.getLinePointer (y) + x, c);
        }
}

} // namespace

TEST (SpotlightEllipseDrawing, MappingAndDistances)
{
    const auto e = makeEllipse (40.0f, 30.0f, 20.0f, 10.0f, 0.0, 0.3);

    // Local coordinates count in radii from the centre, so (1, 0) lands at 40 + 20 = 60 across and
    // stays at 30 down.
    SxPathPoint p (1.0f, 0.0f);
    localToImage (e, p);
    EXPECT_FLOAT_EQ (p.x, 60.0f);
    EXPECT_FLOAT_EQ (p.y, 30.0f);

    EXPECT_DOUBLE_EQ (normalizedDistance (e, { 40.0f, 30.0f }), 0.0);
    EXPECT_DOUBLE_EQ (normalizedDistance (e, { 60.0f, 30.0f }), 1.0);
    EXPECT_DOUBLE_EQ (normalizedDistance (e, { 40.0f, 40.0f }), 1.0);

    EXPECT_NEAR (radiusAtAngle (e, 0.0), 20.0, 1.0e-12);
    EXPECT_NEAR (radiusAtAngle (e, std::numbers::pi / 2), 10.0, 1.0e-12);

    // Turned: local and picture points map back and forth, and outline points lie at 1.
    for (double angle : { 0.0, 0.4, -2.2 })
    {
        const auto t = makeEllipse (12.5f, -8.0f, 30.0f, 7.0f, angle, 0.0);
        for (auto [lx, ly] : { std::pair { 0.3f, -0.8f }, { 1.0f, 0.0f }, { -2.0f, 1.5f } })
        {
            // Both calls change the point in place, so the second must undo the first. The last
            // pair, (-2, 1.5), lies outside the ellipse, where the mapping has to hold as well.
            SxPathPoint q (lx, ly);
            localToImage (t, q);
            imageToLocal (t, q);
            EXPECT_NEAR (q.x, lx, 1.0e-5f);
            EXPECT_NEAR (q.y, ly, 1.0e-5f);
        }

        for (double a : { 0.0, 1.0, 2.5, 4.0 })
            EXPECT_NEAR (normalizedDistance (t, pointAtAngle (t, a)), 1.0, 1.0e-5);

        // The handles of the record lie on the outline too.
        for (int h = 0; h < 3; ++h)
            EXPECT_NEAR (normalizedDistance (t, t.getHandlePosition (h)), 1.0, 1.0e-5);
    }
}

TEST (SpotlightEllipseDrawing, SoftColourMatchesTheStraightEvaluation)
{
    const SxRgbaPixel colour (230, 20, 40, 60);

    struct Case
    {
        float cx, cy, rx, ry;
        double angle, softness;
    };

    // At softness 0 the fade begins right at the centre; at 0.9 it is squeezed into the outermost
    // tenth of the radius. The third ellipse reaches past the picture's edge, and the fourth is so
    // small that nearly every pixel lies outside it.
    const Case cases[] = {
        { 32.0f, 32.0f, 20.0f, 12.0f, 0.0, 0.0 },
        { 30.5f, 28.25f, 25.0f, 9.0f, 0.7, 0.5 },
        { 10.0f, 50.0f, 40.0f, 30.0f, -2.0, 0.9 },
        { 32.0f, 32.0f, 1.0f, 1.0f, 0.0, 0.2 },
    };

    for (const auto& c : cases)
        for (bool invert : { false, true })
        {
            auto e = makeEllipse (c.cx, c.cy, c.rx, c.ry, c.angle, c.softness);
            // Both versions blend onto the same random background, so an error in colour, alpha or
            // rounding shows as a differing byte.
            const auto start = randomPicture (64, 64, 3);
            auto expected = std::make_unique<SxImageRgbaBytes> (start.get());
            auto actual = std::make_unique<SxImageRgbaBytes> (start.get());

            referenceSoftColour (e, *expected, colour, invert);
            paintSoftColour (e, actual.get(), colour, invert);
            EXPECT_TRUE (same (*expected, *actual)) << c.rx << " invert " << invert;
        }
}

TEST (SpotlightEllipseDrawing, SoftColourCoreAndOutside)
{
    auto e = makeEllipse (32.0f, 32.0f, 20.0f, 10.0f, 0.0, 0.0);
    SxImageRgbaBytes picture (64, 64);
    picture.fill ({ 255, 1, 2, 3 });
    paintSoftColour (e, &picture, { 255, 200, 100, 50 }, false);

    // m = 0 at the centre; every pixel at distance 1 or more is covered.
    EXPECT_EQ (picture.getPixel (32, 32), SxRgbaPixel (255, 1, 2, 3));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (e.getNormalisedRadius (x, y) >= 1.0)
            {
                ASSERT_EQ (picture.getPixel (x, y), SxRgbaPixel (255, 200, 100, 50)) << x << ", " << y;
            }

    // A softness of 1 or more is a hard edge at the outline.
    auto hard = makeEllipse (32.0f, 32.0f, 20.0f, 10.0f, 0.0, 1.0);
    SxImageRgbaBytes h (64, 64);
    // The ramp divides by 1 - softness, which is 0 here, so this case cannot use it. Inverted, the
    // colour fills the inside and leaves the corner pixel untouched.
    paintSoftColour (hard, &h, { 255, 9, 9, 9 }, true);
    EXPECT_EQ (h.getPixel (32, 32), SxRgbaPixel (255, 9, 9, 9));
    EXPECT_EQ (h.getPixel (0, 0), SxRgbaPixel());
}

TEST (SpotlightEllipseDrawing, DamagedRadiiDrawNothingAndCoverEverything)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // One radius of zero is enough to make the ellipse unusable, as is a negative or a NaN radius.
    // The NaN has to be caught explicitly or by a comparison that fails for it, since it is
    // neither below nor above zero.
    for (SxPathPoint radius : { SxPathPoint (0.0f, 0.0f), SxPathPoint (10.0f, 0.0f), SxPathPoint (-5.0f, 5.0f), SxPathPoint (nan, 3.0f) })
    {
        auto e = makeEllipse (20.0f, 20.0f, radius.x, radius.y, 0.3, 0.4);

        SxImageRgbaBytes picture (40, 40);
        SxImageAlphaByte mask (40, 40);
        drawOutlineToImage (e, &picture, false);
        drawOutlineToMask (e, &mask, false);
        drawHandles (e, &picture, false, 3, 5, true);
        for (int i = 0; i < 1600; ++i)
        {
            ASSERT_EQ (picture.getData()[i], SxRgbaPixel());
            ASSERT_EQ (mask.getData()[i], 0);
        }

        // Every pixel counts as outside: the colour covers all of it.
        paintSoftColour (e, &picture, { 255, 7, 8, 9 }, false);
        for (int i = 0; i < 1600; ++i)
            ASSERT_EQ (picture.getData()[i], SxRgbaPixel (255, 7, 8, 9));
    }
}

TEST (SpotlightEllipseDrawing, OutlinesFollowTheEllipse)
{
    for (double angle : { 0.0, 0.6 })
    {
        auto e = makeEllipse (50.0f, 40.0f, 30.0f, 15.0f, angle, 0.0);
        SxImageAlphaByte mask (100, 80);
        SxImageRgbaBytes picture (100, 80);
        drawOutlineToMask (e, &mask, false);
        drawOutlineToImage (e, &picture, false);

        // The checks in the loop look at written pixels only, so a function that draws nothing
        // would pass them; the counts rule that out. For radii 30 and 15 the formula below gives
        // about 149, and 100 leaves room for diagonal steps, which need fewer pixels.
        int maskPixels = 0, picturePixels = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
            {
                // Measured at the middle of the pixel. The tolerance of 0.12 is 1.8 pixels along
                // the short radius of 15 and 3.6 along the long one of 30.
                const double d = e.getNormalisedRadius (x + 0.5, y + 0.5);
                if (mask.getValue (x, y) != 0)
                {
                    ++maskPixels;
                    EXPECT_EQ (mask.getValue (x, y), 255);
                    EXPECT_NEAR (d, 1.0, 0.12) << x << ", " << y;
                }
                if (picture.getPixel (x, y) != SxRgbaPixel())
                {
                    ++picturePixels;
                    EXPECT_EQ (picture.getPixel (x, y), SxRgbaPixel (255, 255, 255, 255));
                    EXPECT_NEAR (d, 1.0, 0.12) << x << ", " << y;
                }
            }

        // A closed outline of about 2 pi sqrt((rx^2 + ry^2) / 2) pixels.
        EXPECT_GT (maskPixels, 100);
        EXPECT_GT (picturePixels, 100);

        // With true as the last argument the same outline is written as zeros. All 8000 pixels end
        // up blank only if erasing visits every pixel that drawing did.
        drawOutlineToMask (e, &mask, true);
        drawOutlineToImage (e, &picture, true);
        for (int i = 0; i < 8000; ++i)
        {
            ASSERT_EQ (mask.getData()[i], 0);
            ASSERT_EQ (picture.getData()[i], SxRgbaPixel());
        }
    }

    // Radii far beyond any picture still finish.
    auto huge = makeEllipse (0.0f, 0.0f, 1.0e30f, 1.0e30f, 0.2, 0.0);
    // Nothing is asserted about the result: the test passes once both calls return, which a step
    // count growing with the radius would prevent.
    SxImageAlphaByte mask (16, 16);
    SxImageRgbaBytes picture (16, 16);
    drawOutlineToMask (huge, &mask, false);
    drawOutlineToImage (huge, &picture, false);
}

TEST (SpotlightEllipseDrawing, Handles)
{
    auto e = makeEllipse (30.0f, 30.0f, 20.0f, 10.0f, 0.0, 0.0);

    for (bool dark : { false, true })
    {
        SxImageRgbaBytes picture (60, 60);
        picture.fill ({ 255, 50, 50, 50 });
        drawHandles (e, &picture, dark, 2, 6, true);

        // Dark handles write a fully transparent pixel over the opaque background instead of
        // blending, since blending with alpha 0 would change nothing.
        const auto handle = dark ? SxRgbaPixel (0, 0, 0, 0) : SxRgbaPixel (255, 255, 255, 255);
        for (int i = 0; i < 4; ++i)
        {
            const auto p = e.getHandlePosition (i);
            EXPECT_EQ (picture.getPixel ((int) p.x, (int) p.y), handle) << i;
        }
        EXPECT_EQ (picture.getPixel (30, 30), handle);
        EXPECT_EQ (picture.getPixel (30, 24), handle); // the cross, beyond the dot
        // The ring around the centre dot.
        EXPECT_EQ (picture.getPixel (33, 30), dark ? SxRgbaPixel (0, 0, 0, 0) : SxRgbaPixel (255, 0, 0, 0));
        // The outline's lowest point is (30, 40). Five pixels further down the background must be
        // intact.
        EXPECT_EQ (picture.getPixel (30, 40 + 5), SxRgbaPixel (255, 50, 50, 50));
    }
}

TEST (SpotlightEllipseDrawing, SoftColourSameBytesOnAnyThreadCount)
{
    auto e = makeEllipse (150.0f, 120.0f, 110.0f, 60.0f, 0.8, 0.4);
    // 263 rows do not divide evenly by 2 or 4, so the bands differ in height.
    const auto start = randomPicture (311, 263, 4);
    auto single = std::make_unique<SxImageRgbaBytes> (start.get());
    {
        // The braces end the single-thread setting before the loop below chooses its own counts.
        const ScopedSingleThreadRows oneThread;
        paintSoftColour (e, single.get(), { 200, 1, 2, 3 }, true);
    }

    // 0 stands for every core this machine has.
    for (const int threads : { 1, 2, 4, 0 })
    {
        // Painting blends with what is there, so each run needs a fresh copy of the start picture.
        auto picture = std::make_unique<SxImageRgbaBytes> (start.get());
        {
            const corvane::ScopedRowBandThreadCount split (threads > 0 ? threads : corvane::getRowBandThreadCount());
            paintSoftColour (e, picture.get(), { 200, 1, 2, 3 }, true);
        }
        EXPECT_TRUE (same (*picture, *single)) << threads << " threads";
    }
}
