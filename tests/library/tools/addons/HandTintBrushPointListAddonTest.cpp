/*
 * Drives the hand tint brush add-on and its colorize variant through simulated presses, drags,
 * keys and slider moves, then checks the recorded strokes, the drawn masks, the stored settings
 * and the option page. Brush size, opacity, colour variance and selected tool are static members
 * of the add-on, so the fixtures put back the values their tests start from before building one.
 * HandTintFixture serves the tests of strokes, keys and settings. HandTintPage also builds a
 * brushes panel and checks its rows, with or without tool tabs. In both, the effect goes to the
 * host first and its tools are created afterwards, because the tests reach the add-on through
 * those tools.
 */
#include "library/tools/painting/PaintingTestSupport.h"

#include "framework_changes/SettingsFile.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxPropertySet.h"
#include "library/panels/SxButtonVariants.h"
#include "library/panels/SxColorPickerWithHistory.h"
#include "library/panels/SxLabelSliderPro.h"
#include "library/panels/SxTabController.h"
#include "library/tools/addons/HandTintBrushPointListAddon.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSlider.h"
#include "widgets/ToolkitHost.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
// Makes a stroke whose points all share one diameter. It fills brushDiameterList with one entry
// per point, the pairing that recorded strokes are also checked for.
SxHandTintStroke strokeOf (std::vector<SxPathPoint> points, int style, float diameter)
{
    SxHandTintStroke stroke;
    stroke.mLine = std::move (points);
    stroke.strokeStyle = style;
    stroke.mDiameter = diameter;
    // The count comes from stroke.mLine because points has already been moved from. Two points and
    // a diameter of 30 give { 30, 30 }.
    stroke.brushDiameterList.assign (stroke.mLine.size(), diameter);
    return stroke;
}

// Counts the pixels above zero, however faint, so a result of 0 means that a drawing call left a
// cleared mask untouched.
int paintedCount (const SxImageAlphaByte& mask)
{
    int count = 0;
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
            count += mask.getValue (x, y) > 0 ? 1 : 0;
    return count;
}

// Works for either add-on type. The class adds no TearDown of its own and never deletes addon; the
// pointers are only handles for the tests.
template <typename Addon>
struct HandTintFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        // These statics outlive a test, so a size left behind by an earlier one would otherwise
        // reach the tools made below.
        HandTintBrushPointListAddon::handTintBrushSize = 120.0f;
        HandTintBrushPointListAddon::handTintBrushOpacity = 1.0f;
        HandTintBrushPointListAddon::handTintSelectedTool = 0;

        auto effect = std::make_unique<TestEffectLayer>();
        // The add-on gets the plain pointer while the unique_ptr still holds the effect. Moving
        // the unique_ptr afterwards does not move the effect itself, so the pointer stays good.
        addon = new Addon (effect.get(), false);
        layer = &installOwner (std::move (effect));
        layer->createTools();
        // Sends keys given to the host on to the add-on. The lambda captures the fixture and reads
        // addon when a key arrives, not when the handler is set.
        layer->keyHandler = [this] (const juce::KeyPress& key)
        { return addon->keyPressed (key); };
    }

    // Paints a horizontal stroke with a short drag of 20 before the long one. The tool lays a
    // drag's points only when the next event comes, so a single move would exercise less of that
    // path.
    void paint (SxBrushLineTool& tool, float fromX, float toX, float y)
    {
        host.activate (tool);
        host.press (fromX, y);
        host.drag (fromX + 20.0f, y);
        host.drag (toX, y);
        host.release (toX, y);
    }

    Addon* addon = nullptr;
    TestEffectLayer* layer = nullptr;
};

using HandTint = HandTintFixture<HandTintBrushPointListAddon>;
using HandTintColorize = HandTintFixture<HandTintColorizeBrushPointListAddon>;
} // namespace

