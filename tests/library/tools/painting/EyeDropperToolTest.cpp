/*
 * Checks the eye dropper and the click tool, which share a callback that reports a picked point in
 * picture coordinates with the state of the shift key. The owner logs those reports and picks
 * turns them into strings, so a test compares the whole sequence at once. The static pointer and
 * swatch functions are tested without a host, then the swatch is read back from the drawn view.
 */
#include "PaintingTestSupport.h"

#include "library/tools/painting/SxEyeDropperTool.h"

using corvane::test::LibraryHost;
using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
struct PickOwner : TestEffectLayer,
                   SxEyeDropperToolCallback
{
    void pointPicked (SxTool*, SxPathPoint p, bool shiftDown) override { record ("pointPicked", p.x, p.y, shiftDown); }
};

struct EyeDropperFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        owner = &installOwner (std::make_unique<PickOwner>());
    }

    // Works for both tools because their constructors take the same arguments, the owner as
    // callback last.
    template <typename Tool>
    Tool& makeTool()
    {
        return addTool (*owner, std::make_unique<Tool> ("pickTool", juce::Image(), juce::Image(), juce::Image(), owner));
    }

    juce::StringArray picks() const
    {
        juce::StringArray result;
        for (const auto& call : owner->getCalls ("pointPicked"))
            result.add (call.args.joinIntoString (","));
        return result;
    }

    PickOwner* owner = nullptr;
};
} // namespace

TEST (EyeDropperPointer, IsTheCompiledInDropperWithItsTipAsHotSpot)
{
    const auto image = SxEyeDropperTool::getPointerImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 32);
    EXPECT_EQ (image.getHeight(), 32);
    EXPECT_EQ (SxEyeDropperTool::getPointerHotSpot(), juce::Point<int> (1, 15));
    // The tip is drawn there; the far corner is clear.
    EXPECT_GT (image.getPixelAt (1, 15).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

TEST (EyeDropperSwatch, SitsBesideThePointerInsideTheDocument)
{
    struct Case
    {
        juce::Point<int> pointer;
        int documentWidth;
        juce::Point<int> corner;
    };
    // The swatch goes 10 right of the pointer and 30 above it: (100, 200) gives (110, 170). It
    // stays 36 left of the document's right edge and at least 4 from the top, so (500, 10) at
    // width 520 gives (484, 4) and not (510, -20).
    for (const auto& c : { Case { { 500, 10 }, 520, { 484, 4 } }, Case { { 100, 200 }, 520, { 110, 170 } }, Case { { 100, 20 }, 800, { 110, 4 } } })
        EXPECT_EQ (SxEyeDropperTool::swatchCorner (c.pointer, c.documentWidth), c.corner) << c.pointer.toString();
}

TEST_F (EyeDropperFixture, TheSwatchShowsTheColourUnderThePointer)
{
    makeTool<SxEyeDropperTool>();
    // The picture reaches the view's right edge, so the swatch is kept inside it.
    host.setZoom (1.0f, { 200.0f, 0.0f });
    const int width = host.document().getWidth();
    // At zoom 1 the picture starts at view column 200, so view x less 200 is the picture column.
    const auto colourAtView = [] (int x, int y)
    { return LibraryHost::gradientColourAt (x - 200, y); };

    host.move ((float) width - 20.0f, 10.0f);
    const juce::Point<int> corner (width - 36, 4);
    EXPECT_EQ (corner, SxEyeDropperTool::swatchCorner ({ width - 20, 10 }, width));
    const auto shown = host.viewPixel (corner.x + 15, corner.y + 15);
    // The expected colour is the one under the pointer, not the one the swatch covers.
    EXPECT_TRUE (corvane::test::isNear (shown, colourAtView (width - 20, 10), 2)) << shown.toDisplayString (false);
    // Its white ring, and the picture just outside it.
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (corner.x + 15, corner.y), juce::Colours::white, 40));
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (corner.x - 4, corner.y + 15), colourAtView (corner.x - 4, corner.y + 15), 3));

    // Over column 0 there is none, but a release there still reports the point.
    host.move (200, 100);
    // For a pointer at (200, 100) a swatch would start at (210, 70), with its middle at (225, 85);
    // the bare picture there shows that none is drawn.
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (225, 85), colourAtView (225, 85), 3));
    host.release (200, 100);
    EXPECT_EQ (picks(), juce::StringArray ("0,100,false"));
}

TEST_F (EyeDropperFixture, TheReleasePointIsPickedWithTheShiftKey)
{
    makeTool<SxEyeDropperTool>();
    host.setZoom (2.0f, { 10.0f, 20.0f });
    host.press (110, 220);
    // Shift is passed with the release alone and is reported as true, so the key is read at that
    // moment. The point is (110 - 10) / 2 = 50 and (220 - 20) / 2 = 100.
    host.release (110, 220, juce::ModifierKeys::shiftModifier);
    host.press (210, 420);
    host.release (210, 420);
    EXPECT_EQ (picks(), juce::StringArray ("50,100,true", "100,200,false"));
}

TEST_F (EyeDropperFixture, TheClickToolReportsClicksButNotAPinch)
{
    // The pinch runs in the touch host only.
    host.main().setHostMode (7);
    makeTool<SxClickTool>();

    host.press (100, 100);
    host.pressSecond (200, 150);
    // The first finger lifts where it went down, just as a click would, yet no point is reported
    // because a second finger joined in.
    host.release (100, 100);
    host.releaseSecond (200, 150);
    EXPECT_TRUE (picks().isEmpty());

    // A plain click straight after shows that the pinch leaves nothing behind to block it.
    host.press (120, 130);
    host.release (120, 130);
    EXPECT_EQ (picks(), juce::StringArray ("120,130,false"));
    // EXPECT failures do not leave the function, so the mode is put back even when a check above
    // fails.
    host.main().setHostMode (0);
}
