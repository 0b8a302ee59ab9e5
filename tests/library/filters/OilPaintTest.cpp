/*
 * Checks the oil paint filter, which sorts the pixels around each place into 256 brightness bins
 * and mixes a colour mainly from the fullest ones. referenceOilPaint does this with a new
 * histogram for each pixel, and both the brush and the circular variant must equal it exactly. The
 * reference calls oilPaintPickColour itself, so that function is checked separately with numbers
 * worked out by hand. The remaining cases fix the edges of the behaviour: flat areas, windows with
 * nothing counted, radii below one or far too large, and the split into bands.
 */
#include "library/filters/OilPaint.h"

#include "FilterTestSupport.h"
#include "platform/CpuCount.h"

#include <cmath>

namespace corvane::test
{
namespace
{
    // The filter as written out plainly: a fresh histogram for every pixel over the
    // clipped window, the colour chosen by oilPaintPickColour.
    Picture referenceOilPaint (const SxImageRgbaBytes& input, const SxImageAlphaByte* brush, float radius)
    {
        const int width = input.getWidth(), height = input.getHeight();
        // The radius is truncated and then halved for the reach h: 19.5 gives r = 19 and h = 9,
        // 2.9 gives r = 2 and h = 1. Below 1 both are 0 and the window is the pixel alone.
        const int r = radius >= 1.0f ? (int) radius : 0;
        const int h = r / 2;
        // Large enough for each window: its side 2h + 1 is at most r + 1, for example 9 of 10 with
        // r = 9 and 5 of 5 with r = 4.
        SxImageAlphaByte square (r + 1, r + 1);

        if (brush != nullptr)
            square.drawScaled (brush, { 0, 0, (float) brush->getWidth() - 1, (float) brush->getHeight() - 1 }, { 0, 0, (float) r, (float) r }, 1);

        auto out = copyOf (input);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                std::int32_t counts[256] = {};
                std::int32_t sums[4][256] = {};
                const int x0 = std::max (0, x - h), x1 = std::min (width - 1, x + h);
                const int y0 = std::max (0, y - h), y1 = std::min (height - 1, y + h);

                for (int wy = y0; wy <= y1; ++wy)
                {
                    for (int wx = x0; wx <= x1; ++wx)
                    {
                        // The brush is laid from the corner of the clipped window, not from x - h.
                        // With h = 4 its column 0 falls on x - 4 inside the picture, but on x
                        // itself at x = 0. The disc stays centred on the pixel instead.
                        const bool counted = brush != nullptr ? square.getValue (wx - x0, wy - y0) >= 128
                                                              : (wx - x) * (wx - x) + (wy - y) * (wy - y) <= h * h;
                        if (! counted)
                            continue;

                        const auto p = input.getPixel (wx, wy);
                        // The weights add up to 1, so the truncated brightness is a valid bin from
                        // 0 to 255. Pure red gives 0.2126 x 255 = 54.2 and lands in bin 54.
                        const int lum = (int) (0.2126f * (float) p.r + 0.7152f * (float) p.g + 0.0722f * (float) p.b);
                        ++counts[lum];
                        sums[1][lum] += p.r;
                        sums[2][lum] += p.g;
                        sums[3][lum] += p.b;
                    }
                }

                // Written to the copy while input is the one read, so painted pixels do not feed
                // later windows. Byte 0 of the pixel is alpha and keeps the copied value.
                auto* bytes = reinterpret_cast<std::uint8_t*> (out->getLinePointer (y) + x);
                oilPaintPickColour (counts, sums, 8.0f, bytes, 4);
            }
        }

        return out;
    }

    // A blotchy brush: a disc with holes, so the window is neither full nor symmetric.
    Mask blotchyBrush (int side)
    {
        auto m = std::make_unique<SxImageAlphaByte> (side, side);
        const float c = (float) (side - 1) * 0.5f;

        // The remainder test punches out one pixel in five along each row of the disc.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                m->setValue ((std::hypot ((float) x - c, (float) y - c) <= c && (x * 7 + y * 3) % 5 != 0) ? 255 : 0, x, y);

        return m;
    }

    // Few levels, so bins hold many pixels and the counts matter.
    Picture posterisedPicture (int width, int height, unsigned seed)
    {
        auto p = randomPicture (width, height, seed);

        for (std::size_t i = 0; i < p->getNumPixels(); ++i)
        {
            // Red keeps its top two bits and green its top three, which leaves 4 and 8 levels.
            auto& px = p->getData()[i];
            px.r = (std::uint8_t) (px.r & 0xc0);
            px.g = (std::uint8_t) (px.g & 0xe0);
        }

        return p;
    }
} // namespace

TEST (OilPaint, MatchesThePlainHistogramFilter)
{
    const auto brush = blotchyBrush (23);

    struct Case
    {
        int width, height;
        float radius;
        bool posterised;
    };

    const Case cases[] = {
        { 64, 48, 9.0f, false },
        { 64, 48, 19.5f, true },
        { 64, 48, 4.0f, true },
        { 17, 5, 30.0f, true },
        { 1, 9, 6.0f, false },
        { 9, 1, 6.0f, false },
        { 33, 21, 2.9f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << "x" << c.height << " r " << c.radius);
        const auto input = c.posterised ? posterisedPicture (c.width, c.height, 3) : randomPicture (c.width, c.height, 4);

        auto brushed = copyOf (*input);
        oilPaintFilter (brushed.get(), brush.get(), c.radius);
        EXPECT_TRUE (samePixels (*brushed, *referenceOilPaint (*input, brush.get(), c.radius)));

        auto disc = copyOf (*input);
        // Passing no brush makes the reference use its disc test, which is what the circular
        // filter has to equal.
        oilPaintFilterCircular (disc.get(), c.radius);
        EXPECT_TRUE (samePixels (*disc, *referenceOilPaint (*input, nullptr, c.radius)));
    }
}

