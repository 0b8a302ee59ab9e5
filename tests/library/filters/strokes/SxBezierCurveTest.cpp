#include "library/filters/strokes/SxBezierCurve.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SxBezierCurvePoint onAnchor (float x, float y)
{
    const SxPathPoint p (x, y);
    return { p, p, p };
}

SxBezierCurve lineCurve (std::initializer_list<SxPathPoint> anchors, bool closed = false)
{
    SxBezierCurve curve;
    for (auto p : anchors)
        curve.points.push_back (onAnchor (p.x, p.y));
    curve.closed = closed;
    return curve;
}

} // namespace

TEST (StrokeModel, DefaultsAndCopies)
{
    const SxStroke plain;
    EXPECT_TRUE (plain.mLine.empty());
    EXPECT_EQ (plain.getColor(), SxRgbaPixel (255, 255, 255, 255));
    EXPECT_EQ (plain.getOpacity(), 1.0f);
    EXPECT_EQ (plain.getDiameter(), 10.0f);
    EXPECT_EQ (plain.getSoftness(), 1.0f);
    EXPECT_EQ (plain.strokeStyle, 0);

    auto source = std::make_unique<SxStroke> (std::vector<SxPathPoint> { { 1, 2 }, { 3, 4 } }, SxRgbaPixel (9, 8, 7, 6), 0.5f);
    EXPECT_EQ (source->getDiameter(), 10.0f);
    EXPECT_EQ (source->getSoftness(), 1.0f);
    const SxStroke copy (*source);
    source.reset();
    ASSERT_EQ (copy.mLine.size(), 2u);
    EXPECT_EQ (copy.mLine[1].y, 4.0f);
    EXPECT_EQ (copy.getColor(), SxRgbaPixel (9, 8, 7, 6));
    EXPECT_EQ (copy.getOpacity(), 0.5f);
}

TEST (BezierCurve, FlattenSamplesEverySegment)
{
    // Handles on the anchors: a straight run of n + 1 points from anchor 0 to anchor 1
    // (eased, so not evenly spaced).
    std::vector<SxPathPoint> line;
    lineCurve ({ { 0, 0 }, { 100, 50 } }).flatten (line, 10.0f);
    ASSERT_EQ (line.size(), 11u);
    EXPECT_EQ (line.front().x, 0.0f);
    EXPECT_EQ (line.back().x, 100.0f);
    EXPECT_EQ (line.back().y, 50.0f);
    for (std::size_t i = 1; i < line.size(); ++i)
    {
        EXPECT_NEAR (line[i].y, line[i].x / 2.0f, 1e-3f);
        EXPECT_GT (line[i].x, line[i - 1].x);
        EXPECT_EQ (line[i].weight, 1.0f);
    }
    EXPECT_NEAR (line[5].x, 50.0f, 1e-3f);

    // Three anchors: both segments emit the joint.
    std::vector<SxPathPoint> joint;
    lineCurve ({ { 0, 0 }, { 10, 0 }, { 20, 0 } }).flatten (joint, 2.0f);
    ASSERT_EQ (joint.size(), 6u);
    EXPECT_EQ (joint[2].x, 10.0f);
    EXPECT_EQ (joint[3].x, 10.0f);

    // A closed lone anchor loops out to its outgoing handle and back; the loop's end
    // misses the start by rounding at most, so the first point closes it.
    SxBezierCurve loop;
    loop.points.emplace_back (SxPathPoint (5, 5), SxPathPoint (0, 0), SxPathPoint (25, 5));
    loop.closed = true;
    std::vector<SxPathPoint> loopPoints;
    loop.flatten (loopPoints, 4.0f);
    ASSERT_GE (loopPoints.size(), 5u);
    EXPECT_EQ (loopPoints.front().x, 5.0f);
    EXPECT_GT (loopPoints[2].x, 5.0f); // out toward the handle
    EXPECT_EQ (loopPoints.back().x, loopPoints.front().x);
    EXPECT_EQ (loopPoints.back().y, loopPoints.front().y);

    // A closed square's last segment runs back to the first anchor.
    std::vector<SxPathPoint> square;
    lineCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true).flatten (square, 1.0f);
    ASSERT_EQ (square.size(), 8u);
    EXPECT_EQ (square[6].x, 0.0f);
    EXPECT_EQ (square[6].y, 10.0f);
    EXPECT_EQ (square[7].y, 0.0f);

    // Sample counts that would never end the loop append nothing, as does an empty curve.
    for (float bad : { 0.0f, -3.0f, NAN, INFINITY })
    {
        std::vector<SxPathPoint> none;
        lineCurve ({ { 0, 0 }, { 1, 1 } }).flatten (none, bad);
        EXPECT_TRUE (none.empty()) << bad;
        std::vector<std::vector<SxPathPoint>> pieces;
        lineCurve ({ { 0, 0 }, { 1, 1 } }).chopByArcLength (pieces, 0.1f, bad);
        EXPECT_TRUE (pieces.empty()) << bad;
        lineCurve ({ { 0, 0 }, { 1, 1 } }).interpolateAnchors (none, bad);
        EXPECT_TRUE (none.empty()) << bad;
    }
    std::vector<SxPathPoint> none;
    SxBezierCurve().flatten (none, 10.0f);
    SxBezierCurve().interpolateAnchors (none, 10.0f);
    EXPECT_TRUE (none.empty());
}

