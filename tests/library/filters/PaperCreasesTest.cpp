/*
 * Checks the crease renderers by drawing into small zero-filled height fields and comparing the
 * resulting floats. Each Field owns its pixels and lends them to the height field object the
 * renderers write through, so a test draws via view() and then reads values or at(). Several
 * comparisons are exact, between two runs that must agree, and some tests also require a non-zero
 * height so that two blank results can't pass as a match.
 */
#include "library/filters/PaperCreases.h"

#include "FilterTestSupport.h"
#include "platform/CpuCount.h"

#include <cmath>

namespace corvane::test
{
namespace
{
    struct Field
    {
        Field (int w, int h) : width (w), height (h), values ((std::size_t) w * (std::size_t) h), field (SxHeightField::borrow (values.data(), w, h)) {}

        // The renderers take the height field itself.
        CreaseHeights view() { return &field; }
        // Row-major lookup without a bounds check: in a field 64 wide, at (14, 10) reads index 10
        // * 64 + 14 = 654.
        float at (int x, int y) const { return values[(std::size_t) y * (std::size_t) width + (std::size_t) x]; }

        int width, height;
        // Must stay declared before the height field: members are built in declaration order, and
        // borrow() needs the buffer to exist. Resizing it later could move the floats away from
        // the pointer that was lent.
        std::vector<float> values;
        SxHeightField field;
    };

    // The seed is fixed, so two renders with equal arguments can be compared float for float.
    // Callers pass types 0 and 1 a width below 1, and types 2 and 9 a width of 6 or more.
    SxCreaseData styleOf (int type, int wayUp, float width, float uneven = 0.25f)
    {
        SxCreaseData s;
        s.mCreaseType = type;
        s.mWayup = wayUp;
        s.mWidth = width;
        s.mUneven = uneven;
        s.mDepth = 0.6f;
        s.mSeed = 11;
        return s;
    }

    SxSegment segment (float x1, float y1, float x2, float y2)
    {
        return SxSegment (SxPathPoint (x1, y1), SxPathPoint (x2, y2));
    }

    // Every style type over a mix of segments, with both fields and a texture.
    void renderMix (Field& heights, Field& second, const SxImageAlphaByte* texture)
    {
        // Several of these lines cross, for example the vertical one at x = 40 and the first one
        // near y = 29, so pixels reached by more than one crease are compared too.
        const SxSegmentList segments { segment (5, 7, 90, 60), segment (80, 3, 10, 70), segment (40, 10, 40, 70), segment (3, 50, 95, 52), segment (20, 20, 70, 25) };
        const SxCreaseStyleList styles { styleOf (0, 1, 0.25f), styleOf (1, 0, 0.1f), styleOf (2, 1, 12.0f), styleOf (9, 0, 9.0f), styleOf (1, 1, 0.3f, 0.0f) };
        renderCreases (heights.view(), second.view(), segments, styles, texture);
    }
} // namespace

TEST (PaperCreases, BandsGiveTheSameHeights)
{
    const auto texture = randomMask (37, 29, 5);
    Field oneHeights (97, 73), oneSecond (97, 73);
    {
        // The override lasts only for this block, so the reference is drawn with one CPU and the
        // loop below sets its own counts.
        const ScopedCpuCountOverride cpus (1);
        renderMix (oneHeights, oneSecond, texture.get());
    }

    // 200 is more than the 73 rows of the field, which covers having more CPUs than rows to share
    // out.
    for (const int bands : { 2, 3, 4, 8, 200 })
    {
        const ScopedCpuCountOverride cpus (bands);
        // New zeroed fields for each count, so nothing drawn in an earlier pass can carry over
        // into the comparison.
        Field heights (97, 73), second (97, 73);
        renderMix (heights, second, texture.get());
        // No tolerance: even a rounding difference from adding the same terms in another order
        // fails here.
        EXPECT_EQ (heights.values, oneHeights.values) << bands;
        EXPECT_EQ (second.values, oneSecond.values) << bands;
    }

    // Equal fields prove little if they are all zero, so at least one height of the reference must
    // have changed.
    bool touched = false;

    for (const float v : oneHeights.values)
    {
        ASSERT_TRUE (std::isfinite (v));
        touched = touched || v != 0.0f;
    }

    EXPECT_TRUE (touched);
}

TEST (PaperCreases, WayUpFlipsTheSign)
{
    for (const int type : { 0, 1, 2, 9 })
    {
        SCOPED_TRACE (type);
        // Types 0 and 1 take a fractional width here, the others a width of 10, so that each type
        // leaves a visible mark for the check at the end of the loop.
        const float width = type < 2 ? 0.2f : 10.0f;
        Field down (80, 60), up (80, 60), secondDown (80, 60), secondUp (80, 60);
        const SxSegmentList segments { segment (10, 12, 70, 45) };
        renderCreases (down.view(), secondDown.view(), segments, { styleOf (type, 0, width) }, nullptr);
        renderCreases (up.view(), secondUp.view(), segments, { styleOf (type, 1, width) }, nullptr);

        bool any = false;

        for (std::size_t i = 0; i < down.values.size(); ++i)
        {
            // Pixels no crease touched pass as well, since 0.0f and -0.0f compare equal.
            ASSERT_EQ (down.values[i], -up.values[i]);
            ASSERT_EQ (secondDown.values[i], -secondUp.values[i]);
            any = any || up.values[i] != 0.0f;
        }

        EXPECT_TRUE (any);
    }
}

TEST (PaperCreases, WhereEachTypeDraws)
{
    const int w = 64, h = 48;
    // A diagonal with pixels exactly on the line.
    const SxSegmentList diagonal { segment (4, 4, 44, 44) };

    // Type 2 writes only the perp < 0 side (x > y for this line).
    {
        Field heights (w, h), second (w, h);
        renderCreases (heights.view(), second.view(), diagonal, { styleOf (2, 1, 8.0f) }, nullptr);

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                // The line runs along x == y, so this condition covers the pixels exactly on it as
                // well as the side below.
                if (y >= x)
                {
                    ASSERT_EQ (heights.at (x, y), 0.0f) << x << "," << y;
                }
            }
        }

