#include "library/tools/painting/PaintingTestSupport.h"

#include "framework_changes/SettingsFile.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxPropertySet.h"
#include "library/tools/addons/HandTintBrushPointListAddon.h"
#include "widgets/SxSlider.h"
#include "widgets/ToolkitHost.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
SxHandTintStroke strokeOf (std::vector<SxPathPoint> points, int style, float diameter)
{
    SxHandTintStroke stroke;
    stroke.mLine = std::move (points);
    stroke.strokeStyle = style;
    stroke.mDiameter = diameter;
    stroke.brushDiameterList.assign (stroke.mLine.size(), diameter);
    return stroke;
}

int paintedCount (const SxImageAlphaByte& mask)
{
    int count = 0;
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
            count += mask.getValue (x, y) > 0 ? 1 : 0;
    return count;
}

template <typename Addon>
struct HandTintFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        HandTintBrushPointListAddon::handTintBrushSize = 120.0f;
        HandTintBrushPointListAddon::handTintBrushOpacity = 1.0f;
        HandTintBrushPointListAddon::handTintSelectedTool = 0;

        auto effect = std::make_unique<TestEffectLayer>();
        addon = new Addon (effect.get(), false);
        layer = &installOwner (std::move (effect));
        layer->createTools();
        layer->keyHandler = [this] (const juce::KeyPress& key)
        { return addon->keyPressed (key); };
    }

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
    EXPECT_EQ (addon->brushOnTool->getBrushSize(), 120.0f);

    HandTintBrushPointListAddon::handTintBrushSize = 40.0f;
    HandTintBrushPointListAddon::handTintBrushOpacity = 0.5f;
    addon->colorChanged (nullptr, SxRgbaPixel (255, 10, 20, 30).toWord());
    paint (*addon->brushOnTool, 100, 200, 100);
    paint (*addon->brushOffTool, 100, 200, 200);

    const auto strokes = addon->getStrokes();
    ASSERT_EQ (strokes.size(), 2u);
    EXPECT_EQ (strokes[0].strokeStyle, 0);
    EXPECT_EQ (strokes[1].strokeStyle, 1);
    EXPECT_EQ (strokes[0].mColor, SxRgbaPixel (255, 10, 20, 30));
    EXPECT_EQ (strokes[0].mOpacity, 0.5f);
    EXPECT_EQ (strokes[0].mDiameter, 40.0f);
    EXPECT_EQ (strokes[0].hueVariance, HandTintBrushPointListAddon::handTintColorVariance);
    EXPECT_FALSE (strokes[0].mLine.empty());
    EXPECT_EQ (strokes[0].brushDiameterList.size(), strokes[0].mLine.size());
    EXPECT_TRUE (addon->getCurrentStroke().mLine.empty());
    EXPECT_TRUE (addon->getCurrentStroke().brushDiameterList.empty());

    // The paint stroke paints the mask and the erase stroke takes paint off.
    std::unique_ptr<SxImageAlphaByte> mask (SxImageAlphaByte::create (300, 300));
    mask->fill (0);
    addon->drawStrokes (mask.get(), 0);
    EXPECT_GT (mask->getValue (150, 100), 0);
    EXPECT_EQ (mask->getValue (150, 200), 0);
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
    const Case cases[] = { { 44.0f, ']', true, 50.0f }, { 50.0f, ']', true, 62.0f }, { 245.0f, ']', true, 250.0f }, { 250.0f, ']', false, 250.0f }, { 8.0f, '[', true, 5.0f }, { 5.0f, '[', true, 5.0f }, { 62.0f, '[', true, 50.0f } };
    for (const auto& c : cases)
    {
        HandTintBrushPointListAddon::handTintBrushSize = c.from;
        EXPECT_EQ (host.keyPressed (juce::KeyPress ((int) c.key, {}, c.key)), c.used) << c.from;
        EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushSize, c.to) << c.from;
        EXPECT_EQ (addon->brushOffTool->getBrushSize(), c.to) << c.from;
    }

    // The tool keys switch tools and leave the key unused.
    EXPECT_FALSE (addon->keyPressed (juce::KeyPress ('I', {}, 'i')));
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
    addon->controlChanged (nullptr);
    host.activate (*addon->brushOnTool);
    // The tool lays a drag's points when the next one arrives.
    host.press (50, 100);
    host.drag (90, 100);
    host.drag (130, 100);
    ASSERT_TRUE (addon->isStrokeInProgress());

    std::unique_ptr<SxImageAlphaByte> mask (SxImageAlphaByte::create (300, 300));
    mask->fill (0);
    addon->drawStrokes (mask.get(), 1);
    EXPECT_GT (paintedCount (*mask), 0);

    mask->fill (0);
    addon->drawStrokes (mask.get(), 1);
    EXPECT_EQ (paintedCount (*mask), 0);

    // Painting on: only the new stretch, far from the first.
    host.drag (250, 100);
    mask->fill (0);
    addon->drawStrokes (mask.get(), 1);
    EXPECT_GT (mask->getValue (250, 100), 0);
    EXPECT_EQ (mask->getValue (50, 100), 0);
    host.release (250, 100);
    EXPECT_FALSE (addon->isStrokeInProgress());

    mask->fill (0);
    addon->drawStrokes (mask.get(), 2);
    EXPECT_EQ (paintedCount (*mask), 0);
}

