/*
 * Strokes, pinches and cursor moves are sent through the host to a brush tool that paints into its
 * owner's mask. A press lays one dab, drags lay more at whole spacings from the last point, and a
 * release lays a final dab and ends the stroke. The tests read the mask to see where dabs fell,
 * the owner's recorded calls to see what the tool asked, and the host's renders to see what was
 * redrawn. Positions are given in picture pixels and converted to view pixels, since the two
 * differ.
 */
#include "PaintingTestSupport.h"

#include "library/tools/painting/SxBrushTool.h"

#include <cmath>
#include <limits>
#include <optional>

using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
// The owner of the tool: a mask of the picture's size, a spacing of its choice.
struct MaskOwner : TestEffectLayer,
                   SxBrushToolCallback
{
    MaskOwner() { mask.reset (SxImageAlphaByte::create (640, 480)); }

    SxImageAlphaByte* getMask() override { return mask.get(); }

    // Both the width asked about and the answer are recorded, so a test can check the default rule
    // without measuring dabs.
    float getDabSpacing (float width) override
    {
        const float answer = spacing.has_value() ? *spacing : SxBrushToolCallback::getDabSpacing (width);
        record ("getDabSpacing", width, answer);
        return answer;
    }

    void strokeEnded (SxBrushTool*) override { record ("strokeEnded"); }

    int valueAt (float x, float y) const { return mask->getValue ((int) x, (int) y); }

    corvane::Retained<SxImageAlphaByte> mask;
    std::optional<float> spacing;
};

struct BrushToolFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        owner = &installOwner (std::make_unique<MaskOwner>());
    }

    SxBrushTool& makeTool (bool erase = false)
    {
        auto& tool = addTool (*owner, std::make_unique<SxBrushTool> ("brushTool", juce::Image(), juce::Image(), juce::Image(), erase));
        tool.callback = owner;
        return tool;
    }

    // A hard 10-pixel brush with dabs 20 pixels apart: every dab stands alone.
    SxBrushTool& makeSparseTool()
    {
        auto& tool = makeTool();
        tool.setBrushSize (10.0f);
        tool.setBrushSoftness (0.0f);
        // Dabs reach 5 pixels each way, which leaves a bare gap of 10 between neighbours for the
        // tests to probe.
        owner->spacing = 20.0f;
        return tool;
    }

    void pressAt (float x, float y) { host.press (viewOf (x, y).x, viewOf (x, y).y); }
    void dragTo (float x, float y) { host.drag (viewOf (x, y).x, viewOf (x, y).y); }
    void releaseAt (float x, float y) { host.release (viewOf (x, y).x, viewOf (x, y).y); }

    MaskOwner* owner = nullptr;
};
} // namespace

TEST (BrushToolDabs, AlphaIsOpacityTimesPressureInBytesAndTinyProductsAreScaledOnceMore)
{
    struct Case
    {
        float opacity, pressure;
        int alpha;
    };
    // 0.5 x 255 = 127.5 truncates to 127. For 0.002 the product is 0.51, below one byte step, and
    // is multiplied by 255 again to give 130.05, so 130. Zero stays 0.
    for (const auto& c : { Case { 0.5f, 1.0f, 127 }, Case { 1.0f, 1.0f, 255 }, Case { 0.5f, 0.5f, 63 }, Case { 0.002f, 1.0f, 130 }, Case { 0.0f, 1.0f, 0 } })
        EXPECT_EQ (SxBrushTool::dabAlpha (c.opacity, c.pressure), c.alpha) << c.opacity << " x " << c.pressure;
}

