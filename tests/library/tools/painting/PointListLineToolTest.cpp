/*
 * Drives the point-list line tool with presses, drags and releases on the host's view and checks
 * what its owner hears. The fixture uses one object as effect layer and as callback, and hands the
 * tool to that layer, which owns it from then on. While the pointer moves, the tool gathers points
 * and draws them; the release ends in a click, a thinned line or, after a pinch, no notice. The
 * owner records each notice as text, which the tests compare.
 */
#include "PaintingTestSupport.h"

#include "library/tools/painting/SxPointListLineTool.h"

using corvane::test::LibraryHost;
using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
struct LineOwner : TestEffectLayer,
                   SxPointListLineToolCallback
{
    void pointClicked (SxPathPoint p, bool flag) override { record ("pointClicked", p.x, p.y, flag); }

    // Flattens the points into "x,y x,y" so that a whole line can be compared as one string
    // argument.
    void lineDrawn (std::vector<SxPathPoint> points, bool flag) override
    {
        juce::StringArray text;
        for (const auto& p : points)
            text.add (juce::String (p.x) + "," + juce::String (p.y));
        record ("lineDrawn", text.joinIntoString (" "), flag);
    }
};

struct PointListFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        owner = &installOwner (std::make_unique<LineOwner>());
        tool = &addTool (*owner, std::make_unique<SxPointListLineTool> ("lineTool", juce::Image(), juce::Image(), juce::Image(), true));
        tool->callback = owner;
        // Drops the renders made by the setup, so that the indices below count from the press.
        host.main().regionRenders.clear();
    }

    LineOwner* owner = nullptr;
    SxPointListLineTool* tool = nullptr;
};
} // namespace

TEST_F (PointListFixture, AClickReportsTheReleasePointOnly)
{
    host.press (100, 100);
    host.drag (102, 101);
    host.release (102, 101);

    const auto calls = owner->getCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].name, "pointClicked");
    EXPECT_EQ (calls[0].args, juce::StringArray ("102", "101", "true"));
}

TEST_F (PointListFixture, ALineIsOnePointAPixelWhileDrawnAndTenApartWhenDone)
{
    host.press (100, 100);
    host.drag (135, 100);
    // Steps of one pixel from 100 to 135 with both ends included make 36 points, though only one
    // drag event arrived.
    ASSERT_EQ (tool->getPoints().size(), 36u);
    for (size_t i = 0; i < tool->getPoints().size(); ++i)
        EXPECT_FLOAT_EQ (tool->getPoints()[i].x, 100.0f + (float) i);

    // The line shows white on grey as it is drawn.
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (118, 100), juce::Colours::white, 10));
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (118, 104), LibraryHost::gradientColourAt (118, 104), 3));

    host.release (135, 100);
    const auto lines = owner->getCalls ("lineDrawn");
    ASSERT_EQ (lines.size(), 1u);
    // The thinned line keeps its true end: 135 follows 130 although it is only 5 further.
    EXPECT_EQ (lines[0].args, juce::StringArray ("100,100 110,100 120,100 130,100 135,100", "true"));
    EXPECT_EQ (owner->countCalls ("pointClicked"), 0);
    // Nothing is shown once the button is up.
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (118, 100), LibraryHost::gradientColourAt (118, 100), 3));
}

TEST_F (PointListFixture, MovesUnderAPixelAddNothingButStillShow)
{
    tool->renderWhileDrawing = true;
    host.setZoom (2.0f);
    host.press (100, 100);
    // At zoom 2 a view pixel is half a picture pixel: 100 to 101 moves from 50 to 50.5 and adds
    // nothing, while 102 is 51, a full pixel on.
    host.drag (101, 100);
    EXPECT_EQ (tool->getPoints().size(), 1u);
    host.drag (102, 100);
    EXPECT_EQ (tool->getPoints().size(), 2u);

    // Every event rendered its box: the press, and both moves.
    ASSERT_EQ (host.main().regionRenders.size(), 3u);
    EXPECT_EQ (host.main().regionRenders[1].region, (SxPixelRect { 50.0f, 50.0f, 50.0f, 50.0f }));
    host.release (102, 100);
}

TEST_F (PointListFixture, APinchReportsNothing)
{
    host.press (100, 100);
    host.pressSecond (200, 100);
    host.drag (150, 150);
    host.releaseSecond (200, 100);
    host.release (150, 150);
    EXPECT_TRUE (owner->getCalls().empty());

    // An ordinary click afterwards must count again, so the pinch may leave no state behind.
    host.press (100, 100);
    host.release (100, 100);
    EXPECT_EQ (owner->countCalls ("pointClicked"), 1);
}
