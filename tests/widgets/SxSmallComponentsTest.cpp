/*
 * Checks small widgets by three means: counting deletions, sending presses and releases into a
 * test window, and painting into an image whose pixels are read back. Modal reactions arrive
 * through the message loop, so those tests run it before they look at their recorders. The rounded
 * card tests mostly read the paths the card holds after setSize, with no painting needed. Objects
 * made with new are left to the widget code to delete, unless their parent is a plain component;
 * the test then deletes them itself.
 */
#include "WidgetTestSupport.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxInputCloseComponent.h"
#include "widgets/SxLabel.h"
#include "widgets/SxRoundedComponent.h"
#include "widgets/ToolkitHost.h"

#include <gtest/gtest.h>

using corvane::test::runMessageLoopUntil;

TEST (SxComponent, DeletesEveryChildOnceAlsoAfterASubclass)
{
    // The counter is a reference to a local of the test, so that local must outlive each Counted,
    // including the grandchild that is deleted last.
    struct Counted : juce::Component
    {
        explicit Counted (int& n) : deaths (n) {}
        ~Counted() override { ++deaths; }
        int& deaths;
    };

    struct Panel : SxComponent
    {
        Panel (int& n) : SxComponent ("panel")
        {
            addAndMakeVisible (own = new Counted (n));
            own->addAndMakeVisible (new Counted (n)); // a plain component does not own this
        }
        ~Panel() override
        {
            // The subclass empties the panel first, so the base destructor that runs next must
            // cope with finding no children instead of deleting them again.
            deleteAllChildren();
            EXPECT_EQ (getNumChildComponents(), 0);
        }
        Counted* own;
    };

    int deaths = 0;
    juce::Component* grandChild;
    {
        Panel panel (deaths);
        EXPECT_EQ (panel.getName(), "panel");
        panel.addAndMakeVisible (new Counted (deaths));
        grandChild = panel.own->getChildComponent (0);
        // Detached while both are alive: own goes with the panel, so it could not be followed to
        // the grandchild afterwards.
        panel.own->removeChildComponent (grandChild);
    }
    // The two deaths are own and the Counted added from outside. The grandchild is still alive
    // here; a count of 3 would mean it was deleted too, and the delete below would be a second
    // one.
    EXPECT_EQ (deaths, 2);
    delete grandChild;
}

TEST (SxComponent, ReleaseOutsideReachesTheModalCallback)
{
    struct Recorder : SxModelInputCallback
    {
        juce::Array<SxComponent*> sources;
        void modalInputAttempted (SxComponent* source) override { sources.add (source); }
    } recorder;

    corvane::test::TestWindow window;
    juce::TextButton behind ("behind");
    int clicks = 0;
    behind.onClick = [&]
    { ++clicks; };
    window.addAndMakeVisible (behind);
    behind.setBounds (0, 0, 100, 40);

    SxComponent popup ("popup");
    window.addAndMakeVisible (popup);
    popup.setBounds (200, 100, 100, 100);
    // The popup starts at x 200 while the button ends at x 100, so a click on the button lands
    // outside the modal component.
    popup.enterModalState (false);

    // Without a callback nothing happens.
    window.press (behind, { 10, 10 }, 1000);
    window.release (behind, { 10, 10 }, 1020);
    ASSERT_TRUE (corvane::test::flushMessageQueue());

    popup.modalInputCallback = &recorder;
    window.press (behind, { 10, 10 }, 2000);
    window.release (behind, { 10, 10 }, 2020);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! recorder.sources.isEmpty(); }));
    // The wait above stops at the first entry. Draining the queue afterwards gives a second
    // callback the chance to show up before the array is compared with exactly one source.
    ASSERT_TRUE (corvane::test::flushMessageQueue());

    EXPECT_EQ (recorder.sources, juce::Array<SxComponent*> { &popup });
    EXPECT_EQ (clicks, 0);
    popup.exitModalState (0);
}

