/*
 * Checks the ellipse that marks a spotlight, from its geometry to the pixels it darkens. The first
 * tests query points, boxes and rescaling on ellipses from makeSpotlight; the later ones draw
 * masks, combine spotlights and darken a picture through them. Masks carry a seeded dither, so
 * draws with one seed are compared byte for byte, while checks across seeds or against a formula
 * allow a few levels.
 */
#include "PixelTestSupport.h"

#include "effects/SpotlightEllipse.h"
#include "image/ParallelRows.h"
#include "image/PixelRules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Fields are written directly, so updateCache must come last, once centre, radii, angle (in
// radians) and softness have their final values.
SpotlightEllipse makeSpotlight (float cx, float cy, float rx, float ry, double orientation = 0.0, double softness = 0.4)
{
    SpotlightEllipse e;
    e.center = SxPathPoint (cx, cy);
    e.radius = SxPathPoint (rx, ry);
    e.orientation = orientation;
    e.softness = softness;
    e.updateCache();
    return e;
}

void expectPoint (SxPathPoint p, float x, float y)
{
    EXPECT_NEAR (p.x, x, 1.0e-3f);
    EXPECT_NEAR (p.y, y, 1.0e-3f);
}

} // namespace

TEST (SpotlightEllipse, HandlesCornersAndBounds)
{
    const auto plain = makeSpotlight (100.0f, 100.0f, 40.0f, 20.0f);
    // Handles 0 to 3 run clockwise from the top: (100, 100 - 20), (100 + 40, 100), then bottom and
    // left.
    expectPoint (plain.getHandlePosition (0), 100.0f, 80.0f);
    expectPoint (plain.getHandlePosition (1), 140.0f, 100.0f);
    expectPoint (plain.getHandlePosition (2), 100.0f, 120.0f);
    expectPoint (plain.getHandlePosition (3), 60.0f, 100.0f);
    // Index 7 yields the origin, which a caller must not take for a real handle position.
    expectPoint (plain.getHandlePosition (7), 0.0f, 0.0f);
    expectPoint (plain.getCorner (0), 60.0f, 80.0f);
    expectPoint (plain.getCorner (3), 140.0f, 120.0f);
    // Right and bottom name the last pixels inside: 100 + 40 - 1 = 139 and 100 + 20 - 1 = 119,
    // while getCorner gives the geometric 140 and 120.
    EXPECT_EQ (plain.getBoundingBox(), SxPixelRect (60.0f, 80.0f, 139.0f, 119.0f));

    // With y pointing down, a quarter turn is clockwise on screen: the top handle's offset (0,
    // -20) becomes (20, 0) and the right one's (40, 0) becomes (0, 40).
    const auto turned = makeSpotlight (100.0f, 100.0f, 40.0f, 20.0f, 1.5707963267948966);
    expectPoint (turned.getHandlePosition (0), 120.0f, 100.0f);
    expectPoint (turned.getHandlePosition (1), 100.0f, 140.0f);

    EXPECT_TRUE (plain.contains (100.0f, 100.0f));
    EXPECT_TRUE (plain.contains (139.0f, 100.0f));
    EXPECT_FALSE (plain.contains (141.0f, 100.0f));
    // The long radius is now vertical: 39 pixels sideways exceeds the short radius of 20, while 39
    // pixels down stays within 40.
    EXPECT_FALSE (turned.contains (139.0f, 100.0f));
    EXPECT_TRUE (turned.contains (100.0f, 139.0f));
}

