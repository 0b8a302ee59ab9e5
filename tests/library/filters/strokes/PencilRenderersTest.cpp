/*
 * Exercises the pencil brush and the pencil renderers on small synthetic pictures with known
 * geometry. The brush tests read mask bytes directly and compare them with hand-worked values or
 * with the plain round brush. The reduced hatching is checked against strokes built by hand on a
 * shrunken copy and then stretched. The drawing tests count changed pixels near a dark block's
 * edge, so they bound where the paint lands and do not fix exact pixels.
 */
#include "library/filters/strokes/PencilRenderers.h"

#include "../FilterTestSupport.h"
#include "library/filters/strokes/Hatching.h"
#include "library/filters/strokes/StrokeField.h"
#include "library/filters/strokes/SxPencilBrush.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corvane::test;

constexpr SxRgbaPixel paper { 255, 240, 240, 240 };

// The dark block spans columns width / 4 up to width / 2 and rows height / 4 up to height * 3 / 4,
// upper ends excluded. At 160 x 120 that is x 40 to 79 and y 30 to 89, and the edge checks below
// have those numbers written in.
Picture shapesPicture (int width, int height)
{
    auto p = solidPicture (width, height, paper);
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int x = width / 4; x < width / 2; ++x)
            p->setPixel ({ 255, 20, 25, 30 }, x, y);
    return p;
}

// A brush whose dab is shaped by a grey tip picture.
template <typename Brush>
struct ShapedBrush : Brush
{
    explicit ShapedBrush (float side) : Brush (side)
    {
        // The tip is twice as wide as it is high, which is what makes a 12 pixel dab 6 high. The
        // largest byte is 15 * 16 + 7 = 247, so the cast never wraps.
        this->tipImage = std::make_unique<SxImageAlphaByte> (16, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                this->tipImage->setValue ((std::uint8_t) (x * 16 + y), x, y);
    }
};

// Gives the round brush the pencil's one-argument constructor, with the same softness and strength
// of 1, so ShapedBrush can wrap either.
struct RoundBrush : SxBrush
{
    explicit RoundBrush (float side) : SxBrush ((int) side, 1.0f, 1.0f) {}
};

} // namespace

TEST (PencilBrush, DabSizesAndEdges)
{
    struct Case
    {
        float diameter;
        float wholeDiameter;
        int side;
    };
    // The diameter is truncated toward zero, so 7.6 becomes 7 and -3.5 becomes -3, and NaN counts
    // as 0. The mask side has a floor of 1, so a zero or negative diameter still yields a readable
    // mask.
    const Case cases[] = { { 7.6f, 7.0f, 7 }, { 0.2f, 0.0f, 1 }, { 9.0f, 9.0f, 9 }, { -3.5f, -3.0f, 1 }, { std::nanf (""), 0.0f, 1 } };

    for (const auto& c : cases)
    {
        SxPencilBrush brush (c.diameter);
        EXPECT_EQ (brush.getDiameter(), c.wholeDiameter) << c.diameter;
        EXPECT_EQ (brush.getSoftness(), 1.0f);
        EXPECT_EQ (brush.getOpacity(), 1.0f);
        const auto* dab = brush.getScaledMask (1.0f, 0.0f);
        EXPECT_EQ (dab->getWidth(), c.side) << c.diameter;
        EXPECT_EQ (dab->getHeight(), c.side) << c.diameter;
    }

    // Diameter 0.2: the one pixel lies beyond the radius.
    SxPencilBrush tiny (0.2f);
    EXPECT_EQ (tiny.getScaledMask (1.0f, 0.0f)->getValue (0, 0), 0);

    // Diameter 9, all edge: (4, 4) lies 0.7071 from the centre (4.5, 4.5), e = 0.8429.
    SxPencilBrush nine (9.0f);
    nine.rebuildMask();
    const auto* dab = nine.getScaledMask (1.0f, 0.0f);
    // 0.8429 to the fourth power is 0.5047, and times 255 that is 128.7, truncated to 128. A
    // smoothstep at the same e would give about 0.934, or 238.
    EXPECT_EQ (dab->getValue (4, 4), 128);

    // The fourth-power edge is never above the round brush's smoothstep edge.
    SxBrush round (9, 1.0f, 1.0f);
    const auto* soft = round.getScaledMask (1.0f, 0.0f);
    int harder = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
        {
            EXPECT_LE (dab->getValue (x, y), soft->getValue (x, y));
            harder += dab->getValue (x, y) < soft->getValue (x, y) ? 1 : 0;
        }
    // Without this count, two identical masks would satisfy the comparison above.
    EXPECT_GT (harder, 20);

    // Softness 0 and strength 1: a hard disc of 255 inside the radius, 0 outside.
    nine.setShape (9.0f, 0.0f, 1.0f);
    nine.rebuildMask();
    dab = nine.getScaledMask (1.0f, 0.0f);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ (dab->getValue (x, y), std::hypot ((float) x - 4.5f, (float) y - 4.5f) < 4.5f ? 255 : 0) << x << ", " << y;
}

