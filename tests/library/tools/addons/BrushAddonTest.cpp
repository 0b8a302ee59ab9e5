/*
 * Drives a brush add-on through a test host and checks the mask it keeps, its two tools with their
 * panels, and the way the mask blends an overlay into a render. The fixture puts the add-on into
 * an effect layer, installs that layer and builds the tools, after which simulated presses, clicks
 * and keys reach the add-on through the host. The brush size is a static value shared by both
 * tools and both sliders, so it is reset before each test. The last test needs no host: it calls
 * the add-on directly with small pictures and a hand-filled mask.
 */
#include "library/tools/painting/PaintingTestSupport.h"

#include "library/tools/addons/BrushAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxSlider.h"

#include <gtest/gtest.h>

#include <cstring>

using corvane::test::LibraryHost;
using corvane::test::PaintingFixture;
using corvane::test::solidPicture;
using corvane::test::TestEffectLayer;

namespace
{
// Every byte of the mask equal to value.
bool allBytesAre (const SxImageAlphaByte& mask, int value)
{
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
            if (mask.getValue (x, y) != value)
                return false;
    return true;
}

// Holds the layer installed last. A test that calls install twice must use the add-on returned by
// the latest call, since layer then refers to the newer effect.
struct BrushAddonFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        // The size is static and outlives a test, so a value left by an earlier one would
        // otherwise show up in the sliders, which read 120 after the tools are built.
        BrushAddon::sharedBrushSize = 120.0f;
    }

    // The add-on in the test's effect layer, which hands it the picture and its panel.
    BrushAddon& install (bool startFull, bool withPanel = true)
    {
        auto effect = std::make_unique<TestEffectLayer>();
        // The add-on is tied to the effect before the effect is installed, so by the time install
        // returns it has been given the picture and has a mask of 640 by 480.
        auto* made = new BrushAddon (effect.get(), startFull);
        layer = &installOwner (std::move (effect));
        // Skipping this step leaves the add-on without tools and sliders, the state in which the
        // bracket keys must be refused.
        if (withPanel)
            layer->createTools();
        // The layer passes its keys to the add-on through this handler, which is how host.pressKey
        // gets there. It keeps a plain pointer, so it is good for as long as the add-on lives.
        layer->keyHandler = [made] (const juce::KeyPress& key)
        { return made->keyPressed (key); };
        return *made;
    }

    TestEffectLayer* layer = nullptr;
};
} // namespace

TEST_F (BrushAddonFixture, EachPictureGetsAFreshMaskOfItsSize)
{
    // Both starting states are tried, since a new picture must bring back the add-on's own
    // starting value, 255 or 0, and not simply zeros.
    for (const bool startFull : { false, true })
    {
        SCOPED_TRACE (startFull ? "full" : "empty");
        auto& addon = install (startFull);
        ASSERT_NE (addon.getMask(), nullptr);
        EXPECT_EQ (addon.getMask()->getWidth(), 640);
        EXPECT_EQ (addon.getMask()->getHeight(), 480);
        EXPECT_TRUE (allBytesAre (*addon.getMask(), startFull ? 255 : 0));

        // Painted, then a picture of another size: the painting is gone.
        host.activate (*(startFull ? addon.brushOffTool : addon.brushOnTool));
        // A full mask is dabbed with the eraser and an empty one with the brush, because the
        // opposite pairing could not move the byte away from its starting value.
        host.press (100, 100);
        host.release (100, 100);
        EXPECT_NE (addon.getMask()->getValue (100, 100), startFull ? 255 : 0);

        const auto other = solidPicture (320, 200, {});
        addon.imageChanged (other.get(), false);
        EXPECT_EQ (addon.getMask()->getWidth(), 320);
        EXPECT_EQ (addon.getMask()->getHeight(), 200);
        EXPECT_TRUE (allBytesAre (*addon.getMask(), startFull ? 255 : 0));
    }
}

