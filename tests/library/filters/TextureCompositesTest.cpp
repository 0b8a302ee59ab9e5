#include "library/filters/TextureComposites.h"
#include "library/filters/OilTextures.h"

#include "FilterTestSupport.h"

#include "effects/RandomSources.h"
#include "image/PixelRules.h"
#include "image/SxContentPack.h"

#include <cmath>
#include <limits>

using namespace corvane;
using namespace corvane::test;

namespace
{
std::vector<std::uint8_t> bytesOf (const SxImageAlphaByte& m)
{
    return { m.getData(), m.getData() + m.getNumPixels() };
}

// The median of red, green and blue over the clamped square, alpha from the source.
Picture referenceMedian (const SxImageRgbaBytes& p, int r)
{
    const int w = p.getWidth(), h = p.getHeight(), n = 2 * r + 1;
    const int rank = (n * n + 1) / 2;
    auto out = copyOf (p);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            std::vector<int> values[3];
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                {
                    const auto s = p.getPixel (std::clamp (x + dx, 0, w - 1), std::clamp (y + dy, 0, h - 1));
                    values[0].push_back (s.r);
                    values[1].push_back (s.g);
                    values[2].push_back (s.b);
                }
            std::uint8_t m[3];
            for (int c = 0; c < 3; ++c)
            {
                std::sort (values[c].begin(), values[c].end());
                m[c] = (std::uint8_t) values[c][(std::size_t) rank - 1];
            }
            out->setPixel (SxRgbaPixel (p.getPixel (x, y).a, m[0], m[1], m[2]), x, y);
        }
    return out;
}
} // namespace

TEST (TextureComposites, CompositeAndTintAreClippedToTheTarget)
{
    auto target = solidPicture (10, 8, SxRgbaPixel (255, 10, 20, 30));
    const auto half = solidPicture (4, 4, SxRgbaPixel (128, 200, 100, 50));
    compositeImageAt (target.get(), half.get(), 4, 4, 1.0f, 1.0f);
    const auto p = target->getPixel (2, 2);
    EXPECT_EQ (p.a, 255); // half-transparent over opaque stays opaque
    EXPECT_GT (p.r, 10);
    EXPECT_EQ (target->getPixel (0, 0), SxRgbaPixel (255, 10, 20, 30));

    // Reaching past every edge, and a source resized to the rectangle.
    const auto opaque = solidPicture (3, 3, SxRgbaPixel (255, 1, 2, 3));
    compositeImageAt (target.get(), opaque.get(), 30, 30, -5.5f, -7.0f);
    EXPECT_EQ (target->getPixel (9, 7), SxRgbaPixel (255, 1, 2, 3));
    compositeImageAt (target.get(), opaque.get(), 4, 4, 100.0f, 100.0f);

    SxImageAlphaByte mask (2, 2);
    mask.fill (255);
    tintThroughMaskAt (target.get(), &mask, SxRgbaPixel (255, 9, 9, 9), 4, 4, 8.0f, 6.0f);
    EXPECT_EQ (target->getPixel (9, 7), SxRgbaPixel (255, 9, 9, 9));
    EXPECT_EQ (target->getPixel (7, 7), SxRgbaPixel (255, 1, 2, 3));
    tintThroughMaskAt (target.get(), &mask, SxRgbaPixel (255, 9, 9, 9), 4, 4, -3.0f, -3.0f);
    EXPECT_EQ (target->getPixel (0, 0), SxRgbaPixel (255, 9, 9, 9));
}

TEST (TextureComposites, ScatterIsSeededAndLocal)
{
    const auto source = randomPicture (23, 17, 1);
    auto same = copyOf (*source);
    scatterPixelsRgba (source.get(), same.get(), 0.0f, 5);
    EXPECT_TRUE (samePixels (*same, *source));

    auto a = copyOf (*source), b = copyOf (*source);
    scatterPixelsRgba (source.get(), a.get(), 6.0f, 5);
    scatterPixelsRgba (source.get(), b.get(), 6.0f, 5);
    EXPECT_TRUE (samePixels (*a, *b));
    EXPECT_FALSE (samePixels (*a, *source));

    // The same numbers as the shared generator seeded with the seed, drawn in row order;
    // in place, later pixels read moved ones.
    auto expected = copyOf (*source);
    seedSharedRandom (5);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
        {
            const float r1 = sharedRandomFloat(), r2 = sharedRandomFloat();
            const float nx = r1 * 6.0f + (float) x - 3.0f, ny = r2 * 6.0f + (float) y - 3.0f;
            if ((int) nx >= 0 && (int) ny >= 0 && (int) nx < 23 && (int) ny < 17)
                expected->setPixel (expected->getPixel (x, y), (int) nx, (int) ny);
        }
    auto inPlace = copyOf (*source);
    scatterPixelsRgba (inPlace.get(), inPlace.get(), 6.0f, 5);
    EXPECT_TRUE (samePixels (*inPlace, *expected));

    const auto mask = randomMask (9, 9, 2);
    SxImageAlphaByte scattered (9, 9);
    scatterPixelsAlpha (mask.get(), &scattered, 0.0f, 3);
    EXPECT_EQ (bytesOf (scattered), bytesOf (*mask));
}

