#include "library/host/PanelTestHost.h"
#include "library/panels/SxButtonVariants.h"
#include "widgets/InterfaceImages.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;

TEST (ButtonVariants, PressedAndHoveredSwatchesShiftEachChannel)
{
    struct Case
    {
        int channel, drop, shown;
    };
    const Case cases[] = {
        // Pressed: down by 90 above 90, then up by 90 below 90.
        { 100, 90, 100 },
        { 200, 90, 110 },
        { 50, 90, 140 },
        { 90, 90, 90 },
        { 89, 90, 179 },
        { 0, 90, 90 },
        // Hovered: down by 40 above 40 first.
        { 100, 40, 150 },
        { 41, 40, 91 },
        { 255, 40, 215 },
    };

    for (const auto& c : cases)
    {
        const auto shown = SxColorButton::shiftedFill (juce::Colour ((juce::uint8) c.channel, (juce::uint8) c.channel, (juce::uint8) c.channel), c.drop);
        EXPECT_EQ (shown.getRed(), c.shown) << c.channel << " - " << c.drop;
        EXPECT_EQ (shown.getBlue(), c.shown);
        EXPECT_EQ (shown.getAlpha(), 255);
    }

    EXPECT_EQ (SxColorButton::shiftedFill (juce::Colour (0x00000000), 90).getAlpha(), 40);
}

TEST_F (PanelHostFixture, SwatchWithAClearFrameShowsNoStateAndNoOutline)
{
    SxColorButton clear ("clear", juce::Colours::red, juce::Colours::transparentBlack, true);
    SxColorButton white ("white", juce::Colours::white, juce::Colour (0xff000000), true);
    SxColorButton black ("black", juce::Colours::black, juce::Colours::white, true);
    for (auto* b : { &clear, &white, &black })
    {
        panelArea.addAndMakeVisible (b);
        b->setSize (23, 23);
    }

    EXPECT_EQ (pixelOf (clear, 0, 0), juce::Colours::red);
    EXPECT_EQ (pixelOf (white, 0, 0), juce::Colours::black);
    EXPECT_EQ (pixelOf (white, 1, 1), juce::Colours::white);
    EXPECT_EQ (pixelOf (black, 0, 0), juce::Colours::white);
    EXPECT_EQ (pixelOf (black, 1, 1), juce::Colours::black);

    // Pressed, the clear-framed swatch draws nothing at all.
    juce::Image image (juce::Image::ARGB, 23, 23, true);
    juce::Graphics g (image);
    clear.paintButton (g, true, true);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
}

TEST (ButtonVariants, NotifyBadgeShowsOneDigit)
{
    const std::pair<int, const char*> cases[] = { { -3, "0" }, { 0, "0" }, { 5, "5" }, { 12, "9" } };
    SxNotifyButton button ("presetsButton", juce::Image (juce::Image::ARGB, 40, 40, true), "Presets");

    for (auto [count, text] : cases)
    {
        button.setNumber (count);
        EXPECT_EQ (button.numberLabel->getText(), text) << count;
        EXPECT_EQ (button.badge->isVisible(), juce::String (text) != "0") << count;
        EXPECT_EQ (button.numberLabel->isVisible(), button.badge->isVisible());
    }
}

TEST_F (PanelHostFixture, OriginalButtonTellsTheMainComponentWhileHeld)
{
    auto* button = new SxOriginalButton ("originalButton");
    panelArea.addAndMakeVisible (button);
    button->setBounds (10, 10, 40, 30);

    window.press (*button, { 5, 5 }, 1000);
    EXPECT_TRUE (button->pressed);
    // The framework keeps a held button under the pointer, so the exit a window
    // system reports while it is held is handed over directly.
    const auto now = juce::Time::getCurrentTime();
    button->mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, button, button, now, {}, now, 1, false));
    EXPECT_TRUE (button->pressed);
    window.release (*button, { 5, 5 }, 1100);
    EXPECT_FALSE (button->pressed);
    EXPECT_EQ (host.controlSources, juce::Array<juce::Component*> ({ button, button, button }));

    host.controlSources.clear();
    button->setEnabled (false);
    window.press (*button, { 5, 5 }, 2000);
    window.release (*button, { 5, 5 }, 2050);
    EXPECT_TRUE (host.controlSources.isEmpty());
    delete button;
}

