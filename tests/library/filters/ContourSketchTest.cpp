/*
 * Checks a sketch effect that blurs a mask at a fine and a coarse scale and shades each pixel by
 * the ratio of the two. The helpers build a test mask, run the same two blurs, and write the
 * shading step out in plain form, so the effect can be compared byte for byte. The blur itself is
 * checked separately against a sampled Gaussian, because the reference shares it with the effect
 * and could not reveal an error there. Other tests cover the colour variants, in-place use, thread
 * counts, and flat, tiny and empty pictures.
 */
#include "library/filters/ContourSketch.h"

#include "FilterTestSupport.h"
#include "effects/ColourListsAndRegions.h"
#include "library/filters/ColourSpaceConversions.h"

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// A smooth picture with dark lines, so both sides of the 0.75 ratio are well filled.
Mask sketchFixture (int w, int h)
{
    auto m = std::make_unique<SxImageAlphaByte> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The smooth part stays within 40 .. 200. The lines at 10 are one pixel wide along a
            // row, so the coarse blur averages them away more than the fine one, which brings the
            // ratio under 0.75 on them.
            int v = 120 + (int) (80.0 * std::sin (x * 0.05) * std::cos (y * 0.07));
            if (x % 23 == 0 || (x + 2 * y) % 37 == 0)
                v = 10;
            m->setValue ((std::uint8_t) v, x, y);
        }
    return m;
}

// The per-pixel step written out plainly from the two planes.
std::vector<std::uint8_t> referenceSketch (const std::vector<std::uint8_t>& n, const std::vector<std::uint8_t>& d, float contrast)
{
    // Both results are used as distances from 0.75: a ratio that far below it turns black, and one
    // that far above it turns white. A higher contrast asks for a lower percentile above, so more
    // pixels reach white.
    const double below = ratioPercentile (n.data(), d.data(), (int) n.size(), 0.25, true);
    const double above = ratioPercentile (n.data(), d.data(), (int) n.size(), 1.0 - contrast, false);
    std::vector<std::uint8_t> out (n.size());

    for (std::size_t i = 0; i < n.size(); ++i)
    {
        // Leaves the zero the vector was created with, so the pixel is black, and also keeps a
        // zero divisor out of the ratio.
        if (d[i] < 3)
            continue;
        const double q = (double) n[i] / d[i];
        double v;
        if (q >= 0.75)
        {
            // Moves n towards white in proportion to the distance above 0.75. With n = 100 and a
            // ratio halfway to the limit, t is 0.5 and the result 255 - 155 x 0.5 = 177.5, stored
            // as 177. A limit of 0 would divide by zero and means white at once.
            const double t = above == 0.0 ? 1.0 : std::min (above, q - 0.75) / above;
            v = 255.0 - (255.0 - n[i]) * (1.0 - t);
        }
        else
        {
            // The mirror case scales n towards black: at half the limit n is halved, and at or
            // past the limit it is 0. A limit of 0 gives black without dividing.
            const double w = below == 0.0 ? 0.0 : (below - std::min (below, 0.75 - q)) / below;
            v = n[i] * w;
        }
        out[i] = (std::uint8_t) (int) std::clamp (v, 0.0, 255.0);
    }
    return out;
}

// The two blurs of one mask, row after row with no padding, so one index addresses the same pixel
// in both.
struct Planes
{
    std::vector<std::uint8_t> fine, coarse;
};

Planes planesOf (const SxImageAlphaByte& m, float radius, float detail)
{
    Planes p;
    p.fine.assign (m.getData(), m.getData() + m.getNumPixels());
    p.coarse.resize (p.fine.size());
    // The fine plane is both the source and the first output, so the blur has to cope with that
    // overlap. The sign of the radius is dropped and 1 added: -8 blurs with radius 9, and 0 still
    // blurs with radius 1.
    recursiveGaussianTwoScales (p.fine.data(), p.fine.data(), p.coarse.data(), m.getWidth(), m.getHeight(), contourSketchSigma (contourSketchFineRadius (detail)), contourSketchSigma (std::abs (radius) + 1.0f));
    return p;
}
} // namespace

// Detail runs against the radius: 0 gives the widest fine blur, 11, and 1 the narrowest, 2, where
// larger values stay. The sigmas agree with radius / sqrt (2 ln 255), for example 2 / 3.329 =
// 0.6008.
TEST (ContourSketch, RadiiAndSigmas)
{
    EXPECT_FLOAT_EQ (contourSketchFineRadius (1.0f), 2.0f);
    EXPECT_FLOAT_EQ (contourSketchFineRadius (0.0f), 11.0f);
    EXPECT_FLOAT_EQ (contourSketchFineRadius (2.0f), 2.0f);
    EXPECT_NEAR (contourSketchSigma (2.0f), 0.6008, 1.0e-4);
    EXPECT_NEAR (contourSketchSigma (11.0f), 3.3043, 1.0e-4);
}

