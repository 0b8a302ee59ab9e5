/*
 * Checks the edge, threshold, scaling, fading and sketch filters against results worked out inside
 * the tests. Expected bytes come either from a formula written out per pixel or from the library's
 * own blur, median and levels steps combined by hand; elsewhere only a property is checked, such
 * as a kept size or a flat mask giving no edges. Many filters run in place, so a test keeps an
 * untouched input beside the overwritten copy and derives the expected values from that. The tests
 * share only a reference Sobel and a list of tiny sizes, neither of which changes, so they can run
 * in any order.
 */
#include "library/filters/EdgeSketches.h"

#include "FilterTestSupport.h"
#include "effects/FractionalBlurs.h"
#include "library/filters/MedianFilters.h"
#include "library/filters/RangeMasksAndLevels.h"

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The Sobel magnitude written out per pixel from its definition.
std::uint8_t referenceSobel (const std::uint8_t* v, int w, int h, int x, int y, int step = 1, int channel = 0)
{
    // Border pixels are 0 by definition, which also keeps the 3 x 3 reads below inside the mask. A
    // mask with a side under 3 is all border and gives 0 throughout.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        return 0;
    // With step 4 and channel 1 to 3 the same code reads one colour out of interleaved four-byte
    // pixels; the defaults read a plain one-byte mask.
    const auto at = [&] (int dx, int dy)
    { return (int) v[((y + dy) * w + x + dx) * step + channel]; };
    const int gx = (at (-1, -1) + 2 * at (-1, 0) + at (-1, 1)) - (at (1, -1) + 2 * at (1, 0) + at (1, 1));
    const int gy = (at (-1, 1) + 2 * at (0, 1) + at (1, 1)) - (at (-1, -1) + 2 * at (0, -1) + at (1, -1));
    // Each gradient can reach 4 * 255 = 1020, so the sum is formed in int and capped before it is
    // narrowed; a bare cast would wrap 1020 to 252.
    return (std::uint8_t) std::min (std::abs (gx) + std::abs (gy), 255);
}

// Of these only 3 x 3 (one pixel) and 4 x 4 (four pixels) have any interior; the others are all
// border for a 3 x 3 kernel.
const std::pair<int, int> tinySizes[] = { { 1, 1 }, { 1, 6 }, { 6, 1 }, { 3, 3 }, { 4, 4 }, { 2, 5 } };
} // namespace

TEST (EdgeSketches, SobelMagnitudeOfFlatAndSteppedMasks)
{
    SxImageAlphaByte flat (12, 9), out (12, 9);
    flat.fill (173);
    // A non-zero start value shows that the filter really writes its zeros, borders included,
    // rather than leaving the destination alone.
    out.fill (9);
    sobelEdgeMagnitude (&flat, &out);
    // The per-pixel loops use ASSERT, so a broken filter stops the test at the first wrong pixel
    // instead of reporting each one.
    for (std::size_t i = 0; i < out.getNumPixels(); ++i)
        ASSERT_EQ (out.getData()[i], 0);

    // 0 left of column 6, 255 from it on: both columns beside the step saturate.
    SxImageAlphaByte step (12, 9);
    // The right and bottom coordinates are inclusive: 11 and 8 are the last column and row. If
    // column 11 stayed 0, a second edge would show up at column 10.
    step.fillRect (6.0f, 0.0f, 11.0f, 8.0f, 255);
    sobelEdgeMagnitude (&step, &step);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // Column 5 has 0 on its left and 255 on its right, so |gx| is 1020 and is capped to
            // 255; column 6 sees the same pair. Column 7 lies between two columns of 255 and gives
            // 0. Rows 0 and 8 are border.
            const bool edge = (x == 5 || x == 6) && y > 0 && y < 8;
            ASSERT_EQ (step.getValue (x, y), edge ? 255 : 0) << x << "," << y;
        }
}