TEST (PencilBrush, ShapedDabKeepsTheSmoothEdge)
{
    ShapedBrush<SxPencilBrush> pencil (12.0f);
    ShapedBrush<RoundBrush> round (12.0f);
    // The tip is assigned after the base constructor has run, so the mask is rebuilt explicitly
    // before it is read.
    pencil.rebuildMask();
    round.rebuildMask();
    const auto* a = pencil.getScaledMask (1.0f, 0.0f);
    const auto* b = round.getScaledMask (1.0f, 0.0f);
    ASSERT_EQ (a->getWidth(), 12);
    ASSERT_EQ (a->getHeight(), 6);
    EXPECT_TRUE (sameValues (*a, *b));
}

TEST (PencilBrush, StrokeFieldSizesThePencilItIsGiven)
{
    SxPencilBrush brush (3.0f);
    std::vector<SxStroke> strokes;
    corvane::generateStrokeField (shapesPicture (100, 80).get(), nullptr, 0, 50, 0, 20.0f, 0.5f, 9.0f, 0.0f, &brush, strokes, 360.0f, false, true, { 255, 255, 255, 255 });

    ASSERT_FALSE (strokes.empty());
    EXPECT_EQ (brush.getDiameter(), 9.0f);
    // 128 is the pencil's fourth-power value at diameter 9, so this shows that resizing through
    // the base pointer kept the pencil's own edge.
    EXPECT_EQ (brush.getScaledMask (1.0f, 0.0f)->getValue (4, 4), 128);
}

TEST (PencilRenderers, ReducedHatchingIsStretchedBack)
{
    struct Case
    {
        int width, height;
        float reducedWidth, reducedHeight;
    };
    // The longer side becomes 1501 and the other keeps the proportion, plus one: 1500 * 2000 /
    // 3000 + 1 = 1001. Smaller pictures are enlarged to the same size, as 300 x 200 shows.
    const Case sizes[] = { { 3000, 2000, 1501, 1001 }, { 1000, 3000, 501, 1501 }, { 300, 200, 1501, 1001 }, { 1500, 1500, 1501, 1501 } };
    for (const auto& c : sizes)
    {
        const auto size = corvane::hatchingReducedSize (c.width, c.height);
        EXPECT_EQ (size.x, c.reducedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (size.y, c.reducedHeight) << c.width << " x " << c.height;
    }

    // A 3000 x 2000 source is hatched at 1501 x 1001: the strokes are those of that copy
    // stretched by 3000 / 1501 and 2000 / 1001, all in the colour; strokes that were in
    // the list stay.
    const auto source = shapesPicture (3000, 2000);
    SxImageRgbaBytes reduced (1501, 1001);
    reduced.drawScaled (source.get(), { 0, 0, 2999, 1999 }, { 0, 0, 1500, 1000 }, 1);
    const SxPencilBrush brush (6.0f);
    std::vector<SxStroke> expected;
    corvane::extractHatchingFromEdges (&reduced, expected, 100.0f, 5, brush, 0.2f);
    ASSERT_FALSE (expected.empty());

    constexpr SxRgbaPixel blue { 255, 10, 20, 200 };
    const SxStroke callers ({ { 1.0f, 2.0f } }, {}, 1.0f);
    std::vector<SxStroke> strokes { callers };
    // The size 6.9 has to act as 6, the diameter of the brush used for the expected strokes.
    corvane::extractHatchingReduced (source.get(), strokes, 100.0f, 5, 6.9f, blue, 0.2f);
    ASSERT_EQ (strokes.size(), expected.size() + 1);
    // A stretch applied to the whole list would have moved this x from 1 to about 2.
    EXPECT_EQ (strokes[0].mLine[0].x, 1.0f);
    EXPECT_EQ (strokes[0].getDiameter(), callers.getDiameter());

    const float sx = 3000.0f / 1501.0f, sy = 2000.0f / 1001.0f;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const auto& s = strokes[i + 1];
        EXPECT_EQ (s.getColor(), blue);
        // The diameter follows the horizontal factor alone: 6 * 3000 / 1501 is about 11.99.
        EXPECT_FLOAT_EQ (s.getDiameter(), 6.0f * sx);
        ASSERT_EQ (s.mLine.size(), expected[i].mLine.size());
        for (std::size_t j = 0; j < s.mLine.size(); ++j)
        {
            EXPECT_FLOAT_EQ (s.mLine[j].x, expected[i].mLine[j].x * sx);
            EXPECT_FLOAT_EQ (s.mLine[j].y, expected[i].mLine[j].y * sy);
        }
    }
}