TEST (BezierCurve, ChopByArcLength)
{
    // Handles at the thirds make the samples 10 apart; a piece ends on the sample that
    // passes 25 and the next starts there.
    auto line = lineCurve ({ { 0, 0 }, { 100, 0 } });
    line.points[0].mHandle2 = SxPathPoint (100.0f / 3.0f, 0.0f);
    line.points[1].mHandle1 = SxPathPoint (200.0f / 3.0f, 0.0f);

    std::vector<std::vector<SxPathPoint>> pieces;
    line.chopByArcLength (pieces, 25.0f, 10.0f);
    ASSERT_EQ (pieces.size(), 3u);
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        ASSERT_EQ (pieces[i].size(), 4u);
        EXPECT_NEAR (pieces[i].back().x, 30.0f * (float) (i + 1), 1e-3f);
        if (i > 0)
        {
            EXPECT_EQ (pieces[i].front().x, pieces[i - 1].back().x);
        }
    }

    std::vector<std::vector<SxPathPoint>> longer;
    line.chopByArcLength (longer, 150.0f, 10.0f);
    EXPECT_TRUE (longer.empty());

    // An open lone anchor has nothing to chop.
    lineCurve ({ { 5, 5 } }).chopByArcLength (longer, 0.0f, 10.0f);
    EXPECT_TRUE (longer.empty());
}

TEST (BezierCurve, InterpolateAnchorsPassesThroughThem)
{
    const auto curve = lineCurve ({ { 0, 0 }, { 40, 10 }, { 80, -10 }, { 120, 0 } });
    std::vector<SxPathPoint> path;
    curve.interpolateAnchors (path, 4.0f);

    // Open: pieces 0..2 of five samples each, every piece from anchor j to anchor j + 1.
    ASSERT_EQ (path.size(), 15u);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_NEAR (path[(std::size_t) j * 5].x, curve.points[(std::size_t) j].mAnchor.x, 1e-3f);
        EXPECT_NEAR (path[(std::size_t) j * 5 + 4].x, curve.points[(std::size_t) j + 1].mAnchor.x, 1e-3f);
        EXPECT_NEAR (path[(std::size_t) j * 5 + 4].y, curve.points[(std::size_t) j + 1].mAnchor.y, 1e-3f);
    }

    // A lone open anchor: the appended copy is anchor 0, so one piece stays on it.
    std::vector<SxPathPoint> lone;
    lineCurve ({ { 7, 9 } }).interpolateAnchors (lone, 2.0f);
    ASSERT_EQ (lone.size(), 3u);
    for (auto p : lone)
    {
        EXPECT_EQ (p.x, 7.0f);
        EXPECT_EQ (p.y, 9.0f);
    }

    // Closed: one piece more, running back to the last segment's first anchor.
    std::vector<SxPathPoint> closedPath;
    lineCurve ({ { 0, 0 }, { 40, 10 }, { 80, -10 } }, true).interpolateAnchors (closedPath, 4.0f);
    EXPECT_EQ (closedPath.size(), 15u);
}