TEST (EdgeSketches, SobelMatchesItsDefinitionAtEverySize)
{
    std::vector<std::pair<int, int>> sizes (std::begin (tinySizes), std::end (tinySizes));
    sizes.push_back ({ 37, 23 });
    sizes.push_back ({ 301, 260 });

    for (auto [w, h] : sizes)
    {
        // The numbers passed with the size depend only on w and h. The source itself is never
        // filtered in place, because the reference below still has to read it.
        const auto source = randomMask (w, h, (unsigned) (w * 31 + h), 7);
        SxImageAlphaByte separate (w, h), inPlace (source.get());
        sobelEdgeMagnitude (source.get(), &separate);
        sobelEdgeMagnitude (&inPlace, &inPlace);
        ASSERT_TRUE (sameValues (separate, inPlace));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (separate.getValue (x, y), referenceSobel (source->getData(), w, h, x, y)) << w << "x" << h << " at " << x << "," << y;

        // Colour: each of red, green and blue on its own; the destination's alpha stays.
        const auto picture = randomPicture (w, h, (unsigned) (w + h));
        auto target = solidPicture (w, h, SxRgbaPixel (42, 1, 2, 3));
        sobelEdgeMagnitudeRgba (picture.get(), target.get());
        auto self = copyOf (*picture);
        sobelEdgeMagnitudeRgba (self.get(), self.get());
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (picture->getData());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // The bytes of a pixel are read as alpha, red, green, blue, so channels 1 to 3 are
                // the colours. The 42 is the alpha the target was filled with; the in-place result
                // must show the picture's own alpha instead, since there the destination is the
                // picture.
                const SxRgbaPixel expected (42, referenceSobel (bytes, w, h, x, y, 4, 1), referenceSobel (bytes, w, h, x, y, 4, 2), referenceSobel (bytes, w, h, x, y, 4, 3));
                ASSERT_EQ (target->getPixel (x, y), expected);
                ASSERT_EQ (self->getPixel (x, y), SxRgbaPixel (picture->getPixel (x, y).a, expected.r, expected.g, expected.b));
            }
    }
}

TEST (EdgeSketches, ScalingAndFadingTables)
{
    // Pixel x holds the value x, so one filtered row shows the result for every possible byte.
    SxImageAlphaByte ramp (256, 1);
    for (int v = 0; v < 256; ++v)
        ramp.setValue ((std::uint8_t) v, v, 0);

    struct Case
    {
        bool scale;
        float amount;
        // A plain function pointer is enough because none of the lambdas below captures anything.
        int (*expected) (int);
    };
    // Products are cut off, not rounded: scaling 255 by 0.5 gives 127. Negative and NaN scales
    // give 0. The fades follow v * (1 - amount), held to 0..255: 0.75 turns 255 into 63, -1
    // doubles, and 3 gives a negative factor and so 0.
    const Case cases[] = {
        { true, 0.0f, [] (int)
          { return 0; } },
        { true, 10.0f, [] (int v)
          { return std::min (10 * v, 255); } },
        { true, -3.0f, [] (int)
          { return 0; } },
        { true, 0.5f, [] (int v)
          { return v / 2; } },
        { true, NAN, [] (int)
          { return 0; } },
        { false, 0.0f, [] (int v)
          { return v; } },
        { false, 0.75f, [] (int v)
          { return (int) ((float) v * 0.25f); } },
        { false, -1.0f, [] (int v)
          { return std::min (2 * v, 255); } },
        { false, 3.0f, [] (int)
          { return 0; } },
    };

    for (const auto& c : cases)
    {
        // Both filters overwrite their mask, so each case starts from a fresh copy of the ramp.
        SxImageAlphaByte m (&ramp);
        if (c.scale)
            scaleNonZeroValues (&m, c.amount);
        else
            fadeAlpha (&m, c.amount);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ (m.getValue (v, 0), c.scale && v == 0 ? 0 : c.expected (v)) << c.scale << " " << c.amount << " at " << v;
    }

    // Scaling by 10 saturates every byte from 26 on.
    SxImageAlphaByte m (&ramp);
    scaleNonZeroValues (&m, 10.0f);
    for (int v = 26; v < 256; ++v)
        ASSERT_EQ (m.getValue (v, 0), 255);
}