TEST (ContourSketch, RecursiveBlurOfAStepFollowsASampledGaussian)
{
    // A vertical step filtered along both directions; every row must match the step
    // convolved with the sampled, normalised Gaussian of the same sigma.
    const int w = 160, h = 7, edge = 80;
    std::vector<std::uint8_t> step ((std::size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            step[(std::size_t) (y * w + x)] = x < edge ? 20 : 235;

    for (double sigma : { 0.6008, 1.5, 3.3043, 8.0, 20.0 })
    {
        std::vector<std::uint8_t> fine = step, coarse (step.size());
        // Equal sigmas must give equal planes, although one output overlaps the source and the
        // other does not.
        recursiveGaussianTwoScales (fine.data(), fine.data(), coarse.data(), w, h, sigma, sigma);
        EXPECT_EQ (fine, coarse);

        // At six sigmas the weight is exp (-18), about 1.5e-8, so cutting the sum there does not
        // affect a comparison to 3 grey levels.
        const int reach = (int) std::ceil (6.0 * sigma);
        for (int x = 0; x < w; ++x)
        {
            double sum = 0.0, weights = 0.0;
            for (int k = -reach; k <= reach; ++k)
            {
                const double g = std::exp (-k * k / (2.0 * sigma * sigma));
                // Positions past either end take the end pixel's value, so the expected borders
                // stay at 20 and 235 instead of fading towards 0.
                sum += g * (std::clamp (x - k, 0, w - 1) < edge ? 20.0 : 235.0);
                weights += g;
            }
            for (int y = 0; y < h; ++y)
                EXPECT_NEAR (fine[(std::size_t) (y * w + x)], sum / weights, 3.0) << "sigma " << sigma << " x " << x;
        }
    }
}

TEST (ContourSketch, FlatAndBlackPictures)
{
    for (int grey : { 40, 128, 255 })
    {
        SxImageAlphaByte m (50, 40);
        m.fill ((std::uint8_t) grey);
        contourSketchMask (&m, &m, 10.0f, 0.5f, 0.25f);
        for (std::size_t i = 0; i < m.getNumPixels(); ++i)
            ASSERT_GE (m.getData()[i], 254) << grey << " at " << i;
    }

    // Coarse values below 3 draw black.
    for (int grey : { 0, 2 })
    {
        auto p = solidPicture (30, 20, SxRgbaPixel (255, (std::uint8_t) grey, (std::uint8_t) grey, (std::uint8_t) grey));
        SxImageAlphaByte out (30, 20);
        // A value the effect must overwrite; otherwise untouched pixels could pass for black ones.
        out.fill (77);
        contourSketchToMask (p.get(), &out, 5.0f, 1.0f, 0.25f);
        for (std::size_t i = 0; i < out.getNumPixels(); ++i)
            ASSERT_EQ (out.getData()[i], 0);
    }
}

TEST (ContourSketch, MatchesThePerPixelStepAndItsNormalisers)
{
    const auto source = sketchFixture (120, 90);
    struct Case
    {
        float radius, detail, contrast;
    };
    int casesWithDarkening = 0;
    // Between them the cases cover both ends of detail and of contrast, and a negative radius.
    for (const Case c : { Case { 10.0f, 1.0f, 0.25f }, Case { 60.0f, 0.0f, 0.6f }, Case { 14.0f, 0.3f, 1.0f }, Case { -8.0f, 0.7f, 0.0f } })
    {
        const auto planes = planesOf (*source, c.radius, c.detail);
        const auto expected = referenceSketch (planes.fine, planes.coarse, c.contrast);

        SxImageAlphaByte out (120, 90);
        contourSketchMask (source.get(), &out, c.radius, c.detail, c.contrast);
        ASSERT_TRUE (std::equal (expected.begin(), expected.end(), out.getData())) << c.radius << " " << c.contrast;

        int belowCount = 0, blackBelow = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            if (planes.coarse[i] < 3)
                continue;
            const double q = (double) planes.fine[i] / planes.coarse[i];
            if (q >= 0.75 && c.contrast == 1.0f)
            {
                EXPECT_EQ (out.getData()[i], 255);
            }
            if (q < 0.75)
            {
                ++belowCount;
                blackBelow += out.getData()[i] == 0;
            }
        }
        // The darkest quarter of the below-0.75 ratios is black.
        EXPECT_GE (blackBelow * 4, belowCount) << c.radius;
        // With no ratios under 0.75 the check above reads 0 >= 0 and proves nothing, so at least
        // two of the four cases must have more than 100 such pixels.
        casesWithDarkening += belowCount > 100 ? 1 : 0;
    }
    EXPECT_GE (casesWithDarkening, 2);

    // The default form is detail 1 and contrast 0.25.
    SxImageAlphaByte a (120, 90), b (120, 90);
    contourSketchMaskDefault (source.get(), &a, 12.0f);
    contourSketchMask (source.get(), &b, 12.0f, 1.0f, 0.25f);
    EXPECT_TRUE (sameValues (a, b));
}

TEST (ContourSketch, ColourFormsWorkFromTheLightness)
{
    auto picture = randomPicture (64, 48, 7);
    SxImageAlphaByte lightness (64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // The colour forms must reduce each pixel to this lightness first. Building the mask
            // by hand lets the mask form serve as their reference.
            const auto p = picture->getPixel (x, y);
            lightness.setValue ((std::uint8_t) hslLightnessInt (p.r, p.g, p.b), x, y);
        }

    SxImageAlphaByte expected (64, 48), toMask (64, 48);
    contourSketchMask (&lightness, &expected, 9.0f, 0.8f, 0.4f);
    contourSketchToMask (picture.get(), &toMask, 9.0f, 0.8f, 0.4f);
    EXPECT_TRUE (sameValues (expected, toMask));

    SxImageRgbaBytes separate (64, 48);
    contourSketchRgba (picture.get(), &separate, 9.0f, 0.8f, 0.4f);
    auto inPlace = copyOf (*picture);
    contourSketchRgba (inPlace.get(), inPlace.get(), 9.0f, 0.8f, 0.4f);
    EXPECT_TRUE (samePixels (separate, *inPlace));

    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto p = separate.getPixel (x, y);
            ASSERT_EQ (p, SxRgbaPixel (picture->getPixel (x, y).a, expected.getValue (x, y), expected.getValue (x, y), expected.getValue (x, y)));
        }
}

