/*
 * Compares the transform's fast drawing functions, byte for byte, with plain versions that treat
 * one pixel at a time. The plain versions share visitReference, which picks the pixels to visit
 * and maps each into the transform's unit square; a callback then reads the source, scales it by
 * coverage and opacity, and combines it with the destination. The tests run both sides over sample
 * transforms and clips, starting from equal copies. Separate tests pin down exact pixel ranges,
 * repeat the drawing on several thread counts and pass empty or null pictures.
 */
#include "image/ParallelRows.h"
#include "image/PixelRules.h"
#include "image/SxPixelRect.h"
#include "library/tools/geometry/SxTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using corvane::ScopedSingleThreadRows;

namespace
{
using Picture = std::unique_ptr<SxImageRgbaBytes>;
using Mask = std::unique_ptr<SxImageAlphaByte>;

// The angle is last here but second in the constructor. No updateCorners call is made:
// visitReference refreshes its own copy, and a transform used directly for mapping must be
// refreshed by the test.
SxTransform makeTransform (float cx, float cy, float w, float h, double angle)
{
    return SxTransform (SxPathPoint (cx, cy), angle, SxPathPoint (w, h));
}

Picture randomPicture (int w, int h, unsigned seed)
{
    auto p = std::make_unique<SxImageRgbaBytes> (w, h);
    std::mt19937 rng (seed);
    for (std::size_t i = 0; i < p->getNumPixels(); ++i)
    {
        // A share of fully transparent and fully opaque pixels.
        auto px = SxRgbaPixel::fromWord ((std::uint32_t) rng());
        // The test for 7 comes first, so pixel 35, a multiple of both, becomes transparent. The
        // two extremes exercise blending where rounding or shortcuts could go wrong.
        if (i % 7 == 0)
            px.a = 0;
        else if (i % 5 == 0)
            px.a = 255;
        p->getData()[i] = px;
    }
    return p;
}

// The cast keeps the low 8 bits of each draw, so the whole range from 0 to 255 occurs.
Mask randomMask (int w, int h, unsigned seed)
{
    auto m = std::make_unique<SxImageAlphaByte> (w, h);
    std::mt19937 rng (seed);
    for (std::size_t i = 0; i < m->getNumPixels(); ++i)
        m->getData()[i] = (std::uint8_t) rng();
    return m;
}

Picture copyOf (const SxImageRgbaBytes& p)
{
    return std::make_unique<SxImageRgbaBytes> (&p);
}

// A mask has one byte per pixel, so the pixel count is also the byte count to copy.
Mask copyOf (const SxImageAlphaByte& m)
{
    auto c = std::make_unique<SxImageAlphaByte> (m.getWidth(), m.getHeight());
    std::memcpy (c->getData(), m.getData(), m.getNumPixels());
    return c;
}

bool same (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return std::memcmp (a.getData(), b.getData(), a.getNumPixels() * 4) == 0;
}

// No factor of 4 as for colour pictures. Both masks must have the same size, since only the first
// one's count is used.
bool same (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return std::memcmp (a.getData(), b.getData(), a.getNumPixels()) == 0;
}

//==============================================================================
// The straight evaluation: every visited pixel through imageToUnit and getCoverage.
template <typename Fn>
void visitReference (SxTransform t, int w, int h, const SxDirtyRect* clip, Fn&& fn)
{
    // The transform is passed by value, so refreshing the corners leaves the caller's object
    // alone.
    t.updateCorners();
    auto b = t.getBounds();
    if (! b.isEmpty())
    {
        // The margin takes in the soft fringe outside the edges. Its exact width matters for the
        // border band, which writes to every visited pixel, including those outside the shape.
        b.left -= 2.0f;
        b.top -= 2.0f;
        b.right += 2.0f;
        b.bottom += 2.0f;
    }

    SxPixelRect r (b.left, b.top, b.right, b.bottom);
    corvane::clampRectToBounds (&r, 0.0f, 0.0f, (float) (w - 1), (float) (h - 1));
    if (clip != nullptr)
        corvane::clampRectToBounds (&r, clip->left, clip->top, clip->right, clip->bottom);

    // Both ends are included and the casts drop fractions: a clip from 5.5 to 30.7 visits columns
    // 5 to 30. The limits against 0 and the last row or column keep each access inside the
    // picture, whatever the clip holds.
    for (int y = std::max ((int) r.top, 0); y <= std::min ((int) r.bottom, h - 1); ++y)
        for (int x = std::max ((int) r.left, 0); x <= std::min ((int) r.right, w - 1); ++x)
        {
            // The mapping starts from the whole pixel coordinates, not the pixel's middle, and
            // replaces u and v in place.
            float u = (float) x, v = (float) y;
            t.imageToUnit (u, v);
            fn (x, y, u, v, t);
        }
}

// The upper edge is excluded because u = 1 would read one column past the source: with width 10,
// column 10. A NaN fails the comparisons and counts as outside.
bool inside (float u, float v)
{
    return u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f;
}

// Cuts the fraction off, so 127.5 becomes 127. Going through int keeps the conversion defined for
// values beyond a byte, as long as they fit an int.
std::uint8_t truncByte (float v)
{
    return (std::uint8_t) (int) v;
}

void referenceDrawImage (SxImageRgbaBytes& d, const SxImageRgbaBytes& s, const SxTransform& t, const SxDirtyRect* clip, bool soft, bool interpolate, float opacity)
{
    visitReference (t, d.getWidth(), d.getHeight(), clip, [&] (int x, int y, float u, float v, const SxTransform& tt)
                    {
        // Fringe pixels just outside the square are dropped here, so soft edges only fade pixels
        // within it; fillMask differs in this.
        if (! inside (u, v))
            return;
        SxRgbaPixel p;
        if (interpolate)
            s.sample (p, u * (float) s.getWidth(), v * (float) s.getHeight(), 1);
        else
            p = s.getPixel ((int) (u * (float) s.getWidth()), (int) (v * (float) s.getHeight()));
        // Coverage and opacity are applied in turn, each cut to a whole number, and that order
        // shows in the bytes. Alpha 167 at coverage 0.5 gives 83, and opacity 0.6 then gives 49; a
        // single product of 50.1 would give 50.
        if (soft)
            p.a = truncByte ((float) p.a * tt.getCoverage ((float) x, (float) y, true));
        if (opacity != 1.0f)
            p.a = truncByte ((float) p.a * opacity);
        corvane::blendPixelOver (d.getLinePointer (y) + x, p); });
}

// Callers check inside first, so the nearest lookup stays within the mask.
std::uint8_t referenceMaskValue (const SxImageAlphaByte& m, float u, float v, bool interpolate)
{
    if (! interpolate)
        return m.getValue ((int) (u * (float) m.getWidth()), (int) (v * (float) m.getHeight()));
    std::uint8_t s = 0;
    m.sample (s, u * (float) m.getWidth(), v * (float) m.getHeight(), 1);
    return s;
}

void referenceDrawMask (SxImageAlphaByte& d, const SxImageAlphaByte& s, const SxTransform& t, const SxDirtyRect* clip, bool soft, bool interpolate, float opacity)
{
    visitReference (t, d.getWidth(), d.getHeight(), clip, [&] (int x, int y, float u, float v, const SxTransform& tt)
                    {
        if (! inside (u, v))
            return;
        int value = referenceMaskValue (s, u, v, interpolate);
        if (soft)
            value = truncByte ((float) value * tt.getCoverage ((float) x, (float) y, true));
        if (opacity != 1.0f)
            value = truncByte ((float) value * opacity);
        // Adds the share of the remaining room, so a mask value never falls and never passes 255.
        // From 100 with value 128: 155 x 128 / 255 is 77 in whole numbers, giving 177.
        auto& dd = d.getLinePointer (y)[x];
        dd = (std::uint8_t) (dd + (255 - dd) * value / 255); });
}

void referenceFillMask (SxImageAlphaByte& d, const SxTransform& t, const SxDirtyRect* clip, bool soft)
{
    visitReference (t, d.getWidth(), d.getHeight(), clip, [&] (int x, int y, float, float, const SxTransform& tt)
                    {
        // There is no inside test: with soft set, a pixel just outside the edge can still have
        // coverage above 0 and receives part of the fill. Coverage 0.5 becomes 127 below.
        const float c = tt.getCoverage ((float) x, (float) y, soft);
        if (c == 0.0f)
            return;
        const int s = (int) (c * 255.0f);
        auto& dd = d.getLinePointer (y)[x];
        dd = (std::uint8_t) (dd + (255 - dd) * s / 255); });
}

void referenceFillColour (SxImageRgbaBytes& d, const SxImageAlphaByte& m, SxRgbaPixel colour, const SxTransform& t, const SxDirtyRect* clip, bool soft, bool interpolate, float opacity)
{
    visitReference (t, d.getWidth(), d.getHeight(), clip, [&] (int x, int y, float u, float v, const SxTransform& tt)
                    {
        if (! inside (u, v))
            return;
        int s = referenceMaskValue (m, u, v, interpolate);
        if (soft)
            s = truncByte ((float) s * tt.getCoverage ((float) x, (float) y, true));
        if (opacity != 1.0f)
            s = truncByte ((float) s * opacity);
        auto c = colour;
        // The shifts divide by 255 and round to nearest, unlike the truncation above. Alpha 200
        // with mask value 99 gives 19800; adding 128 makes 19928, adding its upper part 77 makes
        // 20005, and the final shift gives 78, where cutting off 77.6 would give 77.
        const int a = colour.a * s;
        c.a = (std::uint8_t) ((a + 128 + ((a + 128) >> 8)) >> 8);
        corvane::blendPixelOver (d.getLinePointer (y) + x, c); });
}

void referenceBorderBand (SxImageAlphaByte& d, const SxTransform& t, float f, const SxDirtyRect* clip)
{
    const float w = t.scale.x, h = t.scale.y;
    // The width follows the longer side: for a 30 x 20 shape the product is 2.4 pixels at factor 1
    // and 0.72 at factor 0.3.
    const float band = std::max (w, h) * 20.0f * 0.004f * f;

    visitReference (t, d.getWidth(), d.getHeight(), clip, [&] (int x, int y, float u, float v, const SxTransform& tt)
                    {
        const float c = tt.getCoverage ((float) x, (float) y, true);
        // Distances in pixels to the nearer edge on each axis. Outside the shape they turn
        // negative and so count as within the band; the coverage factor then removes all but the
        // fringe.
        const float px = w * std::min (u, 1.0f - u), py = h * std::min (v, 1.0f - v);
        // Past the band the value falls to 0 over one pixel: 0.25 pixels beyond it, 0.75 x 255 is
        // stored as 191 at full coverage. Factors up to 0.05 give no band at all.
        float value = 0.0f;
        if (f <= 0.05f)
            value = 0.0f;
        else if (px < band || py < band)
            value = 255.0f;
        else if (px - band < 1.0f || py - band < 1.0f)
            value = (1.0f - std::min (px - band, py - band)) * 255.0f;
        // Replaces the old value instead of adding to it, so the interior and the margin around
        // the shape are cleared to 0.
        d.getLinePointer (y)[x] = truncByte (value * c); });
}

// The 1 x 1 entry has its edges at 40 and 41 across and 20 and 21 down, so just the pixel (40, 20)
// passes the inside test. The index in failure messages counts this list from 1.
std::vector<SxTransform> sampleTransforms()
{
    return {
        makeTransform (32.0f, 32.0f, 30.0f, 20.0f, 0.0),
        makeTransform (30.3f, 34.6f, 40.0f, 24.0f, 0.6),
        makeTransform (60.0f, 10.0f, 30.0f, 30.0f, 1.1), // partly outside
        makeTransform (20.0f, 40.0f, 200.0f, 150.0f, -0.3), // larger than the picture
        makeTransform (40.5f, 20.5f, 1.0f, 1.0f, 0.0),
        makeTransform (40.0f, 40.0f, 3.0f, 50.0f, 2.0),
        makeTransform (30.0f, 30.0f, 0.0f, 10.0f, 0.2), // degenerate
        makeTransform (-100.0f, -100.0f, 20.0f, 20.0f, 0.0), // beside the picture
    };
}

// Held by pointer so that null can stand for no clip. The others cover whole coordinates,
// fractional ones, a rectangle beside the 64 x 64 picture and the unset state.
std::vector<std::unique_ptr<SxDirtyRect>> sampleClips()
{
    std::vector<std::unique_ptr<SxDirtyRect>> clips;
    clips.push_back (nullptr);
    clips.push_back (std::make_unique<SxDirtyRect> (SxDirtyRect { 10.0f, 12.0f, 40.0f, 50.0f }));
    clips.push_back (std::make_unique<SxDirtyRect> (SxDirtyRect { 5.5f, 5.5f, 30.7f, 20.2f }));
    clips.push_back (std::make_unique<SxDirtyRect> (SxDirtyRect { 100.0f, 100.0f, 200.0f, 200.0f }));
    clips.push_back (std::make_unique<SxDirtyRect> (SxDirtyRect::unset()));
    return clips;
}

} // namespace

