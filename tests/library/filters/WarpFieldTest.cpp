#include "library/filters/WarpField.h"

#include "FilterTestSupport.h"
#include "library/filters/geometry/PointLists.h"

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct OwnedField
{
    std::vector<SxPathPoint> records;
    WarpField field;

    OwnedField (int w, int h, float dx = 0.0f, float dy = 0.0f) : records ((std::size_t) (w * h), SxPathPoint (dx, dy))
    {
        field = { records.data(), w, h };
    }

    // Copies point at their own records.
    OwnedField (const OwnedField& other) : records (other.records), field { records.data(), other.field.width, other.field.height } {}
    OwnedField& operator= (const OwnedField& other)
    {
        records = other.records;
        field = { records.data(), other.field.width, other.field.height };
        return *this;
    }

    SxPathPoint& at (int x, int y) { return records[(std::size_t) (y * field.width + x)]; }
};

// The displacement written out per pixel, with the field read only where it has records.
Picture referenceDisplacement (const SxImageRgbaBytes& source, const OwnedField& f, float scale)
{
    auto out = copyOf (source);
    for (int r = 0; r < source.getHeight(); ++r)
        for (int c = 0; c < source.getWidth(); ++c)
        {
            SxPathPoint d;
            if (c < f.field.width && r < f.field.height)
                d = f.records[(std::size_t) (r * f.field.width + c)];
            const float sx = (float) c + d.x * scale, sy = (float) r + d.y * scale;
            SxRgbaPixel p = source.getPixel (c, r);
            if (sx >= 0.0f && sx < (float) source.getWidth() && sy >= 0.0f && sy < (float) source.getHeight())
                source.sample (p, sx, sy, 1);
            out->setPixel (p, c, r);
        }
    return out;
}

OwnedField randomField (int w, int h, unsigned seed, float reach)
{
    OwnedField f (w, h);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-reach, reach);
    for (auto& p : f.records)
        p = SxPathPoint (d (rng), d (rng));
    return f;
}
} // namespace

TEST (WarpField, DisplacementAgainstAPlainReference)
{
    const auto source = randomPicture (57, 43, 3);

    // Zero offsets copy exactly.
    OwnedField zero (57, 43);
    SxImageRgbaBytes copy (57, 43);
    applyDisplacementField (&copy, source.get(), zero.field, 1.0f, nullptr);
    EXPECT_TRUE (samePixels (copy, *source));

    // Offsets far outside keep each pixel's own colour.
    OwnedField away (57, 43, -1000.0f, 5.0f);
    SxImageRgbaBytes kept (57, 43);
    applyDisplacementField (&kept, source.get(), away.field, 1.0f, nullptr);
    EXPECT_TRUE (samePixels (kept, *source));

    // Random offsets, some leaving the picture, at two scales; and fields smaller than the
    // picture, whose missing records count as zero offsets.
    struct Case
    {
        int fw, fh;
        float scale;
    };
    for (const Case c : { Case { 57, 43, 1.0f }, Case { 57, 43, 2.5f }, Case { 20, 43, 1.0f }, Case { 57, 9, 0.5f }, Case { 1, 1, 3.0f } })
    {
        const auto f = randomField (c.fw, c.fh, (unsigned) (c.fw * 7 + c.fh), 12.0f);
        SxImageRgbaBytes out (57, 43);
        applyDisplacementField (&out, source.get(), f.field, c.scale, nullptr);
        EXPECT_TRUE (samePixels (out, *referenceDisplacement (*source, f, c.scale))) << c.fw << "x" << c.fh;
    }

    // Only the rectangle (inclusive) is written.
    const auto f = randomField (57, 43, 4, 6.0f);
    auto out = solidPicture (57, 43, SxRgbaPixel (1, 2, 3, 4));
    const SxPixelRect rect (10.0f, 5.0f, 30.5f, 20.0f);
    applyDisplacementField (out.get(), source.get(), f.field, 1.0f, &rect);
    const auto full = referenceDisplacement (*source, f, 1.0f);
    for (int y = 0; y < 43; ++y)
        for (int x = 0; x < 57; ++x)
        {
            const bool inside = x >= 10 && x <= 30 && y >= 5 && y <= 20;
            ASSERT_EQ (out->getPixel (x, y), inside ? full->getPixel (x, y) : SxRgbaPixel (1, 2, 3, 4)) << x << "," << y;
        }
}

