/*
 * Drives the brush stroke list add-on through its two tools, with simulated mouse, button and key
 * input on a test host. The fixture puts the add-on on an effect layer, installs that layer and
 * creates the tools, so a press, drag and release ends up as one entry in the add-on's list. The
 * tests then read that list, draw it into byte masks by mode, or map it between picture sizes.
 * Brush size and opacity are static members of the add-on, shared by both tools, so the fixture
 * sets them before each test.
 */
#include "library/tools/painting/PaintingTestSupport.h"

#include "library/tools/addons/BrushPointListAddon.h"
#include "widgets/SxSlider.h"

#include <gtest/gtest.h>

#include <cstring>

using corvane::test::LibraryHost;
using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
SxStroke strokeOf (std::vector<SxPathPoint> points, int style, float diameter = 20.0f)
{
    SxStroke stroke (std::move (points), {}, 1.0f);
    stroke.strokeStyle = style;
    stroke.mDiameter = diameter;
    return stroke;
}

// Joins the style numbers in list order, so one string comparison checks both order and styles:
// styles 0, 1 and 2 give "012".
juce::String stylesOf (const std::vector<SxStroke>& strokes)
{
    juce::String text;
    for (const auto& stroke : strokes)
        text << stroke.strokeStyle;
    return text;
}

struct PointListAddonFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        // These two are static and outlive a test, so they are set again here, before createTools
        // builds the tools; a size left by an earlier test would change the expected regions and
        // diameters.
        BrushPointListAddon::sharedBrushSize = 120.0f;
        BrushPointListAddon::sharedBrushOpacity = 1.0f;

        auto effect = std::make_unique<TestEffectLayer>();
        // The add-on takes the effect's address, so it is built before the move below hands the
        // effect to the host. The fixture keeps plain pointers and deletes neither object.
        addon = new BrushPointListAddon (effect.get(), false);
        layer = &installOwner (std::move (effect));
        layer->createTools();
        // This is how host.pressKey reaches the add-on; the returned bool says whether the key was
        // used.
        layer->keyHandler = [this] (const juce::KeyPress& key)
        { return addon->keyPressed (key); };
        // Renders recorded during setup are dropped, so front() is the first one a test causes.
        host.main().regionRenders.clear();
    }

    // Paints one stroke in two drags: 30 pixels to the right, then on to toX. Activating first
    // makes the given tool receive the mouse.
    void stroke (SxBrushLineTool& tool, float fromX, float toX, float y)
    {
        host.activate (tool);
        host.press (fromX, y);
        host.drag (fromX + 30.0f, y);
        host.drag (toX, y);
        host.release (toX, y);
    }

    // Looks in the panel of brushOnTool first and then in that of brushOffTool, so a name present
    // in both finds the first. The ASSERT leaves only this helper, not the calling test.
    void clickButton (const juce::String& name)
    {
        auto* button = LibraryHost::find<juce::Button> (*addon->brushOnTool->getOptionsPanel(), name);
        if (button == nullptr)
            button = LibraryHost::find<juce::Button> (*addon->brushOffTool->getOptionsPanel(), name);
        ASSERT_NE (button, nullptr) << name;
        host.triggerClick (*button);
    }

    BrushPointListAddon* addon = nullptr;
    TestEffectLayer* layer = nullptr;
};
} // namespace

TEST_F (PointListAddonFixture, StrokesAreRecordedWithTheToolsStyleAndTheSizeAtTheirEnd)
{
    ASSERT_NE (addon->brushOnTool, nullptr);
    EXPECT_EQ (addon->brushOnTool->lineCallback, addon);
    EXPECT_EQ (addon->brushOnTool->callback, nullptr);
    EXPECT_EQ (addon->brushOnSizeSlider->slider->getTooltip(), "Increase the size of the brush strokes");
    EXPECT_EQ (addon->brushOffSizeSlider->slider->getTooltip(), "Changes the diameter of the brush.");

    stroke (*addon->brushOnTool, 100, 200, 100);

    // Painted with the eraser; the size changes before the stroke ends.
    host.activate (*addon->brushOffTool);
    host.press (100, 200);
    host.drag (140, 200);
    host.drag (190, 200);
    EXPECT_TRUE (addon->isStrokeInProgress());
    // The stroke carries its tool's style while it is still being painted, not only once it is
    // stored.
    EXPECT_EQ (addon->getCurrentStroke().strokeStyle, 1);
    // The synchronous notification applies the size before the release below. The slider belongs
    // to the other tool, yet the stroke ends with 60 instead of 120, because both tools share one
    // size.
    addon->brushOnSizeSlider->slider->setValue (60.0, juce::sendNotificationSync);
    host.release (190, 200);

    const auto strokes = addon->getStrokes();
    ASSERT_EQ (strokes.size(), 2u);
    EXPECT_EQ (strokes[0].strokeStyle, 0);
    EXPECT_EQ (strokes[0].mDiameter, 120.0f);
    EXPECT_EQ (strokes[1].strokeStyle, 1);
    EXPECT_EQ (strokes[1].mDiameter, 60.0f);
    EXPECT_EQ (strokes[1].mSoftness, 1.0f);
    EXPECT_EQ (strokes[1].mColor, SxRgbaPixel());
    EXPECT_EQ (strokes[1].mLine.front().x, 100.0f);
    EXPECT_FALSE (addon->isStrokeInProgress());
    EXPECT_TRUE (addon->getPendingPoints().empty());

    // Each segment rendered its box, clamped to the picture; the tools rendered nothing.
    const auto& renders = host.main().regionRenders;
    ASSERT_FALSE (renders.empty());
    // The first region surrounds the press point alone: radius 60 plus 1 pixel around (100, 100)
    // gives 39 to 161 on both axes.
    EXPECT_EQ (renders.front().region, (SxPixelRect { 39.0f, 39.0f, 161.0f, 161.0f }));
    host.main().regionRenders.clear();
    stroke (*addon->brushOnTool, 5, 40, 5);
    // The size is 60 by now, so the box around (5, 5) would run from -26 to 36; the negative side
    // is cut to 0.
    EXPECT_EQ (host.main().regionRenders.front().region, (SxPixelRect { 0.0f, 0.0f, 36.0f, 36.0f }));
}

