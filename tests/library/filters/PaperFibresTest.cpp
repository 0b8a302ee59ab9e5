#include "library/filters/PaperFibres.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corvane::test;

constexpr SxRgbaPixel black { 255, 0, 0, 0 };
constexpr SxRgbaPixel ink { 255, 0, 0, 250 };

int changedPixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.getNumPixels(); ++i)
        n += a.getData()[i] == b.getData()[i] ? 0 : 1;
    return n;
}

} // namespace

TEST (PaperFibres, TaperedStrokeShape)
{
    const auto blank = solidPicture (60, 30, black);

    // Nothing for a stroke of no length or of no number.
    for (const float x1 : { 10.0f, std::nanf ("") })
    {
        auto p = copyOf (*blank);
        corvane::drawTaperedStroke (p.get(), ink, 10.0f, 15.0f, 4.0f, 1.0f, x1, 15.0f, 4.0f, 1.0f, 1.0f);
        EXPECT_TRUE (samePixels (*p, *blank)) << x1;
    }

    // Full strength on the axis, nothing a width away or a width beyond the ends.
    auto p = copyOf (*blank);
    corvane::drawTaperedStroke (p.get(), ink, 10.0f, 15.0f, 4.0f, 1.0f, 50.0f, 15.0f, 4.0f, 1.0f, 1.0f);
    EXPECT_EQ (p->getPixel (30, 15), ink);
    EXPECT_EQ (p->getPixel (30, 19), black);
    EXPECT_EQ (p->getPixel (30, 11), black);
    EXPECT_EQ (p->getPixel (5, 15), black);
    EXPECT_EQ (p->getPixel (55, 15), black);
    EXPECT_GT (p->getPixel (30, 17).b, 0);
    EXPECT_LT (p->getPixel (30, 17).b, 250);
    EXPECT_GT (p->getPixel (8, 15).b, 0); // the rounded end

    // Opacity falling along the stroke; a width below the minimum is widened and thinned.
    auto fading = copyOf (*blank);
    corvane::drawTaperedStroke (fading.get(), ink, 10.0f, 15.0f, 3.0f, 1.0f, 50.0f, 15.0f, 3.0f, 0.0f, 1.0f);
    EXPECT_GT (fading->getPixel (15, 15).b, fading->getPixel (30, 15).b);
    EXPECT_GT (fading->getPixel (30, 15).b, fading->getPixel (45, 15).b);

    auto thin = copyOf (*blank);
    corvane::drawTaperedStroke (thin.get(), ink, 10.0f, 15.0f, 0.5f, 1.0f, 50.0f, 15.0f, 0.5f, 1.0f, 2.0f);
    EXPECT_GT (thin->getPixel (30, 16).b, 0); // 2 wide, not 0.5
    EXPECT_LE (thin->getPixel (30, 15).b, 250 / 4 + 1); // at a quarter of the opacity

    // Clipped to the picture.
    auto edge = copyOf (*blank);
    corvane::drawTaperedStroke (edge.get(), ink, -100.0f, -5.0f, 8.0f, 1.0f, 1.0e6f, 2.0f, 8.0f, 1.0f, 1.0f);
    EXPECT_GT (changedPixels (*edge, *blank), 0);
}

TEST (PaperFibres, FibresScatterOverTheMask)
{
    const auto blank = solidPicture (120, 80, black);
    SxImageAlphaByte mask (120, 80);
    mask.fillRect (30.0f, 20.0f, 89.0f, 59.0f, 255);

    const auto draw = [&] (const SxImageRgbaBytes* colours, bool take, float density)
    {
        auto p = copyOf (*blank);
        corvane::drawPaperFibres (p.get(), colours, &mask, density, 6.0f, take, ink, 1.0f, 1.0f);
        return p;
    };

    const auto first = draw (nullptr, false, 4.0f);
    EXPECT_TRUE (samePixels (*first, *draw (nullptr, false, 4.0f)));
    const int dense = changedPixels (*first, *blank);
    EXPECT_GT (dense, 200);
    EXPECT_LT (changedPixels (*draw (nullptr, false, 12.0f), *blank), dense);

    // Fibres stay within their reach of the mask.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (x < 24 || x > 95 || y < 14 || y > 65)
            {
                ASSERT_EQ (first->getPixel (x, y), black) << x << ", " << y;
            }

    // Colours from a picture of another size, read at the scaled position.
    const auto green = solidPicture (60, 40, { 255, 0, 200, 0 });
    const auto coloured = draw (green.get(), true, 4.0f);
    bool sawGreen = false, sawInk = false;
    for (std::size_t i = 0; i < coloured->getNumPixels(); ++i)
    {
        sawGreen |= coloured->getData()[i].g > 0;
        sawInk |= coloured->getData()[i].b > 0;
    }
    EXPECT_TRUE (sawGreen);
    EXPECT_FALSE (sawInk);

    // An empty mask draws nothing.
    SxImageAlphaByte none (120, 80);
    auto p = copyOf (*blank);
    corvane::drawPaperFibres (p.get(), nullptr, &none, 4.0f, 6.0f, false, ink, 1.0f, 1.0f);
    EXPECT_TRUE (samePixels (*p, *blank));
}
