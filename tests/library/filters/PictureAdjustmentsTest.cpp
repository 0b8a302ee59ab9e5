#include "FilterTestSupport.h"

#include "image/HslBytes.h"
#include "library/filters/PictureAdjustments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace corvane;
using namespace corvane::test;

namespace
{
SxRgbaPixel byteRoundTrip (SxRgbaPixel p, int hueShift = 0)
{
    rgbToHslBytes (&p);
    p.r = (std::uint8_t) ((p.r + hueShift) & 255);
    hslToRgbBytes (&p);
    return p;
}

} // namespace

TEST (PictureAdjustments, HueRotation)
{
    const auto source = randomPicture (50, 20, 1);
    auto still = copyOf (*source);
    hueRotate (still.get(), 0.0f);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (still->getPixel (x, y), byteRoundTrip (source->getPixel (x, y)));

    // Wraps modulo 256: +10 and -10 hue bytes.
    for (float amount : { 0.1f, -0.1f })
    {
        auto turned = copyOf (*source);
        hueRotate (turned.get(), amount);
        const int shift = (int) std::lround (amount * 100.0f);
        EXPECT_EQ (turned->getPixel (7, 3), byteRoundTrip (source->getPixel (7, 3), shift));
    }

    expectSameOnOneThread (*source, [] (SxImageRgbaBytes& p)
                           { hueRotate (&p, 0.37f); });
}

TEST (PictureAdjustments, Gamma)
{
    auto picture = randomPicture (30, 20, 2);
    const auto before = copyOf (*picture);
    gammaPicture (picture.get(), 1.0f);
    EXPECT_TRUE (samePixels (*picture, *before));

    for (float exponent : { 0.2f, 0.45f, 2.2f, 9.0f })
    {
        auto red = solidPicture (2, 2, { 128, 255, 0, 0 });
        gammaPicture (red.get(), exponent);
        EXPECT_EQ (red->getPixel (1, 1), SxRgbaPixel (128, 255, 0, 0)) << exponent;
    }

    // Each channel on its own: (64 / 255)^2 x 255 = 16, (128 / 255)^2 x 255 = 64.
    auto mixed = solidPicture (1, 1, { 255, 255, 64, 128 });
    gammaPicture (mixed.get(), 2.0f);
    EXPECT_EQ (mixed->getPixel (0, 0), SxRgbaPixel (255, 255, 16, 64));

    SxImageAlphaByte mask (2, 1);
    mask.setValue (128, 0, 0);
    mask.setValue (0, 1, 0);
    gammaAlpha (&mask, 2.0f);
    EXPECT_EQ (mask.getValue (0, 0), 64);
    EXPECT_EQ (mask.getValue (1, 0), 0);
}

TEST (PictureAdjustments, Solarize)
{
    const auto source = solidPicture (3, 1, { 77, 127, 128, 255 });
    SxImageRgbaBytes out (3, 1);
    solarize (&out, source.get());
    EXPECT_EQ (out.getPixel (2, 0), SxRgbaPixel (77, 127, 127, 0));
}

TEST (PictureAdjustments, SimpleMedianCopiesWhenTheWindowIsTooLarge)
{
    const auto source = randomPicture (2, 9, 3);
    SxImageRgbaBytes out (2, 9);
    medianFilterColorSimple (source.get(), &out, 1.0f);
    EXPECT_TRUE (samePixels (out, *source));

    const auto wide = randomPicture (25, 25, 4);
    SxImageRgbaBytes out2 (25, 25);
    medianFilterColorSimple (wide.get(), &out2, 0.4f);
    EXPECT_TRUE (samePixels (out2, *wide));
    medianFilterColorSimple (wide.get(), &out2, 10.0f);
    EXPECT_TRUE (samePixels (out2, *wide));
}

TEST (PictureAdjustments, SimpleMedianFiltersColourAndKeepsTheDestinationsAlpha)
{
    const int width = 40, height = 30;
    const auto source = randomPicture (width, height, 5);
    auto out = solidPicture (width, height, { 33, 0, 0, 0 });
    medianFilterColorSimple (source.get(), out.get(), 2.4f); // radius 2

    const auto expected = bruteForceMedian (reinterpret_cast<const std::uint8_t*> (source->getData()), width, height, 4, 2);

    for (int i = 0; i < width * height; ++i)
    {
        const auto p = out->getData()[i];
        ASSERT_EQ (p.a, 33);
        ASSERT_EQ (p.r, expected[(std::size_t) i * 4 + 1]);
        ASSERT_EQ (p.g, expected[(std::size_t) i * 4 + 2]);
        ASSERT_EQ (p.b, expected[(std::size_t) i * 4 + 3]);
    }

    // In place, the picture keeps its own alpha.
    auto inPlace = copyOf (*source);
    medianFilterColorSimple (inPlace.get(), inPlace.get(), 2.0f);
    EXPECT_EQ (inPlace->getPixel (5, 5).a, source->getPixel (5, 5).a);
    EXPECT_EQ (inPlace->getPixel (5, 5).g, expected[(5 * width + 5) * 4 + 2]);
}