TEST (SpotlightEllipse, RescaleStretchesAndNeedsAFrame)
{
    auto e = makeSpotlight (1000.0f, 500.0f, 400.0f, 200.0f, 0.3);
    // The new size comes before the old one: x scales by 1000 / 2000 and y by 1000 / 1000. The
    // angle is kept even under this uneven stretch.
    e.rescale (1000.0f, 1000.0f, 2000.0f, 1000.0f, 1);
    expectPoint (e.center, 500.0f, 500.0f);
    expectPoint (e.radius, 200.0f, 200.0f);
    EXPECT_EQ (e.orientation, 0.3);

    // An old width of 0 gives no usable ratio, and a last argument of 2 is refused where 1 was
    // accepted. Had the second call gone through, 10 / 1000 would have moved the centre to (5, 5).
    e.rescale (10.0f, 10.0f, 0.0f, 1000.0f, 1);
    e.rescale (10.0f, 10.0f, 1000.0f, 1000.0f, 2);
    expectPoint (e.center, 500.0f, 500.0f);
}

TEST (SpotlightEllipse, SharedGeometryHelpers)
{
    SxPixelRect r (10.0f, 10.0f, 5000.0f, 5000.0f);
    clampRectToBounds (&r, 0.0f, 0.0f, 99.0f, 99.0f);
    EXPECT_EQ (r, SxPixelRect (10.0f, 10.0f, 99.0f, 99.0f));
    SxPixelRect zero;
    // A default rectangle is widened to the whole bounds instead of staying a point at the origin.
    clampRectToBounds (&zero, 0.0f, 0.0f, 99.0f, 99.0f);
    EXPECT_EQ (zero, SxPixelRect (0.0f, 0.0f, 99.0f, 99.0f));

    // Edges count as inside, so x = 10 passes and 10.5 does not. The empty marker and a default
    // rectangle hold no point, not even the origin.
    EXPECT_TRUE (rectContainsPoint ({ 0.0f, 0.0f, 10.0f, 10.0f }, 10.0f, 0.0f));
    EXPECT_FALSE (rectContainsPoint ({ 0.0f, 0.0f, 10.0f, 10.0f }, 10.5f, 0.0f));
    EXPECT_FALSE (rectContainsPoint (SxPixelRect::emptyMarker(), 0.0f, 0.0f));
    EXPECT_FALSE (rectContainsPoint ({}, 0.0f, 0.0f));

    EXPECT_FLOAT_EQ (pointDistance ({ 0.0f, 0.0f }, { 3.0f, 4.0f }), 5.0f);
    expectPoint (pointMidpoint ({ 2.0f, 4.0f }, { 4.0f, 8.0f }), 3.0f, 6.0f);

    SxRgbaPixel transparent { 0, 0, 0, 0 };
    blendPixelOver (&transparent, { 128, 255, 0, 0 });
    EXPECT_EQ (transparent, SxRgbaPixel (128, 255, 0, 0));
}

TEST (SpotlightEllipse, MaskIsDarkInsideLightOutsideWithABoundedDither)
{
    auto mask = makeMask (200, 100, 77);
    const auto e = makeSpotlight (100.0f, 50.0f, 100.0f, 50.0f, 0.0, 0.325);
    e.drawMask (mask.get(), false, false, 123u);

    EXPECT_LE (mask->getValue (100, 50), 1);
    EXPECT_LE (mask->getValue (120, 55), 1);
    EXPECT_GE (mask->getValue (0, 0), 254);
    EXPECT_GE (mask->getValue (199, 99), 254);

    // The same seed draws the same bytes; another one differs by the dither only.
    auto again = makeMask (200, 100);
    e.drawMask (again.get(), false, false, 123u);
    auto other = makeMask (200, 100);
    e.drawMask (other.get(), false, false, 999u);
    int differences = 0;

    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
        {
            ASSERT_EQ (mask->getValue (x, y), again->getValue (x, y));
            // Each draw strays by up to 1.5, so two seeds may differ by 3 at one pixel. The count
            // below fails if the seed is ignored.
            ASSERT_LE (std::abs (mask->getValue (x, y) - other->getValue (x, y)), 3);
            differences += mask->getValue (x, y) != other->getValue (x, y) ? 1 : 0;
        }

    EXPECT_GT (differences, 1000);

    // Inner is the reverse; a bounded mask leaves the rest alone.
    auto innerMask = makeMask (200, 100);
    e.drawMask (innerMask.get(), true, false, 123u);
    EXPECT_GE (innerMask->getValue (100, 50), 254);
    EXPECT_LE (innerMask->getValue (0, 0), 1);

    auto bounded = makeMask (400, 300, 77);
    // The ellipse spans about 30 to 70 across and 40 to 60 down, so (200, 200) must keep the fill
    // of 77.
    makeSpotlight (50.0f, 50.0f, 20.0f, 10.0f).drawMask (bounded.get(), false, true, 5u);
    EXPECT_EQ (bounded->getValue (200, 200), 77);
    EXPECT_NE (bounded->getValue (50, 50), 77);
}