TEST_F (BrushToolFixture, AClickLaysTwoDabsAtOneSpotRendersEachAndEndsTheStrokeOnce)
{
    auto& main = host.main();
    for (const bool erase : { false, true })
    {
        SCOPED_TRACE (erase ? "erase" : "paint");
        auto& tool = makeTool (erase);
        // Erasing starts from a full mask, as it needs something to take away.
        owner->mask->fill (erase ? 255 : 0);
        owner->clearCalls();
        main.regionRenders.clear();

        // A mouse reports pressure 0: it paints at full strength.
        pressAt (100, 100);
        // Read before the release, which lays a second dab on the same spot.
        const int afterPress = owner->valueAt (100, 100);
        releaseAt (100, 100);

        // The 40-pixel brush at opacity 0.5 peaks at 127; a dab adds trunc(127 / 255 x 127).
        EXPECT_EQ (afterPress, erase ? 232 : 63);
        // The second dab fills part of the room left: 63 + 63 x 192 / 255 truncates to 110, not
        // 126. When erasing, the value drops by 23 each time, from 255 to 232 to 209.
        EXPECT_EQ (owner->valueAt (100, 100), erase ? 209 : 63 + 63 * (255 - 63) / 255);
        EXPECT_EQ (owner->countCalls ("strokeEnded"), 1);

        // Each dab renders its box, the half width plus one, the release as the final one.
        ASSERT_EQ (main.regionRenders.size(), 2u);
        // Half of 40 plus 1 is 21, so the box runs from 79 to 121.
        EXPECT_EQ (main.regionRenders[0].region, (SxPixelRect { 79.0f, 79.0f, 121.0f, 121.0f }));
        EXPECT_TRUE (main.regionRenders[0].flag);
        EXPECT_FALSE (main.regionRenders[1].flag);
        EXPECT_EQ (tool.getStrokeDirtyRect().left, 79.0f);
        EXPECT_EQ (tool.getStrokeDirtyRect().right, 121.0f);
    }
}

TEST_F (BrushToolFixture, ADragLaysDabsOneSpacingApartAndDropsTheRest)
{
    auto& tool = makeSparseTool();
    pressAt (100, 100);
    // 4.9 spacings: dabs at 1 to 4 spacings, none at the pointer.
    dragTo (198, 100);
    for (const float x : { 100.0f, 120.0f, 140.0f, 160.0f, 180.0f })
        EXPECT_GT (owner->valueAt (x, 100), 0) << x;
    // Between dabs at 100 and 120 the paint ends at 105 and starts again at 115, so 110 is bare.
    // Nothing follows the dab at 180.
    for (const float x : { 110.0f, 130.0f, 170.0f, 190.0f, 198.0f })
        EXPECT_EQ (owner->valueAt (x, 100), 0) << x;
    // The last point is the pointer, not the last dab at 180. That is what drops the remaining 18
    // pixels.
    EXPECT_EQ (tool.getLastPoint().x, 198.0f);

    // Less than a spacing from the pointer: nothing, and the last point stays.
    const auto renders = host.main().regionRenders.size();
    // 210 - 198 = 12 is short of 20. Because the last point does not move, short drags add up
    // until a spacing is reached.
    dragTo (210, 100);
    EXPECT_EQ (owner->valueAt (210, 100), 0);
    EXPECT_EQ (tool.getLastPoint().x, 198.0f);
    EXPECT_EQ (host.main().regionRenders.size(), renders);

    // The remainder was dropped: the next dab is one spacing from 198.
    dragTo (218, 100);
    EXPECT_GT (owner->valueAt (218, 100), 0);
    releaseAt (218, 100);
    EXPECT_EQ (owner->countCalls ("strokeEnded"), 1);
}

TEST_F (BrushToolFixture, AShortDragLaysNothingAndTheReleaseLaysOneDab)
{
    makeSparseTool();
    pressAt (100, 100);
    dragTo (110, 100);
    EXPECT_EQ (owner->valueAt (110, 100), 0);
    releaseAt (112, 100);
    EXPECT_GT (owner->valueAt (112, 100), 0);
    // The press paints up to 105 and the release from 107, so 106 stays bare if the drag laid
    // nothing.
    EXPECT_EQ (owner->valueAt (106, 100), 0);
}

