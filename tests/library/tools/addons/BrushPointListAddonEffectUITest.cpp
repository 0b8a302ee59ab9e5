/*
 * Tests the effect-panel form of the stroke brush add-on: the layout of its row and sliders, its
 * saved settings, its keys and its reset button. The fixture creates the add-on, loads its
 * settings, installs its layer, builds the tools and then the panel, in that order, because
 * building the panel activates the tool that the settings selected. Brush size and opacity are
 * static values, so the fixture resets them before each test, and tests write them directly to set
 * up a case.
 */
#include "library/tools/painting/PaintingTestSupport.h"

#include "image/SxPropertySet.h"
#include "library/panels/SxLabelSliderPro.h"
#include "library/tools/addons/BrushPointListAddonEffectUI.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxLayoutComponent.h"

#include <gtest/gtest.h>

#include <limits>

using corvane::test::LibraryHost;
using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
struct EffectUIFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        // Both values are static and would carry over from one test to the next, where the
        // defaults of 120 and 1 are expected.
        BrushPointListAddon::sharedBrushSize = 120.0f;
        BrushPointListAddon::sharedBrushOpacity = 1.0f;
    }

    // A fresh host effect with the add-on, its settings loaded before the panel is built.
    void install (const SxPropertySet& settings = {})
    {
        auto effect = std::make_unique<TestEffectLayer>();
        addon = new BrushPointListAddonEffectUI (effect.get(), false);
        // Loading has to come before buildPanel, which activates the brush or the eraser according
        // to the loaded selection.
        addon->loadSettings (settings, {});
        layer = &installOwner (std::move (effect));
        layer->createTools();
        // The handler captures the fixture and reads addon when a key arrives, so it uses
        // whichever add-on was installed last.
        layer->keyHandler = [this] (const juce::KeyPress& key)
        { return addon->keyPressed (key); };
        panel = std::make_unique<SxLayoutComponent> (true, false);
        panel->setSize (260, 400);
        addon->buildPanel (panel.get());
        // The page lays the rows out, which makes them its children.
        panel->relayout();
    }

    void TearDown() override
    {
        // The panel is released before the base fixture tears down. As a member it would otherwise
        // live on until the fixture object itself is destroyed.
        panel.reset();
        PaintingFixture::TearDown();
    }

    BrushPointListAddonEffectUI* addon = nullptr;
    TestEffectLayer* layer = nullptr;
    std::unique_ptr<SxLayoutComponent> panel;
};

SxStroke strokeOf (std::vector<SxPathPoint> points)
{
    SxStroke stroke (std::move (points), {}, 1.0f);
    stroke.mDiameter = 20.0f;
    return stroke;
}
} // namespace