TEST_F (BrushAddonFixture, TheToolsAndTheirPanelsAreLaidOutWithTheirTexts)
{
    auto& addon = install (false);
    ASSERT_NE (addon.brushOnTool, nullptr);
    ASSERT_NE (addon.brushOffTool, nullptr);
    // The order matters as well as the content: the brush comes first and the eraser second.
    EXPECT_EQ (layer->getTools(), (std::vector<SxTool*> { addon.brushOnTool, addon.brushOffTool }));

    EXPECT_EQ (addon.brushOnTool->getName(), "brushOnTool");
    EXPECT_EQ (addon.brushOnTool->getTooltip(), "Remove the effect on specific parts of the image.");
    EXPECT_EQ (addon.brushOnTool->getBounds(), juce::Rectangle<int> (0, 0, 50, 27));
    EXPECT_FALSE (addon.brushOnTool->isEraseMode());
    EXPECT_EQ (addon.brushOffTool->getName(), "brushOffTool");
    EXPECT_EQ (addon.brushOffTool->getTooltip(), "Add back the effect that was removed.");
    // The eraser starts at x 48 while the brush is 50 wide from x 0, so the two overlap by two
    // pixels.
    EXPECT_EQ (addon.brushOffTool->getBounds(), juce::Rectangle<int> (48, 0, 50, 27));
    EXPECT_TRUE (addon.brushOffTool->isEraseMode());

    for (auto* tool : { addon.brushOnTool, addon.brushOffTool })
    {
        SCOPED_TRACE (tool->getName());
        EXPECT_EQ (tool->callback, &addon);
        EXPECT_TRUE (tool->hideMaskOverlay);
        EXPECT_FLOAT_EQ (tool->getBrushSoftness(), 0.2f);
        EXPECT_EQ (tool->getBrushSize(), 120.0f);

        auto& panel = *tool->getOptionsPanel();
        // The mask label and the three buttons carry the panel's number in their names, 1 for the
        // brush and 2 for the eraser. The size label and the slider have the same name in both
        // panels, so they have to be looked up within one panel.
        const juce::String n = tool == addon.brushOnTool ? "1" : "2";

        auto* sizeLabel = LibraryHost::find<juce::Label> (panel, "brushSize");
        ASSERT_NE (sizeLabel, nullptr);
        EXPECT_EQ (sizeLabel->getText(), "Brush Size:");
        EXPECT_EQ (sizeLabel->getBounds(), juce::Rectangle<int> (0, 3, 190, 23));
        EXPECT_EQ (sizeLabel->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
        EXPECT_EQ (sizeLabel->getFont().getHeight(), 12.0f);

        auto* row = LibraryHost::find<SxSlider> (panel, "manualBrushSizeSlider");
        ASSERT_NE (row, nullptr);
        // The slider found by name must be the very object the add-on points to, since the add-on
        // moves both sliders through those pointers.
        EXPECT_EQ (row, tool == addon.brushOnTool ? addon.brushOnSizeSlider : addon.brushOffSizeSlider);
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (65, 5, 150, 21));
        EXPECT_EQ (row->slider->getMinimum(), 5.0);
        EXPECT_EQ (row->slider->getMaximum(), 250.0);
        EXPECT_EQ (row->slider->getInterval(), 1.0);
        EXPECT_EQ (row->slider->getValue(), 120.0);
        EXPECT_EQ (row->slider->getTooltip(), "Changes the diameter of the brush.");

        auto* maskLabel = LibraryHost::find<juce::Label> (panel, "strokesLabel" + n);
        ASSERT_NE (maskLabel, nullptr);
        EXPECT_EQ (maskLabel->getText(), "Mask:");
        EXPECT_EQ (maskLabel->getComponentID(), "strokesLabel" + n);
        EXPECT_EQ (maskLabel->getBounds(), juce::Rectangle<int> (220, 3, 42, 23));

        // The expected values that differ between the buttons. Their left edges are 72 apart (263,
        // 335, 407), which leaves 7 pixels between buttons 65 wide.
        struct Button
        {
            const char* name;
            const char* caption;
            const char* tooltip;
            int x;
        };
        for (const auto& b : { Button { "fillButton", "Fill", "Fill in the stroke mask. Will put paint on the entire image.", 263 },
                               Button { "clearButton", "Clear", "Clear the stroke mask. Will clear any paint strokes off the image.", 335 },
                               Button { "invertButton", "Invert", "Invert the strokes in the image.", 407 } })
        {
            auto* button = LibraryHost::find<SxRoundRectangleButton> (panel, b.name + n);
            ASSERT_NE (button, nullptr) << b.name;
            EXPECT_EQ (button->caption, b.caption);
            EXPECT_EQ (button->getTooltip(), b.tooltip);
            EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (b.x, 5, 65, 20)) << b.name;
            EXPECT_EQ (button->cornerSize, 3);
            EXPECT_EQ (button->borderColour, corvane::argbBytes (255, 69, 69, 69));
            EXPECT_EQ (button->borderColourDown, corvane::argbBytes (255, 129, 129, 129));
            EXPECT_EQ (button->fillColour, corvane::argbBytes (255, 79, 195, 212));
            EXPECT_EQ (button->fillColourDown, corvane::argbBytes (255, 59, 59, 59));
        }
    }
}