TEST_F (HandTintColorize, InvertingSwapsThePaintStyleAndErasing)
{
    EXPECT_EQ (addon->getPaintStyle(), 2);
    EXPECT_EQ (addon->brushOnTool->getTooltip(), "Paint using the original color : keyboard ( B )");
    addon->setStrokes ({ strokeOf ({ { 1, 1 } }, 2, 10.0f), strokeOf ({ { 2, 2 } }, 1, 10.0f) });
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
    EXPECT_EQ (addon->brushColour, SxRgbaPixel (0, 1, 2, 3));
    EXPECT_EQ (HandTintBrushPointListAddon::handTintSelectedTool, 2);
    EXPECT_EQ (addon->paletteName, "Warm : ");

    // A control change writes the colour to the settings file on disk.
    addon->brushColour = SxRgbaPixel (255, 11, 22, 33);
    addon->controlChanged (addon->brushOnTool);
    auto* settings = corvane::getUserSettings();
    ASSERT_NE (settings, nullptr);
    const auto text = settings->getFile().loadFileAsString();
    const auto pairs = corvane::SettingsFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (pairs.has_value());
    EXPECT_EQ ((*pairs)["BrushAddonColor.red"], "11");
    EXPECT_EQ ((*pairs)["BrushAddonColor.green"], "22");
    EXPECT_EQ ((*pairs)["BrushAddonColor.blue"], "33");
    EXPECT_EQ ((*pairs)["BrushAddonColor.alpha"], "255");

    // The next add-on starts with that colour.
    auto effect = std::make_unique<TestEffectLayer>();
    HandTintBrushPointListAddon next (effect.get(), false);
    EXPECT_EQ (next.brushColour, SxRgbaPixel (255, 11, 22, 33));
}

TEST_F (HandTint, MappingAndUnmappingRestoresTheStrokes)
{
    addon->setStrokes ({ strokeOf ({ { 100, 50 }, { 200, 80 } }, 0, 30.0f) });
    std::unique_ptr<SxImageRgbaBytes> from (SxImageRgbaBytes::create (1000, 500)), to (SxImageRgbaBytes::create (500, 1000));
    addon->mapGeometry (from.get(), to.get());
    auto mapped = addon->getStrokes();
    EXPECT_EQ (mapped[0].mDiameter, 15.0f);
    EXPECT_EQ (mapped[0].brushDiameterList[1], 15.0f);
    addon->unmapGeometry (from.get(), to.get());
    const auto restored = addon->getStrokes();
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_EQ (restored[0].mDiameter, 30.0f);
    EXPECT_EQ (restored[0].brushDiameterList, std::vector<float> ({ 30.0f, 30.0f }));
    EXPECT_EQ (restored[0].mLine[1].x, 200.0f);
    EXPECT_EQ (restored[0].mLine[1].y, 80.0f);
}

TEST_F (HandTint, WithToolTabsEachBrushToolGetsARowBoundToTheSharedBrush)
{
    EXPECT_EQ (addon->brushOnTool->getOptionsPanel()->getNumChildComponents(), 0) << "no row without tool tabs";

    addon->releaseUI();
    host.main().showsToolTabs = true;
    addon->createUI (layer);
    host.main().showsToolTabs = false;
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
    size->slider->setValue (80.0, juce::sendNotificationSync);
    EXPECT_EQ (HandTintBrushPointListAddon::handTintBrushSize, 80.0f);
    EXPECT_EQ (addon->brushOnTool->getBrushSize(), 80.0f);
    EXPECT_EQ (addon->brushOffTool->getBrushSize(), 80.0f);

    // The reset button empties the strokes and keeps filled.
    addon->filled = true;
    addon->setStrokes ({ strokeOf ({ { 1, 1 } }, 0, 10.0f) });
    host.triggerClick (*LibraryHost::find<juce::Button> (*addon->brushOnTool->getOptionsPanel(), "resetToolButton"));
    EXPECT_TRUE (addon->getStrokes().empty());
    EXPECT_TRUE (addon->filled);
}