TEST (SxInputCloseComponent, ReleaseOutsideClosesItOnceWithoutABeep)
{
    struct QuietLook : juce::LookAndFeel_V4
    {
        int beeps = 0;
        // By default a modal JUCE component plays this alert when input lands outside it. The look
        // is set on the window and found through the parent chain, so the panel has to be a child
        // of the window for its beeps to be counted here.
        void playAlertSound() override { ++beeps; }
    } look;

    corvane::test::TestWindow window;
    window.setLookAndFeel (&look);
    juce::TextButton behind ("behind");
    int clicks = 0;
    behind.onClick = [&]
    { ++clicks; };
    window.addAndMakeVisible (behind);
    behind.setBounds (0, 0, 100, 40);

    struct Recorder : SxModelInputCallback
    {
        int calls = 0;
        void modalInputAttempted (SxComponent*) override { ++calls; }
    } recorder;

    auto* about = new SxInputCloseComponent ("aboutBox");
    // The panel is deleted by its own closing, which a raw pointer cannot show; the SafePointer
    // turns null at that moment.
    juce::Component::SafePointer<juce::Component> alive (about);
    // Modal straight from its constructor, before it has a parent or a size.
    EXPECT_TRUE (about->isCurrentlyModal());
    window.addAndMakeVisible (about);
    about->setBounds (150, 50, 200, 150);
    about->modalInputCallback = &recorder;

    auto* inside = new juce::TextButton ("inside");
    int insideClicks = 0;
    inside->onClick = [&]
    { ++insideClicks; };
    about->addAndMakeVisible (inside);
    inside->setBounds (10, 10, 80, 30);

    // Clicks inside reach its children as usual.
    window.press (*inside, { 5, 5 }, 1000);
    window.release (*inside, { 5, 5 }, 1020);
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_EQ (insideClicks, 1);
    EXPECT_NE (alive, nullptr);

    window.press (behind, { 10, 10 }, 2000);
    window.release (behind, { 10, 10 }, 2100);
    EXPECT_NE (alive, nullptr); // closes from the message loop, not inside the release
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return alive == nullptr; }));
    ASSERT_TRUE (corvane::test::flushMessageQueue());

    EXPECT_EQ (recorder.calls, 1);
    // The click that closes the panel is used up by it and does not reach the button underneath.
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (look.beeps, 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // With nothing modal any more, the same click goes through.
    window.press (behind, { 10, 10 }, 3000);
    window.release (behind, { 10, 10 }, 3020);
    EXPECT_EQ (clicks, 1);
    window.setLookAndFeel (nullptr);
}