TEST_F (BrushAddonFixture, EitherSizeSliderMovesBothToolsAndTheOtherSlider)
{
    auto& addon = install (false);
    // The slider that moves changes with each round, and the values go from 120 to 60 to 200, so
    // in both rounds the other slider and the two tools have to follow to a new value.
    for (auto* moved : { addon.brushOffSizeSlider, addon.brushOnSizeSlider })
    {
        const double value = moved == addon.brushOffSizeSlider ? 60.0 : 200.0;
        // A synchronous notification runs the listeners before setValue returns, so the results
        // can be checked at once without running the message loop.
        moved->slider->setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (BrushAddon::sharedBrushSize, (float) value);
        EXPECT_EQ (addon.brushOnSizeSlider->slider->getValue(), value);
        EXPECT_EQ (addon.brushOffSizeSlider->slider->getValue(), value);
        EXPECT_EQ (addon.brushOnTool->getBrushSize(), (float) value);
        EXPECT_EQ (addon.brushOffTool->getBrushSize(), (float) value);
    }
}

TEST_F (BrushAddonFixture, TheBracketKeysStepTheSizeByATenthOfTheRange)
{
    auto& addon = install (false);
    struct Case
    {
        float from;
        char key;
        float to;
        bool taken;
    };
    // The step is 25: 120 goes down to 95. Results are held within 5 to 250, so 240 up gives 250
    // rather than 265, and 20 down gives 5 rather than -5. At a limit the size cannot change and
    // the key is not taken, and an unrelated key is refused as well.
    for (const auto& c : { Case { 120.0f, '[', 95.0f, true }, Case { 240.0f, ']', 250.0f, true }, Case { 5.0f, '[', 5.0f, false }, Case { 20.0f, '[', 5.0f, true }, Case { 250.0f, ']', 250.0f, false }, Case { 120.0f, 'x', 120.0f, false } })
    {
        SCOPED_TRACE (juce::String::charToString (c.key) + juce::String (c.from));
        // Writing the static value does not move the tools or the sliders, which still show the
        // previous case. They catch up when a key is taken, which is why they are checked in that
        // case alone.
        BrushAddon::sharedBrushSize = c.from;
        EXPECT_EQ (host.pressKey (juce::KeyPress (c.key)), c.taken);
        EXPECT_EQ (BrushAddon::sharedBrushSize, c.to);
        if (c.taken)
        {
            EXPECT_EQ (addon.brushOffTool->getBrushSize(), c.to);
            EXPECT_EQ (addon.brushOnSizeSlider->slider->getValue(), c.to);
            EXPECT_EQ (addon.brushOffSizeSlider->slider->getValue(), c.to);
        }
    }
}

