/*
 * Puts the shadow casters for reliefs through the same checks: a raised block must darken the side
 * away from the light, and a flat field, an overhead light, zero strength or an unusable mask must
 * change nothing. The casters differ in their parameters, so a table brings them to one signature
 * and the tests loop over it. Those pictures start white, which lets darkenedOf find the shadow as
 * the pixels whose red has dropped. Shadow length, offsets and equal bytes for different thread
 * counts have their own tests.
 */
#include "library/filters/lighting/PaperShadows.h"
#include "LightingTestSupport.h"
#include "image/ParallelRows.h"
#include "library/filters/lighting/SxShading.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane::test;

namespace
{
// One light from +x at the horizon: shadows fall toward -x.
SxShading sideLight (float elevation = 0.0f)
{
    SxShading shading;
    shading.getLight (0)->azimuth = 0.0f;
    shading.getLight (0)->elevation = elevation;
    return shading;
}

struct Darkened
{
    // The limits start inverted, so the first dark pixel replaces them all; with count 0 they mean
    // nothing.
    int count = 0, minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
};

Darkened darkenedOf (const SxImageRgbaBytes& picture)
{
    Darkened d;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixel (x, y).r < 255)
            {
                ++d.count;
                d.minX = std::min (d.minX, x);
                d.maxX = std::max (d.maxX, x);
                d.minY = std::min (d.minY, y);
                d.maxY = std::max (d.maxY, y);
            }
    return d;
}

using Caster = std::function<void (const SxShading&, SxImageRgbaBytes*, const SxImageAlphaByte*, const SxHeightField*, float)>;

// castShadows gets the same field for both of its field arguments and castShadowsRows gets null
// for the second; the last two fit Caster as they are.
const std::pair<const char*, Caster> casters[] = {
    { "castShadows", [] (const SxShading& s, SxImageRgbaBytes* p, const SxImageAlphaByte* m, const SxHeightField* f, float k)
      { corvane::castShadows (s, p, m, f, f, k); } },
    { "castShadowsRows", [] (const SxShading& s, SxImageRgbaBytes* p, const SxImageAlphaByte* m, const SxHeightField* f, float k)
      { corvane::castShadowsRows (s, p, m, f, nullptr, k, nullptr); } },
    { "castShadowsSimple", corvane::castShadowsSimple },
    { "castBlurredShadows", corvane::castBlurredShadows },
};
} // namespace

TEST (PaperShadows, ShadowLength)
{
    struct Case
    {
        float elevation, lower, expected;
    };

    // The values fit the cotangent of an angle that grows from 0.35 of a quarter turn at elevation
    // 0 to a whole one at elevation 1: cot 31.5 degrees = 1.6319, cot 60.75 degrees = 0.5600, cot
    // 90 degrees = 0. A lower modifier of -3 gives the same length as 0.
    for (const auto& c : { Case { 0.5f, 0.0f, 0.5600f }, Case { 0.0f, 0.0f, 1.6319f }, Case { 1.0f, 0.0f, 0.0f }, Case { 0.0f, -3.0f, 1.6319f } })
    {
        SxLight light;
        light.elevation = c.elevation;
        light.lightElevationLowerModifier = c.lower;
        EXPECT_NEAR (corvane::shadowLength (light), c.expected, 1.0e-4f) << c.elevation;
    }

    // Just above the horizon the length is capped.
    SxLight flat;
    flat.elevation = -0.5f;
    // By the same rule elevation -0.5 stands at 2.25 degrees, whose cotangent of about 25 is over
    // the cap.
    EXPECT_EQ (corvane::shadowLength (flat), 10.0f);
}

TEST (PaperShadows, ABlockDarkensAStripAwayFromTheLight)
{
    for (const auto& [name, cast] : casters)
    {
        const auto measure = [&] (float height, float strength)
        {
            auto picture = filledPicture (64, 64, SxRgbaPixel (255, 255, 255, 255));
            // The block fills columns 40 .. 43 and rows 30 .. 33, so its shadow starts at column
            // 39.
            const auto field = blockField (64, 64, 40, 30, 4, height);
            cast (sideLight(), picture.get(), nullptr, &field, strength);
            return darkenedOf (*picture);
        };

        const auto base = measure (1.0f, 30.0f);
        // Has to stop the test when there is no shadow, since maxX = -1 would pass the next check.
        ASSERT_GT (base.count, 0) << name;
        EXPECT_LE (base.maxX, 40) << name; // the blurred form spreads one column onto the block
        EXPECT_GE (base.minY, 28) << name;
        EXPECT_LE (base.maxY, 35) << name;

        // The shadow reaches further with a taller block and with more strength.
        EXPECT_LT (measure (2.0f, 30.0f).minX, base.minX) << name;
        EXPECT_LT (measure (1.0f, 60.0f).minX, base.minX) << name;
    }
}

TEST (PaperShadows, ALongRayIsMarchedToItsEnd)
{
    // Half-pixel steps rising 1/5100 of the range each: from the low points the ray climbs
    // over 2550 pixels (5100 steps) and tops out above the block, which shadows them.
    const int width = 2800;
    // The ray from column 99 tops out at 99 + 2550 = 2649, so a width of 2800 lets it finish
    // inside the field.
    auto field = flatField (width, 1);
    for (int x = 100; x < width; ++x)
        field.setValue (1.0f, x, 0);

    auto picture = filledPicture (width, 1, SxRgbaPixel (255, 255, 255, 255));
    corvane::castShadowsSimple (sideLight(), picture.get(), nullptr, &field, 88.0f);

    // Points on the block start at its full height and climb from there, so nothing ahead can
    // shadow them.
    for (int x = 0; x < width; ++x)
        ASSERT_EQ (picture->getPixel (x, 0).r < 255, x < 100) << x;
}

