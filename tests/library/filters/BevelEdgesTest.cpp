/*
 * Runs corvane::renderBevel on small synthetic pictures and compares the three images it writes:
 * destination, mask and edge mask. Bevel holds the settings, and its run makes fresh outputs for
 * every call, so two runs can be compared without disturbing one another. Expected values are
 * worked out per pixel for the plain cut and the straight bevel; ripped and torn edges depend on a
 * seed and are compared with an earlier run. The height field and the shading belong to the test,
 * and run only passes them on.
 */
#include "library/filters/BevelEdges.h"

#include "FakeContentPack.h"
#include "FilterTestSupport.h"
#include "library/filters/lighting/SxShading.h"
#include "platform/CpuCount.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvane::test;

constexpr SxRgbaPixel edgeColour { 255, 250, 245, 235 };
constexpr SxRgbaPixel ground { 255, 30, 60, 90 };

// Both corners belong to the square: 10 to 29 covers 20 pixels a side, as the per-pixel checks
// below expect.
Mask squareMask (int width, int height, int x0, int y0, int x1, int y1)
{
    auto m = std::make_unique<SxImageAlphaByte> (width, height);
    m->fillRect ((float) x0, (float) y0, (float) x1, (float) y1, 255);
    return m;
}

struct Bevel
{
    // The tests use 0 for torn paper, 1 for the straight bevel, 2 for the ripped edge and 3 for
    // the plain cut; 4 serves as an unknown type.
    int type = 0, seed = 1;
    float width = 0.5f, roughness = 0.5f, height = 1.0f, scale = 1.0f, materialValue = 1.0f, textureStrength = 0.5f;
    // Borrowed, as field is: both must outlive run. Null leaves the result unlit.
    SxShading* shading = nullptr;
    SxHeightField* field = nullptr;

    // The destination, the mask after the call and the edge mask.
    struct Result
    {
        Picture destination;
        Mask mask, edges;
    };

    // renderBevel changes the mask it is given, so it gets a copy and shape can still serve as the
    // reference afterwards.
    Result run (const SxImageRgbaBytes& source, const SxImageAlphaByte& shape) const
    {
        Result r { solidPicture (source.getWidth(), source.getHeight(), ground), std::make_unique<SxImageAlphaByte> (shape), std::make_unique<SxImageAlphaByte> (shape.getWidth(), shape.getHeight()) };
        corvane::renderBevel (r.destination.get(), &source, r.mask.get(), field, r.edges.get(), width, roughness, edgeColour, seed, type, height, scale, materialValue, shading, textureStrength);
        return r;
    }
};

// True only when all three images agree, so an expected false needs a difference in just one of
// them.
bool sameResult (const Bevel::Result& a, const Bevel::Result& b)
{
    return samePixels (*a.destination, *b.destination) && sameValues (*a.mask, *b.mask) && sameValues (*a.edges, *b.edges);
}

} // namespace

TEST (BevelEdges, PlainCutCopiesThroughTheMask)
{
    const auto source = randomPicture (60, 40, 5, true);

    // An all-255 mask copies the source.
    SxImageAlphaByte full (60, 40);
    full.fill (255);
    Bevel plain;
    plain.type = 3;
    const auto copied = plain.run (*source, full);
    EXPECT_TRUE (samePixels (*copied.destination, *source));
    EXPECT_TRUE (sameValues (*copied.mask, full));

    // Outside a square the destination stays; inside it is the source.
    const auto square = squareMask (60, 40, 10, 10, 29, 29);
    const auto cut = plain.run (*source, *square);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const bool in = x >= 10 && x <= 29 && y >= 10 && y <= 29;
            ASSERT_EQ (cut.destination->getPixel (x, y), in ? source->getPixel (x, y) : ground) << x << ", " << y;
        }

    // The source's alpha thins the mask: 255 x 128 / 255 rounds to 128, the cut pixel's
    // alpha is 128 x 128 / 255, truncated, and the mask ends as 128 screened with itself.
    auto halfClear = solidPicture (60, 40, { 128, 10, 20, 30 });
    const auto thin = plain.run (*halfClear, full);
    // 127 x 128 / 255 truncates to 63, so the mask ends at 191.
    EXPECT_EQ (thin.mask->getValue (5, 5), 128 + 127 * 128 / 255);
    // The cut pixel replaces the opaque ground instead of being laid over it: alpha is 64 and the
    // source's colours come through unmixed.
    EXPECT_EQ (thin.destination->getPixel (5, 5), SxRgbaPixel (64, 10, 20, 30));
}

TEST (BevelEdges, BandsOfTheBevels)
{
    const auto source = solidPicture (80, 60, { 255, 200, 0, 0 });
    const auto square = squareMask (80, 60, 20, 15, 59, 44);

    // Straight bevel (k = 14 at width 0): the outer band is the mask, the inner one the
    // complement grown by k, so the edge mask (O - I) is the mask's core deeper than k.
    Bevel straight;
    straight.type = 1;
    straight.width = 0.0f;
    const auto bevel = straight.run (*source, *square);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
        {
            // Distance to the nearest side of the square: 0 on its border, negative outside. At
            // (22, 30) it is min (2, 37, 15, 14) = 2.
            const int depth = std::min ({ x - 20, 59 - x, y - 15, 44 - y });
            if (depth < 0 || depth > 14)
            {
                ASSERT_EQ (bevel.edges->getValue (x, y), depth < 0 ? 0 : 255) << x << ", " << y;
            }
        }
    EXPECT_EQ (bevel.destination->getPixel (40, 30), edgeColour);

    // The ripped edge: a ragged band, the same for a seed, another for another seed.
    Bevel ripped;
    ripped.type = 2;
    ripped.width = 1.0f;
    const auto first = ripped.run (*source, *square);
    EXPECT_TRUE (sameResult (first, ripped.run (*source, *square)));
    ripped.seed = 2;
    EXPECT_FALSE (sameResult (first, ripped.run (*source, *square)));
}