TEST_F (BrushAddonFixture, WithoutItsPanelTheKeysAreNotTaken)
{
    install (false, false);
    EXPECT_FALSE (host.pressKey (juce::KeyPress ('[')));
    EXPECT_EQ (BrushAddon::sharedBrushSize, 120.0f);
}

TEST_F (BrushAddonFixture, FillClearAndInvertLeaveThisMaskAlone)
{
    auto& addon = install (false);
    host.activate (*addon.brushOnTool);
    // The dab makes the mask uneven, with painted and unpainted bytes, so filling, clearing or
    // inverting it would each change something.
    host.press (100, 100);
    host.release (100, 100);
    // A copy is needed because getMask gives the add-on's live mask, and comparing that with
    // itself would always succeed.
    const corvane::Retained<SxImageAlphaByte> before (addon.getMask()->clone());

    for (const auto& [tool, name] : { std::pair { addon.brushOnTool, "fillButton1" }, std::pair { addon.brushOnTool, "clearButton1" }, std::pair { addon.brushOffTool, "invertButton2" } })
    {
        auto* button = LibraryHost::find<juce::Button> (*tool->getOptionsPanel(), name);
        ASSERT_NE (button, nullptr) << name;
        host.triggerClick (*button);
    }

    // The mask has one byte per pixel, so the number of pixels is also the number of bytes to
    // compare.
    EXPECT_EQ (std::memcmp (before->getData(), addon.getMask()->getData(), before->getNumPixels()), 0);
}

TEST_F (BrushAddonFixture, PaintingShowsTheEffectThroughTheMaskAtOnce)
{
    auto& addon = install (false);
    // The pixel's arguments run alpha, red, green, blue, so this overlay is opaque blue, the
    // colour expected below where the mask is full.
    const auto overlay = solidPicture (640, 480, SxRgbaPixel (255, 0, 0, 255));
    // Each render lays the overlay through the add-on's current mask. The hook refers to the
    // overlay without copying it, so the picture has to stay alive while renders can run.
    layer->renderHook = [&addon, &overlay] (const LayerRenderRequest& request, SxImageRgbaBytes& output)
    { addon.applyMask (request, &output, overlay.get()); };
    BrushAddon::sharedBrushSize = 40.0f;
    for (auto* tool : { addon.brushOnTool, addon.brushOffTool })
    {
        // The tools keep their own size, so setting the shared value is not enough. At full
        // opacity a single dab brings its centre to 255.
        tool->setBrushSize (40.0f);
        tool->setBrushOpacity (1.0f);
    }

    host.activate (*addon.brushOnTool);
    host.press (200, 150);
    host.release (200, 150);
    EXPECT_EQ (addon.getMask()->getValue (200, 150), 255);
    const auto painted = host.viewPixel (200, 150);
    EXPECT_TRUE (corvane::test::isNear (painted, juce::Colours::blue, 2)) << painted.toDisplayString (false);
    // This point is 100 pixels from the dab, well outside a brush 40 across, so the picture's own
    // gradient must still show.
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (300, 150), LibraryHost::gradientColourAt (300, 150), 3));

    // The eraser gives the picture back.
    host.activate (*addon.brushOffTool);
    // The dab is repeated because the check below wants exactly 0 at the centre, not merely a
    // lower value.
    for (int i = 0; i < 20; ++i)
    {
        host.press (200, 150);
        host.release (200, 150);
    }
    EXPECT_EQ (addon.getMask()->getValue (200, 150), 0);
    EXPECT_TRUE (corvane::test::isNear (host.viewPixel (200, 150), LibraryHost::gradientColourAt (200, 150), 3));
}