TEST (PaperShadows, NothingToCast)
{
    const auto block = blockField (32, 32, 20, 10, 4, 1.0f);
    const auto flat = flatField (32, 32, 0.25f);
    SxImageAlphaByte zeros (32, 32);
    SxImageAlphaByte smallMask (31, 32);
    // Filled with 255, so only its width of 31 can be the reason that nothing is cast.
    smallMask.fill (255);

    for (const auto& [name, cast] : casters)
    {
        const auto unchanged = [&, name = name, cast = cast] (const SxShading& shading, const SxImageAlphaByte* mask, const SxHeightField& field, float strength)
        {
            auto picture = filledPicture (32, 32, SxRgbaPixel (255, 255, 255, 255));
            cast (shading, picture.get(), mask, &field, strength);
            return darkenedOf (*picture).count == 0;
        };

        auto noStrength = sideLight();
        noStrength.getLight (0)->shadowStrength = 0.0f;

        EXPECT_TRUE (unchanged (sideLight(), nullptr, flat, 30.0f)) << name << ": flat field";
        EXPECT_TRUE (unchanged (sideLight (1.0f), nullptr, block, 30.0f)) << name << ": light overhead";
        EXPECT_TRUE (unchanged (sideLight(), nullptr, block, 0.0f)) << name << ": strength 0";
        EXPECT_TRUE (unchanged (noStrength, nullptr, block, 30.0f)) << name << ": shadowStrength 0";
        EXPECT_TRUE (unchanged (sideLight(), &zeros, block, 30.0f)) << name << ": mask of zeros";
        EXPECT_TRUE (unchanged (sideLight(), &smallMask, block, 30.0f)) << name << ": mask smaller than the picture";
    }
}

TEST (PaperShadows, SameBytesOnAnyCpuCountAndFieldShape)
{
    struct Case
    {
        // In the last case the widths differ by a factor of 2 but the heights by 1.25: 32 field
        // rows taken at 2 make 64 picture rows, past the 40 there are.
        int pictureW, pictureH, fieldW, fieldH;
    };

    // Fields of the picture's size, a half-size one, and one of another aspect whose
    // picture band runs past the last picture row.
    for (const auto& c : { Case { 40, 7, 40, 7 }, Case { 40, 3, 40, 3 }, Case { 40, 1, 40, 1 }, Case { 48, 40, 24, 20 }, Case { 32, 40, 16, 32 } })
    {
        const auto input = noisePicture (c.pictureW, c.pictureH, (unsigned) (c.pictureW * c.pictureH));
        // The ramp stays below 1 in each case, 0.77 at most, so the points raised to 1 stand out
        // above it.
        auto field = rampField (c.fieldW, c.fieldH, 0.01f);
        for (int y = 0; y < c.fieldH; y += 3)
            for (int x = 0; x < c.fieldW; x += 5)
                field.setValue (1.0f, x, y);

        SxShading shading = sideLight (0.2f);
        shading.addLight (std::make_unique<SxLight> (0.3f, 0.1f, SxRgbaPixel (127, 255, 255, 255)));
        // With a colour of its own for the second light, a change in how the two shadows combine
        // shows in the bytes.
        shading.getLight (1)->shadowColor = SxRgbaPixel (255, 200, 0, 0);

        expectSameOnAnyCpuCount (*input,
                                 [&] (SxImageRgbaBytes& p)
                                 {
                                     corvane::castShadows (shading, &p, nullptr, &field, &field, 40.0f);
                                     corvane::castShadowsSimple (shading, &p, nullptr, &field, 40.0f);
                                     corvane::castBlurredShadows (shading, &p, nullptr, &field, 40.0f);
                                 });

        SxImageRgbaBytes a (input.get()), b (input.get());
        {
            corvane::ScopedSingleThreadRows single;
            corvane::castShadows (shading, &a, nullptr, &field, nullptr, 40.0f);
        }
        corvane::castShadows (shading, &b, nullptr, &field, nullptr, 40.0f);
        EXPECT_TRUE (samePictures (a, b));
    }
}

TEST (PaperShadows, OffsetsAlongTheShadow)
{
    SxShading shading = sideLight (0.5f);
    SxPathPoint p (10.0f, 5.0f);
    // The point moves toward -x by the height times the shadow length: 10 - 2 x 0.56 = 8.88.
    shading.shadowOffsetBack (p, 2.0f, 0);
    EXPECT_NEAR (p.x, 10.0f - 2.0f * 0.5600f, 1.0e-3f);
    EXPECT_NEAR (p.y, 5.0f, 1.0e-5f);

    SxPathPoint m (10.0f, 5.0f);
    shading.shadowOffsetMirror (m, 2.0f, 0);
    // The same shift, after which both coordinates change sign: (-8.88, -5).
    EXPECT_NEAR (m.x, -(10.0f - 2.0f * 0.5600f), 1.0e-3f);
    EXPECT_NEAR (m.y, -5.0f, 1.0e-5f);

    SxPathPoint unchanged (1.0f, 2.0f);
    // There is no light 7, so the point must stay as it is.
    shading.shadowOffsetBack (unchanged, 2.0f, 7);
    EXPECT_EQ (unchanged.x, 1.0f);
}
