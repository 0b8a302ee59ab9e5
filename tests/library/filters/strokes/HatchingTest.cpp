#include "library/filters/strokes/Hatching.h"

#include "../FilterTestSupport.h"
#include "effects/RandomSources.h"
#include "platform/CpuCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace corvane::test;

constexpr SxRgbaPixel opaqueRed { 255, 200, 10, 20 };

// A black mask with a bright horizontal line from x0 to x1 on row y.
Mask lineMask (int width, int height, int x0, int x1, int y)
{
    auto mask = std::make_unique<SxImageAlphaByte> (width, height);
    for (int x = x0; x <= x1; ++x)
        mask->setValue (200, x, y);
    return mask;
}

// White with a dark square and a dark disc: edges in every direction.
Picture shapesPicture (int width, int height)
{
    auto p = solidPicture (width, height, { 255, 250, 250, 250 });
    for (int y = height / 5; y < height / 2; ++y)
        for (int x = width / 6; x < width / 2; ++x)
            p->setPixel ({ 255, 30, 40, 50 }, x, y);

    const float cx = (float) width * 0.7f, cy = (float) height * 0.65f, r = (float) height * 0.2f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (std::hypot ((float) x - cx, (float) y - cy) < r)
                p->setPixel ({ 255, 90, 20, 10 }, x, y);
    return p;
}

bool sameStrokes (const std::vector<SxStroke>& a, const std::vector<SxStroke>& b)
{
    if (a.size() != b.size())
        return false;

    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].mLine.size() != b[i].mLine.size() || a[i].getColor() != b[i].getColor() || a[i].getDiameter() != b[i].getDiameter())
            return false;
        for (std::size_t j = 0; j < a[i].mLine.size(); ++j)
            if (a[i].mLine[j].x != b[i].mLine[j].x || a[i].mLine[j].y != b[i].mLine[j].y)
                return false;
    }
    return true;
}

// The chain search as a plain scan: two passes over every segment in order.
std::vector<int> scannedChain (const std::vector<SxSegment>& segments, int start)
{
    const auto angleOf = [&] (int i)
    { return std::atan2 (segments[(std::size_t) i].mPt2.x - segments[(std::size_t) i].mPt1.x, segments[(std::size_t) i].mPt2.y - segments[(std::size_t) i].mPt1.y); };

    std::vector<int> appended;
    SxPathPoint end = segments[(std::size_t) start].mPt2;
    float angle = angleOf (start);

    for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < (int) segments.size(); ++j)
        {
            const auto p = segments[(std::size_t) j].mPt1;
            const float dx = end.x - p.x, dy = end.y - p.y;
            if (std::abs (dx) < 8.75f && std::abs (dy) < 8.75f && std::sqrt (dx * dx + dy * dy) < 5.0f && std::abs (angle - angleOf (j)) < 0.875f)
            {
                appended.push_back (j);
                end = segments[(std::size_t) j].mPt2;
                angle = angleOf (j);
            }
        }
    return appended;
}

} // namespace