TEST (ButtonVariants, CircleTabsBuildOnlyOnceSized)
{
    SxCircleTabsComponent tabs (3);
    tabs.build();
    EXPECT_EQ (tabs.getNumChildComponents(), 0);
    EXPECT_TRUE (tabs.dots.isEmpty());

    tabs.setSize (200, 20);
    tabs.setNumberOfTabs (3);
    ASSERT_EQ (tabs.dots.size(), 3);
    EXPECT_EQ (tabs.dots[0]->imagePath, "swipe_dot_active");
    EXPECT_EQ (tabs.dots[1]->imagePath, "swipe_dot_normal");
    EXPECT_EQ (tabs.holder->getName(), "circleTabHolderComponent");

    const auto active = corvane::getInterfaceImage ("swipe_dot_active");
    const int step = active.getWidth() / 2 + 5;
    EXPECT_EQ (tabs.dots[1]->getX(), step);
    EXPECT_EQ (tabs.holder->getWidth(), 3 * step);
    // Centred in the component.
    EXPECT_EQ (tabs.holder->getX(), 100 - (3 * step) / 2);

    tabs.selectTab (2);
    EXPECT_EQ (tabs.dots[2]->imagePath, "swipe_dot_active");
    EXPECT_EQ (tabs.dots[0]->imagePath, "swipe_dot_normal");

    // Outside the dots nothing changes.
    tabs.selectTab (3);
    tabs.selectTab (-1);
    EXPECT_EQ (tabs.dots[2]->imagePath, "swipe_dot_active");

    // A second build leaves the old dots; a new count removes them all.
    tabs.build();
    EXPECT_EQ (tabs.getNumChildComponents(), 2);
    tabs.setNumberOfTabs (5);
    EXPECT_EQ (tabs.getNumChildComponents(), 1);
    EXPECT_EQ (tabs.dots.size(), 5);
}

TEST (ButtonVariants, TilesLayOutSideBySideAndKeepOneHolder)
{
    SxTiledButtons strip (true);
    strip.setSize (400, 60);
    strip.layoutTiles();
    EXPECT_EQ (strip.getNumChildComponents(), 0);

    const juce::Image tile (juce::Image::ARGB, 100, 80, true);
    strip.addButton (tile, tile, tile, "A");
    strip.addButton (tile, tile, tile, "B");
    strip.addButton (tile, tile, tile, "C");
    strip.addImage (tile);

    for (int round = 0; round < 3; ++round)
    {
        strip.layoutTiles();
        EXPECT_EQ (strip.getNumChildComponents(), 1);
        ASSERT_NE (strip.holder, nullptr);
        EXPECT_EQ (strip.holder->getBounds(), juce::Rectangle<int> (200 - 75, 0, 150, 60));
        EXPECT_EQ (strip.tiles[2]->getBounds(), juce::Rectangle<int> (100, 0, 50, 40));
        EXPECT_EQ (strip.tiles[1]->getName(), "1");
        EXPECT_EQ (strip.tiles[1]->getNumChildComponents(), 1);
        EXPECT_EQ (strip.tileLabels[1]->getText(), "B");
    }

    EXPECT_EQ (strip.extraImages[0]->getParentComponent(), nullptr);
}

TEST (ButtonVariants, ArrowButtonLeavesTheArrowFree)
{
    SxRightArrowThreeImageButton button ("nextButton", "Next");
    button.setBounds (0, 0, 120, 30);
    ASSERT_NE (button.label, nullptr);
    EXPECT_EQ (button.label->getWidth(), 120 - button.arrowImage.getWidth() / 2);
    EXPECT_EQ (button.label->getHeight(), 28);
}

TEST (ButtonVariants, ArrowButtonShowsThePressedArrowWhenDownOrHighlighted)
{
    SxRightArrowThreeImageButton button ("nextButton", {});
    button.setSize (120, 30);
    const int w = button.getWidth(), h = button.getHeight();

    const auto painted = [&] (bool down)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        button.paintButton (g, false, down);
        return image;
    };
    // The slices, then the arrow at half its size 5 px from the right end, centred
    // vertically, at full opacity while enabled and half when not.
    const auto byHand = [&] (bool down, const juce::Image& arrow)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        button.SxThreeImageButton::paintButton (g, false, down);
        g.setOpacity (button.isEnabled() ? 1.0f : 0.5f);
        const float aw = (float) arrow.getWidth() * 0.5f, ah = (float) arrow.getHeight() * 0.5f;
        g.drawImage (arrow, { (float) w - aw - 5.0f, ((float) h - ah) * 0.5f, aw, ah });
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    ASSERT_FALSE (same (byHand (false, button.arrowImage), byHand (false, button.arrowDownImage)));

    const struct
    {
        bool highlighted, down, enabled, pressedArrow;
    } cases[] = {
        { false, false, true, false },
        { false, true, true, true },
        { true, false, true, true },
        { true, true, true, true },
        { true, false, false, true },
        { false, false, false, false },
    };
    for (const auto& c : cases)
    {
        button.activeLook = c.highlighted;
        button.setEnabled (c.enabled);
        EXPECT_TRUE (same (painted (c.down), byHand (c.down, c.pressedArrow ? button.arrowDownImage : button.arrowImage)))
            << "highlighted " << c.highlighted << " down " << c.down << " enabled " << c.enabled;
    }
}