TEST_F (EffectUIFixture, ThePanelHoldsTheBrushesRowAndTheTwoBoundSliders)
{
    install();
    ASSERT_NE (addon->brushOnTool, nullptr);
    EXPECT_TRUE (addon->panelReady);
    EXPECT_EQ (addon->brushOnTool->getTooltip(), "Remove the effect on specific parts of the image.");
    EXPECT_EQ (addon->brushOffTool->getTooltip(), "Add back the effect that was removed.");
    EXPECT_EQ (addon->brushOnTool->secondCallback, addon);

    auto* label = LibraryHost::find<juce::Label> (*panel, "toolsLabel");
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Brushes");
    bool clicks = true, childClicks = true;
    // Both flags start as true, so the false expected below can only have come from the label.
    label->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // The strip holds the two tools and the reset button at its own places.
    auto* strip = addon->brushOnTool->getParentComponent();
    ASSERT_NE (dynamic_cast<SxImageComponent*> (strip), nullptr);
    // isParentOf looks through the ancestors at any depth, so these checks hold wherever the
    // layout nests the rows. They depend on the relayout done in install.
    EXPECT_TRUE (panel->isParentOf (strip));
    EXPECT_TRUE (panel->isParentOf (addon->sizeSlider));
    EXPECT_TRUE (panel->isParentOf (label));
    EXPECT_EQ (strip->getWidth(), 251);
    EXPECT_EQ (strip->getHeight(), 47);
    // Positions are relative to the strip, not to the panel.
    EXPECT_EQ (addon->brushOnTool->getBounds(), juce::Rectangle<int> (62, 3, 24, 24));
    EXPECT_EQ (addon->brushOffTool->getBounds(), juce::Rectangle<int> (114, 3, 24, 24));
    ASSERT_NE (addon->resetButton, nullptr);
    EXPECT_EQ (addon->resetButton->getParentComponent(), strip);
    EXPECT_EQ (addon->resetButton->getBounds(), juce::Rectangle<int> (167, 3, 24, 24));
    EXPECT_EQ (addon->resetButton->getTooltip(), "Reset all paint strokes");

    ASSERT_NE (addon->sizeSlider, nullptr);
    EXPECT_EQ (addon->sizeSlider->getName(), "manualBrushSizeSlider02");
    EXPECT_EQ (addon->sizeSlider->caption->getText(), "Brush Size");
    EXPECT_EQ (addon->sizeSlider->slider->getTooltip(), "Increase the size of the brush strokes");
    EXPECT_EQ (addon->sizeSlider->slider->getMinimum(), 5.0);
    EXPECT_EQ (addon->sizeSlider->slider->getMaximum(), 250.0);
    ASSERT_NE (addon->opacitySlider, nullptr);
    EXPECT_EQ (addon->opacitySlider->getName(), "manualBrushOpacitySlider02");
    EXPECT_EQ (addon->opacitySlider->caption->getText(), "Brush Opacity");
    EXPECT_EQ (addon->opacitySlider->slider->getTooltip(), "Adjust the strength of the brush strokes");

    // The panel activated the brush-on tool; a slider change reaches both tools.
    EXPECT_EQ (layer->getCurrentTool(), addon->brushOnTool);
    EXPECT_TRUE (addon->brushOnTool->isToolActive());
    // The shared size is written and the listener then called by hand, without moving the slider.
    // The call is what carries the 80 to both tools.
    BrushPointListAddon::sharedBrushSize = 80.0f;
    addon->sliderValueChanged (addon->sizeSlider->slider);
    EXPECT_EQ (addon->brushOnTool->getBrushSize(), 80.0f);
    EXPECT_EQ (addon->brushOffTool->getBrushSize(), 80.0f);
}

TEST_F (EffectUIFixture, SettingsKeepTheBrushAndTheSelectedTool)
{
    install();
    EXPECT_EQ (BrushPointListAddon::sharedBrushSize, 120.0f);
    EXPECT_EQ (BrushPointListAddon::sharedBrushOpacity, 1.0f);
    EXPECT_EQ (addon->selectedTool, 0);

    host.activate (*addon->brushOffTool);
    // The selection is stored as 0 for the brush and 1 for the eraser, and activating a tool
    // updates it.
    EXPECT_EQ (addon->selectedTool, 1);
    BrushPointListAddon::sharedBrushSize = 64.0f;
    BrushPointListAddon::sharedBrushOpacity = 0.5f;
    SxPropertySet saved;
    addon->saveSettings (saved, {});
    // The fallback of -1 is neither tool's number, so a missing key cannot pass for a saved
    // selection.
    EXPECT_EQ (saved.getIntValue ("HandTintBrushSelectedTool", -1), 1);
    // 64 and 0.5 are exact both as float and as double, so the saved numbers can be compared
    // without a tolerance.
    EXPECT_EQ (saved.getDoubleValue ("HandTintBrushBrushSize", 0.0), 64.0);
    EXPECT_EQ (saved.getDoubleValue ("HandTintBrushBrushOpacity", 0.0), 0.5);

    // The next panel, built after loading, activates the brush-off tool.
    host.removeEffectLayer();
    // Released here, ahead of install, which would otherwise drop the old panel only after the new
    // effect was already in place.
    panel.reset();
    // Put back to the default so that the 64 seen after install can only come from the saved
    // settings.
    BrushPointListAddon::sharedBrushSize = 120.0f;
    install (saved);
    EXPECT_EQ (BrushPointListAddon::sharedBrushSize, 64.0f);
    EXPECT_EQ (layer->getCurrentTool(), addon->brushOffTool);
    EXPECT_TRUE (addon->brushOffTool->isToolActive());

    // Loaded values size a brush: out of range is clamped, non-finite is the default.
    struct Case
    {
        double size, opacity;
        float expectedSize, expectedOpacity;
    };
    // The NaN size is the telling case, since its result of 120 is the default and neither limit.
    // An infinite opacity gives 1, which is both the default and the upper limit.
    const Case cases[] = {
        { 1.0e9, -3.0, 250.0f, 0.0f },
        { 0.5, 7.0, 5.0f, 1.0f },
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 120.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SxPropertySet set;
        set.setValue ("HandTintBrushBrushSize", juce::String (c.size));
        set.setValue ("HandTintBrushBrushOpacity", juce::String (c.opacity));
        addon->loadSettings (set, {});
        EXPECT_EQ (BrushPointListAddon::sharedBrushSize, c.expectedSize) << c.size;
        EXPECT_EQ (BrushPointListAddon::sharedBrushOpacity, c.expectedOpacity) << c.opacity;
    }
}