TEST (BezierCurve, BoundsLengthAndMoves)
{
    auto far = lineCurve ({ { 6000, 6000 }, { 7000, 7000 } });
    const auto centre = far.getBoundsCenter();
    EXPECT_EQ (centre.x, 6500.0f);
    EXPECT_EQ (centre.y, 6500.0f);

    // Handle 1 of the first point and handle 2 of the last do not count.
    SxBezierCurve handles;
    handles.points.emplace_back (SxPathPoint (0, 0), SxPathPoint (-100, -100), SxPathPoint (10, 20));
    handles.points.emplace_back (SxPathPoint (10, 0), SxPathPoint (5, -20), SxPathPoint (900, 900));
    EXPECT_EQ (handles.getBoundsCenter().x, 5.0f);
    EXPECT_EQ (handles.getBoundsCenter().y, 0.0f);

    const auto steps = lineCurve ({ { 0, 0 }, { 3, 4 }, { 3, 10 } });
    EXPECT_TRUE (steps.isShorterThan (11.0f));
    EXPECT_FALSE (steps.isShorterThan (10.9f));
    EXPECT_TRUE (lineCurve ({ { 1, 1 } }).isShorterThan (0.0f));

    handles.translate (1.0f, -2.0f);
    EXPECT_EQ (handles.points[1].mHandle1.x, 6.0f);
    EXPECT_EQ (handles.points[1].mHandle2.y, 898.0f);

    // A quarter turn about (1, 1), doubled: (3, 1) goes to (1, 5). Weights reset to 1.
    SxBezierCurve turn;
    SxPathPoint heavy (3, 1, 7.0f);
    heavy.extra[0] = 5;
    turn.points.emplace_back (heavy, heavy, heavy);
    turn.rotateAndScale (M_PI / 2.0, SxPathPoint (1, 1), 2.0f);
    for (auto p : { turn.points[0].mAnchor, turn.points[0].mHandle2 })
    {
        EXPECT_NEAR (p.x, 1.0f, 1e-5f);
        EXPECT_NEAR (p.y, 5.0f, 1e-5f);
        EXPECT_EQ (p.weight, 1.0f);
        EXPECT_EQ (p.extra[0], 0u);
    }
}