TEST (TextureComposites, DisplaceByTextureMovesAlongTheTexture)
{
    const auto source = randomPicture (16, 12, 3, true);
    SxImageAlphaByte zero (4, 4);
    zero.fill (0);
    auto target = solidPicture (16, 12, {});
    displaceByTexture (source.get(), target.get(), &zero, 1.0f, 5.0f);
    EXPECT_TRUE (samePixels (*target, *source));

    // A scale that would make the texture vanish keeps one pixel of it.
    SxImageAlphaByte texture (4, 4);
    texture.fill (64);
    displaceByTexture (source.get(), target.get(), &texture, 0.01f, 4.0f);
    // c = 64 / 255, angle 2 pi c: pixels move by (c x 4 x sin, c x 4 x cos).
    const float c = 64.0f / 255.0f, angle = 6.283185307179586f * c;
    const int dx = (int) (c * 4.0f * std::sin (angle) + 2.0f) - 2, dy = (int) (c * 4.0f * std::cos (angle) + 2.0f) - 2;
    EXPECT_EQ (target->getPixel (2 + dx, 2 + dy), source->getPixel (2, 2));

    // The canvas oil effect runs with or without its texture in the pack.
    auto oil = solidPicture (16, 12, {});
    canvasOilEffect (source.get(), oil.get(), 2.0f);
    EXPECT_EQ (oil->getWidth(), 16);
}