TEST (SxTransformDrawing, MatchesTheStraightEvaluation)
{
    const auto destination = randomPicture (64, 64, 1);
    const auto destinationMask = randomMask (64, 64, 2);
    // The sources are not square and differ in shape from the destination, so mixing up width and
    // height or using the wrong size changes the bytes.
    const auto source = randomPicture (10, 7, 3);
    const auto sourceMask = randomMask (9, 13, 4);
    const SxRgbaPixel colour (200, 10, 120, 250);
    const auto clips = sampleClips();

    int index = 0;
    for (auto t : sampleTransforms())
    {
        ++index;
        for (const auto& clip : clips)
            for (bool soft : { false, true })
            {
                for (bool interpolate : { false, true })
                    for (float opacity : { 1.0f, 0.6f })
                    {
                        // Every comparison starts from fresh copies, because the drawing functions
                        // combine with what the destination already holds.
                        auto expected = copyOf (*destination), actual = copyOf (*destination);
                        referenceDrawImage (*expected, *source, t, clip.get(), soft, interpolate, opacity);
                        t.drawImage (actual.get(), source.get(), clip.get(), soft, interpolate, opacity);
                        EXPECT_TRUE (same (*expected, *actual)) << "drawImage " << index;

                        auto expectedMask = copyOf (*destinationMask), actualMask = copyOf (*destinationMask);
                        referenceDrawMask (*expectedMask, *sourceMask, t, clip.get(), soft, interpolate, opacity);
                        t.drawMask (actualMask.get(), sourceMask.get(), clip.get(), soft, interpolate, opacity);
                        EXPECT_TRUE (same (*expectedMask, *actualMask)) << "drawMask " << index;

                        // The first comparison has already drawn into these two, so they are reset
                        // before being used again.
                        expected = copyOf (*destination);
                        actual = copyOf (*destination);
                        referenceFillColour (*expected, *sourceMask, colour, t, clip.get(), soft, interpolate, opacity);
                        t.fillColourThroughMask (actual.get(), sourceMask.get(), colour, clip.get(), soft, interpolate, opacity);
                        EXPECT_TRUE (same (*expected, *actual)) << "fillColourThroughMask " << index;
                    }

                // fillMask has no source and no opacity, so it is compared outside the two inner
                // loops.
                auto expectedMask = copyOf (*destinationMask), actualMask = copyOf (*destinationMask);
                referenceFillMask (*expectedMask, t, clip.get(), soft);
                t.fillMask (actualMask.get(), clip.get(), soft);
                EXPECT_TRUE (same (*expectedMask, *actualMask)) << "fillMask " << index;
            }

        // Factors 0 and 0.05 take the branch without a band, 0.05 sitting exactly on its limit.
        // Factor 8 makes the band 0.64 of the longer side, more than half of either side, so it
        // fills the shape.
        for (const auto& clip : clips)
            for (float factor : { 0.0f, 0.05f, 0.3f, 1.0f, 8.0f })
            {
                auto expectedMask = copyOf (*destinationMask), actualMask = copyOf (*destinationMask);
                referenceBorderBand (*expectedMask, t, factor, clip.get());
                t.drawBorderBandMask (actualMask.get(), factor, clip.get());
                EXPECT_TRUE (same (*expectedMask, *actualMask)) << "drawBorderBandMask " << index << " factor " << factor;
            }
    }
}

