#include "PixelTestSupport.h"
#include "effects/BoxBlurs.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;
using namespace corvane::test;

TEST (BoxBlurs, MeansOverTheClippedBox)
{
    // 3 x 3 values 0 .. 8 in red; radius 1.
    const auto src = pictureFromReds (3, 3, { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    auto dst = makePicture (3, 3);
    boxBlurRgba (src.get(), dst.get(), 1.0f);

    // Corner: (0 + 1 + 3 + 4) / 4 = 2; edge: (0+1+2+3+4+5) / 6 = 2; centre 36 / 9 = 4;
    // bottom-right: (4 + 5 + 7 + 8) / 4 = 6.
    EXPECT_EQ (reds (*dst), (std::vector<int> { 2, 2, 3, 3, 4, 4, 5, 5, 6 }));
    EXPECT_EQ (dst->getPixel (1, 1).a, 255);
}

// Every byte of a noise picture against the rounded-down mean of its clipped box, summed
// here pixel by pixel: boxes inside the picture, along its edges and wider than it.
TEST (BoxBlurs, NoiseMeansEqualTheBoxSummedByHand)
{
    const struct
    {
        int width, height;
        float radius;
    } cases[] = { { 61, 23, 5.0f }, { 40, 37, 2.0f }, { 9, 50, 3.0f }, { 33, 7, 20.0f } };

    for (const auto& c : cases)
    {
        const auto src = makeNoisePicture (c.width, c.height, (unsigned) c.width);
        auto dst = makePicture (c.width, c.height);
        boxBlurRgba (src.get(), dst.get(), c.radius);
        const int r = (int) c.radius;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                int sum[4] = {}, count = 0;
                for (int v = std::max (0, y - r); v <= std::min (c.height - 1, y + r); ++v)
                    for (int u = std::max (0, x - r); u <= std::min (c.width - 1, x + r); ++u)
                    {
                        const auto p = src->getPixel (u, v);
                        sum[0] += p.a, sum[1] += p.r, sum[2] += p.g, sum[3] += p.b, ++count;
                    }

                const SxRgbaPixel expected { (std::uint8_t) (sum[0] / count), (std::uint8_t) (sum[1] / count), (std::uint8_t) (sum[2] / count), (std::uint8_t) (sum[3] / count) };
                ASSERT_EQ (dst->getPixel (x, y), expected) << c.width << "x" << c.height << " radius " << c.radius << " at " << x << "," << y;
            }
    }
}

TEST (BoxBlurs, RadiusRoundsAndSmallRadiusCopies)
{
    const auto src = pictureFromReds (5, 1, { 0, 0, 250, 0, 0 });
    const struct
    {
        float radius;
        std::vector<int> expected;
    } cases[] = { { 0.9f, { 0, 0, 250, 0, 0 } },
                  { 1.0f, { 0, 83, 83, 83, 0 } },
                  { 1.4f, { 0, 83, 83, 83, 0 } },
                  { 1.5f, { 83, 62, 50, 62, 83 } } };

    for (const auto& c : cases)
    {
        auto dst = makePicture (5, 1);
        boxBlurRgba (src.get(), dst.get(), c.radius);
        EXPECT_EQ (reds (*dst), c.expected) << c.radius;
    }
}

TEST (BoxBlurs, InPlaceAndParallelEqualSeparateOneThread)
{
    const auto noise = makeNoisePicture (457, 331, 21);

    for (const float radius : { 2.0f, 40.0f, 500.0f })
    {
        auto separate = makePicture (457, 331);
        runOnOneThread ([&]
                        { boxBlurRgba (noise.get(), separate.get(), radius); });

        auto inPlace = std::make_unique<SxImageRgbaBytes> (*noise);
        boxBlurRgba (inPlace.get(), inPlace.get(), radius);
        EXPECT_TRUE (inPlace->equals (separate.get())) << radius;
    }
}

TEST (BoxBlurs, AlphaRegionWritesOnlyInsideAndReadsAround)
{
    const auto src = makeNoiseMask (20, 12, 8);
    auto whole = makeMask (20, 12);
    boxBlurAlpha (src.get(), whole.get(), 2.0f);

    auto part = makeMask (20, 12, 3);
    const SxPixelRect region { 4.0f, 2.0f, 9.0f, 30.0f };
    boxBlurAlpha (src.get(), part.get(), 2.0f, &region);

    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const bool inside = x >= 4 && x <= 9 && y >= 2;
            ASSERT_EQ (part->getValue (x, y), inside ? whole->getValue (x, y) : 3) << x << "," << y;
        }
}