TEST_F (HandTint, ToolsRecordStrokesWithTheBrushAndTheirDiameters)
{
    ASSERT_NE (addon->brushOnTool, nullptr);
    ASSERT_NE (addon->eyeDropperTool, nullptr);
    EXPECT_EQ (addon->brushOnTool->getTooltip(), "Paint using a custom color : keyboard ( B )");
    EXPECT_EQ (addon->brushOffTool->getTooltip(), "Erase the paint : keyboard ( E )");
    EXPECT_EQ (addon->brushOnTool->lineCallback, addon);
    EXPECT_EQ (addon->eyeDropperTool->secondCallback, addon);
    // The tools start with the 120 set in SetUp. The strokes further down must carry the 40 set
    // next instead.
    EXPECT_EQ (addon->brushOnTool->getBrushSize(), 120.0f);

    HandTintBrushPointListAddon::handTintBrushSize = 40.0f;
    HandTintBrushPointListAddon::handTintBrushOpacity = 0.5f;
    // The pixel's arguments run alpha, red, green, blue, and toWord packs them into the single
    // value the colour callback receives.
    addon->colorChanged (nullptr, SxRgbaPixel (255, 10, 20, 30).toWord());
    paint (*addon->brushOnTool, 100, 200, 100);
    paint (*addon->brushOffTool, 100, 200, 200);

    // Both strokes come back in the order they were painted: style 0 from the paint tool, then
    // style 1 from the erase tool.
    const auto strokes = addon->getStrokes();
    ASSERT_EQ (strokes.size(), 2u);
    EXPECT_EQ (strokes[0].strokeStyle, 0);
    EXPECT_EQ (strokes[1].strokeStyle, 1);
    EXPECT_EQ (strokes[0].mColor, SxRgbaPixel (255, 10, 20, 30));
    EXPECT_EQ (strokes[0].mOpacity, 0.5f);
    EXPECT_EQ (strokes[0].mDiameter, 40.0f);
    EXPECT_EQ (strokes[0].hueVariance, HandTintBrushPointListAddon::handTintColorVariance);
    EXPECT_FALSE (strokes[0].mLine.empty());
    // Points and diameters must stay equal in number, since a diameter is looked up by the index
    // of its point.
    EXPECT_EQ (strokes[0].brushDiameterList.size(), strokes[0].mLine.size());
    // Releasing the mouse files the stroke in the list and has to empty the current one, or the
    // next press would carry on from old points.
    EXPECT_TRUE (addon->getCurrentStroke().mLine.empty());
    EXPECT_TRUE (addon->getCurrentStroke().brushDiameterList.empty());

    // The paint stroke paints the mask and the erase stroke takes paint off.
    std::unique_ptr<SxImageAlphaByte> mask (SxImageAlphaByte::create (300, 300));
    // Starting from 0 makes paint visible but hides erasing. x = 150 is the middle of both
    // strokes, which run from 100 to 200, so neither check depends on how the ends are drawn.
    mask->fill (0);
    addon->drawStrokes (mask.get(), 0);
    EXPECT_GT (mask->getValue (150, 100), 0);
    EXPECT_EQ (mask->getValue (150, 200), 0);
    // A full mask shows the opposite half: the erase stroke at y = 200 now has something to take
    // away. Its opacity is 0.5, so the check asks only for less than 255.
    mask->fill (255);
    addon->drawStrokes (mask.get(), 0);
    EXPECT_LT (mask->getValue (150, 200), 255);
}

TEST_F (HandTint, KeysStepTheSizeBySixBelowFiftyAndTwelveFromFifty)
{
    struct Case
    {
        float from;
        juce::juce_wchar key;
        bool used;
        float to;
    };
    // Going up, 44 + 6 = 50 and 50 + 12 = 62, while 245 + 12 = 257 stops at 250. Going down, 62 -
    // 12 = 50, while 8 - 6 = 2 stops at 5. The ends differ in what they return: at 250 the key
    // counts as unused, at 5 it is still used.
    const Case cases[] = { { 44.0f, ']', true, 50.0f }, { 50.0f, ']', true, 62.0f }, { 245.0f, ']', true, 250.0f }, { 250.0f, ']', false, 250.0f }, { 8.0f, '[', true, 5.0f }, { 5.0f, '[', true, 5.0f }, { 62.0f, '[', true, 50.0f } };
    for (const auto& c : cases)
    {
        HandTintBrushPointListAddon::handTintBrushSize = c.from;
        // The key goes through the host and the layer's handler, so the returned flag is what the
        // program would see, not just what the add-on answers when called directly.
        EXPECT_EQ (host.keyPressed (juce::KeyPress ((int) c.key, {}, c.key)), c.used) << c.from;
        EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushSize, c.to) << c.from;
        // The static alone is not enough; the tools keep a size of their own that has to follow
        // each key.
        EXPECT_EQ (addon->brushOffTool->getBrushSize(), c.to) << c.from;
    }

    // The tool keys switch tools and leave the key unused.
    EXPECT_FALSE (addon->keyPressed (juce::KeyPress ('I', {}, 'i')));
    // A result of false does not mean that nothing happened: the tool has changed although the key
    // is passed on.
    EXPECT_TRUE (addon->eyeDropperTool->isToolActive());
    EXPECT_FALSE (addon->keyPressed (juce::KeyPress ('E', {}, 'e')));
    EXPECT_TRUE (addon->brushOffTool->isToolActive());
    EXPECT_FALSE (addon->keyPressed (juce::KeyPress ('B', {}, 'b')));
    EXPECT_TRUE (addon->brushOnTool->isToolActive());
}