TEST (TextureComposites, DisplaceByTextureSamplesOnlyWhatLiesOverThePicture)
{
    // A texture enlarged past the picture gives the pixels the full resize would: the
    // Part's steps with the whole resized texture, on pictures narrower and wider than it.
    SxImageAlphaByte texture (5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            texture.setValue ((std::uint8_t) (20 + 45 * x + 17 * y), x, y);

    for (const float scale : { 0.4f, 1.0f, 2.5f, 7.0f })
        for (const auto& size : { std::pair { 16, 12 }, std::pair { 3, 40 } })
        {
            const auto source = randomPicture (size.first, size.second, 4, true);
            auto moved = solidPicture (size.first, size.second, {});
            displaceByTexture (source.get(), moved.get(), &texture, scale, 6.0f);

            SxImageAlphaByte whole (texture);
            const int tw = std::max (1, (int) (5.0f * scale)), th = std::max (1, (int) (3.0f * scale));
            whole.resize (tw, th, SxResampleMode::boxAverage);
            auto expected = copyOf (*source);
            for (int y = 0; y < size.second; ++y)
                for (int x = 0; x < size.first; ++x)
                {
                    const float c = (float) whole.getValue (x % tw, y % th) / 255.0f, a = 6.283185307179586f * c;
                    const float nx = c * 6.0f * std::sin (a) + (float) x, ny = c * 6.0f * std::cos (a) + (float) y;
                    if (nx > -1.0f && ny > -1.0f && nx < (float) size.first && ny < (float) size.second)
                        expected->setPixel (source->getPixel (x, y), (int) nx, (int) ny);
                }
            EXPECT_TRUE (samePixels (*moved, *expected)) << "scale " << scale << " on " << size.first << "x" << size.second;
        }

    // Scales that enlarge a 5 x 3 texture beyond any picture put its first texel (20)
    // under every pixel, so each pixel moves by the same step; NaN copies.
    const float c = 20.0f / 255.0f, angle = 6.283185307179586f * c;
    const int dx = (int) (c * 30.0f * std::sin (angle)), dy = (int) (c * 30.0f * std::cos (angle));
    ASSERT_GT (dx, 0);
    ASSERT_GT (dy, 0);
    const auto source = randomPicture (16, 12, 6, true);
    for (const float scale : { 3e4f, 1e30f, std::numeric_limits<float>::infinity() })
    {
        auto moved = solidPicture (16, 12, {});
        displaceByTexture (source.get(), moved.get(), &texture, scale, 30.0f);
        for (int y = dy; y < 12; ++y)
            for (int x = dx; x < 16; ++x)
                ASSERT_EQ (moved->getPixel (x, y), source->getPixel (x - dx, y - dy)) << scale << " at " << x << "," << y;
    }
    auto copied = solidPicture (16, 12, {});
    displaceByTexture (source.get(), copied.get(), &texture, std::numeric_limits<float>::quiet_NaN(), 30.0f);
    EXPECT_TRUE (samePixels (*copied, *source));
}

TEST (TextureComposites, FibreCurveAndTexture)
{
    SxImageAlphaByte ramp (256, 1);
    for (int i = 0; i < 256; ++i)
        ramp.setValue ((std::uint8_t) i, i, 0);
    applyFibersToneCurve (&ramp);
    const struct
    {
        int in, out;
    } cases[] = { { 0, 0 }, { 1, 9 }, { 5, 48 }, { 19, 183 }, { 20, 193 }, { 21, 190 }, { 49, 130 }, { 50, 128 }, { 255, 128 } };
    for (const auto& c : cases)
        EXPECT_EQ (ramp.getValue (c.in, 0), c.out) << c.in;

    // Without the pack's texture only the curve and the gain apply.
    SxImageAlphaByte mask (3, 1);
    mask.setValue (20, 0, 0);
    mask.setValue (60, 1, 0);
    mask.setValue (0, 2, 0);
    fibersTexture (&mask, "No_Such_Pack_For_Fibres", 1.5f);
    EXPECT_EQ (mask.getValue (0, 0), 255); // 193 x 1.5 clamped
    EXPECT_EQ (mask.getValue (1, 0), 192);
    EXPECT_EQ (mask.getValue (2, 0), 0);

    // The texture pulls the upper half toward 128 and multiplies the lower half; 193
    // under a texture of 253 or more would be 256 or 257, and stores 255.
    const struct
    {
        int v, t, out;
    } overTexture[] = {
        { 193, 255, 255 },
        { 193, 253, 255 },
        { 193, 252, 255 },
        { 193, 128, 193 },
        { 160, 64, 144 },
        { 129, 0, 128 },
        { 128, 77, 128 },
        { 100, 128, 50 },
        { 127, 255, 126 },
        { 0, 255, 0 },
        { 200, 255, 255 },
    };
    const int n = (int) std::size (overTexture);
    SxImageAlphaByte values (n, 1), texture (n, 1);
    for (int i = 0; i < n; ++i)
    {
        values.setValue ((std::uint8_t) overTexture[i].v, i, 0);
        texture.setValue ((std::uint8_t) overTexture[i].t, i, 0);
    }
    SxImageAlphaByte gained (values);
    detail::applyFibersTexture (&values, &texture, 1.0f);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (values.getValue (i, 0), overTexture[i].out) << overTexture[i].v << " under " << overTexture[i].t;

    // The gain follows the texture: 0.5 halves every result.
    detail::applyFibersTexture (&gained, &texture, 0.5f);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (gained.getValue (i, 0), (int) ((float) overTexture[i].out * 0.5f)) << i;

    // A texture of another size is stretched over the mask; rows do not depend on bands.
    const auto big = randomMask (300, 257, 8);
    SxImageAlphaByte small (17, 9);
    small.fill (200);
    SxImageAlphaByte expected (*big);
    {
        const ScopedSingleThreadRows oneThread;
        detail::applyFibersTexture (&expected, &small, 1.3f);
    }
    for (const int threads : { 2, 4, 8 })
    {
        const ScopedRowBandThreadCount bands (threads);
        SxImageAlphaByte out (*big);
        detail::applyFibersTexture (&out, &small, 1.3f);
        EXPECT_EQ (bytesOf (out), bytesOf (expected)) << threads;
    }
}

TEST (TextureComposites, DifferenceOfBlursFindsEdges)
{
    SxImageAlphaByte mask (30, 30), out (30, 30);
    mask.fill (0);
    mask.fillRect (10, 10, 19, 19, 255);
    differenceOfBlursMask (&mask, &out, 2.0f);
    const auto bytes = bytesOf (out);
    EXPECT_GE (*std::max_element (bytes.begin(), bytes.end()), 254); // v x (255 / m), truncated
    EXPECT_EQ (out.getValue (0, 0), 0);

    SxImageAlphaByte flat (12, 12), flatOut (12, 12);
    flat.fill (77);
    differenceOfBlursMask (&flat, &flatOut, 3.0f);
    EXPECT_EQ (bytesOf (flatOut), std::vector<std::uint8_t> (144, 0));
}

TEST (TextureComposites, SquareMedianAgreesWithADirectMedian)
{
    const auto source = randomPicture (32, 32, 4);

    for (int r = 1; r <= 4; ++r)
    {
        auto out = solidPicture (32, 32, {});
        medianFilterRgbaSquare (source.get(), out.get(), (float) r);
        EXPECT_TRUE (samePixels (*out, *referenceMedian (*source, r))) << r;
    }

    // In place, and identical for any number of bands.
    const auto tall = randomPicture (37, 150, 5);
    auto expected = copyOf (*tall);
    {
        const ScopedSingleThreadRows oneThread;
        medianFilterRgbaSquare (expected.get(), expected.get(), 10.0f);
    }
    EXPECT_FALSE (samePixels (*expected, *tall));
    for (const int threads : { 2, 4, 8 })
    {
        const ScopedRowBandThreadCount bands (threads);
        auto out = solidPicture (37, 150, {});
        medianFilterRgbaSquare (tall.get(), out.get(), 10.0f);
        EXPECT_TRUE (samePixels (*out, *expected)) << threads;
    }

    // Radius 0, or three radii wider than the picture, only copy.
    const auto narrow = randomPicture (25, 40, 6);
    for (const float radius : { 0.0f, 0.4f, 10.0f, -3.0f })
    {
        auto out = solidPicture (25, 40, {});
        medianFilterRgbaSquare (narrow.get(), out.get(), radius);
        EXPECT_TRUE (samePixels (*out, *narrow)) << radius;
    }
}

TEST (TextureComposites, FourWayBlendRunsZeroThreeTwoOne)
{
    auto p0 = solidPicture (4, 1, SxRgbaPixel (255, 10, 10, 10));
    const auto p1 = solidPicture (4, 1, SxRgbaPixel (255, 200, 200, 200));
    const auto p2 = solidPicture (4, 1, SxRgbaPixel (255, 100, 100, 100));
    const auto p3 = solidPicture (4, 1, SxRgbaPixel (255, 50, 50, 50));
    SxImageAlphaByte mask (4, 1);
    mask.setValue (0, 0, 0);
    mask.setValue (255, 1, 0);
    mask.setValue (64, 2, 0); // just past a quarter: picture 3 with picture 2 barely over it
    mask.setValue (128, 3, 0);
    blendFourByMask (p0.get(), p1.get(), p2.get(), p3.get(), &mask);

    EXPECT_EQ (p0->getPixel (0, 0), SxRgbaPixel (255, 10, 10, 10));
    EXPECT_EQ (p0->getPixel (1, 0), SxRgbaPixel (255, 200, 200, 200));
    EXPECT_EQ (p0->getPixel (2, 0).r, 50);
    EXPECT_EQ (p0->getPixel (3, 0).r, 100);
}

TEST (OilTextures, GeneratedFromFixedSeeds)
{
    for (const auto make : { &generateCanvasTexture, &generateFibersTexture })
    {
        const auto a = make(), b = make();
        ASSERT_EQ (a->getWidth(), b->getWidth());
        EXPECT_TRUE (std::equal (a->getData(), a->getData() + a->getNumPixels(), b->getData()));
        const auto [lo, hi] = std::minmax_element (a->getData(), a->getData() + a->getNumPixels());
        EXPECT_GT (*hi - *lo, 60); // a texture, not a flat grey
    }

    // Displacement by the canvas moves pixels; the fibres pull the curve's upper half.
    const auto canvas = generateCanvasTexture();
    const auto source = randomPicture (40, 30, 8, true);
    auto moved = solidPicture (40, 30, {});
    displaceByTexture (source.get(), moved.get(), canvas.get(), 0.5f, 3.0f);
    EXPECT_FALSE (samePixels (*moved, *source));
}