TEST (SxRoundedComponent, ShapesFollowTheFlags)
{
    struct Case
    {
        const char* what;
        bool roundTopOnly, plainBody;
        bool topCornerCut, bottomCornerCut;
    };

    const Case cases[] = {
        { "all corners rounded", false, false, true, true },
        { "top corners only", true, false, true, false },
        { "plain body", false, true, false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxRoundedComponent card ("card", 4.5f, true, c.roundTopOnly, false, false);
        // Assigning the field does not lay anything out, so it comes before setSize, whose resize
        // leaves the paths that are checked below.
        card.plainBody = c.plainBody;
        card.setSize (200, 100);
        // Body (2, 2, 196, 96); a point 1 px inside each corner lies outside a
        // rounded corner.
        EXPECT_EQ (! card.bodyPath.contains (3.0f, 3.0f), c.topCornerCut);
        // The body ends at y 98 (2 + 96), so this point is 1 px in from both sides. A corner of
        // radius r leaves such a point out when (r - 1) * 1.414 > r, that is for r above about
        // 3.4; with a smaller radius these checks would no longer tell round from square.
        EXPECT_EQ (! card.bodyPath.contains (3.0f, 97.0f), c.bottomCornerCut);
        // The header strip: rounded on top, square at its bottom (y 27).
        EXPECT_FALSE (card.headerPath.contains (3.0f, 3.0f));
        EXPECT_TRUE (card.headerPath.contains (3.0f, 26.0f));
        EXPECT_FALSE (card.headerPath.contains (3.0f, 28.0f));
        EXPECT_EQ (card.footerPath.getBounds(), juce::Rectangle<float> (25.0f, 40.0f, 150.0f, 30.0f));
    }
}

TEST (SxRoundedComponent, ShadowIsMadeOnceAndStretched)
{
    SxRoundedComponent small ("small", 4.5f, false, false, true, false);
    small.setSize (50, 50);
    // With a shadow the body keeps 30 px free on each side: 400 x 197 below gives 340 x 137. Here
    // 50 - 60 is negative, and the body must come out empty.
    EXPECT_TRUE (small.bodyPath.getBounds().isEmpty());

    SxRoundedComponent card ("aboutBoxRounded", 4.5f, false, false, true, false);
    card.setSize (400, 197);
    ASSERT_TRUE (card.shadowImage.isValid());
    const auto first = card.shadowImage;
    EXPECT_EQ (card.bodyPath.getBounds(), juce::Rectangle<float> (30.0f, 30.0f, 340.0f, 137.0f));

    card.setSize (300, 150);
    // Comparing JUCE images compares the shared pixel data they refer to, not their contents, so
    // an identical image made anew would fail. The width stays that of the first size, 400,
    // although the card is now 300 wide.
    EXPECT_EQ (card.shadowImage, first);
    EXPECT_EQ (card.shadowImage.getWidth(), 400);

    // The shadow darkens just outside the body, not far away from it.
    auto snapshot = card.createComponentSnapshot (card.getLocalBounds());
    // This point is 4 px above the body's top edge at y 30; the next one is the middle of the
    // card, inside the body.
    EXPECT_GT (snapshot.getPixelAt (150, 26).getAlpha(), 0);
    EXPECT_EQ (snapshot.getPixelAt (150, 75).getARGB(), 0xff353535);
}

TEST (SxColorComponent, PaintsItsBoundColour)
{
    SxColorComponent fill;
    fill.setSize (4, 4);
    auto snapshot = fill.createComponentSnapshot (fill.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (1, 1).getARGB(), 0xffffffff);

    const juce::uint8 bytes[4] = { 0x80, 0xff, 0x00, 0x00 }; // alpha, red, green, blue
    // The value is defined by its bytes in memory, not by its number: on a little-endian machine
    // these four give 0x0000ff80, not 0x80ff0000. Copying the bytes keeps the test independent of
    // that order.
    juce::uint32 value;
    std::memcpy (&value, bytes, 4);
    fill.setColour (value);
    snapshot = fill.createComponentSnapshot (fill.getLocalBounds());
    const auto pixel = snapshot.getPixelAt (1, 1);
    EXPECT_EQ (pixel.getAlpha(), 0x80);
    EXPECT_NEAR (pixel.getRed(), 0xff, 3); // stored premultiplied
    EXPECT_EQ (pixel.getGreen(), 0);
}

TEST (SxLabel, TextWidth)
{
    SxLabel empty ("l", {});
    EXPECT_EQ (empty.getName(), "l");
    // The width of an empty text is a fixed 5 px, which is why the other texts are compared with 5
    // and not with 0.
    EXPECT_EQ (empty.getTextWidth(), 5);

    SxLabel word ("l", "Grain");
    SxLabel padded ("l", "Grain   ");
    SxLabel longer ("l", "Grain Strength");
    EXPECT_GT (word.getTextWidth(), 5);
    // Trailing spaces count towards the width. Glyph widths depend on the font, so the texts are
    // only compared with each other.
    EXPECT_GT (padded.getTextWidth(), word.getTextWidth());
    EXPECT_GT (longer.getTextWidth(), padded.getTextWidth());
}

TEST (SxMainMenuButton, ADisabledButtonShowsItsIconDimmed)
{
    juce::Image icon (juce::Image::ARGB, 40, 40, true);
    icon.clear (icon.getBounds(), juce::Colours::white);

    juce::Component bar;
    auto* button = new SxMainMenuButton ("cropButton", icon, "tip");
    bar.addAndMakeVisible (button);
    bar.setSize (button->getWidth(), button->getHeight());

    // The icon's middle as painted over the dark bar.
    const auto iconBrightness = [&]
    {
        // The image starts out black, so a white icon drawn with alpha a gives a brightness of
        // about a. That lets the checks below compare brightness directly with disabledIconAlpha.
        juce::Image image (juce::Image::RGB, bar.getWidth(), bar.getHeight(), true);
        juce::Graphics g (image);
        bar.paintEntireComponent (g, false);
        return image.getPixelAt (button->getWidth() / 2, button->getHeight() / 2).getBrightness();
    };

    EXPECT_GT (iconBrightness(), 0.95f);

    // Disabled itself or with its bar, as the main controls are.
    button->setEnabled (false);
    EXPECT_NEAR (iconBrightness(), SxMainMenuButton::disabledIconAlpha, 0.05f);
    button->setEnabled (true);
    EXPECT_GT (iconBrightness(), 0.95f);
    // The button's own flag stays true here; JUCE reports a component as disabled when a parent
    // is, and the icon has to follow that.
    bar.setEnabled (false);
    EXPECT_NEAR (iconBrightness(), SxMainMenuButton::disabledIconAlpha, 0.05f);
    bar.setEnabled (true);
    EXPECT_GT (iconBrightness(), 0.95f);

    // A plain component does not delete its children.
    delete button;
}