TEST_F (HandTint, ModeOneDrawsOnlyWhatCameSinceTheLastCall)
{
    // A small brush, handed to the tools by a control change.
    HandTintBrushPointListAddon::handTintBrushSize = 20.0f;
    // The tools still hold the 120 from SetUp. Changing the static does not reach them by itself
    // in this test, which is why the control change comes before the press.
    addon->controlChanged (nullptr);
    host.activate (*addon->brushOnTool);
    // The tool lays a drag's points when the next one arrives.
    host.press (50, 100);
    host.drag (90, 100);
    host.drag (130, 100);
    // The stroke must still be open here, because mode 1 is about drawing a stroke while it grows.
    ASSERT_TRUE (addon->isStrokeInProgress());

    std::unique_ptr<SxImageAlphaByte> mask (SxImageAlphaByte::create (300, 300));
    mask->fill (0);
    addon->drawStrokes (mask.get(), 1);
    EXPECT_GT (paintedCount (*mask), 0);

    // The mask is cleared between calls, so any pixel found afterwards comes from this call. With
    // no new points there must be none.
    mask->fill (0);
    addon->drawStrokes (mask.get(), 1);
    EXPECT_EQ (paintedCount (*mask), 0);

    // Painting on: only the new stretch, far from the first.
    host.drag (250, 100);
    mask->fill (0);
    addon->drawStrokes (mask.get(), 1);
    EXPECT_GT (mask->getValue (250, 100), 0);
    // The small brush matters here. At 20 it reaches about 10 to either side, so a stretch
    // starting near x = 90 stays clear of x = 50. At 120 it would reach about 60 and could touch
    // the old start.
    EXPECT_EQ (mask->getValue (50, 100), 0);
    host.release (250, 100);
    EXPECT_FALSE (addon->isStrokeInProgress());

    // The stroke is finished by now, and mode 2 must leave it out even though the list holds it.
    mask->fill (0);
    addon->drawStrokes (mask.get(), 2);
    EXPECT_EQ (paintedCount (*mask), 0);
}

TEST_F (HandTintColorize, InvertingSwapsThePaintStyleAndErasing)
{
    // This add-on paints with style 2 where the plain one uses 0; erasing is style 1 in both.
    EXPECT_EQ (addon->getPaintStyle(), 2);
    EXPECT_EQ (addon->brushOnTool->getTooltip(), "Paint using the original color : keyboard ( B )");
    addon->setStrokes ({ strokeOf ({ { 1, 1 } }, 2, 10.0f), strokeOf ({ { 2, 2 } }, 1, 10.0f) });
    // Inverting has to swap with the add-on's own paint style: 2 becomes 1 and 1 becomes 2. Using
    // a fixed 0 for paint would give strokes this add-on does not paint with. The operation also
    // has to leave filled set.
    addon->invertStrokes();
    const auto strokes = addon->getStrokes();
    EXPECT_EQ (strokes[0].strokeStyle, 1);
    EXPECT_EQ (strokes[1].strokeStyle, 2);
    EXPECT_TRUE (addon->filled);
}