TEST (EdgeSketches, AdaptiveThresholdAgainstTheBlur)
{
    const auto source = randomMask (61, 47, 5);
    SxImageAlphaByte blurred (source.get());
    blurFractional (source.get(), &blurred, 4.5f);

    for (float strength : { 1.0f, 0.0f, 0.5f, -2.0f, 7.0f })
    {
        // Strength is held to 0..1, so -2 acts as 0 (margin 12.75) and 7 as 1 (margin 0). At 0.5
        // the margin is 6.375: with a blurred value of 100, a source of 93 turns black and 94
        // stays white. The comparison is strict, so a pixel equal to its limit is white.
        const float margin = (1.0f - std::clamp (strength, 0.0f, 1.0f)) * 12.75f;
        SxImageAlphaByte out (61, 47);
        adaptiveThreshold (source.get(), &out, 4.5f, strength);
        for (std::size_t i = 0; i < out.getNumPixels(); ++i)
            ASSERT_EQ (out.getData()[i], (float) source->getData()[i] < (float) blurred.getData()[i] - margin ? 0 : 255) << strength;
    }

    // The colour form thresholds the weighted luminance and keeps the source's alpha.
    const auto picture = randomPicture (40, 30, 8);
    auto blurredPicture = copyOf (*picture);
    blurRgbaFractional (picture.get(), blurredPicture.get(), 3.0f);
    auto out = copyOf (*picture);
    // Strength 0 gives the full margin of 12.75 used below. The call runs in place on a copy,
    // leaving the picture intact for the expected values.
    adaptiveThresholdRgba (out.get(), out.get(), 3.0f, 0.0f);
    const auto lum = [] (SxRgbaPixel p)
    { return 0.218f * (float) p.r + 0.718f * (float) p.g + 0.064f * (float) p.b; };
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto s = picture->getPixel (x, y);
            // The colours are blurred first and the luminance is taken from the blurred pixel. The
            // weights add up to 1, so luminance stays on the 0..255 scale that the margin is given
            // in.
            const std::uint8_t v = lum (s) < lum (blurredPicture->getPixel (x, y)) - 12.75f ? 0 : 255;
            ASSERT_EQ (out->getPixel (x, y), SxRgbaPixel (s.a, v, v, v));
        }
}

TEST (EdgeSketches, DodgeSketchDividesByTheBlur)
{
    SxImageAlphaByte grey (30, 20), out (30, 20);
    grey.fill (117);
    // Blurring a flat mask leaves it as it is, so each quotient is 117 / 117 = 1, which becomes
    // 255.
    dodgeSketch (&grey, &out, 6.0f, 0.7f);
    for (std::size_t i = 0; i < out.getNumPixels(); ++i)
        ASSERT_EQ (out.getData()[i], 255);

    // Zero blur: 255 where the source has a value, 0 where it has none.
    const auto source = randomMask (33, 21, 12, 5);
    SxImageAlphaByte blurred (source.get());
    blurFractional (source.get(), &blurred, 2.5f);
    SxImageAlphaByte expected (33, 21);
    for (std::size_t i = 0; i < expected.getNumPixels(); ++i)
    {
        const int s = source->getData()[i], b = blurred.getData()[i];
        // A pixel brighter than its surroundings is capped at a quotient of 1; 50 over a blur of
        // 100 gives 127.5, cut to 127. The separate case for b == 0 avoids dividing by zero.
        expected.getData()[i] = b == 0 ? (s != 0 ? 255 : 0) : (std::uint8_t) (int) (std::min ((float) s / (float) b, 1.0f) * 255.0f);
    }
    // Levels come after the division, on the finished bytes. The last argument of dodgeSketch
    // enters here: 0.3 gives 0.5 * 0.3 - 0.1 = 0.05.
    applyLevelsAlpha (&expected, 120, 255, 0.5f * 0.3f - 0.1f, 1.0f, nullptr);

    SxImageAlphaByte a (33, 21), b (33, 21);
    dodgeSketch (source.get(), &a, 2.5f, 0.3f);
    // Held to the same expected bytes as the shorter call, so the additional 99 and -4 must not
    // alter the result.
    dodgeSketchEx (source.get(), &b, 2.5f, 99.0f, -4.0f, 0.3f);
    EXPECT_TRUE (sameValues (expected, a));
    EXPECT_TRUE (sameValues (expected, b));
}

TEST (EdgeSketches, SketchesKeepTheInputSizeAtAnyWorkingSize)
{
    struct Case
    {
        int w, h;
        float workingSize;
    };
    // Very long strips, working sizes above and below the picture's own, and zero or negative
    // ones. Bringing 10000 x 3 down to a long side of 500 would leave the short side at 0.15
    // pixel, so such strips test that no side vanishes.
    for (const Case c : { Case { 10000, 3, 500.0f }, Case { 3, 4000, 500.0f }, Case { 640, 480, 1000.0f }, Case { 200, 150, 64.0f }, Case { 50, 40, 0.0f }, Case { 50, 40, -7.0f }, Case { 1, 1, 500.0f }, Case { 4, 4, 2.0f } })
    {
        const auto source = randomMask (c.w, c.h, 21);
        SxImageAlphaByte edges (c.w, c.h);
        edgeSketch (source.get(), &edges, 0.8f, c.workingSize);
        EXPECT_EQ (edges.getWidth(), c.w);
        EXPECT_EQ (edges.getHeight(), c.h);

        SxImageAlphaByte lines (source.get());
        // This one works in place, so the size is checked on the very mask that was passed in.
        sketchLinesAtSize (&lines, 0.6f, 0.4f, c.workingSize);
        EXPECT_EQ (lines.getWidth(), c.w);
        EXPECT_EQ (lines.getHeight(), c.h);
    }

    // A flat picture has no edges.
    SxImageAlphaByte flat (300, 200), out (300, 200);
    flat.fill (90);
    out.fill (3);
    edgeSketch (&flat, &out, 1.0f, 100.0f);
    for (std::size_t i = 0; i < out.getNumPixels(); ++i)
        ASSERT_EQ (out.getData()[i], 0);
}

