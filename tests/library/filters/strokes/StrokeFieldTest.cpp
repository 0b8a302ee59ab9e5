#include "library/filters/strokes/StrokeField.h"

#include "../FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corvane::test;

constexpr SxRgbaPixel opaqueBlue { 255, 0, 0, 255 };
constexpr float pi = 3.14159265f;

struct Field
{
    int mode = 0, count = 100, seed = 3;
    float length = 20.0f, variation = 0.5f, size = 0.0f, baseAngle = 0.0f, angleRange = 0.0f;
    bool opacityFromCoverage = false, colourFromPicture = false;
    SxRgbaPixel fixedColour = opaqueBlue;
    const SxImageAlphaByte* coverage = nullptr;

    std::vector<SxStroke> run (const SxImageRgbaBytes& picture, SxBrush* brush = nullptr) const
    {
        std::vector<SxStroke> strokes { SxStroke() };
        corvane::generateStrokeField (&picture, coverage, mode, count, seed, length, variation, size, baseAngle, brush, strokes, angleRange, opacityFromCoverage, colourFromPicture, fixedColour);
        return strokes;
    }
};

// Counts its rebuilds, so a test sees the caller's own brush being rebuilt.
struct CountingBrush : SxBrush
{
    CountingBrush() : SxBrush (3, 0.2f, 0.4f) {}

    void rebuildMask() override
    {
        ++rebuilds;
        SxBrush::rebuildMask();
    }

    int rebuilds = 0;
};

float lengthOf (const SxStroke& s)
{
    return std::hypot (s.mLine.back().x - s.mLine.front().x, s.mLine.back().y - s.mLine.front().y);
}

} // namespace

TEST (StrokeField, GridCells)
{
    // 400 x 300, count 100: 13 columns of 400 / 13 and 7 rows of 300 / 7, starting half
    // a stroke length before the picture; without jitter the strokes start on the cells.
    const auto picture = solidPicture (400, 300, opaqueBlue);
    const auto strokes = Field {}.run (*picture);

    ASSERT_EQ (strokes.size(), 14u * 8u);
    const float stepX = 400.0f / 13.0f, stepY = 300.0f / 7.0f;
    EXPECT_NEAR (stepX, 30.769f, 1e-3f);
    EXPECT_NEAR (stepY, 42.857f, 1e-3f);
    EXPECT_EQ (strokes[0].mLine[0].x, -10.0f);
    EXPECT_EQ (strokes[0].mLine[0].y, -10.0f);
    EXPECT_NEAR (strokes[1].mLine[0].y, -10.0f + stepY, 1e-4f);
    EXPECT_NEAR (strokes[8].mLine[0].x, -10.0f + stepX, 1e-4f);
    EXPECT_NEAR (strokes.back().mLine[0].x, -10.0f + 13.0f * stepX, 1e-3f);

    for (const auto& s : strokes)
    {
        ASSERT_EQ (s.mLine.size(), 2u);
        EXPECT_EQ (s.getColor(), opaqueBlue);
        EXPECT_EQ (s.getDiameter(), 0.0f);
        EXPECT_EQ (s.getOpacity(), 1.0f);
    }
}

TEST (StrokeField, LengthsAndAngles)
{
    // Variation 0 keeps v = 0.2: lengths from 16 to 20.
    Field lengths;
    lengths.variation = 0.0f;
    lengths.size = 6.0f;
    for (int mode : { 0, 1 })
    {
        lengths.mode = mode;
        const auto strokes = lengths.run (*solidPicture (200, 150, opaqueBlue));
        ASSERT_FALSE (strokes.empty());
        for (const auto& s : strokes)
        {
            EXPECT_GE (lengthOf (s), 16.0f - 1e-3f);
            EXPECT_LE (lengthOf (s), 20.0f + 1e-3f);
        }
    }

    struct Case
    {
        std::uint8_t grey;
        float base, range, angle;
    };
    // The angle is (lum / 255 x range + base) / 360 x pi.
    const Case cases[] = { { 0, 90.0f, 0.0f, pi / 4.0f }, { 0, 0.0f, 360.0f, 0.0f }, { 255, 0.0f, 360.0f, pi }, { 255, 0.0f, 180.0f, pi / 2.0f } };
    for (const auto& c : cases)
    {
        Field angles;
        angles.colourFromPicture = true;
        angles.baseAngle = c.base;
        angles.angleRange = c.range;
        angles.size = 4.0f;
        const auto strokes = angles.run (*solidPicture (120, 80, { 255, c.grey, c.grey, c.grey }));
        ASSERT_FALSE (strokes.empty());
        for (const auto& s : strokes)
        {
            const float dx = s.mLine[1].x - s.mLine[0].x, dy = s.mLine[1].y - s.mLine[0].y;
            EXPECT_NEAR (dx / lengthOf (s), std::cos (c.angle), 1e-4f) << (int) c.grey;
            EXPECT_NEAR (dy / lengthOf (s), std::sin (c.angle), 1e-4f) << (int) c.grey;
            EXPECT_EQ (s.getColor().r, c.grey);
        }
    }
}