TEST (ContourSketch, SameBytesOnAnyNumberOfBands)
{
    const auto source = sketchFixture (333, 251);
    SxImageAlphaByte reference (333, 251);
    {
        // The setting lasts as long as this object, so the inner braces end it before the runs
        // with several bands begin.
        const ScopedSingleThreadRows oneThread;
        contourSketchMask (source.get(), &reference, 20.0f, 0.6f, 0.3f);
    }
    for (int bands : { 2, 4, 8 })
    {
        const ScopedRowBandThreadCount split (bands);
        SxImageAlphaByte out (333, 251);
        contourSketchMask (source.get(), &out, 20.0f, 0.6f, 0.3f);
        EXPECT_TRUE (sameValues (reference, out)) << bands;
    }
}

TEST (ContourSketch, TinyPictures)
{
    // A flat picture has one ratio of fine to coarse blur: every pixel reaches white. A
    // black one has no coarse value of 3 or more: black. Each variant keeps the sides;
    // the colour one writes one grey into red, green and blue and keeps alpha.
    for (auto [w, h] : { std::pair { 1, 1 }, { 1, 9 }, { 9, 1 }, { 3, 3 }, { 4, 4 }, { 17, 2 } })
    {
        SCOPED_TRACE (testing::Message() << w << "x" << h);
        for (const int level : { 0, 120 })
        {
            const int want = level == 0 ? 0 : 255;
            SxImageAlphaByte m (w, h);
            m.fill ((std::uint8_t) level);
            contourSketchMask (&m, &m, 60.0f, 0.0f, 0.5f);
            ASSERT_EQ (m.getWidth(), w);
            ASSERT_EQ (m.getHeight(), h);
            for (std::size_t i = 0; i < m.getNumPixels(); ++i)
                ASSERT_EQ (m.getData()[i], want);

            auto p = solidPicture (w, h, SxRgbaPixel (33, (std::uint8_t) level, (std::uint8_t) level, (std::uint8_t) level));
            contourSketchRgba (p.get(), p.get(), 2.0f, 1.0f, 0.25f);
            for (std::size_t i = 0; i < p->getNumPixels(); ++i)
                ASSERT_EQ (p->getData()[i], SxRgbaPixel (33, (std::uint8_t) want, (std::uint8_t) want, (std::uint8_t) want));

            SxImageAlphaByte out (w, h);
            // By now p holds the sketch from the call above, a flat picture of 0 or 255, so the
            // same value is expected again. Radius 0 and contrast 1 add two limits to the tiny
            // sizes.
            contourSketchToMask (p.get(), &out, 0.0f, 1.0f, 1.0f);
            for (std::size_t i = 0; i < out.getNumPixels(); ++i)
                ASSERT_EQ (out.getData()[i], want);
        }

        const auto source = randomPicture (w, h, 4);
        auto p = copyOf (*source);
        contourSketchRgba (p.get(), p.get(), 2.0f, 1.0f, 0.25f);
        ASSERT_EQ (p->getWidth(), w);
        ASSERT_EQ (p->getHeight(), h);
        for (std::size_t i = 0; i < p->getNumPixels(); ++i)
        {
            const auto c = p->getData()[i];
            ASSERT_TRUE (c.g == c.r && c.b == c.r);
            ASSERT_EQ (c.a, source->getData()[i].a);
        }
    }
    // A mask with no pixels, given as both source and target, must come back still empty.
    SxImageAlphaByte empty;
    contourSketchMaskDefault (&empty, &empty, 4.0f);
    EXPECT_TRUE (empty.isEmpty());
}