TEST (EdgeSketches, SketchLinesLeavesTheSmoothedSource)
{
    // On a 5 x 5 mask the median's wanted radius (12) is held to 2.
    for (auto [w, h, smoothing] : { std::tuple { 5, 5, 1.0f }, { 40, 30, 0.3f }, { 2, 9, 0.0f } })
        for (bool keep : { true, false })
        {
            const auto original = randomMask (w, h, 77);
            // Smoothing 1 asks for radius 12, 0.3 for 5 (5.7 cut off) and 0 for 3. The trailing
            // 1.0f mirrors the last argument of sketchLines below.
            const int wanted = (int) ((9.0f * smoothing + 3.0f) * 1.0f);
            // Half of side - 1 keeps 2 * r + 1 within both sides. The 2 x 9 mask ends up with
            // radius 0, while 40 x 30 keeps its wanted 5.
            const int r = std::min ({ wanted, (w - 1) / 2, (h - 1) / 2, 240 });
            SxImageAlphaByte median (w, h);
            medianFilterAlpha (original.get(), &median, r);
            if (! keep)
                median.invert();

            SxImageAlphaByte source (original.get()), out (w, h);
            // The source is an output too: it is left holding the median, inverted when keep is
            // false. Callers that need the original must pass a copy, as here.
            sketchLines (&source, &out, 0.5f, smoothing, 0.6f, keep, 1.0f);
            EXPECT_TRUE (sameValues (median, source)) << w << "x" << h << " keep " << keep;
        }

    // The dark areas are screened onto the lines.
    SxImageAlphaByte darkSource (60, 40), darkOut (60, 40);
    darkSource.fill (200);
    darkSource.fillRect (10.0f, 10.0f, 40.0f, 30.0f, 5);
    sketchLines (&darkSource, &darkOut, 0.5f, 0.2f, 1.0f, true, 1.0f);
    // The pixel lies at least 10 pixels inside the dark rectangle, beyond the median radius of 4
    // (4.8 cut off), so its smoothed value is still 5. Screening can only lighten, hence a lower
    // bound and not an exact value.
    EXPECT_GE (darkOut.getValue (25, 20), 200);
}

TEST (EdgeSketches, SameBytesOnAnyNumberOfBands)
{
    const auto source = randomMask (320, 230, 33, 9);
    const auto run = [&] (SxImageAlphaByte& sobel, SxImageAlphaByte& threshold, SxImageAlphaByte& dodge, SxImageAlphaByte& scaled)
    {
        sobelEdgeMagnitude (source.get(), &sobel);
        adaptiveThreshold (source.get(), &threshold, 5.0f, 0.4f);
        dodgeSketch (source.get(), &dodge, 5.0f, 0.6f);
        // Scaling and fading work in place, so they run one after the other on a copy and the
        // shared source stays the same for every run.
        scaled.copyFrom (source.get());
        scaleNonZeroValues (&scaled, 1.7f);
        fadeAlpha (&scaled, 0.3f);
    };

    SxImageAlphaByte s1 (320, 230), t1 (320, 230), d1 (320, 230), c1 (320, 230);
    {
        // The block ends this guard before the band counts below are set, so the two settings
        // never overlap.
        const ScopedSingleThreadRows oneThread;
        run (s1, t1, d1, c1);
    }
    for (int bands : { 2, 4, 8 })
    {
        // The 230 rows do not divide evenly by 4 or 8, so those splits cannot give bands of equal
        // height.
        const ScopedRowBandThreadCount split (bands);
        SxImageAlphaByte s (320, 230), t (320, 230), d (320, 230), c (320, 230);
        run (s, t, d, c);
        EXPECT_TRUE (sameValues (s1, s) && sameValues (t1, t) && sameValues (d1, d) && sameValues (c1, c)) << bands;
    }
}