TEST (SxTransformDrawing, PlacedImageInsideMatchesTheStraightEvaluation)
{
    const auto destination = randomPicture (64, 64, 5);
    const auto source = randomPicture (11, 8, 6);
    const auto clips = sampleClips();
    auto placing = makeTransform (36.0f, 30.0f, 30.0f, 44.0f, 0.4);
    // The callback below maps through this transform directly, without visitReference, so its
    // corners must be current here.
    placing.updateCorners();

    for (auto t : sampleTransforms())
        for (const auto& clip : clips)
        {
            auto expected = copyOf (*destination), actual = copyOf (*destination);
            visitReference (t, 64, 64, clip.get(), [&] (int x, int y, float u, float v, const SxTransform&)
                            {
                // Two mappings decide each pixel: t limits where drawing may happen, and placing
                // gives the position in the 11 x 8 source. A pixel is drawn only if it lies inside
                // both squares.
                float pu = (float) x, pv = (float) y;
                placing.imageToUnit (pu, pv);
                if (inside (u, v) && inside (pu, pv))
                    corvane::blendPixelOver (expected->getLinePointer (y) + x, source->getPixel ((int) (pu * 11.0f), (int) (pv * 8.0f))); });
            t.drawPlacedImageInside (actual.get(), source.get(), placing, clip.get(), true);
            EXPECT_TRUE (same (*expected, *actual));
        }
}