TEST (SpotlightEllipse, SoftnessOneHasAHardEdge)
{
    auto mask = makeMask (60, 60);
    // Softness 1 leaves no ramp: (30, 11) is 19 pixels from the centre and dark, (30, 9) is 21
    // away and light, around a radius of 20.
    makeSpotlight (30.0f, 30.0f, 20.0f, 20.0f, 0.0, 1.0).drawMask (mask.get(), false, false, 1u);
    EXPECT_LE (mask->getValue (30, 30), 1);
    EXPECT_LE (mask->getValue (30, 11), 1);
    EXPECT_GE (mask->getValue (30, 9), 254);
}

TEST (SpotlightEllipse, TwoSpotlightsScreenTheirInnerMasks)
{
    // Listing one ellipse twice makes both inner values 1 - v; screening them gives 1 - v * v,
    // whose reverse is v * v.
    const auto e = makeSpotlight (100.0f, 100.0f, 80.0f, 80.0f);
    auto one = makeMask (200, 200), two = makeMask (200, 200);
    drawSpotlightMask (one.get(), { e }, 1u);
    drawSpotlightMask (two.get(), { e, e }, 1u);

    // With v the edge value of one spotlight, two give about 255 v^2 (each mask carries
    // its own dither of up to 1.5).
    for (int x = 100; x < 200; x += 3)
    {
        const double v = one->getValue (x, 100) / 255.0;
        ASSERT_NEAR (two->getValue (x, 100), 255.0 * v * v, 8.0) << x;
    }
}

TEST (SpotlightEllipse, DarkeningMatchesTheMaskAndKeepsTheInside)
{
    const std::vector<SpotlightEllipse> spots { makeSpotlight (150.0f, 100.0f, 150.0f, 100.0f, 0.05), makeSpotlight (40.0f, 40.0f, 30.0f, 30.0f) };
    auto picture = makeNoisePicture (300, 200, 4);

    // Opaque pixels (most photographs) and see-through ones.
    for (size_t i = 0; i < picture->getNumPixels(); i += 2)
        picture->getData()[i].a = 255;

    // Copied after the alpha change and before the darkening, so both roads start from the same
    // pixels.
    auto expected = std::make_unique<SxImageRgbaBytes> (*picture);

    darkenOutsideSpotlights (picture.get(), spots, 0.5f, 42u);

    auto mask = makeMask (300, 200);
    drawSpotlightMask (mask.get(), spots, 42u);
    // Strength 0.5 becomes 0.5 * 0.8 + 0.2 = 0.6, an alpha of 153. The mask must use the seed of
    // the darkening call, or the dither would break the exact comparison.
    const auto alpha = (std::uint8_t) (int) ((0.5f * 0.8f + 0.2f) * 255.0f);
    expected->fillThroughMask ({ alpha, 0, 0, 0 }, mask.get());
    EXPECT_TRUE (picture->equals (expected.get()));

    // The inside of the first spotlight is (nearly) untouched.
    auto original = makeNoisePicture (300, 200, 4);
    // Pixel (151, 100) has the odd index 100 * 300 + 151 = 30151, so the loop above left its alpha
    // alone and the darkening is the only difference.
    const auto a = original->getPixel (151, 100), b = picture->getPixel (151, 100);
    EXPECT_NEAR (a.r, b.r, 2);
    EXPECT_NEAR (a.g, b.g, 2);

    // No spotlight: nothing happens.
    auto untouched = makeNoisePicture (30, 20, 4);
    auto copy = std::make_unique<SxImageRgbaBytes> (*untouched);
    darkenOutsideSpotlights (untouched.get(), {}, 1.0f, 1u);
    EXPECT_TRUE (untouched->equals (copy.get()));
}