TEST (EdgeSketches, TinyInputsToEveryFilter)
{
    // Every filter keeps the sides of a tiny mask. A flat one has no edges and is its own
    // blur: the sketches give one value throughout (0 for the edge sketch), the pencil
    // tones' quotient of 1 stays at the levels' white, the local threshold keeps
    // everything white; a random one thresholds to black and white only.
    const auto sidesOf = [] (const SxImageAlphaByte& m)
    { return std::pair { m.getWidth(), m.getHeight() }; };
    // A negative value asks only that all pixels match the first one, for sketches whose exact
    // level is not fixed here.
    const auto allEqual = [] (const SxImageAlphaByte& m, int value)
    {
        for (std::size_t i = 0; i < m.getNumPixels(); ++i)
            if (m.getData()[i] != (value < 0 ? m.getData()[0] : value))
                return false;
        return true;
    };

    for (auto [w, h] : tinySizes)
    {
        // Adds the size to each failure message below, as the checks themselves do not print it.
        SCOPED_TRACE (testing::Message() << w << "x" << h);
        const std::pair size { w, h };
        SxImageAlphaByte flat (w, h), out (w, h);
        flat.fill (90);

        SxImageAlphaByte m (w, h);
        // Refilled before each in-place filter, since the previous one has overwritten it.
        m.copyFrom (&flat);
        edgeSketch (&m, &m, 1.0f, 500.0f);
        EXPECT_EQ (sidesOf (m), size);
        EXPECT_TRUE (allEqual (m, 0));

        m.copyFrom (&flat);
        sketchLines (&m, &out, 1.0f, 1.0f, 1.0f, false, 3.0f);
        EXPECT_TRUE (allEqual (out, -1));
        EXPECT_TRUE (allEqual (m, 255 - 90)); // smoothed and inverted

        m.copyFrom (&flat);
        sketchLinesAtSize (&m, 1.0f, 1.0f, 1000.0f);
        EXPECT_EQ (sidesOf (m), size);
        EXPECT_TRUE (allEqual (m, -1));

        dodgeSketch (&flat, &out, 10.0f, 1.0f);
        EXPECT_TRUE (allEqual (out, 255));
        adaptiveThreshold (&flat, &out, 10.0f, 1.0f);
        EXPECT_TRUE (allEqual (out, 255));

        const auto noise = randomMask (w, h, 2);
        adaptiveThreshold (noise.get(), &out, 10.0f, 1.0f);
        for (std::size_t i = 0; i < out.getNumPixels(); ++i)
            ASSERT_TRUE (out.getData()[i] == 0 || out.getData()[i] == 255);

        m.copyFrom (noise.get());
        scaleNonZeroValues (&m, 2.0f);
        for (std::size_t i = 0; i < m.getNumPixels(); ++i)
            ASSERT_EQ (m.getData()[i], std::min (255, 2 * noise->getData()[i]));
        m.copyFrom (noise.get());
        fadeAlpha (&m, 0.5f);
        // Integer halving matches the cut-off product: 91 fades to 45.
        for (std::size_t i = 0; i < m.getNumPixels(); ++i)
            ASSERT_EQ (m.getData()[i], noise->getData()[i] / 2);

        // The colour threshold: a flat picture stays white with its alpha; a random one is
        // black and white in red, green and blue alike.
        const auto flatPicture = solidPicture (w, h, SxRgbaPixel (77, 90, 140, 30));
        auto picture = copyOf (*flatPicture);
        // At strength 0.5 the limit lies 6.375 below the blur. A flat picture equals its blur, so
        // no pixel falls under the limit and all turn white.
        adaptiveThresholdRgba (picture.get(), picture.get(), 10.0f, 0.5f);
        for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
            ASSERT_EQ (picture->getData()[i], SxRgbaPixel (77, 255, 255, 255));
        const auto source = randomPicture (w, h, 3);
        picture = copyOf (*source);
        adaptiveThresholdRgba (picture.get(), picture.get(), 10.0f, 0.5f);
        for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        {
            const auto p = picture->getData()[i];
            ASSERT_TRUE ((p.r == 0 || p.r == 255) && p.g == p.r && p.b == p.r);
            ASSERT_EQ (p.a, source->getData()[i].a);
        }
    }
}