TEST (StrokeField, VisibilityAndTheBrush)
{
    // A transparent picture gives no strokes, yet the caller's brush is sized and rebuilt
    // once, after the first cell.
    Field transparent;
    transparent.colourFromPicture = true;
    transparent.size = 7.5f;
    CountingBrush brush;
    EXPECT_TRUE (transparent.run (*solidPicture (50, 40, {}), &brush).empty());
    EXPECT_EQ (brush.rebuilds, 1);
    EXPECT_EQ (brush.getDiameter(), 7.5f);
    EXPECT_EQ (brush.getSoftness(), 1.0f);
    EXPECT_EQ (brush.getOpacity(), 1.0f);
    EXPECT_EQ (brush.getScaledMask (1.0f, 0.0f)->getWidth(), 8);

    // Unknown modes and empty pictures empty the list and leave the brush as it was.
    Field other;
    other.mode = 5;
    EXPECT_TRUE (other.run (*solidPicture (50, 40, opaqueBlue), &brush).empty());
    for (int mode : { 0, 1, 7, 9 })
    {
        Field empty;
        empty.mode = mode;
        EXPECT_TRUE (empty.run (SxImageRgbaBytes(), &brush).empty());
        EXPECT_TRUE (empty.run (SxImageRgbaBytes (0, 10), &brush).empty());
    }
    EXPECT_EQ (brush.rebuilds, 1);
    EXPECT_EQ (brush.getDiameter(), 7.5f);

    // Lengths and counts that would never end, or build an endless grid.
    for (float length : { INFINITY, -INFINITY, NAN, 1.0e30f })
    {
        Field endless;
        endless.length = length;
        EXPECT_TRUE (endless.run (*solidPicture (20, 20, opaqueBlue)).empty()) << length;
    }
    Field negative;
    negative.count = -50;
    EXPECT_EQ (negative.run (*solidPicture (20, 20, opaqueBlue)).size(), 2u * 2u);

    // Coverage: 0 drops strokes, 128 becomes the opacity; positions off the mask read
    // its nearest pixel, so a mask smaller than the picture is safe.
    SxImageAlphaByte half (10, 10);
    half.fill (128);
    for (int mode : { 0, 1 })
    {
        Field covered;
        covered.mode = mode;
        covered.coverage = &half;
        covered.opacityFromCoverage = true;
        covered.size = 5.0f;
        CountingBrush sized;
        const auto strokes = covered.run (*solidPicture (60, 60, opaqueBlue), &sized);
        ASSERT_FALSE (strokes.empty());
        for (const auto& s : strokes)
            EXPECT_FLOAT_EQ (s.getOpacity(), 128.0f / 255.0f);
        // The brush's strength is the first stroke's opacity.
        EXPECT_FLOAT_EQ (sized.getOpacity(), 128.0f / 255.0f);
    }
    SxImageAlphaByte none (60, 60);
    Field uncovered;
    uncovered.coverage = &none;
    EXPECT_TRUE (uncovered.run (*solidPicture (60, 60, opaqueBlue)).empty());
}

TEST (StrokeField, RandomStrokesAndTemplates)
{
    const auto picture = randomPicture (90, 70, 11, true);

    Field random;
    random.mode = 1;
    random.count = 40;
    random.colourFromPicture = true;
    random.size = 3.0f;
    const auto strokes = random.run (*picture);
    ASSERT_EQ (strokes.size(), 40u);
    for (const auto& s : strokes)
    {
        const auto start = s.mLine[0];
        EXPECT_EQ (start.x, std::trunc (start.x));
        EXPECT_TRUE (start.x >= 0.0f && start.x < 90.0f && start.y >= 0.0f && start.y < 70.0f);
        EXPECT_EQ (s.getDiameter(), 3.0f);
    }

    // The seed fixes the field.
    const auto again = random.run (*picture);
    for (std::size_t i = 0; i < strokes.size(); ++i)
        EXPECT_EQ (again[i].mLine[1].x, strokes[i].mLine[1].x);
    random.seed = 4;
    EXPECT_NE (random.run (*picture)[0].mLine[1].x, strokes[0].mLine[1].x);

    // Templates are flattened with 20 samples a segment: the curl has two segments,
    // the hook one; both are centred on their cells and scaled about length / 70.
    for (auto [mode, points] : { std::pair { 7, 42u }, std::pair { 9, 21u } })
    {
        Field shapes;
        shapes.mode = mode;
        shapes.count = 16;
        shapes.variation = 0.0f;
        const auto curves = shapes.run (*picture);
        ASSERT_FALSE (curves.empty());
        for (const auto& s : curves)
        {
            ASSERT_EQ (s.mLine.size(), points) << mode;
            EXPECT_EQ (s.getOpacity(), 1.0f);
            float minX = s.mLine[0].x, maxX = minX;
            for (auto p : s.mLine)
            {
                minX = std::min (minX, p.x);
                maxX = std::max (maxX, p.x);
            }
            EXPECT_LT (maxX - minX, mode == 7 ? 40.0f : 30.0f);
        }
    }
}