TEST_F (HandTint, SettingsAndTheColourInTheMainSettingsFile)
{
    // Missing keys read as the defaults; damaged sizes are kept in range.
    SxPropertySet empty;
    addon->loadSettings (empty, {});
    EXPECT_EQ (addon->brushColour.r, 120);
    EXPECT_EQ (addon->brushColour.b, 120);
    EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushSize, 120.0f);
    EXPECT_EQ (addon->paletteName, "Color Palette : ");

    SxPropertySet damaged;
    // A size of 1e30 is cut to the upper limit of 250. NaN compares false with any limit, so an
    // ordinary clamp cannot be relied on to catch it, and the opacity is expected to be 1. The red
    // value keeps its low eight bits: 300 - 256 = 44.
    damaged.setValue ("HandTintBrushBrushSize", "1e30");
    damaged.setValue ("HandTintBrushBrushOpacity", "nan");
    damaged.setValue ("brushColor.red", "300");
    addon->loadSettings (damaged, {});
    EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushSize, 250.0f);
    EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushOpacity, 1.0f);
    EXPECT_EQ (addon->brushColour.r, 300 & 0xff);

    addon->brushColour = SxRgbaPixel (200, 1, 2, 3);
    HandTintBrushPointListAddon::handTintSelectedTool = 2;
    addon->paletteName = "Warm : ";
    SxPropertySet saved;
    addon->saveSettings (saved, {});
    addon->brushColour = {};
    addon->loadSettings (saved, {});
    // Only red, green and blue survive this round trip; the alpha of 200 comes back as 0. The
    // colour in the main settings file, checked below, does keep its alpha.
    EXPECT_EQ (addon->brushColour, SxRgbaPixel (0, 1, 2, 3));
    EXPECT_EQ (HandTintBrushPointListAddon::handTintSelectedTool, 2);
    EXPECT_EQ (addon->paletteName, "Warm : ");

    // A control change writes the colour to the settings file on disk.
    addon->brushColour = SxRgbaPixel (255, 11, 22, 33);
    // The colour goes to the user settings under BrushAddonColor keys, apart from the brushColor
    // keys in the property set above.
    addon->controlChanged (addon->brushOnTool);
    auto* settings = corvane::getUserSettings();
    ASSERT_NE (settings, nullptr);
    // Reads the file itself rather than the settings object, so the test passes only if the change
    // has reached the disk by the time controlChanged returns.
    const auto text = settings->getFile().loadFileAsString();
    const auto pairs = corvane::SettingsFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (pairs.has_value());
    EXPECT_EQ ((*pairs)["BrushAddonColor.red"], "11");
    EXPECT_EQ ((*pairs)["BrushAddonColor.green"], "22");
    EXPECT_EQ ((*pairs)["BrushAddonColor.blue"], "33");
    EXPECT_EQ ((*pairs)["BrushAddonColor.alpha"], "255");

    // The next add-on starts with that colour.
    auto effect = std::make_unique<TestEffectLayer>();
    // Declared after effect and therefore destroyed before it, so the effect pointer it was given
    // stays valid for its whole life.
    HandTintBrushPointListAddon next (effect.get(), false);
    EXPECT_EQ (next.brushColour, SxRgbaPixel (255, 11, 22, 33));
}

TEST_F (HandTint, MappingAndUnmappingRestoresTheStrokes)
{
    addon->setStrokes ({ strokeOf ({ { 100, 50 }, { 200, 80 } }, 0, 30.0f) });
    std::unique_ptr<SxImageRgbaBytes> from (SxImageRgbaBytes::create (1000, 500)), to (SxImageRgbaBytes::create (500, 1000));
    // The width shrinks by 500 / 1000 = 0.5 and the height grows by 1000 / 500 = 2. Diameters take
    // the smaller factor, so 30 becomes 15, and the list has to be scaled along with mDiameter.
    addon->mapGeometry (from.get(), to.get());
    auto mapped = addon->getStrokes();
    EXPECT_EQ (mapped[0].mDiameter, 15.0f);
    EXPECT_EQ (mapped[0].brushDiameterList[1], 15.0f);
    addon->unmapGeometry (from.get(), to.get());
    const auto restored = addon->getStrokes();
    ASSERT_EQ (restored.size(), 1u);
    // Exact comparison works for the diameters because halving and doubling such values loses
    // nothing in binary floating point.
    EXPECT_EQ (restored[0].mDiameter, 30.0f);
    EXPECT_EQ (restored[0].brushDiameterList, std::vector<float> ({ 30.0f, 30.0f }));
    EXPECT_EQ (restored[0].mLine[1].x, 200.0f);
    EXPECT_EQ (restored[0].mLine[1].y, 80.0f);
}

TEST_F (HandTint, WithToolTabsEachBrushToolGetsARowBoundToTheSharedBrush)
{
    EXPECT_EQ (addon->brushOnTool->getOptionsPanel()->getNumChildComponents(), 0) << "no row without tool tabs";

    // The tool rows are chosen while the interface is built, so the old one is released and a new
    // one made under the flag. The flag is cleared straight afterwards to keep it from affecting
    // later steps.
    addon->releaseUI();
    host.main().showsToolTabs = true;
    addon->createUI (layer);
    host.main().showsToolTabs = false;
    // The tools were made anew by createUI, so pointers taken before releaseUI must not be used
    // from here on.
    ASSERT_NE (addon->brushOnTool, nullptr);

    for (auto* tool : { addon->brushOnTool, addon->brushOffTool })
    {
        auto& panel = *tool->getOptionsPanel();
        auto* reset = LibraryHost::find<juce::Button> (panel, "resetToolButton");
        ASSERT_NE (reset, nullptr);
        EXPECT_EQ (reset->getTooltip(), "Resets all paint strokes");
        EXPECT_NE (LibraryHost::find<juce::Label> (panel, "brushSize"), nullptr);
        EXPECT_NE (LibraryHost::find<juce::Label> (panel, "brushOpacity"), nullptr);
        EXPECT_NE (LibraryHost::find<SxSlider> (panel, "manualBrushOpacitySlider"), nullptr);
    }

    // The row's slider writes the shared size, and the change reaches both tools.
    auto* size = LibraryHost::find<SxSlider> (*addon->brushOffTool->getOptionsPanel(), "manualBrushSizeSlider");
    ASSERT_NE (size, nullptr);
    EXPECT_EQ (size->slider->getTooltip(), "Increase the size of the brush strokes : keyboard ( ] )");
    // With sendNotificationSync the listeners run before setValue returns, so the results can be
    // read on the next line without running the message loop.
    size->slider->setValue (80.0, juce::sendNotificationSync);
    EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushSize, 80.0f);
    EXPECT_EQ (addon->brushOnTool->getBrushSize(), 80.0f);
    EXPECT_EQ (addon->brushOffTool->getBrushSize(), 80.0f);

    // The reset button empties the strokes and keeps filled.
    addon->filled = true;
    addon->setStrokes ({ strokeOf ({ { 1, 1 } }, 0, 10.0f) });
    // The click goes through the paint tool's button, yet it clears the add-on's whole stroke
    // list, not just the strokes of one tool.
    host.triggerClick (*LibraryHost::find<juce::Button> (*addon->brushOnTool->getOptionsPanel(), "resetToolButton"));
    EXPECT_TRUE (addon->getStrokes().empty());
    EXPECT_TRUE (addon->filled);
}

