/*
 * Checks the button variants in two ways: through the state they keep, such as bounds, names,
 * labels and child counts, and through the pixels they paint. Tests that need a receiver or a
 * parent use the panel host fixture, whose host records the components that report to it; the
 * others build a component alone and call its layout or paint methods directly. Several expected
 * sizes are worked out from the loaded pictures at half their pixel size, so the tests follow the
 * pictures when those change. Layout results depend on order: a component needs its size before
 * its children can be built.
 */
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
    // The two steps run one after the other on the same value. Pressed, 100 drops to 10, which is
    // below 90 and rises to 100, while 200 drops to 110 and stays. Hovered, 100 drops to 60 and
    // rises to 150. The second step uses 90 in both states, and a channel of exactly 90 is touched
    // by neither step when pressed.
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

    // A fully clear colour comes back with alpha 40 and so becomes faintly visible, while the
    // opaque colours above keep 255.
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

    // With a clear frame the fill reaches the corner pixel. The other two swatches show their
    // frame colour at (0, 0) and their fill from (1, 1) on, a frame one pixel wide.
    EXPECT_EQ (pixelOf (clear, 0, 0), juce::Colours::red);
    EXPECT_EQ (pixelOf (white, 0, 0), juce::Colours::black);
    EXPECT_EQ (pixelOf (white, 1, 1), juce::Colours::white);
    EXPECT_EQ (pixelOf (black, 0, 0), juce::Colours::white);
    EXPECT_EQ (pixelOf (black, 1, 1), juce::Colours::black);

    // Pressed, the clear-framed swatch draws nothing at all.
    juce::Image image (juce::Image::ARGB, 23, 23, true);
    // The picture starts out fully clear, so an alpha of 0 in the middle can only mean that
    // nothing was drawn there.
    juce::Graphics g (image);
    clear.paintButton (g, true, true);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
}

TEST (ButtonVariants, NotifyBadgeShowsOneDigit)
{
    // Counts are held to 0 through 9: -3 shows as 0 and 12 as 9. The badge and its label are
    // hidden together when the shown digit is 0, so a negative count hides them as well.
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
    // The panel area does not own its children, so the test deletes the button itself at the end.
    auto* button = new SxOriginalButton ("originalButton");
    panelArea.addAndMakeVisible (button);
    button->setBounds (10, 10, 40, 30);

    window.press (*button, { 5, 5 }, 1000);
    EXPECT_TRUE (button->pressed);
    // The framework keeps a held button under the pointer, so the exit a window
    // system reports while it is held is handed over directly.
    const auto now = juce::Time::getCurrentTime();
    button->mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, button, button, now, {}, now, 1, false));
    // Leaving the button does not end the press; only the release further down clears the flag.
    EXPECT_TRUE (button->pressed);
    window.release (*button, { 5, 5 }, 1100);
    EXPECT_FALSE (button->pressed);
    // Three events were delivered, press, exit and release, and three notifications came, each
    // naming the button as its source.
    EXPECT_EQ (host.controlSources, juce::Array<juce::Component*> ({ button, button, button }));

    host.controlSources.clear();
    // The record was emptied first, so anything found in it below would come from the disabled
    // button.
    button->setEnabled (false);
    window.press (*button, { 5, 5 }, 2000);
    window.release (*button, { 5, 5 }, 2050);
    EXPECT_TRUE (host.controlSources.isEmpty());
    delete button;
}

TEST (ButtonVariants, CircleTabsBuildOnlyOnceSized)
{
    SxCircleTabsComponent tabs (3);
    // Without a size there is nothing to lay the dots out in, so build returns with neither a
    // holder nor dots.
    tabs.build();
    EXPECT_EQ (tabs.getNumChildComponents(), 0);
    EXPECT_TRUE (tabs.dots.isEmpty());

    tabs.setSize (200, 20);
    // Passing the same count as the constructor still builds the dots, now that the component has
    // a size.
    tabs.setNumberOfTabs (3);
    ASSERT_EQ (tabs.dots.size(), 3);
    EXPECT_EQ (tabs.dots[0]->imagePath, "swipe_dot_active");
    EXPECT_EQ (tabs.dots[1]->imagePath, "swipe_dot_normal");
    EXPECT_EQ (tabs.holder->getName(), "circleTabHolderComponent");

    const auto active = corvane::getInterfaceImage ("swipe_dot_active");
    // Dots are shown at half the picture's width with a gap of 5. A picture 20 wide would give a
    // step of 15, a holder 45 wide for three dots and, in the 200 wide component, a holder
    // starting at 100 - 22 = 78.
    const int step = active.getWidth() / 2 + 5;
    EXPECT_EQ (tabs.dots[1]->getX(), step);
    EXPECT_EQ (tabs.holder->getWidth(), 3 * step);
    // Centred in the component.
    EXPECT_EQ (tabs.holder->getX(), 100 - (3 * step) / 2);

    // Selecting a tab swaps pictures on both sides: the new dot turns active and the one active
    // before goes back to normal.
    tabs.selectTab (2);
    EXPECT_EQ (tabs.dots[2]->imagePath, "swipe_dot_active");
    EXPECT_EQ (tabs.dots[0]->imagePath, "swipe_dot_normal");

    // Outside the dots nothing changes.
    tabs.selectTab (3);
    // Valid indices are 0 to 2, so 3 is one past the end and -1 one before the start; both leave
    // the selection at 2.
    tabs.selectTab (-1);
    EXPECT_EQ (tabs.dots[2]->imagePath, "swipe_dot_active");

    // A second build leaves the old dots; a new count removes them all.
    tabs.build();
    // The children counted here are holders, as the dots sit inside them. The earlier holder stays
    // next to the new one until setNumberOfTabs clears the component, after which one holder with
    // five dots is left.
    EXPECT_EQ (tabs.getNumChildComponents(), 2);
    tabs.setNumberOfTabs (5);
    EXPECT_EQ (tabs.getNumChildComponents(), 1);
    EXPECT_EQ (tabs.dots.size(), 5);
}