TEST_F (PointListAddonFixture, FillClearAndInvertChangeTheListAndTheFlag)
{
    stroke (*addon->brushOnTool, 100, 200, 100);
    clickButton ("fillButton2");
    EXPECT_TRUE (addon->filled);
    EXPECT_TRUE (addon->getStrokes().empty());

    // A new stroke is painted so that the clear has something to remove; the fill has already
    // emptied the list.
    stroke (*addon->brushOnTool, 100, 200, 100);
    clickButton ("clearButton1");
    EXPECT_FALSE (addon->filled);
    EXPECT_TRUE (addon->getStrokes().empty());

    addon->setStrokes ({ strokeOf ({ { 1.0f, 1.0f } }, 0), strokeOf ({ { 2.0f, 2.0f } }, 1), strokeOf ({ { 3.0f, 3.0f } }, 2) });
    clickButton ("invertButton1");
    EXPECT_TRUE (addon->filled);
    // Styles 0, 1 and 2 become 1, 0 and 1. The second inversion gives "010", so a stroke of style
    // 2 comes back as 0, not 2.
    EXPECT_EQ (stylesOf (addon->getStrokes()), "101");
    clickButton ("invertButton2");
    EXPECT_FALSE (addon->filled);
    EXPECT_EQ (stylesOf (addon->getStrokes()), "010");
}

TEST_F (PointListAddonFixture, EachDrawModeDrawsItsOwnPartOfTheStrokes)
{
    // A finished stroke across the top, one in progress across the bottom.
    BrushPointListAddon::sharedBrushSize = 20.0f;
    // With a diameter of 20 the strokes at y 50 and y 200 stay far apart, so each probe below can
    // be hit by one of them only.
    addon->brushOnTool->setBrushSize (20.0f);
    stroke (*addon->brushOnTool, 50, 250, 50);
    host.press (50, 200);
    host.drag (80, 200);
    host.drag (250, 200);
    ASSERT_TRUE (addon->isStrokeInProgress());

    struct Case
    {
        int mode;
        bool finished, inProgress;
    };
    // Mode 0 draws the finished strokes, 2 the one in progress, 3 both, and 7 stands for a mode
    // that draws nothing.
    for (const auto& c : { Case { 0, true, false }, Case { 2, false, true }, Case { 3, true, true }, Case { 7, false, false } })
    {
        SCOPED_TRACE (c.mode);
        // Each mode gets its own mask, so marks from one case cannot satisfy the next.
        corvane::Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (640, 480));
        addon->drawStrokes (mask.get(), c.mode);
        EXPECT_EQ (mask->getValue (150, 50) > 0, c.finished);
        EXPECT_EQ (mask->getValue (150, 200) > 0, c.inProgress);
        EXPECT_EQ (mask->getValue (400, 400), 0);
    }

    // Mode 1: only what was painted since the last mode 1 or 2 draw.
    host.drag (400, 200);
    // The mode 2 draw in the loop used up the points as far as x 250, so only the part from there
    // to 400 is left: x 150 stays blank and x 350 is painted.
    corvane::Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (640, 480));
    addon->drawStrokes (mask.get(), 1);
    EXPECT_EQ (mask->getValue (150, 200), 0);
    EXPECT_GT (mask->getValue (350, 200), 0);
    EXPECT_TRUE (addon->getPendingPoints().empty());
    // The mask is wiped and drawn again to show that the first mode 1 draw consumed the points.
    mask->fill (0);
    addon->drawStrokes (mask.get(), 1);
    EXPECT_EQ (mask->getValue (350, 200), 0);
    host.release (400, 200);

    // The points can be taken instead of drawn.
    host.press (50, 300);
    host.drag (80, 300);
    host.drag (130, 300);
    std::vector<SxPathPoint> taken;
    // The stroke covers 80 pixels, from x 50 to 130; 21 points agree with one every 4 pixels, both
    // ends included.
    EXPECT_EQ (addon->takePendingPoints (taken).size(), 21u);
    EXPECT_TRUE (addon->getPendingPoints().empty());
    host.release (130, 300);
}