TEST (WarpField, DisplacementSameOnAnyNumberOfBands)
{
    const auto source = randomPicture (301, 240, 5);
    const auto f = randomField (301, 240, 6, 9.0f);
    SxImageRgbaBytes reference (301, 240);
    {
        const ScopedSingleThreadRows oneThread;
        applyDisplacementField (&reference, source.get(), f.field, 1.5f, nullptr);
    }
    for (int bands : { 2, 4, 8 })
    {
        const ScopedRowBandThreadCount split (bands);
        SxImageRgbaBytes out (301, 240);
        applyDisplacementField (&out, source.get(), f.field, 1.5f, nullptr);
        EXPECT_TRUE (samePixels (reference, out)) << bands;
    }
}

TEST (WarpField, RestoringDabsShrinkOffsetsByTheirMask)
{
    OwnedField f (40, 40, 8.0f, -4.0f);
    SxBrush brush (20, 1.0f, 1.0f);
    brush.rebuildMask();
    const SxImageAlphaByte* dab = brush.getScaledMask (1.0f, 0.0f);
    const SxPathPoint centre (20.0f, 20.0f);

    std::vector<SxPathPoint> before = f.records;
    int core = 0;
    for (int round = 0; round < 3; ++round)
    {
        stampWarpDab (f.field, centre, centre, 1.0f, &brush, 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const int mx = x - 10, my = y - 10;
                const bool underDab = mx >= 0 && my >= 0 && mx < dab->getWidth() && my < dab->getHeight();
                const float k = underDab ? (float) dab->getValue (mx, my) / 255.0f : 0.0f;
                const auto& was = before[(std::size_t) (y * 40 + x)];
                ASSERT_NEAR (f.at (x, y).x, was.x * (1.0f - k / 2.0f), 1.0e-4f);
                ASSERT_NEAR (f.at (x, y).y, was.y * (1.0f - k / 2.0f), 1.0e-4f);
                if (k == 1.0f)
                {
                    ++core;
                    ASSERT_EQ (f.at (x, y).x, 8.0f / (float) (2 << round));
                }
            }
        before = f.records;
    }
    EXPECT_GT (core, 0);

    // A mode outside 0 .. 5 leaves the field alone.
    for (int mode : { -1, 6, 100 })
    {
        stampWarpDab (f.field, centre, SxPathPoint (10.0f, 3.0f), 1.0f, &brush, mode);
        EXPECT_EQ (std::memcmp (before.data(), f.records.data(), before.size() * sizeof (SxPathPoint)), 0);
    }
}