TEST (PencilRenderers, DrawAlongTheEdges)
{
    const auto source = shapesPicture (160, 120);
    constexpr SxRgbaPixel graphite { 255, 60, 60, 70 };

    const auto changed = [&] (const SxImageRgbaBytes& target, int x, int y)
    { return target.getPixel (x, y) != source->getPixel (x, y); };

    // Hatching marks the square's edges and leaves the far corner of the paper alone.
    auto hatched = copyOf (*source);
    corvane::renderPencilHatching (source.get(), hatched.get(), 100.0f, 3, 4.0f, 0.0f, nullptr, 1.0f);
    auto reduced = copyOf (*source);
    corvane::renderPencilHatchingReduced (source.get(), reduced.get(), 100.0f, 3, 4.0f, 0.0f, nullptr, 1.0f, graphite, 0.2f);

    for (const auto* target : { hatched.get(), reduced.get() })
    {
        int alongEdges = 0;
        // Column 40 is the block's first dark column and 39 the last of paper. More than half of
        // the 60 rows must show a mark within one pixel of that edge.
        for (int y = 30; y < 90; ++y)
            alongEdges += changed (*target, 40, y) || changed (*target, 39, y) || changed (*target, 41, y) ? 1 : 0;
        EXPECT_GT (alongEdges, 30);
        EXPECT_FALSE (changed (*target, 150, 5));
        EXPECT_FALSE (changed (*target, 150, 115));
    }

    // The stroke field covers the whole target with the picture's colours.
    auto canvas = solidPicture (160, 120, {});
    corvane::renderPencilStrokeField (source.get(), canvas.get(), 300.0f, 3, 12.0f, 0.5f, 3.0f, 0.0f, 0.0f, nullptr, 1.0f);
    int painted = 0;
    for (int y = 0; y < 120; y += 4)
        for (int x = 0; x < 160; x += 4)
            painted += canvas->getPixel (x, y).a != 0 ? 1 : 0;
    // The grid takes 40 x 30 = 1200 samples, so over half must have received paint.
    EXPECT_GT (painted, 600);

    // Source and target may be one picture: strokes crossing the edges smear them.
    auto field = copyOf (*source);
    corvane::renderPencilStrokeField (field.get(), field.get(), 300.0f, 3, 12.0f, 0.5f, 3.0f, 0.0f, 0.0f, nullptr, 1.0f);
    int smeared = 0;
    for (int y = 30; y < 90; ++y)
        smeared += changed (*field, 40, y) || changed (*field, 39, y) ? 1 : 0;
    EXPECT_GT (smeared, 10);

    // A flat picture gives no hatching: the target stays.
    auto flat = solidPicture (80, 60, paper);
    auto flatTarget = copyOf (*flat);
    corvane::renderPencilHatching (flat.get(), flatTarget.get(), 100.0f, 3, 4.0f, 0.5f, nullptr, 1.0f);
    EXPECT_TRUE (samePixels (*flat, *flatTarget));
}