        // Pixel (14, 10) is on the x > y side, 4 / sqrt (2) or about 2.8 px from the line, well
        // inside the width of 8. The second field holds the opposite sign at a quarter of the
        // strength.
        EXPECT_NE (heights.at (14, 10), 0.0f);
        EXPECT_EQ (second.at (14, 10), -0.25f * heights.at (14, 10));
    }

    // Types 0 and 1 never reach the last row and column, even for a line along them.
    for (const int type : { 0, 1 })
    {
        // The two segments lie exactly on column 63 and row 47, the last of each.
        Field heights (w, h), second (w, h);
        renderCreases (heights.view(), second.view(), { segment (w - 1, 0, w - 1, h - 1), segment (0, h - 1, w - 1, h - 1) }, { styleOf (type, 1, 0.3f), styleOf (type, 1, 0.3f) }, nullptr);

        for (int x = 0; x < w; ++x)
            ASSERT_EQ (heights.at (x, h - 1), 0.0f);

        for (int y = 0; y < h; ++y)
            ASSERT_EQ (heights.at (w - 1, y), 0.0f);

        // The column next to the border line is drawn, so the zeros above come from the excluded
        // edge and not from a crease that was skipped altogether.
        EXPECT_NE (heights.at (w - 2, h / 2), 0.0f) << type;
    }

    // Unlisted types and the corner fold draw nothing here.
    for (const int type : { 3, 5, -1, 100 })
    {
        Field heights (w, h), second (w, h);
        renderCreases (heights.view(), second.view(), diagonal, { styleOf (type, 1, 0.3f) }, nullptr);
        // A vector built from a size alone holds zeros, so this compares the field with an
        // untouched one.
        EXPECT_EQ (heights.values, std::vector<float> (heights.values.size())) << type;
    }

    // Grooves and folds at the default fractional width (no whole pixel of reach) stay
    // finite on the line itself.
    for (const int type : { 2, 9 })
    {
        Field heights (w, h), second (w, h);
        // Only the type is set; the width and the rest keep the defaults of the struct, which
        // styleOf would overwrite.
        SxCreaseData style;
        style.mCreaseType = type;
        renderCreases (heights.view(), second.view(), diagonal, { style }, nullptr);

        for (const float v : heights.values)
            ASSERT_TRUE (std::isfinite (v)) << type;

        for (const float v : second.values)
            ASSERT_TRUE (std::isfinite (v)) << type;
    }
}

TEST (PaperCreases, AxisAlignedSegmentsDrawAsIfNudged)
{
    struct Case
    {
        // The nudged segment moves one end by 0.01 px, so it is no longer exactly horizontal or
        // vertical, yet the heights must come out identical.
        SxSegment exact, nudged;
    };

    const Case cases[] = {
        { segment (5, 20, 55, 20), segment (5, 20, 55, 20.01f) },
        { segment (30, 3, 30, 40), segment (30, 3, 30.01f, 40) },
    };

    for (const auto& c : cases)
    {
        for (const int type : { 0, 2, 9 })
        {
            Field a (64, 48), b (64, 48), sa (64, 48), sb (64, 48);
            // The width follows the type as in the other tests: a fraction for type 0, 6 for types
            // 2 and 9.
            const float width = type == 0 ? 0.2f : 6.0f;
            renderCreases (a.view(), sa.view(), { c.exact }, { styleOf (type, 1, width) }, nullptr);
            renderCreases (b.view(), sb.view(), { c.nudged }, { styleOf (type, 1, width) }, nullptr);
            EXPECT_EQ (a.values, b.values) << type;
        }
    }
}