TEST (SxTransformDrawing, NearestDrawingRepeatsSourcePixels)
{
    const auto source = randomPicture (10, 10, 7);
    // Opaque pixels replace the destination entirely, so the result can be compared with the
    // source directly.
    for (std::size_t i = 0; i < source->getNumPixels(); ++i)
        source->getData()[i].a = 255;

    SxImageRgbaBytes destination (200, 200);
    auto t = makeTransform (100.0f, 100.0f, 20.0f, 20.0f, 0.0);
    t.drawImage (&destination, source.get(), nullptr, false, false, 1.0f);

    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
        {
            // The left edge is 100 - 20 / 2 = 90, and column 110 maps to u = 1, which is excluded.
            // Ten source pixels over 20 columns give two columns each: 90 and 91 show source
            // column 0, and 108 and 109 show column 9.
            const bool written = x >= 90 && x <= 109 && y >= 90 && y <= 109;
            const auto expected = written ? source->getPixel ((x - 90) / 2, (y - 90) / 2) : SxRgbaPixel();
            ASSERT_EQ (destination.getPixel (x, y), expected) << x << ", " << y;
        }
}

TEST (SxTransformDrawing, FillMaskFringeAndBandFactorZero)
{
    // Edges between pixels, so the fringe pixels are half covered.
    auto t = makeTransform (32.5f, 32.5f, 20.0f, 20.0f, 0.0);

    SxImageAlphaByte soft (64, 64), hard (64, 64);
    t.fillMask (&soft, nullptr, true);
    t.fillMask (&hard, nullptr, false);

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // The edges lie at 22.5 and 42.5. Hard filling covers the 20 whole columns 23 to 42,
            // and soft filling adds one pixel on each side. Only a value strictly between 0 and
            // 255 is required there, as a corner pixel such as (22, 22) is outside on both axes.
            const bool in = x >= 23 && x <= 42 && y >= 23 && y <= 42;
            const bool fringe = ! in && x >= 22 && x <= 43 && y >= 22 && y <= 43;
            EXPECT_EQ (hard.getValue (x, y), in ? 255 : 0) << x << ", " << y;
            if (in)
            {
                EXPECT_EQ (soft.getValue (x, y), 255);
            }
            else if (fringe)
            {
                EXPECT_TRUE (soft.getValue (x, y) > 0 && soft.getValue (x, y) < 255) << x << ", " << y;
            }
            else
            {
                EXPECT_EQ (soft.getValue (x, y), 0);
            }
        }

    // Band factor 0 writes 0 over the grown bounds and nothing beyond.
    SxImageAlphaByte band (64, 64);
    // A background other than 0 tells a written 0 from a pixel left alone.
    band.fill (77);
    // The shape spans 20 to 40 across and 25 to 35 down. With the margin of 2 the written columns
    // are 18 to 41 and the rows 23 to 36.
    auto u = makeTransform (30.0f, 30.0f, 20.0f, 10.0f, 0.0);
    u.drawBorderBandMask (&band, 0.0f, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ (band.getValue (x, y), (x >= 18 && x <= 41 && y >= 23 && y <= 36) ? 0 : 77) << x << ", " << y;
}