TEST_F (BrushToolFixture, TheDefaultSpacingIsAnEighthOfTheDabWidth)
{
    makeTool();
    pressAt (100, 100);
    // 4 pixels are less than the spacing of 40 / 8 = 5, so this drag only asks for the spacing.
    // The one to 105 reaches it and brings exactly one render.
    dragTo (104, 100);
    const auto calls = owner->getCalls ("getDabSpacing");
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.back().args, juce::StringArray ("40", "5"));
    const auto renders = host.main().regionRenders.size();
    dragTo (105, 100);
    EXPECT_EQ (host.main().regionRenders.size(), renders + 1);
}

TEST_F (BrushToolFixture, AZeroOrBrokenSpacingLaysOneDabAtThePointer)
{
    makeSparseTool();
    // None of these values gives a usable number of dabs when the distance is divided by it, so
    // the tool lays a single dab at the pointer and skips the space between.
    for (const float spacing : { 0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (spacing);
        owner->mask->fill (0);
        owner->spacing = spacing;
        pressAt (100, 100);
        dragTo (160, 100);
        EXPECT_GT (owner->valueAt (160, 100), 0);
        EXPECT_EQ (owner->valueAt (130, 100), 0);
        releaseAt (160, 100);
    }
}

TEST_F (BrushToolFixture, ASecondFingerTurnsTheGestureIntoAPinchThatPaintsNothing)
{
    makeSparseTool();
    pressAt (100, 100);
    const auto painted = owner->valueAt (100, 100);
    host.pressSecond (300, 300);
    dragTo (200, 100);
    host.releaseSecond (300, 300);
    // One finger is still down after the second lifts, yet the gesture stays a pinch: this drag
    // and the release paint nothing and no stroke end is reported.
    dragTo (260, 100);
    releaseAt (260, 100);

    EXPECT_EQ (owner->valueAt (100, 100), painted);
    for (const float x : { 120.0f, 200.0f, 260.0f })
        EXPECT_EQ (owner->valueAt (x, 100), 0) << x;
    EXPECT_EQ (owner->countCalls ("strokeEnded"), 0);

    // All fingers up: the next stroke paints again.
    pressAt (300, 200);
    releaseAt (300, 200);
    EXPECT_GT (owner->valueAt (300, 200), 0);
    EXPECT_EQ (owner->countCalls ("strokeEnded"), 1);
}

TEST_F (BrushToolFixture, SizeInViewPixelsRebuildsTheBrushAtEachPress)
{
    auto& tool = makeTool();
    tool.sizeInViewPixels = true;
    host.setZoom (2.0f);
    // Changing the zoom alone leaves the brush as it was. The next press rebuilds it as 40 / 2 =
    // 20 picture pixels wide.
    EXPECT_EQ (tool.getBrush()->getDiameter(), 40.0f);
    pressAt (100, 100);
    EXPECT_EQ (tool.getBrush()->getDiameter(), 20.0f);
    releaseAt (100, 100);
    // The dab reaches 10 picture pixels from its centre.
    EXPECT_GT (owner->valueAt (100, 95), 0);
    EXPECT_EQ (owner->valueAt (100, 111), 0);
}

TEST_F (BrushToolFixture, TheCursorFollowsThePointerAndGoesWhenItLeaves)
{
    struct Case
    {
        float zoom;
        bool outline;
        // Both dimensions are checked against one side, as the cursor image is square. The ring
        // gives trunc(34) x 2 x 1 = 68, or 136 at zoom 2, and the filled dab 40 x 2 = 80.
        int side;
    };
    // The picture is twice the size it is drawn at: a ring of trunc(40 x 0.85) x 2 x zoom,
    // or the dab at twice the size times the zoom.
    for (const auto& c : { Case { 1.0f, true, 68 }, Case { 2.0f, true, 136 }, Case { 1.0f, false, 80 } })
    {
        SCOPED_TRACE (c.side);
        host.setZoom (c.zoom);
        auto& tool = makeTool();
        tool.outlineCursor = c.outline;
        // The cursor image is rebuilt here so that it reflects the outline setting just changed.
        tool.updateCursor();
        EXPECT_EQ (tool.getCursorImage().getWidth(), c.side);
        EXPECT_EQ (tool.getCursorImage().getHeight(), c.side);
    }

    host.setZoom (1.0f);
    auto& tool = makeTool();
    tool.outlineCursor = false;
    tool.updateCursor();
    // The dab cursor: white where the dab is strong, grey at its faint edge.
    EXPECT_GE (tool.getCursorImage().getPixelAt (40, 40).getRed(), 250);

    host.enter (200, 200);
    host.move (200, 200);
    EXPECT_EQ (tool.getCursorPosition(), juce::Point<float> (200.0f, 200.0f));
    // The plain picture colour at that spot is the reference: the pixel must differ while the
    // cursor is over it and match again once it has gone.
    const auto under = corvane::test::LibraryHost::gradientColourAt (200, 200);
    EXPECT_FALSE (corvane::test::isNear (host.viewPixel (200, 200), under, 3));

    host.exit (200, 200);
    // On leaving, the cursor is parked far outside the view, so it covers no visible pixel.
    EXPECT_EQ (tool.getCursorPosition(), juce::Point<float> (-1000.0f, -1000.0f));
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (200, 200), under, 3));
}