namespace
{
// The option page of either add-on on a host effect, built with or without tool tabs.
struct HandTintPage : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        HandTintBrushPointListAddon::handTintBrushSize = 120.0f;
        HandTintBrushPointListAddon::handTintBrushOpacity = 1.0f;
        HandTintBrushPointListAddon::handTintColorVariance = 0.5f;
        HandTintBrushPointListAddon::handTintSelectedTool = 0;
        // The two colours become the first entries, red and then green, and resize adds 25 zeros
        // to make 27. They are set before install so that the page is built on a known history.
        history().colours = { corvane::argbBytes (255, 200, 0, 0), corvane::argbBytes (255, 0, 200, 0) };
        history().colours.resize (27, 0);
    }

    void TearDown() override
    {
        host.main().showsToolTabs = false;
        // The panel goes before the host, because its colour row holds a pointer to the history
        // that host.main() provides.
        panel.reset();
        PaintingFixture::TearDown();
    }

    void install (bool colorize, bool toolTabs)
    {
        // The flag has to be set before createTools and buildBrushesPanel, since both decide from
        // it which rows to make: with tabs the rows go into the tools' own panels, without them
        // onto the page.
        host.main().showsToolTabs = toolTabs;
        auto effect = std::make_unique<TestEffectLayer>();
        if (colorize)
            addon = new HandTintColorizeBrushPointListAddon (effect.get(), false);
        else
            addon = new HandTintBrushPointListAddon (effect.get(), false);
        layer = &installOwner (std::move (effect));
        layer->createTools();
        panel = std::make_unique<SxLayoutComponent> (true, false);
        panel->setSize (260, 500);
        addon->buildBrushesPanel (panel.get());
        // Positions and sizes are settled here; bounds read before this call would not be the ones
        // the tests compare.
        panel->relayout();
    }

    ColorHistoryAddon& history() { return host.main(); }
    // The index matches handTintSelectedTool: 0 is the paint page, 1 the erase page and 2 the
    // eye-dropper page.
    SxLayoutComponent& page (int index) { return *addon->toolTabController->tabs[index]; }

    // A drag of the row's slider that ends at value.
    static void dragTo (SxLabelSliderPro& row, double value)
    {
        row.slider->setValue (value, juce::sendNotificationSync);
        // Setting a value in code never ends a drag in JUCE, so the end is reported by hand. A
        // test that only called setValue would miss whatever the row does on release.
        row.sliderDragEnded (row.slider);
    }

    HandTintBrushPointListAddon* addon = nullptr;
    TestEffectLayer* layer = nullptr;
    std::unique_ptr<SxLayoutComponent> panel;
};
} // namespace