TEST (BezierCurve, SmoothAndRelax)
{
    // A right angle at (10, 0): the handles line up with the neighbours' chord.
    auto corner = lineCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    corner.smoothHandles (1.0f);
    const float u = std::sqrt (0.5f);
    EXPECT_NEAR (corner.points[1].mHandle1.x, 10.0f - u * 5.0f, 1e-4f);
    EXPECT_NEAR (corner.points[1].mHandle1.y, -u * 5.0f, 1e-4f);
    EXPECT_NEAR (corner.points[1].mHandle2.x, 10.0f + u * 5.0f, 1e-4f);
    EXPECT_NEAR (corner.points[1].mHandle2.y, u * 5.0f, 1e-4f);
    EXPECT_EQ (corner.points[0].mHandle2.x, 0.0f); // end points keep theirs
    EXPECT_EQ (corner.points[2].mHandle1.y, 10.0f);

    // Half strength goes half way from the old handle.
    auto half = lineCurve ({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    half.smoothHandles (0.5f);
    EXPECT_NEAR (half.points[1].mHandle2.x, 10.0f + u * 2.5f, 1e-4f);

    // Coinciding neighbours leave the handles alone (no division by zero).
    SxBezierCurve spike;
    spike.points = { onAnchor (0, 0), onAnchor (5, 5), onAnchor (0, 0) };
    spike.points[1].mHandle1 = SxPathPoint (1, 2);
    spike.smoothHandles (1.0f);
    EXPECT_EQ (spike.points[1].mHandle1.x, 1.0f);
    EXPECT_EQ (spike.points[1].mHandle2.x, 5.0f);

    // Relaxing works in place: anchor 2 sees the relaxed anchor 1.
    auto zigzag = lineCurve ({ { 0, 0 }, { 10, 10 }, { 20, 0 }, { 30, 10 } });
    zigzag.relaxAnchors (1.0f);
    EXPECT_EQ (zigzag.points[1].mAnchor.y, 0.0f);
    EXPECT_EQ (zigzag.points[2].mAnchor.y, 5.0f);
    EXPECT_EQ (zigzag.points[3].mAnchor.y, 10.0f);

    SxBezierCurve empty;
    empty.smoothHandles (1.0f);
    empty.relaxAnchors (1.0f);
    EXPECT_TRUE (empty.points.empty());
}

TEST (BezierCurve, RemoveCloseAnchorsAndSplit)
{
    auto dense = lineCurve ({ { 0, 0 }, { 1, 0 }, { 5, 0 }, { 6, 0 }, { 7, 0 } });
    dense.removeCloseAnchors (4.0f);
    ASSERT_EQ (dense.points.size(), 3u); // 0, 5 and the last point whatever its distance
    EXPECT_EQ (dense.points[1].mAnchor.x, 5.0f);
    EXPECT_EQ (dense.points[2].mAnchor.x, 7.0f);

    const auto three = lineCurve ({ { 0, 0 }, { 100, 0 }, { 200, 0 } });
    const auto anchorsOf = [] (const SxBezierCurve& c)
    {
        std::vector<float> xs;
        for (const auto& p : c.points)
            xs.push_back (p.mAnchor.x);
        return xs;
    };

    struct Case
    {
        float length;
        std::vector<std::vector<float>> expected;
    };
    const Case cases[] = {
        { 150.0f, { { 0, 100, 200 } } }, // the cut falls on the last anchor
        { 250.0f, { { 0, 100, 200, 200 } } },
        { 50.0f, { { 0, 100 }, { 100, 200 } } },
    };

    for (const auto& c : cases)
    {
        const auto pieces = three.splitByLength (c.length);
        ASSERT_EQ (pieces.size(), c.expected.size()) << c.length;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            EXPECT_EQ (anchorsOf (*pieces[i]), c.expected[i]) << c.length;
            EXPECT_FALSE (pieces[i]->closed);
            EXPECT_TRUE (pieces[i]->positivePath);
        }
    }

    EXPECT_TRUE (lineCurve ({ { 1, 1 } }).splitByLength (10.0f).empty());
    EXPECT_EQ (three.points.size(), 3u);
}

TEST (BezierCurve, PropertySetRoundTrip)
{
    SxBezierCurve curve;
    curve.closed = true;
    curve.positivePath = false;
    for (int i = 0; i < 12; ++i)
        curve.points.emplace_back (SxPathPoint (1.0f / 3.0f + (float) i, -2.5f * (float) i),
                                   SxPathPoint (123456.789f, (float) i),
                                   SxPathPoint (0.001234567f, -7.0f));

    SxPropertySet parent;
    curve.saveToPropertySet (parent, "curve");
    const auto nested = parent.getPropertySet ("curve");
    EXPECT_EQ (nested.getIntValue ("PointCount"), 12);
    EXPECT_TRUE (nested.containsKey ("10mAnchor.x"));
    EXPECT_TRUE (nested.containsKey ("10mHandle2.y"));

    SxBezierCurve loaded;
    loaded.loadFromPropertySet (parent, "curve");
    EXPECT_TRUE (loaded.closed);
    EXPECT_FALSE (loaded.positivePath);
    ASSERT_EQ (loaded.points.size(), 12u);

    const auto near6 = [] (float a, float b)
    { return std::abs (a - b) <= std::abs (b) * 5e-6f + 1e-30f; };
    for (std::size_t i = 0; i < 12; ++i)
    {
        const auto& a = curve.points[i];
        const auto& b = loaded.points[i];
        for (auto [got, want] : { std::pair { b.mAnchor, a.mAnchor }, std::pair { b.mHandle1, a.mHandle1 }, std::pair { b.mHandle2, a.mHandle2 } })
        {
            EXPECT_TRUE (near6 (got.x, want.x)) << i << ": " << got.x << " vs " << want.x;
            EXPECT_TRUE (near6 (got.y, want.y)) << i << ": " << got.y << " vs " << want.y;
            EXPECT_EQ (got.weight, 1.0f);
        }
    }

    // A missing key leaves the curve as it was.
    loaded.loadFromPropertySet (parent, "other");
    EXPECT_EQ (loaded.points.size(), 12u);
}

TEST (BezierCurve, DamagedPointCountLoadsPromptly)
{
    struct Case
    {
        const char* count;
        std::size_t expected;
    };
    // Two stored points among nine entries; the count is believed only as far as the
    // set's entries go, and missing points read as zero.
    const Case cases[] = { { "2000000000", 15 }, { "99999999999", 15 }, { "-5", 0 }, { "2", 2 }, { "nonsense", 0 } };

    for (const auto& c : cases)
    {
        SxBezierCurve two;
        two.points = { onAnchor (1, 2), onAnchor (3, 4) };
        SxPropertySet parent;
        two.saveToPropertySet (parent, "curve");
        auto nested = parent.getPropertySet ("curve");
        nested.setValue ("PointCount", juce::var (c.count));
        parent.setPropertySet ("curve", nested);

        SxBezierCurve loaded;
        loaded.loadFromPropertySet (parent, "curve");
        ASSERT_EQ (loaded.points.size(), c.expected) << c.count;
        if (c.expected >= 2)
        {
            EXPECT_EQ (loaded.points[1].mAnchor.y, 4.0f);
            if (c.expected > 2)
            {
                EXPECT_EQ (loaded.points.back().mAnchor.x, 0.0f);
            }
        }
    }

    // Keys are read by their plain decimal index only; a padded one is another key.
    {
        SxBezierCurve one;
        one.points = { onAnchor (1, 2) };
        SxPropertySet parent;
        one.saveToPropertySet (parent, "curve");
        auto nested = parent.getPropertySet ("curve");
        nested.setValue ("PointCount", juce::var ("2"));
        nested.setValue ("01mAnchor.x", juce::var ("9"));
        nested.setValue ("1mAnchor.y", juce::var ("inf"));
        nested.setValue ("1mHandle2.x", juce::var ("7"));
        parent.setPropertySet ("curve", nested);

        SxBezierCurve loaded;
        loaded.loadFromPropertySet (parent, "curve");
        ASSERT_EQ (loaded.points.size(), 2u);
        EXPECT_EQ (loaded.points[0].mAnchor.y, 2.0f);
        EXPECT_EQ (loaded.points[1].mAnchor.x, 0.0f);
        EXPECT_EQ (loaded.points[1].mAnchor.y, 0.0f);
        EXPECT_EQ (loaded.points[1].mHandle2.x, 7.0f);
    }

    // A huge count over a long curve: both ways take one pass over the keys.
    {
        SxBezierCurve traced;
        for (int i = 0; i < 5000; ++i)
            traced.points.push_back (onAnchor ((float) i, (float) (i % 7)));
        SxPropertySet parent;
        traced.saveToPropertySet (parent, "curve");
        auto nested = parent.getPropertySet ("curve");
        nested.setValue ("PointCount", juce::var ("2000000000"));
        parent.setPropertySet ("curve", nested);

        SxBezierCurve loaded;
        loaded.loadFromPropertySet (parent, "curve");
        ASSERT_EQ (loaded.points.size(), 5000u * 6u + 3u);
        EXPECT_EQ (loaded.points[4999].mAnchor.x, 4999.0f);
        EXPECT_EQ (loaded.points[4999].mHandle1.y, 4999.0f - 7.0f * 714.0f);
        EXPECT_EQ (loaded.points[5000].mAnchor.x, 0.0f);
    }

    // Text that is not XML is refused and leaves the curve alone.
    SxPropertySet broken;
    broken.setValue ("curve", juce::var ("<!DOCTYPE x [<!ENTITY a 'b'>]><x/>"));
    SxBezierCurve kept;
    kept.points = { onAnchor (1, 1) };
    kept.loadFromPropertySet (broken, "curve");
    EXPECT_EQ (kept.points.size(), 1u);
}