TEST_F (BrushToolFixture, TheMaskShowsInRedWhileTheButtonIsDownAndRefreshesOnlyWhatWasPainted)
{
    auto& tool = makeTool();
    // Painted before the stroke: shown as well.
    owner->mask->fillRect (300.0f, 300.0f, 320.0f, 320.0f, 255);
    const auto picturePixel = [this] (int x, int y)
    { return host.viewPixel ((int) viewOf ((float) x, (float) y).x, (int) viewOf ((float) x, (float) y).y); };

    pressAt (100, 100);
    EXPECT_GT (picturePixel (310, 310).getRed(), 250);
    EXPECT_LT (picturePixel (310, 310).getGreen(), 5);
    EXPECT_TRUE (corvane::test::isNear (picturePixel (250, 250), corvane::test::LibraryHost::gradientColourAt (250, 250), 3)) << host.document().getWidth() << " x " << host.document().getHeight();

    for (int x = 110; x <= 400; x += 30)
    {
        dragTo ((float) x, 100.0f + (float) x / 4.0f);
        // The value is not used. Reading the view between drags makes the overlay go through many
        // small updates, not one at the end.
        picturePixel (0, 0);
    }

    // What the kept overlay shows equals an overlay made from the whole mask now.
    corvane::Retained<SxImageRgbaBytes> fresh (SxImageRgbaBytes::create (640, 480));
    fresh->fillThroughMask (SxRgbaPixel (255, 255, 0, 0), owner->mask.get());
    juce::Image expected (juce::Image::ARGB, 640, 480, true, juce::SoftwareImageType());
    // The rectangle's right and bottom are inclusive, hence 639 and 479 for a 640 by 480 picture.
    fresh->writeToJuceImage (expected, { 0.0f, 0.0f, 639.0f, 479.0f }, false);
    const auto& shown = tool.getMaskOverlay();
    // The width is asserted first, since a missing overlay would make the pixel comparison
    // meaningless.
    ASSERT_EQ (shown.getWidth(), 640);
    int differing = 0;
    // Differences are counted and checked once, so a mismatch gives one failure and not up to
    // 307,200.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    releaseAt (400, 200);
    // The mask still holds the filled square, but its red goes away with the button.
    EXPECT_TRUE (corvane::test::isNear (picturePixel (310, 310), corvane::test::LibraryHost::gradientColourAt (310, 310), 3));

    // An owner that hides it, as the brush add-on does.
    tool.hideMaskOverlay = true;
    pressAt (100, 100);
    EXPECT_TRUE (corvane::test::isNear (picturePixel (310, 310), corvane::test::LibraryHost::gradientColourAt (310, 310), 3));
    releaseAt (100, 100);
}