TEST (BevelEdges, TornPaperRepeatsAndWritesHeights)
{
    const auto source = randomPicture (90, 70, 8, true);
    const auto square = squareMask (90, 70, 25, 20, 64, 49);

    Bevel torn;
    const auto first = torn.run (*source, *square);
    EXPECT_TRUE (sameResult (first, torn.run (*source, *square)));
    torn.seed = 7;
    EXPECT_FALSE (sameResult (first, torn.run (*source, *square)));
    // Back to the first seed, since the run with a field is compared with first.
    torn.seed = 1;

    // Without a shading nothing is lit, and a given field receives the heights; the
    // height factor scales the positive ones.
    SxHeightField field (90, 70), doubled (90, 70);
    // -5 lies outside the range checked below, so a pixel the call leaves unwritten fails the
    // test.
    field.fill (-5.0f);
    torn.field = &field;
    const auto withField = torn.run (*source, *square);
    EXPECT_TRUE (sameResult (withField, first));
    torn.field = &doubled;
    torn.height = 2.0f;
    torn.run (*source, *square);

    int raised = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
        {
            const float v = field.getValue (x, y);
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, 1.0f);
            // The product is not clamped to 1: a height of 0.75 has to become 1.5.
            ASSERT_FLOAT_EQ (doubled.getValue (x, y), 2.0f * v);
            raised += v > 0.0f ? 1 : 0;
        }
    // The square has 40 x 30 = 1200 pixels, so a greater count proves that heights rise outside it
    // too.
    EXPECT_GT (raised, 40 * 30);
}

TEST (BevelEdges, TornPaperLitWithOrWithoutNewsprint)
{
    const auto source = randomPicture (90, 70, 8, true);
    const auto square = squareMask (90, 70, 25, 20, 64, 49);
    SxShading shading;

    Bevel torn;
    const auto unlit = torn.run (*source, *square);
    torn.shading = &shading;

    // Declared out here because each pack lives only for its block, while the pictures are
    // compared afterwards.
    Picture withoutItem, untextured, textured;
    {
        FakeContentPack pack;
        pack.add ("Generic_Shared_Content", "Other", greyTexture (64, 64, 2));
        ASSERT_TRUE (pack.install());
        withoutItem = torn.run (*source, *square).destination;
    }
    {
        FakeContentPack pack;
        pack.add ("Generic_Shared_Content", "Newsprint_t", greyTexture (64, 64, 2));
        ASSERT_TRUE (pack.install());
        textured = torn.run (*source, *square).destination;
        // With the item present, strength 0 must give the same picture as a pack without it.
        torn.textureStrength = 0.0f;
        untextured = torn.run (*source, *square).destination;
    }

    EXPECT_FALSE (samePixels (*withoutItem, *unlit.destination));
    EXPECT_TRUE (samePixels (*withoutItem, *untextured));
    EXPECT_FALSE (samePixels (*textured, *untextured));
}

TEST (BevelEdges, SameOnAnyNumberOfThreads)
{
    const auto source = randomPicture (100, 80, 3, true);
    const auto square = squareMask (100, 80, 30, 20, 69, 59);
    SxShading shading;

    for (int type : { 0, 1, 2 })
    {
        Bevel bevel;
        bevel.type = type;
        bevel.shading = &shading;

        std::optional<Bevel::Result> reference;
        {
            const corvane::ScopedRowBandThreadCount one (1);
            const corvane::ScopedCpuCountOverride oneCpu (1);
            reference = bevel.run (*source, *square);
        }
        for (int threads : { 2, 4, 8 })
        {
            // Row bands and processor count are overridden together, so code that sizes its work
            // by either one gets the same number.
            const corvane::ScopedRowBandThreadCount count (threads);
            const corvane::ScopedCpuCountOverride cpus (threads);
            EXPECT_TRUE (sameResult (bevel.run (*source, *square), *reference)) << "type " << type << ", " << threads << " threads";
        }
    }
}

TEST (BevelEdges, MismatchedSizesAndUnknownTypesChangeNothing)
{
    const auto source = randomPicture (40, 30, 1, true);
    const auto square = squareMask (40, 30, 5, 5, 20, 20);

    Bevel unknown;
    unknown.type = 4;
    const auto r = unknown.run (*source, *square);
    EXPECT_TRUE (samePixels (*r.destination, *solidPicture (40, 30, ground)));
    EXPECT_TRUE (sameValues (*r.mask, *square));

    // run would size the destination like the source, so this calls renderBevel itself. Only the
    // destination's width differs, 30 against 40, and type 0 is a known one, so the size alone
    // must stop the call.
    auto smaller = solidPicture (30, 30, ground);
    SxImageAlphaByte mask (*square);
    corvane::renderBevel (smaller.get(), source.get(), &mask, nullptr, nullptr, 0.5f, 0.5f, edgeColour, 1, 0, 1.0f, 1.0f, 1.0f, nullptr, 0.5f);
    EXPECT_TRUE (samePixels (*smaller, *solidPicture (30, 30, ground)));
    EXPECT_TRUE (sameValues (mask, *square));
}
