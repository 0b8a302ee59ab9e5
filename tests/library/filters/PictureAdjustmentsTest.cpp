#include "FilterTestSupport.h"

#include "image/HslBytes.h"
#include "library/filters/PictureAdjustments.h"

#include <gtest/gtest.h>

#include <cmath>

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
    medianFilterRgbaSquare (wide.get(), &out2, 0.4f);
    EXPECT_TRUE (samePixels (out2, *wide));
    medianFilterRgbaSquare (wide.get(), &out2, 10.0f);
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