TEST (OilPaint, UniformAreasLoseOneLevelAndAlphaStays)
{
    const auto brush = blotchyBrush (9);

    for (const int value : { 0, 1, 100, 255 })
    {
        SCOPED_TRACE (value);
        // With a single filled bin the mean is divided by a total slightly above 1 and then
        // truncated: 100 / 1.000001 is 99.9999 and becomes 99. Zero has nothing to lose.
        const auto expectedLevel = (std::uint8_t) std::max (0, value - 1);
        const SxRgbaPixel expected { 77, expectedLevel, expectedLevel, expectedLevel };

        auto brushed = solidPicture (20, 14, { 77, (std::uint8_t) value, (std::uint8_t) value, (std::uint8_t) value });
        oilPaintFilter (brushed.get(), brush.get(), 8.0f);
        EXPECT_TRUE (samePixels (*brushed, *solidPicture (20, 14, expected)));

        auto disc = solidPicture (20, 14, { 77, (std::uint8_t) value, (std::uint8_t) value, (std::uint8_t) value });
        oilPaintFilterCircular (disc.get(), 8.0f);
        EXPECT_TRUE (samePixels (*disc, *solidPicture (20, 14, expected)));
    }
}

TEST (OilPaint, WindowsWithoutBrushPixelsTurnBlack)
{
    const auto input = randomPicture (12, 10, 9);
    auto weak = std::make_unique<SxImageAlphaByte> (5, 5);
    // A brush pixel counts from 128 on, so 127 is the highest value that leaves all windows empty.
    weak->fill (127);

    auto out = copyOf (*input);
    oilPaintFilter (out.get(), weak.get(), 6.0f);

    for (std::size_t i = 0; i < out->getNumPixels(); ++i)
        ASSERT_EQ (out->getData()[i], (SxRgbaPixel { input->getData()[i].a, 0, 0, 0 }));
}

TEST (OilPaint, RadiusBelowOneKeepsEachPixelLessOneLevel)
{
    const auto input = randomPicture (11, 7, 12);

    // The window is one pixel and the brush shrinks to a single value. At 200 the pixel is counted
    // and loses one level as flat areas do; at 50 it is not, and the colour turns black.
    for (const int maskValue : { 200, 50 })
    {
        SCOPED_TRACE (maskValue);
        auto brush = std::make_unique<SxImageAlphaByte> (4, 4);
        brush->fill ((std::uint8_t) maskValue);
        auto out = copyOf (*input);
        oilPaintFilter (out.get(), brush.get(), 0.5f);

        for (std::size_t i = 0; i < out->getNumPixels(); ++i)
        {
            const auto p = input->getData()[i];
            const auto lower = [&] (std::uint8_t v)
            { return maskValue >= 128 ? (std::uint8_t) std::max (0, v - 1) : (std::uint8_t) 0; };
            ASSERT_EQ (out->getData()[i], (SxRgbaPixel { p.a, lower (p.r), lower (p.g), lower (p.b) }));
        }
    }
}

TEST (OilPaint, BandsGiveTheOneBandResult)
{
    const auto brush = blotchyBrush (15);

    struct Case
    {
        int width, height;
        float radius;
    };

    // The last radius is far beyond the limit and acts as it.
    const Case cases[] = { { 40, 37, 9.0f }, { 23, 6, 9.0f }, { 31, 64, 3.0f }, { 16, 16, 0.0f }, { 9, 7, 1.0e9f } };

    for (const auto& c : cases)
    {
        const auto input = posterisedPicture (c.width, c.height, 21);
        auto single = copyOf (*input);
        // Made by the plain filter before a CPU count is set, and used as the reference for all
        // band counts. The 23 x 6 case has fewer rows than the 8 bands.
        oilPaintFilter (single.get(), brush.get(), c.radius);

        for (const int bands : { 1, 2, 4, 8 })
        {
            SCOPED_TRACE (testing::Message() << c.width << "x" << c.height << " r " << c.radius << " bands " << bands);
            const ScopedCpuCountOverride cpus (bands);
            auto banded = copyOf (*input);
            oilPaintFilterThreaded (banded.get(), brush.get(), c.radius);
            EXPECT_TRUE (samePixels (*banded, *single));
        }
    }
}

TEST (OilPaint, PickWeighsTheFullestBinsMost)
{
    std::int32_t counts[256] = {};
    std::int32_t sums[4][256] = {};
    // Bin 10: two pixels of (20, 40, 60); bin 200: one pixel of (250, 250, 250).
    counts[10] = 2;
    // The sums are totals over the bin's pixels, so the mean red is 40 / 2 = 20.
    sums[1][10] = 40;
    sums[2][10] = 80;
    sums[3][10] = 120;
    counts[200] = 1;
    sums[1][200] = sums[2][200] = sums[3][200] = 250;

    std::uint8_t out[4] = { 9, 0, 0, 0 };
    oilPaintPickColour (counts, sums, 8.0f, out, 4);

    // Weights 1 and (1/2)^8.
    const double w = 1.0 / 256.0, total = 1.0 + w + 0.000001;
    // Alpha must come back untouched. Red works out as (20 + 250 / 256) / 1.0039 = 20.9 and is
    // truncated to 20, so the small bin shifts the mean by less than one level here.
    EXPECT_EQ (out[0], 9);
    EXPECT_EQ (out[1], (int) ((20.0 + w * 250.0) / total));
    EXPECT_EQ (out[2], (int) ((40.0 + w * 250.0) / total));
    EXPECT_EQ (out[3], (int) ((60.0 + w * 250.0) / total));
}

} // namespace corvane::test