TEST (SxTransformDrawing, SameBytesOnAnyThreadCount)
{
    const auto destination = randomPicture (301, 297, 8);
    const auto destinationMask = randomMask (301, 297, 9);
    const auto source = randomPicture (57, 43, 10);
    const auto sourceMask = randomMask (57, 43, 11);
    auto t = makeTransform (150.0f, 148.0f, 330.0f, 250.0f, 0.35);
    auto placing = makeTransform (140.0f, 160.0f, 200.0f, 170.0f, -0.6);
    placing.updateCorners();

    // The three picture calls blend on top of one another, so a differing byte from an early call
    // feeds into the later ones.
    const auto run = [&] (SxImageRgbaBytes& picture, SxImageAlphaByte& mask)
    {
        t.drawImage (&picture, source.get(), nullptr, true, true, 0.8f);
        t.drawPlacedImageInside (&picture, source.get(), placing, nullptr, false);
        t.fillColourThroughMask (&picture, sourceMask.get(), { 180, 1, 2, 3 }, nullptr, false, true, 1.0f);
        t.drawMask (&mask, sourceMask.get(), nullptr, false, true, 0.5f);
        t.fillMask (&mask, nullptr, true);
        t.drawBorderBandMask (&mask, 0.7f, nullptr);
    };

    auto singlePicture = copyOf (*destination);
    auto singleMask = copyOf (*destinationMask);
    {
        // Leaving this block restores the thread setting, so the loop below starts without the
        // single-thread limit.
        const ScopedSingleThreadRows oneThread;
        run (*singlePicture, *singleMask);
    }

    // 0 stands for every core this machine has.
    for (const int threads : { 1, 2, 4, 0 })
    {
        // Fresh copies again, or each run would blend onto the result of the one before.
        auto picture = copyOf (*destination);
        auto mask = copyOf (*destinationMask);
        {
            // For 0 the current count is read before the override is in place, and the override
            // ends with this block.
            const corvane::ScopedRowBandThreadCount split (threads > 0 ? threads : corvane::getRowBandThreadCount());
            run (*picture, *mask);
        }
        EXPECT_TRUE (same (*picture, *singlePicture)) << threads << " threads";
        EXPECT_TRUE (same (*mask, *singleMask)) << threads << " threads";
    }
}

