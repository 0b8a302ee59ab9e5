/*
 * Checks the colour selector component on its own: where its sections lie, which colour it stores,
 * and when it tells its listeners. Messages are queued, so the tests dispatch them by hand before
 * reading the counter. Two things decide whether one is sent: the colour must really differ, and a
 * change made by dragging or typing stays silent until the release unless notifyOnEveryChange is
 * set. A subclass with an array behind it covers the swatches, which the plain component does not
 * have.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxColourSelectorBase.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;

namespace
{
using Selector = SxColourSelectorBase;

// Counts delivered messages, not changes. A change broadcaster merges sends that are still
// pending, so several changes before one dispatch can arrive as one message; tests of repeated
// changes therefore ask for more than zero, not for an exact number.
struct MessageCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

struct SelectorFixture : PanelHostFixture
{
    // The caller owns the selector. The counter belongs to the fixture and outlives it, so it can
    // serve several selectors in turn, and a test that makes more than one detaches it at the end
    // of each round.
    std::unique_ptr<Selector> make (int flags)
    {
        auto selector = std::make_unique<Selector> (flags, 4, 7);
        panelArea.addAndMakeVisible (*selector);
        selector->setBounds (0, 0, 300, 300);
        selector->addChangeListener (&counter);
        return selector;
    }

    MessageCounter counter;
};

// Supplies ten swatches from an array. Only the first two are given a colour; the others start as
// transparent black.
struct TenSwatches : Selector
{
    using Selector::Selector;
    int getNumSwatches() override { return 10; }
    juce::Colour getSwatchColour (int index) override { return colours[index]; }
    void setSwatchColour (int index, juce::Colour c) override
    {
        colours[index] = c;
        // Counts the calls, so a store that was skipped can be told from one that wrote the same
        // colour.
        ++stored;
    }
    juce::Colour colours[10] { juce::Colours::red, juce::Colours::green };
    int stored = 0;
};
} // namespace

TEST_F (SelectorFixture, TheColourSpaceSectionKeepsItsPlaceWhateverTheSize)
{
    auto selector = make (Selector::showColourspace | Selector::showSliders | Selector::showColourAtTop);
    EXPECT_EQ (selector->colourSpace->getBounds(), juce::Rectangle<int> (35, 0, 153, 158));
    EXPECT_EQ (selector->hueSelector->getBounds(), juce::Rectangle<int> (260, 0, 40, 158));
    EXPECT_EQ (selector->previewArea, juce::Rectangle<int> (0, 7, 30, 144));

    // Three sliders in 70 px (the alpha one stays hidden) above the bottom gap.
    EXPECT_FALSE (selector->sliders[3]->isVisible());
    // 70 / 3 gives rows of 23 pixels, of which a slider takes 21. The third therefore starts at
    // 226 + 2 * 23 = 272.
    EXPECT_EQ (selector->sliders[0]->getBounds(), juce::Rectangle<int> (60, 226, 216, 21));
    EXPECT_EQ (selector->sliders[2]->getY(), 272);

    // Wider and lower than before: the square keeps its place and size, while the hue bar stays at
    // the right edge, at 500 - 40 = 460.
    selector->setSize (500, 200);
    EXPECT_EQ (selector->colourSpace->getBounds(), juce::Rectangle<int> (35, 0, 153, 158));
    EXPECT_EQ (selector->hueSelector->getX(), 460);

    // With the default swatch operations there are no swatches.
    EXPECT_TRUE (selector->swatchComponents.isEmpty());
}

TEST_F (SelectorFixture, SettingAColourStoresAlphaOnlyWithTheAlphaSection)
{
    struct Case
    {
        int flags;
        juce::uint8 alphaRead;
    };

    // The same colour with alpha 80 goes into both: without the alpha section it is read back as
    // 255, with it as 80.
    for (const auto& c : { Case { Selector::showSliders, 255 }, Case { Selector::showSliders | Selector::showAlphaChannel, 80 } })
    {
        auto selector = make (c.flags);
        // The casts pick the constructor that takes four bytes. Plain int literals would be
        // ambiguous with the overloads that take floats.
        selector->setCurrentColour (juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 80), false);
        EXPECT_EQ (selector->getCurrentColour(), juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, c.alphaRead));
        // The sliders follow the colour.
        EXPECT_EQ (selector->sliders[2]->getValue(), 30.0);
        EXPECT_EQ (selector->sliders[3]->getValue(), (double) c.alphaRead);

        selector->dispatchPendingMessages();
        EXPECT_EQ (counter.messages, 0) << "notify was false";
        selector->removeChangeListener (&counter);
    }
}

TEST_F (SelectorFixture, OnlyANewColourSendsAMessage)
{
    auto selector = make (Selector::showSliders | Selector::showColourspace);
    // A new selector is already white, so this is no change even though notification is asked for.
    selector->setCurrentColour (juce::Colours::white, true);
    selector->dispatchPendingMessages();
    EXPECT_EQ (counter.messages, 0);

    // Alpha 80 without the alpha section is the white it already has.
    selector->setCurrentColour (juce::Colours::white.withAlpha ((juce::uint8) 80), true);
    selector->dispatchPendingMessages();
    EXPECT_EQ (counter.messages, 0);

    selector->setCurrentColour (juce::Colours::orange, true);
    selector->dispatchPendingMessages();
    EXPECT_EQ (counter.messages, 1);

    // Hue, saturation and brightness come from the colour.
    float h, s, v;
    // Orange's own hue, saturation and brightness are fed back in. They produce the colour the
    // selector already has, so the count must stay at 1.
    juce::Colours::orange.getHSB (h, s, v);
    selector->setSV (s, v, true);
    selector->setHue (h, true);
    selector->dispatchPendingMessages();
    EXPECT_EQ (counter.messages, 1);
}

TEST_F (SelectorFixture, ADragOnTheSquareReportsAtTheReleaseAndKeepsItsPicture)
{
    for (const bool everyChange : { false, true })
    {
        auto selector = make (Selector::showSliders | Selector::showColourspace);
        selector->notifyOnEveryChange = everyChange;
        auto& square = *selector->colourSpace;
        // A snapshot forces a paint, which is when the square builds its picture. The count taken
        // here is the base for the two comparisons below.
        square.createComponentSnapshot (square.getLocalBounds());
        const int builds = square.pictureBuilds;
        ASSERT_EQ (builds, 1);

        clickOn (square, { 20, 20 }); // a first pick, then a drag across
        selector->dispatchPendingMessages();
        // Whatever the first click sent has been delivered and is discarded, so only the drag is
        // counted from here.
        counter.messages = 0;

        window.press (square, { 20, 30 }, time += 100);
        window.drag (square, { 140, 150 }, time += 20);
        window.drag (square, { 100, 60 }, time += 20);

        // The pointer's position: saturation grows to the right, brightness falls downwards.
        const auto c = selector->getCurrentColour();
        // The square is 153 by 158 with a border of 7 all round, which leaves 139 by 144 to pick
        // from. The point 100, 60 gives a saturation of 93 / 139 = 0.669 and a brightness of 1 -
        // 53 / 144 = 0.632. The tolerance absorbs the rounding to 8-bit channels.
        EXPECT_NEAR (c.getSaturation(), (100.0f - 7.0f) / 139.0f, 0.02f);
        EXPECT_NEAR (c.getBrightness(), 1.0f - (60.0f - 7.0f) / 144.0f, 0.02f);
        EXPECT_EQ (square.marker.getBounds().getCentre(), juce::Point<int> (100, 60));

        // Nothing has been sent while the button is held, unless asked for.
        selector->dispatchPendingMessages();
        EXPECT_EQ (counter.messages > 0, everyChange);
        const int beforeRelease = counter.messages;
        window.release (square, { 100, 60 }, time += 20);
        selector->dispatchPendingMessages();
        // The release is at the last drag position, so the colour does not change again, and still
        // a message must come in both modes.
        EXPECT_GT (counter.messages, beforeRelease);

        // The drag kept the hue: the picture was drawn once.
        square.createComponentSnapshot (square.getLocalBounds());
        EXPECT_EQ (square.pictureBuilds, builds);

        // A new hue makes a new picture.
        clickOn (*selector->hueSelector, { 20, 100 });
        square.createComponentSnapshot (square.getLocalBounds());
        EXPECT_EQ (square.pictureBuilds, builds + 1);
        // The hue bar has the same height and border: y 100 gives 93 / 144 = 0.646.
        EXPECT_NEAR (selector->getCurrentColour().getHue(), (100.0f - 7.0f) / 144.0f, 0.02f);
        selector->removeChangeListener (&counter);
    }
}

TEST_F (SelectorFixture, ATypedSliderValueChangesTheColourSilentlyUnlessEveryChangeCounts)
{
    for (const bool everyChange : { false, true })
    {
        auto selector = make (Selector::showSliders);
        selector->notifyOnEveryChange = everyChange;
        auto& green = *selector->sliders[1];

        EXPECT_EQ (green.getTextFromValue (7.0), "7");
        // Surrounding spaces are dropped and a leading zero does not make the number octal, which
        // would give 63.
        EXPECT_EQ (green.getValueFromText (" 077 "), 77.0);

        // What the text box does with a typed number.
        green.setValue (green.getValueFromText ("100"), juce::sendNotificationSync);
        // Red and blue keep the 255 of the initial white. The colour changes in both modes; only
        // the message depends on the flag.
        EXPECT_EQ (selector->getCurrentColour(), juce::Colour (255, 100, 255));
        selector->dispatchPendingMessages();
        EXPECT_EQ (counter.messages > 0, everyChange);
        selector->removeChangeListener (&counter);
    }
}

TEST_F (SelectorFixture, SwatchesAreLaidOutInRowsOfEightAndTradeColoursThroughTheirMenu)
{
    TenSwatches selector (Selector::showSliders, 4, 7);
    panelArea.addAndMakeVisible (selector);
    // The swatches cannot come from the base constructor, because a virtual call made there does
    // not reach this subclass's count. They have to be made after construction, before the size
    // check below.
    selector.setBounds (0, 0, 296, 300);

    ASSERT_EQ (selector.swatchComponents.size(), 10);
    // Swatch width (296 - 16) / 8 = 35, two rows of 22 px under the sliders.
    const int rowY = selector.swatchComponents[0]->getY();
    // Each cell of 35 by 22 keeps a gap of 4, so a swatch is 31 by 18. The first starts at half of
    // the 16 pixel margin plus half a gap: 8 + 2 = 10.
    EXPECT_EQ (selector.swatchComponents[0]->getBounds(), juce::Rectangle<int> (10, rowY, 31, 18));
    EXPECT_EQ (selector.swatchComponents[7]->getX(), 10 + 7 * 35);
    EXPECT_EQ (selector.swatchComponents[8]->getBounds(), juce::Rectangle<int> (10, rowY + 22, 31, 18));
    // The middle term is the three visible slider rows at 23 pixels each, so the swatches start at
    // 4 + 69 + 4 + 2 = 79.
    EXPECT_EQ (rowY, 4 + 3 * 23 + 4 + 2);

    // Item 1 copies the swatch's colour to the selector and item 2 stores the selector's colour in
    // the swatch. This step has to come first: it makes the selector red, which the two stores
    // below rely on.
    selector.swatchComponents[0]->menuItemChosen (1);
    EXPECT_EQ (selector.getCurrentColour(), juce::Colours::red);

    // Storing the colour a swatch already has does nothing.
    selector.swatchComponents[0]->menuItemChosen (2);
    EXPECT_EQ (selector.stored, 0);
    selector.swatchComponents[1]->menuItemChosen (2);
    EXPECT_EQ (selector.stored, 1);
    EXPECT_EQ (selector.colours[1], juce::Colours::red);
}