TEST_F (PointListAddonFixture, GeometryIsMappedForARenderAtAnotherSizeAndGivenBack)
{
    addon->setStrokes ({ strokeOf ({ { 10.0f, 20.0f, 0.5f }, { 400.0f, 300.0f } }, 0, 30.0f), strokeOf ({ { 999.0f, 499.0f } }, 1, 7.5f) });
    const auto before = addon->getStrokes();
    const auto from = corvane::Retained<SxImageRgbaBytes> (SxImageRgbaBytes::create (1000, 500));
    const auto to = corvane::Retained<SxImageRgbaBytes> (SxImageRgbaBytes::create (2000, 1000));

    // Both axes double, so positions and diameters double too (30 to 60, 7.5 to 15), while a
    // point's weight is left as it was.
    addon->mapGeometry (from.get(), to.get());
    const auto mapped = addon->getStrokes();
    ASSERT_EQ (mapped.size(), 2u);
    EXPECT_EQ (mapped[0].mLine[0].x, 20.0f);
    EXPECT_EQ (mapped[0].mLine[0].y, 40.0f);
    EXPECT_EQ (mapped[0].mLine[0].weight, 0.5f);
    EXPECT_EQ (mapped[0].mLine[1].x, 800.0f);
    EXPECT_EQ (mapped[0].mDiameter, 60.0f);
    EXPECT_EQ (mapped[1].mLine[0].y, 998.0f);
    EXPECT_EQ (mapped[1].mDiameter, 15.0f);

    addon->unmapGeometry (from.get(), to.get());
    const auto back = addon->getStrokes();
    ASSERT_EQ (back.size(), before.size());
    for (size_t i = 0; i < back.size(); ++i)
    {
        EXPECT_EQ (back[i].mDiameter, before[i].mDiameter);
        ASSERT_EQ (back[i].mLine.size(), before[i].mLine.size());
        // Comparing bytes demands that x, y and weight return bit for bit, with no rounding left
        // behind.
        for (size_t j = 0; j < back[i].mLine.size(); ++j)
            EXPECT_EQ (std::memcmp (&back[i].mLine[j], &before[i].mLine[j], sizeof (SxPathPoint)), 0);
    }
}

TEST_F (PointListAddonFixture, TheSizeKeysWaitForTheStrokeToEnd)
{
    host.activate (*addon->brushOnTool);
    host.press (100, 100);
    host.drag (140, 100);
    // With the button held the key is not taken and the shared size stays at 120. After the
    // release the same key lowers it by 25 to 95, and the other tool and its slider follow.
    EXPECT_FALSE (host.pressKey (juce::KeyPress ('[')));
    EXPECT_EQ (BrushPointListAddon::sharedBrushSize, 120.0f);
    host.release (140, 100);

    EXPECT_TRUE (host.pressKey (juce::KeyPress ('[')));
    EXPECT_EQ (BrushPointListAddon::sharedBrushSize, 95.0f);
    EXPECT_EQ (addon->brushOffTool->getBrushSize(), 95.0f);
    EXPECT_EQ (addon->brushOffSizeSlider->slider->getValue(), 95.0);
}

TEST_F (PointListAddonFixture, ReleasingThePanelDeletesTheTools)
{
    host.activate (*addon->brushOnTool);
    // A SafePointer turns null when its component is deleted, so the deletion can be checked
    // without touching a dangling pointer.
    const juce::Component::SafePointer<SxTool> on (addon->brushOnTool), off (addon->brushOffTool);
    addon->releaseUI();
    EXPECT_EQ (on.getComponent(), nullptr);
    EXPECT_EQ (off.getComponent(), nullptr);
    EXPECT_TRUE (layer->getTools().empty());
    EXPECT_EQ (host.main().getActiveTool(), nullptr);
    EXPECT_EQ (addon->brushOnSizeSlider, nullptr);
    // The layer's key handler still forwards to the add-on, which must decline the key now that
    // its tools are gone.
    EXPECT_FALSE (host.pressKey (juce::KeyPress ('[')));

    // A host that builds its own panel.
    addon->uiSuppressed = true;
    addon->createUI (layer);
    EXPECT_EQ (addon->brushOnTool, nullptr);
    EXPECT_TRUE (layer->getTools().empty());
}