TEST (PictureAdjustments, HistogramPercentile)
{
    int counts[256] = {};
    EXPECT_EQ (histogramPercentile (counts, 5), 0);

    counts[3] = 2;
    counts[10] = 2;
    counts[200] = 1;
    EXPECT_EQ (histogramPercentile (counts, 2), 3);
    EXPECT_EQ (histogramPercentile (counts, 3), 10);
    EXPECT_EQ (histogramPercentile (counts, 5), 200);
    EXPECT_EQ (histogramPercentile (counts, 6), 0);
}

namespace
{
// The mean, rounded down, of the (2r + 1)² box's samples that lie inside the mask.
std::uint8_t clippedBoxMean (const SxImageAlphaByte& m, int cx, int cy, int r)
{
    int sum = 0, count = 0;

    for (int y = std::max (0, cy - r); y <= std::min (m.getHeight() - 1, cy + r); ++y)
        for (int x = std::max (0, cx - r); x <= std::min (m.getWidth() - 1, cx + r); ++x)
        {
            sum += m.getValue (x, y);
            ++count;
        }

    return (std::uint8_t) (sum / count);
}

} // namespace

TEST (PictureAdjustments, UnsharpMaskAlphaSharpensAgainstTheBoxMean)
{
    const auto source = randomMask (33, 17, 6);

    // A whole radius blurs with that box alone.
    for (const auto& [radius, amount] : { std::pair { 2.0f, 1.5f }, std::pair { 3.0f, 0.5f }, std::pair { 1.0f, -0.75f } })
    {
        SxImageAlphaByte out (33, 17);
        unsharpMaskAlpha (&out, source.get(), amount, radius);

        auto inPlace = std::make_unique<SxImageAlphaByte> (source.get());
        unsharpMaskAlpha (inPlace.get(), inPlace.get(), amount, radius);
        EXPECT_TRUE (sameValues (*inPlace, out)) << radius;

        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x)
            {
                const int s = source->getValue (x, y);
                const float v = (float) s + (float) (s - clippedBoxMean (*source, x, y, (int) radius)) * amount;
                ASSERT_EQ (out.getValue (x, y), (int) std::clamp (v, 0.0f, 255.0f)) << radius << " at " << x << ", " << y;
            }
    }
}

TEST (PictureAdjustments, UnsharpMaskAlphaEdgeCases)
{
    const auto source = randomMask (20, 9, 7);

    // Amount 0 copies, at any radius, fractional ones included.
    for (float radius : { 0.0f, 0.4f, 1.0f, 2.6f, 40.0f })
    {
        SxImageAlphaByte out (20, 9);
        unsharpMaskAlpha (&out, source.get(), 0.0f, radius);
        EXPECT_TRUE (sameValues (out, *source)) << radius;
    }

    // A flat mask stays flat, whatever the arguments.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (const auto& [radius, amount] : { std::pair { nan, 1.0f }, std::pair { -5.0f, 2.0f }, std::pair { 1.0e30f, 2.0f }, std::pair { inf, 1.0f }, std::pair { 2.0f, nan }, std::pair { 2.0f, inf } })
    {
        SxImageAlphaByte flat (7, 5);
        flat.fill (90);
        unsharpMaskAlpha (&flat, &flat, amount, radius);

        for (int i = 0; i < 35; ++i)
            ASSERT_EQ (flat.getData()[i], 90) << radius << " " << amount;
    }

    // Masks of different sizes are left alone.
    SxImageAlphaByte other (19, 9);
    other.fill (3);
    unsharpMaskAlpha (&other, source.get(), 1.0f, 2.0f);
    EXPECT_EQ (other.getValue (0, 0), 3);
}

TEST (PictureAdjustments, PencilSketch)
{
    // White and black stay as they are, and every pixel keeps its alpha.
    for (const SxRgbaPixel colour : { SxRgbaPixel (255, 255, 255, 255), SxRgbaPixel (120, 0, 0, 0) })
    {
        const auto source = solidPicture (12, 7, colour);
        SxImageRgbaBytes out (12, 7);
        pencilSketch (&out, source.get());
        EXPECT_TRUE (samePixels (out, *source));
    }

    // An edge lightens the flat side next to it (the blur radius is 10 x 128 / 1024).
    auto source = solidPicture (128, 8, { 255, 100, 100, 100 });
    source->fillRect ({ 64.0f, 0.0f, 127.0f, 7.0f }, { 255, 20, 20, 20 });
    const auto keep = copyOf (*source);
    SxImageRgbaBytes out (128, 8);
    pencilSketch (&out, source.get());
    EXPECT_TRUE (samePixels (*source, *keep));
    EXPECT_GT (out.getPixel (63, 4).r, out.getPixel (2, 4).r);
    EXPECT_EQ (out.getPixel (62, 4), out.getPixel (2, 4));
    EXPECT_EQ (out.getPixel (2, 4).a, 255);

    // In place gives the same picture, and so does one thread.
    auto inPlace = copyOf (*source);
    pencilSketch (inPlace.get(), inPlace.get());
    EXPECT_TRUE (samePixels (*inPlace, out));

    const auto mixed = randomPicture (70, 50, 8);
    expectSameOnOneThread (*mixed, [] (SxImageRgbaBytes& p)
                           { pencilSketch (&p, &p); });

    // Pictures of different sizes are left alone.
    auto small = solidPicture (5, 5, { 1, 2, 3, 4 });
    pencilSketch (small.get(), mixed.get());
    EXPECT_EQ (small->getPixel (0, 0), SxRgbaPixel (1, 2, 3, 4));
}
