/*
 * Mouse and scripted strokes are driven through the line tool while its owner records the segments
 * it is told to draw and the finished point lists. A press only remembers the down point; the
 * first movement of at least a spacing, or the release, starts the stroke, and later drags add
 * points one spacing apart. The release then hands over the whole list once. The tests compare
 * those records with the expected points, and the host's region renders with the boxes that should
 * have been redrawn.
 */
#include "PaintingTestSupport.h"

#include "library/tools/painting/SxBrushLineTool.h"

#include <optional>

using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
// Records each segment as "to.x,to.y<from.x,from.y@weight".
struct StrokeOwner : TestEffectLayer,
                     SxBrushLineToolCallback
{
    // An optional keeps "not set" apart from a spacing of 0, which one test needs as a real value.
    // Unset falls back to the tool's own default.
    float getDabSpacing (float width) override { return spacing.has_value() ? *spacing : SxBrushLineToolCallback::getDabSpacing (width); }

    // The new point comes before the previous one, and only the new point's weight is recorded.
    void drawStrokeSegment (SxBrushLineTool*, SxPathPoint to, SxPathPoint from, SxBrush* brush, bool erase) override
    {
        segments.add (juce::String (to.x) + "," + juce::String (to.y) + "<" + juce::String (from.x) + "," + juce::String (from.y) + "@" + juce::String (to.weight));
        record ("drawStrokeSegment", brush != nullptr, erase);
    }

    void strokeCompleted (SxBrushLineTool*, const std::vector<SxPathPoint>* points) override
    {
        // The points are copied so that the tests can read them after the callback has returned.
        completed.push_back (*points);
        record ("strokeCompleted");
    }

    bool shouldRenderWhilePainting() override { return renderWhilePainting; }

    juce::StringArray segments;
    std::vector<std::vector<SxPathPoint>> completed;
    std::optional<float> spacing;
    bool renderWhilePainting = true;
};

juce::String xs (const std::vector<SxPathPoint>& points)
{
    juce::StringArray text;
    for (const auto& p : points)
        text.add (juce::String (p.x));
    return text.joinIntoString (" ");
}

struct BrushLineFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        owner = &installOwner (std::make_unique<StrokeOwner>());
        tool = &addTool (*owner, std::make_unique<SxBrushLineTool> ("brushLineTool", juce::Image(), juce::Image(), juce::Image(), false));
        tool->lineCallback = owner;
        // Renders caused by the setup are dropped, so each test counts from zero.
        host.main().regionRenders.clear();
    }

    StrokeOwner* owner = nullptr;
    SxBrushLineTool* tool = nullptr;
};
} // namespace

TEST_F (BrushLineFixture, AClickMakesAOnePointStrokeAtTheRelease)
{
    host.press (100, 100);
    // The press draws nothing yet, since its pressure may still rise before the stroke starts.
    EXPECT_TRUE (owner->segments.isEmpty());
    host.release (100, 100);

    EXPECT_EQ (owner->segments, juce::StringArray ("100,100<100,100@1"));
    ASSERT_EQ (owner->completed.size(), 1u);
    EXPECT_EQ (xs (owner->completed[0]), "100");
    EXPECT_EQ (owner->countCalls ("strokeCompleted"), 1);
    // Boxes are the half width plus three; the release's render is the final one.
    ASSERT_EQ (host.main().regionRenders.size(), 2u);
    // The brush is 40 wide, so the box reaches 20 + 3 = 23 pixels each way from 100.
    EXPECT_EQ (host.main().regionRenders[1].region, (SxPixelRect { 77.0f, 77.0f, 123.0f, 123.0f }));
    EXPECT_FALSE (host.main().regionRenders[1].flag);
}