TEST_F (EffectUIFixture, KeysPickToolsAndStepTheSizeByTwentyFive)
{
    install();
    struct Case
    {
        float from;
        juce::juce_wchar key;
        bool used;
        float to;
    };
    // Steps stop at the limits: 240 up gives 250, not 265, and 20 down gives 5, not -5. The order
    // matters, because a refused key does not have to resize the tools, yet their size is checked
    // every time. Each refused case therefore follows one that already left the tools at 250 or 5.
    const Case cases[] = { { 240.0f, ']', true, 250.0f }, { 250.0f, ']', false, 250.0f }, { 100.0f, ']', true, 125.0f }, { 20.0f, '[', true, 5.0f }, { 5.0f, '[', false, 5.0f }, { 100.0f, '[', true, 75.0f } };
    for (const auto& c : cases)
    {
        BrushPointListAddon::sharedBrushSize = c.from;
        EXPECT_EQ (addon->keyPressed (juce::KeyPress ((int) c.key, {}, c.key)), c.used) << c.from;
        EXPECT_EQ (BrushPointListAddon::sharedBrushSize, c.to) << c.from;
        EXPECT_EQ (addon->brushOffTool->getBrushSize(), c.to) << c.from;
    }

    // The keys act during a stroke too.
    host.press (100, 100);
    host.drag (140, 100);
    ASSERT_TRUE (addon->isStrokeInProgress());
    BrushPointListAddon::sharedBrushSize = 100.0f;
    // This key goes through the host and the layer's handler, unlike the direct calls above, and
    // must still take the size from 100 to 125 in mid-stroke.
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (']', {}, ']')));
    EXPECT_EQ (BrushPointListAddon::sharedBrushSize, 125.0f);
    host.release (140, 100);

    // 'B' on the active brush-on tool asks for nothing; 'E' switches, 'O' switches back.
    auto& activated = host.main().activatedTools;
    // Clears the activations recorded so far, such as the one made while the panel was built, so
    // the count below covers the letter keys alone.
    activated.clear();
    EXPECT_FALSE (addon->keyPressed (juce::KeyPress ('B', {}, 'b')));
    EXPECT_TRUE (activated.empty());
    // The letter keys report false even when they switch tools, so the active tool, not the return
    // value, shows that the key worked.
    EXPECT_FALSE (addon->keyPressed (juce::KeyPress ('E', {}, 'e')));
    EXPECT_TRUE (addon->brushOffTool->isToolActive());
    EXPECT_FALSE (addon->keyPressed (juce::KeyPress ('O', {}, 'o')));
    EXPECT_TRUE (addon->brushOnTool->isToolActive());
    // One activation came from E and one from O; B added none because its tool was already active.
    EXPECT_EQ (activated.size(), 2u);
}

TEST_F (EffectUIFixture, ResetEmptiesTheStrokesAndKeepsFilled)
{
    install();
    addon->filled = true;
    // Sets up a finished stroke as well as the one being drawn below, since a reset has to empty
    // both.
    addon->setStrokes ({ strokeOf ({ { 10, 10 }, { 20, 20 } }) });
    host.press (100, 100);
    host.drag (140, 100);
    ASSERT_FALSE (addon->brushOnTool->getStrokePoints().empty());

    // Through the host layer, which hands its buttons to the add-ons.
    host.triggerClick (*addon->resetButton);
    EXPECT_TRUE (addon->getStrokes().empty());
    EXPECT_TRUE (addon->brushOnTool->getStrokePoints().empty());
    // The filled state is no stroke, so it survives the reset and the mask keeps its base value.
    EXPECT_TRUE (addon->filled);
    // The press from before the reset is still held, and this ends it.
    host.release (140, 100);
}