TEST (SpotlightEllipse, SameMaskOnOneThreadAndOnAll)
{
    const std::vector<SpotlightEllipse> spots { makeSpotlight (500.0f, 300.0f, 400.0f, 200.0f, -0.2), makeSpotlight (200.0f, 200.0f, 90.0f, 150.0f, 1.0) };
    auto parallel = makeMask (1000, 600), single = makeMask (1000, 600);
    drawSpotlightMask (parallel.get(), spots, 9u);
    {
        ScopedSingleThreadRows oneThread;
        drawSpotlightMask (single.get(), spots, 9u);
    }

    // Equal bytes show that the dither does not depend on how rows are shared among threads.
    EXPECT_EQ (std::memcmp (parallel->getData(), single->getData(), parallel->getNumPixels()), 0);
}

// Masks of odd widths (vector blocks end part-way), turned or not, with the softnesses the
// tool and damaged files give, bounded or whole, inner and outer: pinned to the bytes the
// plain per-pixel loop gave.
TEST (SpotlightEllipse, MaskBytesAsRecorded)
{
    const struct
    {
        int width, height;
        SpotlightEllipse e;
        bool bounded;
        std::uint64_t outer, inner;
    } cases[] = {
        { 1, 5, makeSpotlight (0.0f, 2.0f, 3.0f, 2.0f, 0.0, 0.325), false, 10461027359676193392ull, 15849963895907176598ull },
        { 7, 9, makeSpotlight (3.0f, 4.0f, 4.0f, 5.0f, 0.3, 0.0), false, 17924013686972729748ull, 10420484000949839655ull },
        { 263, 61, makeSpotlight (130.0f, 30.0f, 150.0f, 34.0f, 0.0, 0.325), false, 9743693936966825918ull, 16660336679112280500ull },
        { 263, 61, makeSpotlight (100.5f, 20.0f, 60.0f, 40.0f, -0.7, 0.4), false, 13433283562271325443ull, 12527506821485255595ull },
        { 301, 80, makeSpotlight (150.0f, 40.0f, 90.0f, 30.0f, 0.2, -0.5), true, 17854883522852313966ull, 14562127953668436640ull },
        { 130, 41, makeSpotlight (60.0f, 20.0f, 50.0f, 25.0f, 1.2, 0.999), true, 2651278136379295328ull, 16480020842862616364ull },
        { 130, 41, makeSpotlight (60.0f, 20.0f, 50.0f, 25.0f, 0.0, 1.0), false, 15082983223840225650ull, 9934225265914730615ull },
        { 1301, 975, makeSpotlight (650.0f, 487.0f, 748.0f, 560.0f, 0.05, 0.325), false, 3008237855909191059ull, 7441134156192996487ull },
    };

    for (const auto& c : cases)
        for (const bool inner : { false, true })
        {
            // Bounded draws leave some pixels at 77, so the fill is part of the recorded hashes,
            // as is the seed 31.
            auto mask = makeMask (c.width, c.height, 77);
            c.e.drawMask (mask.get(), inner, c.bounded, 31u);
            std::uint64_t h = 1469598103934665603ull;

            for (std::size_t i = 0; i < mask->getNumPixels(); ++i)
                h = (h ^ mask->getData()[i]) * 1099511628211ull;

            EXPECT_EQ (h, inner ? c.inner : c.outer) << c.width << "x" << c.height << (inner ? " inner" : " outer");
        }
}