TEST (ButtonVariants, TilesLayOutSideBySideAndKeepOneHolder)
{
    SxTiledButtons strip (true);
    strip.setSize (400, 60);
    // With no tiles added there is nothing to hold, so no holder is made.
    strip.layoutTiles();
    EXPECT_EQ (strip.getNumChildComponents(), 0);

    // Tiles take half the picture's size, so 100 x 80 gives a tile of 50 x 40. Three of them make
    // a holder 150 wide, centred in 400 at 200 - 75 = 125.
    const juce::Image tile (juce::Image::ARGB, 100, 80, true);
    strip.addButton (tile, tile, tile, "A");
    strip.addButton (tile, tile, tile, "B");
    strip.addButton (tile, tile, tile, "C");
    strip.addImage (tile);

    // Laying out again must not pile up holders or labels, so the same checks run after each of
    // three rounds.
    for (int round = 0; round < 3; ++round)
    {
        strip.layoutTiles();
        EXPECT_EQ (strip.getNumChildComponents(), 1);
        ASSERT_NE (strip.holder, nullptr);
        EXPECT_EQ (strip.holder->getBounds(), juce::Rectangle<int> (200 - 75, 0, 150, 60));
        // Tile positions are relative to the holder: the third starts after two tiles of 50.
        EXPECT_EQ (strip.tiles[2]->getBounds(), juce::Rectangle<int> (100, 0, 50, 40));
        // A tile is named after its index, and its text is kept in a label that is the tile's one
        // child.
        EXPECT_EQ (strip.tiles[1]->getName(), "1");
        EXPECT_EQ (strip.tiles[1]->getNumChildComponents(), 1);
        EXPECT_EQ (strip.tileLabels[1]->getText(), "B");
    }

    // The extra picture gets no place in this strip: it has no parent after the layouts, and the
    // holder's width of three tiles leaves it out.
    EXPECT_EQ (strip.extraImages[0]->getParentComponent(), nullptr);
}

TEST (ButtonVariants, ArrowButtonLeavesTheArrowFree)
{
    SxRightArrowThreeImageButton button ("nextButton", "Next");
    button.setBounds (0, 0, 120, 30);
    ASSERT_NE (button.label, nullptr);
    // The label gives up half the arrow picture's width, which is the width the arrow is drawn at,
    // and 2 pixels of the button's height.
    EXPECT_EQ (button.label->getWidth(), 120 - button.arrowImage.getWidth() / 2);
    EXPECT_EQ (button.label->getHeight(), 28);
}