TEST (PaperCreases, RidgeUsesTheRawStyle)
{
    Field heights (64, 48);
    // Unevenness and bumps are set to zero so that the profile across the line can be predicted
    // from depth and reach alone.
    auto style = styleOf (1, 1, 0.1f, 0.0f);
    style.mBumps = 0.0f;
    style.mDepth = 2.0f;
    renderCreaseRidge (segment (10, 24, 54, 24), heights.view(), style, nullptr);

    // The reach is 6 px: near the full depth on the line (the crest is rounded), nothing
    // beyond 0.75 of the reach.
    EXPECT_NEAR (heights.at (30, 24), 2.0f, 0.1f);
    // 0.75 of the 6 px reach is 4.5 px, so a pixel 5 rows off the line is outside the ridge and
    // one 3 rows off is inside.
    EXPECT_EQ (heights.at (30, 24 + 5), 0.0f);
    EXPECT_GT (heights.at (30, 24 + 3), 0.0f);
}

TEST (PaperCreases, ExtendToRectReachesTheBorder)
{
    const SxDirtyRect border { 0.0f, 0.0f, 99.0f, 49.0f };
    // This line is y = x / 2. Going back it meets the corner (0, 0); going forward it reaches the
    // bottom edge y = 49 at x = 98, before the right edge at x = 99.
    auto s = segment (40, 20, 60, 30);
    ASSERT_TRUE (s.extendToRect (border));
    EXPECT_NEAR (s.mPt1.x, 0.0f, 1e-3f);
    EXPECT_NEAR (s.mPt1.y, 0.0f, 1e-3f);
    EXPECT_NEAR (s.mPt2.x, 98.0f, 1e-3f);
    EXPECT_NEAR (s.mPt2.y, 49.0f, 1e-3f);

    // A line that misses the rectangle is left alone.
    auto away = segment (200, 200, 210, 180);
    // This line is y = 600 - 2x, which is still at y = 402 where x = 99, far below the rectangle.
    EXPECT_FALSE (away.extendToRect (border));
    EXPECT_EQ (away.mPt1.x, 200.0f);
}

TEST (PaperCreases, CornerFoldClearsThePartAndMarksTheFlap)
{
    const int w = 64, h = 48;
    const SxRgbaPixel paper { 255, 90, 120, 150 };

    // Either direction of the line folds the smaller corner.
    for (const auto& line : { segment (0, 20, 20, 0), segment (20, 0, 0, 20) })
    {
        SCOPED_TRACE (line.mPt1.x);
        auto picture = solidPicture (w, h, paper);
        auto flap = std::make_unique<SxImageRgbaBytes> (w, h);
        Field heights (w, h);

        renderCreaseFolds (picture.get(), flap.get(), heights.view(), { line }, { styleOf (3, 1, 0.25f) }, nullptr, 1.0f);

        // The corner is folded away, the far side is untouched.
        EXPECT_EQ (picture->getPixel (2, 2), SxRgbaPixel());
        EXPECT_EQ (picture->getPixel (5, 8), SxRgbaPixel());
        EXPECT_EQ (picture->getPixel (40, 30), paper);
        EXPECT_EQ (picture->getPixel (12, 12), paper);

        // The flap lies over the line on the kept side, red, as opaque as the part it mirrors.
        EXPECT_EQ (flap->getPixel (12, 12), (SxRgbaPixel { 255, 255, 0, 0 }));
        EXPECT_EQ (flap->getPixel (40, 30), SxRgbaPixel());
        EXPECT_GT (heights.at (12, 12), 0.0f);
        EXPECT_EQ (heights.at (40, 30), 0.0f);
    }

    // Other types are not folded.
    auto untouched = solidPicture (w, h, paper);
    auto flap = std::make_unique<SxImageRgbaBytes> (w, h);
    Field heights (w, h);
    // The same line as in the first fold above, so only the type in the style can keep the corner
    // in place.
    renderCreaseFolds (untouched.get(), flap.get(), heights.view(), { segment (0, 20, 20, 0) }, { styleOf (1, 1, 0.25f) }, nullptr, 1.0f);
    EXPECT_EQ (untouched->getPixel (2, 2), paper);
    EXPECT_EQ (heights.values, std::vector<float> (heights.values.size()));
}

} // namespace corvane::test