TEST_F (HandTintPage, WithoutToolTabsThePageHoldsTheStripAndThreeToolPages)
{
    install (false, false);
    EXPECT_TRUE (addon->uiBuilt);
    EXPECT_EQ (addon->parentLayout, panel.get());

    auto* label = LibraryHost::find<juce::Label> (*panel, "toolsLabel");
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Brushes");
    EXPECT_EQ (label->getHeight(), 23);

    auto* strip = addon->brushOnTool->getParentComponent();
    ASSERT_NE (dynamic_cast<SxImageComponent*> (strip), nullptr);
    EXPECT_TRUE (panel->isParentOf (strip));
    // The y position is masked out here and checked on its own next, where -22 + 10 + 14 puts the
    // strip 2 below the label's bottom edge.
    EXPECT_EQ (strip->getBounds().withY (0), juce::Rectangle<int> (-3, 0, 251, 47));
    // The label's row is pulled up by 22 and the strip gets 14 more than the page's
    // spacing of 10 above it.
    EXPECT_EQ (strip->getY(), label->getBottom() - 22 + 10 + 14);
    ASSERT_NE (addon->resetButton, nullptr);
    EXPECT_EQ (addon->resetButton->getTooltip(), "Resets all paint strokes");
    // The bounds are relative to the strip, not the panel, which is why the parent is checked in
    // the same loop.
    const std::pair<juce::Component*, juce::Rectangle<int>> inStrip[] = { { addon->brushOnTool, { 33, 3, 24, 24 } },
                                                                          { addon->brushOffTool, { 86, 3, 24, 24 } },
                                                                          { addon->eyeDropperTool, { 140, 3, 24, 24 } },
                                                                          { addon->resetButton.get(), { 194, 3, 24, 24 } } };
    for (const auto& [child, bounds] : inStrip)
    {
        EXPECT_EQ (child->getParentComponent(), strip) << child->getName();
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
    }

    auto* tabs = addon->toolTabController;
    ASSERT_NE (tabs, nullptr);
    EXPECT_EQ (tabs->getName(), "toolEffectTabController");
    // The controller points at the static itself instead of keeping a copy, so choosing a tool and
    // showing a page work on the same number.
    EXPECT_EQ (tabs->selectedIndex, &HandTintBrushPointListAddon::handTintSelectedTool);
    EXPECT_GT (tabs->getY(), strip->getBottom());
    EXPECT_TRUE (panel->isParentOf (tabs));
    ASSERT_EQ (tabs->tabs.size(), 3);

    struct Row
    {
        const char* name;
        int page;
        const char* caption;
        const char* tooltip;
        float* bound;
        double minimum, maximum;
    };
    const Row rows[] = {
        { "manualBrushSizeSlider01", 0, "Brush Size", "", &HandTintBrushPointListAddon::handTintBrushSize, 5.0, 250.0 },
        { "manualBrushOpacitySlider01", 0, "Brush Opacity", "Adjust the strength of the brush strokes", &HandTintBrushPointListAddon::handTintBrushOpacity, 0.0, 1.0 },
        { "manualBrushSizeSlider02", 1, "Brush Size", "Increase the size of the brush strokes : keyboard ( ] )", &HandTintBrushPointListAddon::handTintBrushSize, 5.0, 250.0 },
        { "manualBrushOpacitySlider02", 1, "Brush Opacity", "Adjust the strength of the brush strokes", &HandTintBrushPointListAddon::handTintBrushOpacity, 0.0, 1.0 },
        { "hueVarianceSlider", 2, "Color Variance", "Move the slider right to add similar colors to the mask or move left to reduce the amount", &HandTintBrushPointListAddon::handTintColorVariance, 0.0, 1.0 },
    };
    for (const auto& r : rows)
    {
        auto* row = LibraryHost::find<SxLabelSliderPro> (page (r.page), r.name);
        ASSERT_NE (row, nullptr) << r.name;
        EXPECT_EQ (row->caption->getText(), r.caption) << r.name;
        EXPECT_EQ (row->slider->getTooltip(), r.tooltip) << r.name;
        EXPECT_EQ (row->slider->getMinimum(), r.minimum) << r.name;
        EXPECT_EQ (row->slider->getMaximum(), r.maximum) << r.name;
        // The variance row reports to the host; the brush rows to the add-on.
        EXPECT_EQ (row->sliderListener, r.page == 2 ? (juce::Slider::Listener*) layer : (juce::Slider::Listener*) addon) << r.name;
        // Several rows share one static, so the old value is kept and put back at the end of the
        // turn. A float fits in a double without loss.
        const double before = *r.bound;
        // A quarter of the range gives 5 + 245 * 0.25 = 66.25 for the size rows and 0.25 for the
        // others, which are values none of the bound settings starts with.
        dragTo (*row, r.minimum + (r.maximum - r.minimum) * 0.25);
        EXPECT_FLOAT_EQ (*r.bound, (float) (r.minimum + (r.maximum - r.minimum) * 0.25)) << r.name;
        *r.bound = (float) before;
    }

    auto* picker = addon->colorPicker;
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getName(), "HandTintBrushColorPicker");
    EXPECT_TRUE (page (0).isParentOf (picker));
    EXPECT_EQ (picker->listener, addon);
    EXPECT_EQ (picker->history, &history());
    EXPECT_EQ (picker->paletteLabel->getText(), "Color Palette : ");
    EXPECT_EQ (picker->picker->getTooltip(), "Click to choose a color to paint on your image");

    auto* clear = addon->clearSelectionButton;
    ASSERT_NE (clear, nullptr);
    EXPECT_EQ (clear->getName(), "clearSelectionButton");
    EXPECT_TRUE (page (2).isParentOf (clear));
    EXPECT_FALSE (clear->isEnabled());
    EXPECT_EQ (clear->getX(), 15);
    EXPECT_EQ (clear->getBounds().withPosition (0, 0), juce::Rectangle<int> (214, 23));
    EXPECT_EQ (clear->getTooltip(), "Remove the Color Selection mask (You can also press X in the top left corner of your image)");

    // The tools show their options on the page only; their own panels stay empty.
    for (SxTool* tool : { (SxTool*) addon->brushOnTool, (SxTool*) addon->brushOffTool })
        EXPECT_EQ (tool->getOptionsPanel()->getNumChildComponents(), 0) << tool->getName();
    // The paint tool is active because SetUp left the selected tool at 0.
    EXPECT_TRUE (addon->brushOnTool->isToolActive());
}