TEST (Hatching, LineThresholdWalksTheWholeLine)
{
    auto mask = lineMask (20, 10, 2, 12, 5);
    mask->setValue (50, 9, 5);

    struct Case
    {
        SxPathPoint a, b;
        int threshold;
        bool expected;
    };
    const Case cases[] = {
        { { 2.9f, 5.5f }, { 8.0f, 5.0f }, 100, true }, // truncated ends, short of the dip
        { { 2.0f, 5.0f }, { 12.0f, 5.0f }, 100, false }, // the dip on the way
        { { 12.0f, 5.0f }, { 9.0f, 5.0f }, 100, false }, // the dip as the end pixel
        { { 2.0f, 5.0f }, { 12.0f, 5.0f }, 50, true },
        { { 4.0f, 5.0f }, { 4.0f, 5.0f }, 200, true }, // one pixel
        { { 4.0f, 5.0f }, { 6.0f, 6.0f }, 100, false }, // leaves the line
        { { 4.0f, 5.0f }, { 25.0f, 5.0f }, 0, false }, // leaves the mask
        { { -1.0f, 5.0f }, { 4.0f, 5.0f }, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvane::isLineAboveThreshold (c.a, c.b, c.threshold, mask.get()), c.expected)
            << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y << " at " << c.threshold;
}

TEST (Hatching, SegmentsFollowTheBrightPixels)
{
    // Nothing above 100: no segment.
    std::vector<SxSegment> segments;
    SxImageAlphaByte dim (60, 40);
    dim.fill (100);
    corvane::extractLineSegments (&dim, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    EXPECT_TRUE (segments.empty());

    // A line 30 long: the first seed sees its far end, and the seeds under the accepted
    // segment start no flood of their own.
    auto shortLine = lineMask (60, 40, 4, 33, 8);
    corvane::extractLineSegments (shortLine.get(), segments, 5.0f, 50.0f, 4.0f, 1.0f);
    ASSERT_EQ (segments.size(), 1u);
    EXPECT_EQ (segments[0].mPt1.x, 4.0f);
    EXPECT_EQ (segments[0].mPt1.y, 8.0f);
    EXPECT_EQ (segments[0].mPt2.x, 33.0f);
    EXPECT_EQ (segments[0].mPt2.y, 8.0f);

    // A long line: each segment reaches less than 0.7 maxLen, the flood stopping at it.
    segments.clear();
    auto longLine = lineMask (200, 40, 0, 199, 12);
    corvane::extractLineSegments (longLine.get(), segments, 5.0f, 50.0f, 4.0f, 1.0f);
    ASSERT_GE (segments.size(), 5u);
    for (const auto& s : segments)
    {
        const float dx = std::abs (s.mPt2.x - s.mPt1.x);
        EXPECT_GT (dx, 3.0f);
        EXPECT_LT (dx, 35.0f);
        EXPECT_EQ (s.mPt1.y, 12.0f);
        EXPECT_EQ (s.mPt2.y, 12.0f);
    }

    // A ring: every segment lies on bright pixels and within the reach.
    segments.clear();
    SxImageAlphaByte ring (120, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const float d = std::hypot ((float) x - 60.0f, (float) y - 60.0f);
            ring.setValue (d > 40.0f && d < 46.0f ? 230 : 20, x, y);
        }
    corvane::extractLineSegments (&ring, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    ASSERT_FALSE (segments.empty());
    for (const auto& s : segments)
    {
        EXPECT_TRUE (corvane::isLineAboveThreshold (s.mPt1, s.mPt2, 101, &ring));
        const float dx = std::abs (s.mPt2.x - s.mPt1.x), dy = std::abs (s.mPt2.y - s.mPt1.y);
        EXPECT_TRUE (dx > 3.0f || dy > 3.0f);
        EXPECT_LT (std::max (dx, dy), 35.0f);
    }
}

TEST (Hatching, StrideFromDensity)
{
    struct Case
    {
        std::size_t n;
        float density;
        int stride;
    };
    const Case cases[] = {
        { 100, 100.0f, 6 },
        { 3, 100.0f, 2 }, // 10 held to 3
        { 7, 50.0f, 4 }, // 20 held to 7
        { 40, 50.0f, 13 },
        { 700, 50.0f, 13 },
        { 1001, 50.0f, 13 },
        { 333, 25.0f, 26 },
        { 10, 0.0f, 6 }, // an infinite quotient held to n
        { 1, 0.0f, 1 },
        { 10, -5.0f, 1 },
        { 10, std::numeric_limits<float>::quiet_NaN(), 1 },
        { 10, 5000.0f, 1 },
        { 0, 100.0f, 0 },
        { 0, 0.0f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvane::hatchingStride (c.n, c.density), c.stride) << c.n << " segments at " << c.density;
}

TEST (Hatching, ChainSearchMatchesTheScan)
{
    // Short segments in a small area, many of them continuing each other; the grid's
    // appends must be the scan's, repeats and order included.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> pos (0.0f, 60.0f), step (-6.0f, 6.0f);
    std::vector<SxSegment> segments;
    for (int i = 0; i < 400; ++i)
    {
        const SxPathPoint a (pos (rng), pos (rng));
        segments.emplace_back (a, SxPathPoint (a.x + step (rng), a.y + 3.0f + std::abs (step (rng))));
    }
    // Far away and not finite starts never continue a chain.
    segments.emplace_back (SxPathPoint (1.0e9f, -1.0e9f), SxPathPoint (1.0e9f, -1.0e9f + 5.0f));
    segments.emplace_back (SxPathPoint (std::nanf (""), 4.0f), SxPathPoint (3.0f, 4.0f));

    const corvane::HatchChainFinder finder (segments);
    std::vector<int> appended;
    std::size_t total = 0;
    for (int i = 0; i < (int) segments.size(); ++i)
    {
        finder.findChain (i, appended);
        ASSERT_EQ (appended, scannedChain (segments, i)) << "chain " << i;
        total += appended.size();
    }
    EXPECT_GT (total, segments.size());
}

TEST (Hatching, ChainsBecomeFiveJitteredStrokes)
{
    const auto picture = solidPicture (60, 30, opaqueRed);
    const std::vector<SxSegment> segments = {
        { { 0.0f, 10.0f }, { 20.0f, 10.0f } },
        { { 21.0f, 10.0f }, { 41.0f, 10.0f } }, // continues the first
        { { 45.0f, 25.0f }, { 52.0f, 25.0f } }, // alone and only 7 long
    };

    for (int seed : { 0, 1, 7, 1234 })
    {
        // Stride 2: the chain from segment 0 gives five strokes, the short segment none.
        std::vector<SxStroke> strokes;
        corvane::hatchingStrokesFromSegments (picture.get(), segments, strokes, 100.0f, seed, 6.0f);
        ASSERT_EQ (strokes.size(), 5u);
        for (const auto& s : strokes)
        {
            EXPECT_EQ (s.getDiameter(), 6.0f);
            EXPECT_EQ (s.getOpacity(), 1.0f);
            EXPECT_EQ (s.getSoftness(), 1.0f);
            EXPECT_EQ (s.getColor(), opaqueRed);
        }

        // Neighbouring parts share their end points.
        for (std::size_t q = 0; q + 1 < 5; ++q)
        {
            EXPECT_EQ (strokes[q].mLine.back().x, strokes[q + 1].mLine.front().x);
            EXPECT_EQ (strokes[q].mLine.back().y, strokes[q + 1].mLine.front().y);
        }

        // The chain starts at the first anchor moved by the jitter.
        const auto first = strokes[0].mLine.front();
        EXPECT_NEAR (first.x, -2.5f + 5.0f * corvane::positionRandom (1, seed), 1e-4f);
        EXPECT_NEAR (first.y, 10.0f - 2.5f + 5.0f * corvane::positionRandom (0, seed), 1e-4f);
        EXPECT_LE (std::abs (first.x), 2.5f);
        EXPECT_LE (std::abs (first.y - 10.0f), 2.5f);
    }

    // A lone segment longer than 10 is one straight stroke coloured at its end.
    auto twoColours = solidPicture (60, 30, opaqueRed);
    twoColours->setPixel ({ 255, 1, 2, 3 }, 41, 10);
    std::vector<SxStroke> straight;
    corvane::hatchingStrokesFromSegments (twoColours.get(), { segments[1] }, straight, 100.0f, 0, 6.0f);
    ASSERT_EQ (straight.size(), 1u);
    ASSERT_EQ (straight[0].mLine.size(), 2u);
    EXPECT_EQ (straight[0].mLine[0].x, 21.0f);
    EXPECT_EQ (straight[0].mLine[1].x, 41.0f);
    EXPECT_EQ (straight[0].getColor(), SxRgbaPixel (255, 1, 2, 3));
    EXPECT_EQ (straight[0].getDiameter(), 6.0f);
}

TEST (Hatching, AnglesDoNotWrapAround)
{
    // Two segments heading up, one a little left of straight up and one a little right:
    // their angles lie near +pi and -pi, so they do not chain.
    const auto picture = solidPicture (40, 60, opaqueRed);
    const std::vector<SxSegment> segments = {
        { { 20.0f, 50.0f }, { 20.5f, 30.0f } },
        { { 20.5f, 29.0f }, { 19.5f, 9.0f } },
    };
    std::vector<SxStroke> strokes;
    corvane::hatchingStrokesFromSegments (picture.get(), segments, strokes, 100.0f, 3, 4.0f);
    ASSERT_EQ (strokes.size(), 2u);
    EXPECT_EQ (strokes[0].mLine.size(), 2u);
    EXPECT_EQ (strokes[1].mLine.size(), 2u);
}

TEST (Hatching, GeneratorsAreRepeatableAndFollowEdges)
{
    const auto picture = shapesPicture (160, 120);
    const SxBrush brush (5, 1.0f, 1.0f);

    std::vector<SxStroke> first, again;
    corvane::extractHatching (picture.get(), first, 100.0f, 4, 10.0f, brush);
    corvane::extractHatching (picture.get(), again, 100.0f, 4, 10.0f, brush);
    ASSERT_FALSE (first.empty());
    EXPECT_TRUE (sameStrokes (first, again));

    for (const auto& s : first)
        EXPECT_EQ (s.getDiameter(), 5.0f);

    std::vector<SxStroke> fromEdges, edgesAgain;
    corvane::extractHatchingFromEdges (picture.get(), fromEdges, 100.0f, 4, brush, 0.2f);
    corvane::extractHatchingFromEdges (picture.get(), edgesAgain, 100.0f, 4, brush, 0.2f);
    ASSERT_FALSE (fromEdges.empty());
    EXPECT_TRUE (sameStrokes (fromEdges, edgesAgain));

    // Fewer chains at a lower density; density 0 runs too.
    std::vector<SxStroke> sparse, none;
    corvane::extractHatching (picture.get(), sparse, 20.0f, 4, 10.0f, brush);
    EXPECT_LT (sparse.size(), first.size());
    corvane::extractHatching (picture.get(), none, 0.0f, 4, 10.0f, brush);

    // A flat picture has no edges: no segments, no strokes.
    std::vector<SxStroke> flat;
    corvane::extractHatching (solidPicture (80, 60, { 255, 128, 128, 128 }).get(), flat, 100.0f, 4, 10.0f, brush);
    corvane::extractHatchingFromEdges (solidPicture (80, 60, { 255, 128, 128, 128 }).get(), flat, 100.0f, 4, brush, 0.2f);
    EXPECT_TRUE (flat.empty());
}

TEST (Hatching, SameStrokesOnAnyNumberOfThreads)
{
    const auto picture = shapesPicture (150, 100);
    const SxBrush brush (4, 1.0f, 1.0f);
    std::vector<SxStroke> reference;
    {
        const corvane::ScopedRowBandThreadCount one (1);
        const corvane::ScopedCpuCountOverride oneCpu (1);
        corvane::extractHatching (picture.get(), reference, 100.0f, 2, 8.0f, brush);
        corvane::extractHatchingFromEdges (picture.get(), reference, 100.0f, 2, brush, 0.3f);
    }
    ASSERT_FALSE (reference.empty());

    for (int threads : { 2, 4, 8 })
    {
        const corvane::ScopedRowBandThreadCount count (threads);
        const corvane::ScopedCpuCountOverride cpus (threads);
        std::vector<SxStroke> strokes;
        corvane::extractHatching (picture.get(), strokes, 100.0f, 2, 8.0f, brush);
        corvane::extractHatchingFromEdges (picture.get(), strokes, 100.0f, 2, brush, 0.3f);
        EXPECT_TRUE (sameStrokes (strokes, reference)) << threads << " threads";
    }
}