TEST (SxTransformDrawing, EmptyPicturesAndSourcesAreIgnored)
{
    // The shape lies well within the 10 x 10 picture, so a draw that was not ignored could leave
    // visible pixels.
    auto t = makeTransform (5.0f, 5.0f, 4.0f, 4.0f, 0.0);
    SxImageRgbaBytes empty (0, 0), picture (10, 10);
    SxImageAlphaByte emptyMask (0, 0), mask (10, 10);

    // Between them the calls pass an empty source, a null destination, an empty destination and a
    // null mask. An empty source has no pixel to read even at (0, 0), so a call must return before
    // any lookup.
    t.drawImage (&picture, &empty, nullptr, false, true, 1.0f);
    t.drawImage (nullptr, &picture, nullptr, false, true, 1.0f);
    t.drawImage (&empty, &picture, nullptr, false, false, 1.0f);
    t.drawMask (&mask, &emptyMask, nullptr, false, false, 1.0f);
    t.fillMask (&emptyMask, nullptr, true);
    t.fillColourThroughMask (&picture, nullptr, {}, nullptr, false, false, 1.0f);
    t.drawBorderBandMask (&emptyMask, 1.0f, nullptr);

    // The calls that draw into this picture have no usable source, so all 100 pixels keep their
    // initial value.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (picture.getData()[i], SxRgbaPixel());
}