TEST_F (HandTintPage, WithToolTabsOnlyTheColourRowStaysAndTheColorizePageHasNone)
{
    struct Case
    {
        bool colorize, toolTabs;
        int rowsOnFirstPage;
    };
    // The first page can hold size, opacity and colour. Tool tabs take away the first two and the
    // colorize add-on has no colour row, so the counts are 1, 0 and 2. The case with all three is
    // covered by the test above.
    for (const auto c : { Case { false, true, 1 }, Case { true, true, 0 }, Case { true, false, 2 } })
    {
        SCOPED_TRACE (juce::String (c.colorize ? "colorize" : "paint") + (c.toolTabs ? " with tabs" : " without tabs"));
        install (c.colorize, c.toolTabs);
        EXPECT_EQ (LibraryHost::find<juce::Label> (*panel, "toolsLabel") != nullptr, ! c.toolTabs);
        EXPECT_EQ (addon->resetButton != nullptr, ! c.toolTabs);
        EXPECT_EQ (addon->colorPicker != nullptr, ! c.colorize);
        EXPECT_EQ (LibraryHost::find<SxLabelSliderPro> (page (1), "manualBrushSizeSlider02") != nullptr, ! c.toolTabs);
        EXPECT_EQ (addon->clearSelectionButton != nullptr, ! c.toolTabs);

        int onFirstPage = 0;
        for (const char* name : { "manualBrushSizeSlider01", "manualBrushOpacitySlider01", "HandTintBrushColorPicker" })
            onFirstPage += LibraryHost::find<juce::Component> (page (0), name) != nullptr ? 1 : 0;
        EXPECT_EQ (onFirstPage, c.rowsOnFirstPage);
        // The tool rows go into the tools' own panels with tabs only.
        EXPECT_EQ (LibraryHost::find<SxSlider> (*addon->brushOnTool->getOptionsPanel(), "manualBrushSizeSlider") != nullptr, c.toolTabs);
        EXPECT_TRUE (addon->uiBuilt);

        // The next turn overwrites addon, layer and panel, so the old page is taken down while its
        // pointers can still be reached.
        addon->releaseUI();
        panel.reset();
        host.main().showsToolTabs = false;
    }
}

TEST_F (HandTintPage, ChoosingAToolSwitchesThePage)
{
    install (false, false);
    auto* tabs = addon->toolTabController;
    // Calls the fade-in step by hand instead of waiting for the timer, so the first page is shown
    // before the switching starts.
    tabs->timerCallback (SxTabController::fadeInTimerId);
    ASSERT_EQ (tabs->getShownIndex(), 0);

    const std::pair<SxTool*, int> choices[] = { { addon->brushOffTool, 1 }, { addon->eyeDropperTool, 2 }, { addon->brushOnTool, 0 } };
    for (const auto& [tool, index] : choices)
    {
        host.activate (*tool);
        EXPECT_EQ (HandTintBrushPointListAddon::handTintSelectedTool, index) << tool->getName();
        // The old page fades out first; the chosen one comes in on the timer.
        tabs->timerCallback (SxTabController::fadeInTimerId);
        EXPECT_EQ (tabs->getShownIndex(), index) << tool->getName();
        // The controller has to take the height of the page it now shows; the pages differ in
        // length, as the last check makes sure.
        EXPECT_EQ (tabs->getHeight(), page (index).controller->getContentHeight()) << tool->getName();
    }

    // The eye-dropper's page is shorter than the paint tool's colour page.
    EXPECT_NE (page (0).controller->getContentHeight(), page (2).controller->getContentHeight());
}