TEST_F (BrushLineFixture, PressureRisingBeforeTheFirstMoveWeighsTheFirstPoint)
{
    host.press (100, 100, {}, 0.2f);
    host.drag (101, 100, {}, 0.5f);
    host.drag (102, 100, {}, 0.8f);
    // Moves of 1 to 3 pixels stay below the spacing of 8, so the stroke has not started. The down
    // point keeps the highest pressure seen, 0.8, not this later 0.6.
    host.drag (103, 100, {}, 0.6f);
    host.drag (120, 100, {}, 0.6f);
    host.release (120, 100);

    ASSERT_FALSE (owner->completed.empty());
    EXPECT_FLOAT_EQ (owner->completed[0].front().weight, 0.8f);
    EXPECT_TRUE (owner->segments[0].endsWith ("@0.8"));
}

TEST_F (BrushLineFixture, TheFirstMovementStartsTheStrokeAndLaterOnesCarryTheRemainder)
{
    owner->spacing = 10.0f;
    host.press (100, 100);
    host.drag (125, 100); // 2.5 spacings: the down point only
    EXPECT_EQ (owner->segments, juce::StringArray ("100,100<100,100@1"));

    host.drag (131, 100); // 3.1 spacings from the down point
    EXPECT_EQ (owner->segments, juce::StringArray ("100,100<100,100@1", "110,100<100,100@1", "120,100<110,100@1", "130,100<120,100@1"));

    // The 0.1 spacing left over counts: 140 is one spacing from 130.
    host.drag (140, 100);
    // Releasing on the last point adds no duplicate.
    host.release (140, 100);
    ASSERT_EQ (owner->completed.size(), 1u);
    EXPECT_EQ (xs (owner->completed[0]), "100 110 120 130 140");
}

TEST_F (BrushLineFixture, TheDefaultSpacingIsAFifthOfTheDabWidth)
{
    host.press (100, 100);
    host.drag (116, 100);
    // The spacing is 40 / 5 = 8. The drag to 116 only started the stroke, so this one lays all 32
    // / 8 = 4 points after the down point.
    host.drag (132, 100);
    host.release (132, 100);
    ASSERT_EQ (owner->completed.size(), 1u);
    EXPECT_EQ (xs (owner->completed[0]), "100 108 116 124 132");
}

TEST_F (BrushLineFixture, AScriptedStrokeDrawsItsFirstPointAtOnce)
{
    owner->spacing = 10.0f;
    tool->beginStroke ({ 100.0f, 100.0f });
    // A scripted stroke has no pressure to wait for, so its first move already lays points.
    EXPECT_EQ (owner->segments.size(), 1);
    tool->continueStroke ({ 130.0f, 100.0f });
    tool->endStroke ({ 130.0f, 100.0f });

    ASSERT_EQ (owner->completed.size(), 1u);
    EXPECT_EQ (xs (owner->completed[0]), "100 110 120 130");
    for (const auto& p : owner->completed[0])
        EXPECT_EQ (p.weight, 1.0f);

    // The same with the mouse gives only the down point: the one drag only starts it.
    host.press (100, 200);
    host.drag (130, 200);
    host.release (130, 200);
    ASSERT_EQ (owner->completed.size(), 2u);
    EXPECT_EQ (xs (owner->completed[1]), "100");
}

TEST_F (BrushLineFixture, AnOwnerThatRendersItselfGetsEverySegmentAndNoRender)
{
    owner->renderWhilePainting = false;
    owner->spacing = 10.0f;
    host.press (100, 100);
    host.drag (120, 100);
    host.drag (150, 100);
    host.release (150, 100);

    // The down point plus 50 / 10 = 5 points. Segments still arrive when the owner does its own
    // rendering.
    EXPECT_EQ (owner->segments.size(), 6);
    EXPECT_EQ (xs (owner->completed.at (0)), "100 110 120 130 140 150");
    EXPECT_TRUE (host.main().regionRenders.empty());
}

TEST_F (BrushLineFixture, AZeroSpacingDrawsTheSegmentToThePointer)
{
    owner->spacing = 0.0f;
    host.press (100, 100);
    host.drag (120, 100);
    host.drag (150, 100);
    host.release (150, 100);
    // The second segment runs from the down point straight to 150, because the drag to 120 only
    // started the stroke.
    EXPECT_EQ (owner->segments, juce::StringArray ("100,100<100,100@1", "150,100<100,100@1"));
}