TEST (BrushAddonMask, IsAppliedWithinTheRegionAtAnySize)
{
    Layer host;
    auto* addon = new BrushAddon (&host, false);
    const auto input = solidPicture (64, 48, SxRgbaPixel (255, 10, 10, 10));
    const auto overlay = solidPicture (64, 48, SxRgbaPixel (255, 200, 100, 50));
    LayerRenderRequest request;
    request.inputImage = input.get();
    // The region includes its right and bottom edges: 0 to 31 and 0 to 47 cover 32 by 48 pixels.
    // Column 31 is therefore written further down, and column 32 is not.
    request.region = { 0.0f, 0.0f, 31.0f, 47.0f };

    const auto target = solidPicture (64, 48, SxRgbaPixel (255, 1, 2, 3));
    // Before any picture there is no mask; without an overlay nothing changes.
    addon->applyMask (request, target.get(), overlay.get());
    // With no mask the input is copied through as it is, but only inside the region, so column 40
    // keeps the target's own colour.
    EXPECT_EQ (target->getPixel (5, 5), input->getPixel (5, 5));
    EXPECT_EQ (target->getPixel (40, 5), SxRgbaPixel (255, 1, 2, 3));

    addon->imageChanged (input.get(), false);
    addon->getMask()->fill (255);
    // A fresh target is used because the first one already holds input pixels. Without an overlay
    // not even the input is copied, so the pixel keeps its 1, 2, 3.
    const auto untouched = solidPicture (64, 48, SxRgbaPixel (255, 1, 2, 3));
    addon->applyMask (request, untouched.get(), nullptr);
    EXPECT_EQ (untouched->getPixel (5, 5), SxRgbaPixel (255, 1, 2, 3));

    // Mask 255, opaque overlay: the region becomes the overlay.
    addon->applyMask (request, target.get(), overlay.get());
    EXPECT_EQ (target->getPixel (5, 5), overlay->getPixel (5, 5));
    EXPECT_EQ (target->getPixel (31, 47), overlay->getPixel (31, 47));
    EXPECT_EQ (target->getPixel (32, 5), SxRgbaPixel (255, 1, 2, 3));

    // A mask made at the working size, a render at twice that: the left half of the
    // mask covers the left half of the big target, and nothing is read past the mask.
    addon->getMask()->fill (0);
    // The rectangle includes its last column, so 0 to 31 fills 32 of the mask's 64 columns,
    // exactly the left half.
    addon->getMask()->fillRect (0.0f, 0.0f, 31.0f, 47.0f, 255);
    const auto bigInput = solidPicture (128, 96, SxRgbaPixel (255, 10, 10, 10));
    const auto bigOverlay = solidPicture (128, 96, SxRgbaPixel (255, 200, 100, 50));
    const auto big = solidPicture (128, 96, {});
    request.inputImage = bigInput.get();
    // With the empty marker as region the whole target is rendered, out to its last pixel at 127,
    // 95.
    request.region = SxPixelRect::emptyMarker();
    addon->applyMask (request, big.get(), bigOverlay.get());
    EXPECT_EQ (big->getPixel (10, 90), bigOverlay->getPixel (0, 0));
    // Target positions are halved to find the mask byte: column 60 reads mask column 30, which is
    // filled, and column 70 below reads 35, which is not. The corner at 127, 95 reads 63, 47, the
    // last byte of the mask.
    EXPECT_EQ (big->getPixel (60, 40), bigOverlay->getPixel (0, 0));
    EXPECT_EQ (big->getPixel (70, 40), bigInput->getPixel (0, 0));
    EXPECT_EQ (big->getPixel (127, 95), bigInput->getPixel (0, 0));

    // An overlay smaller than the target covers only itself.
    const auto smallOverlay = solidPicture (20, 20, SxRgbaPixel (255, 200, 100, 50));
    addon->getMask()->fill (255);
    addon->applyMask (request, big.get(), smallOverlay.get());
    // Unlike the mask, the overlay is not stretched to the target. Its last pixel, 19, 19, is
    // drawn, and at 20, 20 the input shows even though the mask is full there.
    EXPECT_EQ (big->getPixel (19, 19), smallOverlay->getPixel (0, 0));
    EXPECT_EQ (big->getPixel (20, 20), bigInput->getPixel (0, 0));
}