TEST_F (HandTintPage, SlidersAndTheColourRowReachTheToolsAndTheUndoHistory)
{
    install (false, false);
    auto* size = LibraryHost::find<SxLabelSliderPro> (page (0), "manualBrushSizeSlider01");
    auto* opacity = LibraryHost::find<SxLabelSliderPro> (page (1), "manualBrushOpacitySlider02");
    ASSERT_NE (size, nullptr);
    ASSERT_NE (opacity, nullptr);

    // The binding writes the value before the add-on hands it to both tools.
    int snapshots = host.main().settingsSnapshots;
    dragTo (*size, 80.0);
    EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushSize, 80.0f);
    EXPECT_EQ (addon->brushOnTool->getBrushSize(), 80.0f);
    EXPECT_EQ (addon->brushOffTool->getBrushSize(), 80.0f);
    // A whole drag must leave exactly one undo step, so moving the value and ending the drag may
    // not both record one.
    EXPECT_EQ (host.main().settingsSnapshots, snapshots + 1);

    // This row sits on the erase page, and its value must still reach the paint tool.
    dragTo (*opacity, 0.25);
    EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushOpacity, 0.25f);
    EXPECT_EQ (addon->brushOnTool->getBrushOpacity(), 0.25f);
    EXPECT_EQ (addon->brushOffTool->getBrushOpacity(), 0.25f);
    EXPECT_EQ (host.main().settingsSnapshots, snapshots + 2);

    // A history chip paints the add-on's colour; the row's palette name is kept.
    auto* picker = addon->colorPicker;
    // The label changes without a notification, so the add-on can pick up the new name only when
    // the chip is clicked.
    picker->paletteLabel->setText ("Color Palette : Autumn", juce::dontSendNotification);
    snapshots = host.main().settingsSnapshots;
    picker->buttonClicked (picker->chips[1]);
    EXPECT_EQ (addon->brushColour, SxRgbaPixel (255, 0, 200, 0));
    EXPECT_EQ (addon->paletteName, "Color Palette : Autumn");
    EXPECT_EQ (host.main().settingsSnapshots, snapshots + 1);

    // The next page shows the kept palette name.
    addon->releaseUI();
    layer->createTools();
    panel = std::make_unique<SxLayoutComponent> (true, false);
    addon->buildBrushesPanel (panel.get());
    panel->relayout();
    EXPECT_EQ (addon->colorPicker->paletteLabel->getText(), "Color Palette : Autumn");
}

TEST_F (HandTintPage, ReleaseAndDeletionLeaveNoListenerBehind)
{
    install (false, false);
    // The cast picks the callback base of the colour row, which is the pointer type the history
    // stores.
    ASSERT_EQ (history().listener, static_cast<ColorHistoryChangedCallback*> (addon->colorPicker));

    addon->releaseUI();
    EXPECT_EQ (history().listener, nullptr);
    EXPECT_EQ (addon->toolTabController, nullptr);
    EXPECT_EQ (addon->clearSelectionButton, nullptr);
    // Unlike the tab controller and the clear button, the colour row stays reachable after the
    // release, because the page still holds it.
    EXPECT_NE (addon->colorPicker, nullptr);

    // A later page's row keeps the history when the older add-on goes.
    auto* size = LibraryHost::find<SxLabelSliderPro> (*panel, "manualBrushSizeSlider01");
    auto* picker = addon->colorPicker;
    ASSERT_NE (size, nullptr);
    // Building this row registers it with the history at once, taking the place left empty by
    // releaseUI.
    SxLabelColorPickerWithColorHistory other ("otherPicker", "Brush Color", &history(), nullptr, 1, false);
    ASSERT_EQ (history().listener, static_cast<ColorHistoryChangedCallback*> (&other));
    // The add-on goes before the page that shows its rows. It has to detach from those rows, yet
    // must leave the history's listener alone, since that now belongs to the newer row.
    delete addon;
    addon = nullptr;
    EXPECT_EQ (history().listener, static_cast<ColorHistoryChangedCallback*> (&other));

    // The page outlives the add-on: its rows no longer report to it (ASan checks).
    EXPECT_EQ (picker->listener, nullptr);
    EXPECT_EQ (size->sliderListener, nullptr);
    // The drag may still write the size, because the bound value is static and outlives the
    // add-on.
    dragTo (*size, 60.0);
    picker->buttonClicked (picker->chips[0]);
    // This destroys the old colour row too, which must not clear a listener that is no longer
    // itself.
    panel.reset();
    EXPECT_EQ (history().listener, static_cast<ColorHistoryChangedCallback*> (&other));
}