TEST (ButtonVariants, ArrowButtonShowsThePressedArrowWhenDownOrHighlighted)
{
    SxRightArrowThreeImageButton button ("nextButton", {});
    button.setSize (120, 30);
    const int w = button.getWidth(), h = button.getHeight();
    // Naming the base class in the call skips the arrow button's own override, so the slices are
    // painted without an arrow and can be compared with the full picture. The highlight argument
    // is false in both calls; the highlighted cases are set through activeLook instead.
    const auto paint = [&] (bool down, bool slicesOnly)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        if (slicesOnly)
            button.SxThreeImageButton::paintButton (g, false, down);
        else
            button.paintButton (g, false, down);
        return image;
    };

    // The arrows are drawn at half their size, their right end 5 px from the button's and
    // their middle on the button's: for the 120 x 30 button the picture's box starts at
    // (120 - width / 2 - 5, (30 - height / 2) / 2).
    const juce::Image& arrow = button.arrowImage;
    const juce::Image& pressed = button.arrowDownImage;
    // The scan and the landing box below treat both pictures with the same coordinates, which
    // holds only while they are equally large.
    ASSERT_EQ (arrow.getBounds(), pressed.getBounds());
    const float halfW = (float) arrow.getWidth() * 0.5f, halfH = (float) arrow.getHeight() * 0.5f;
    const juce::Point<float> origin ((float) w - halfW - 5.0f, ((float) h - halfH) * 0.5f);

    // The picture's opaque pixels, where they land, and one pixel at which the two
    // arrows differ most (both opaque), to tell them apart.
    juce::Rectangle<float> art;
    juce::Point<int> telling;
    // Starting below zero lets the first solid block qualify even when the two arrows do not
    // differ there.
    int mostApart = -1;
    for (int y = 0; y < arrow.getHeight(); ++y)
        for (int x = 0; x < arrow.getWidth(); ++x)
        {
            const auto a = arrow.getPixelAt (x, y), b = pressed.getPixelAt (x, y);
            // Joins the visible pixels of both arrows, so that the landing box fits whichever one
            // is drawn.
            if (a.getAlpha() > 0 || b.getAlpha() > 0)
                art = art.isEmpty() ? juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f) : art.getUnion ({ (float) x, (float) y, 1.0f, 1.0f });
            const int apart = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            // Inside a 2 x 2 block of the same colours, so that halving keeps them.
            bool block = x % 2 == 0 && y % 2 == 0 && x + 1 < arrow.getWidth() && y + 1 < arrow.getHeight();
            // Both loops end as soon as one of the four pixels differs or is not opaque. Even
            // coordinates matter because a block starting at (6, 4) shrinks to the single pixel 3
            // across and 2 down from the origin.
            for (int j = 0; j < 2 && block; ++j)
                for (int i = 0; i < 2 && block; ++i)
                    block = arrow.getPixelAt (x + i, y + j) == a && pressed.getPixelAt (x + i, y + j) == b && a.getAlpha() == 255 && b.getAlpha() == 255;
            if (block && apart > mostApart)
            {
                mostApart = apart;
                telling = { x, y };
            }
        }
    // If no pixel told the arrows apart clearly, the comparison at the end could not show which
    // one was painted.
    ASSERT_GT (mostApart, 30) << arrow.getWidth() << "x" << arrow.getHeight();
    // The art's offset and size are halved like the picture: art starting at x = 4 and 20 wide
    // lands 2 right of the origin and is 10 wide.
    const auto landed = art.withPosition (origin + art.getPosition() * 0.5f).withSize (art.getWidth() * 0.5f, art.getHeight() * 0.5f);
    // An odd picture size can put the origin on a fraction of a pixel, so the position is rounded
    // to the nearest pixel and not cut off.
    const juce::Point<int> tellingAt ((int) std::lround (origin.x + (float) telling.x * 0.5f), (int) std::lround (origin.y + (float) telling.y * 0.5f));

    const struct
    {
        // The pressed arrow is expected when the button is highlighted or down, whether or not it
        // is enabled; being disabled changes only the opacity.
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
        SCOPED_TRACE (testing::Message() << "highlighted " << c.highlighted << " down " << c.down << " enabled " << c.enabled);
        button.activeLook = c.highlighted;
        button.setEnabled (c.enabled);
        // Both pictures are painted in the same state, so the slices cancel out and what differs
        // is the arrow.
        const auto withArrow = paint (c.down, false), slices = paint (c.down, true);

        // Only pixels inside the arrow's landing box differ from the slices alone.
        juce::Rectangle<int> changed;
        // Grows a rectangle around the differing pixels. If it stays empty no arrow was painted,
        // and the check after the loop stops the test.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (withArrow.getPixelAt (x, y) != slices.getPixelAt (x, y))
                    changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });
        ASSERT_FALSE (changed.isEmpty());
        // Drawing at half size can spread an edge into the next pixel, hence one pixel of margin
        // around the box.
        EXPECT_TRUE (landed.expanded (1.0f).contains (changed.toFloat())) << changed.toString() << " outside " << landed.toString();
        // Each arrow's art is centred on the button's middle and ends at its right end.
        EXPECT_NEAR (changed.toFloat().getCentreY(), (float) h * 0.5f, 1.5f) << changed.toString();
        EXPECT_NEAR ((float) changed.getRight(), landed.getRight(), 3.0f) << changed.toString();

        // The telling pixel shows the chosen arrow over the slices, at full opacity
        // while enabled and at half once disabled.
        const float opacity = c.enabled ? 1.0f : 0.5f;
        const auto base = slices.getPixelAt (tellingAt.x, tellingAt.y), shown = withArrow.getPixelAt (tellingAt.x, tellingAt.y);
        // Works out how the telling pixel should look if the given arrow colour lay over the
        // slices, and sums the three channel differences to what was painted. At half opacity, a
        // channel of 200 under an arrow's 0 should come out near 100.
        const auto distanceTo = [&] (juce::Colour drawn)
        {
            const auto mixed = base.interpolatedWith (drawn, opacity);
            return std::abs (mixed.getRed() - shown.getRed()) + std::abs (mixed.getGreen() - shown.getGreen()) + std::abs (mixed.getBlue() - shown.getBlue());
        };
        const int toPressed = distanceTo (pressed.getPixelAt (telling.x, telling.y)), toPlain = distanceTo (arrow.getPixelAt (telling.x, telling.y));
        EXPECT_LE (c.pressedArrow ? toPressed : toPlain, 6);
        // The other arrow must miss by more than the tolerance of 6. This still works at half
        // opacity: the arrows differ by more than 30 at this pixel, and half of that is more than
        // 15.
        EXPECT_GT (c.pressedArrow ? toPlain : toPressed, 6);
    }
}