TEST (WarpField, PushTwistAndStrokes)
{
    // A one-point push stroke has no direction: nothing moves.
    OwnedField still (30, 30);
    applyWarpStroke (still.field, WarpStroke { { SxPathPoint (15.0f, 15.0f) }, 12.0f, 1, 1.0f }, 0);
    for (const auto& p : still.records)
        ASSERT_TRUE (p.x == 0.0f && p.y == 0.0f);

    // Twisting one way and back: the residual is K x 2 (1 - cos A) x the distance from the
    // centre, and within 0.02 x the radius.
    for (float strength : { 0.3f, 1.0f })
    {
        OwnedField f (60, 60);
        SxBrush brush (40, 1.0f, 1.0f);
        brush.rebuildMask();
        const SxImageAlphaByte* dab = brush.getScaledMask (1.0f, 0.0f);
        const SxPathPoint centre (30.0f, 30.0f);
        stampWarpDab (f.field, centre, centre, strength, &brush, 4);
        stampWarpDab (f.field, centre, centre, strength, &brush, 5);

        const float radius = (float) dab->getWidth() * 0.5f;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 50; ++x)
            {
                const float k = (float) dab->getValue (x - 10, y - 10) / 255.0f;
                const float i = ((float) x - 30.0f) / radius, j = ((float) y - 30.0f) / radius;
                const float d = std::sqrt (i * i + j * j);
                const float a = 0.1f * strength * (d + 1.0f) * (d + 1.0f);
                const float shrink = k * 2.0f * (1.0f - std::cos (a));
                const auto& p = f.at (x, y);
                ASSERT_NEAR (p.x, -shrink * ((float) x - 30.0f), 1.0e-3f) << x << "," << y;
                ASSERT_NEAR (p.y, -shrink * ((float) y - 30.0f), 1.0e-3f) << x << "," << y;
                if (strength < 0.5f)
                {
                    ASSERT_LE (std::hypot (p.x, p.y), 0.02f * radius);
                }
            }
    }
}

TEST (WarpField, StrokesReplayDabsAFifthOfTheDabApart)
{
    const std::vector<SxPathPoint> path { { 10.0f, 12.0f }, { 40.0f, 20.0f }, { 45.0f, 42.0f } };

    for (int mode : { 0, 1, 2, 3, 4, 5 })
    {
        OwnedField replayed = randomField (60, 50, 9, 2.0f), byHand = replayed;

        applyWarpStrokes (replayed.field, { WarpStroke { path, 20.9f, mode, 0.6f } }, 0);

        // Diameter 20: a dab 20 wide, dabs 4 px apart, each at full strength.
        SxBrush brush (20, 1.0f, 0.6f);
        brush.rebuildMask();
        ASSERT_EQ (brush.getScaledMask (1.0f, 0.0f)->getWidth(), 20);
        PointList points (path);
        const auto dense = densifyPointList (points, 4.0f);
        ASSERT_GE (dense.size(), 14u);
        for (std::size_t i = 0; i < dense.size(); ++i)
            stampWarpDab (byHand.field, dense[i], dense[i > 0 ? i - 1 : 0], 1.0f, &brush, mode);

        EXPECT_EQ (std::memcmp (replayed.records.data(), byHand.records.data(), replayed.records.size() * sizeof (SxPathPoint)), 0) << mode;
    }
}

TEST (WarpField, TinyFieldsAndHugeDabs)
{
    for (auto [w, h] : { std::pair { 1, 1 }, { 1, 5 }, { 5, 1 }, { 3, 3 }, { 4, 4 } })
    {
        OwnedField f (w, h, 0.5f, -0.5f);
        for (int mode = 0; mode < 6; ++mode)
            applyWarpStroke (f.field, WarpStroke { { SxPathPoint (0.0f, 0.0f), SxPathPoint ((float) w, (float) h) }, 300.0f, mode, 1.0f }, 0);
        applyWarpStroke (f.field, WarpStroke { { SxPathPoint (NAN, 1.0f) }, 10.0f, 1, 1.0f }, 0);
        applyWarpStroke (f.field, WarpStroke { { SxPathPoint (-1.0e30f, 1.0f) }, 10.0f, 1, 1.0f }, 0);

        auto p = randomPicture (w, h, 1);
        SxImageRgbaBytes out (w, h);
        applyDisplacementField (&out, p.get(), f.field, 1.0f, nullptr);
        applyDisplacementField (p.get(), p.get(), f.field, 1.0f, nullptr);
    }

    WarpField none;
    auto p = randomPicture (4, 4, 2);
    SxImageRgbaBytes out (4, 4);
    applyDisplacementField (&out, p.get(), none, 1.0f, nullptr);
    EXPECT_TRUE (samePixels (out, *p));
}
