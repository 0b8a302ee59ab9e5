/*
 * Puts the sliding dialogs, alerts, panel frames, image buttons and bubble messages on an 800 x
 * 500 test window and checks their geometry, their modal state and what they report back. Dialogs
 * and alerts are created with new and watched through a SafePointer, because closing may delete
 * them. The slides run on the message loop until the animator is idle, while an alert's closing
 * timers are read and then fired by hand in their order. Small recorders copy the names they are
 * called with, so results can be compared after the sender has gone.
 */
#include "ToolkitTestHost.h"
#include "widgets/BubbleMessage.h"
#include "widgets/ImageListParts.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxPanelComponent.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

using corvane::test::flushMessageQueue;
using corvane::test::runMessageLoopUntil;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
// Searches depth first and returns the first descendant that matches both name and type, or
// nullptr. The parent itself is not tested. An empty name is a valid key: it finds the first
// unnamed component of type T. The result still belongs to its parent.
template <typename T>
T* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<T*> (child))
                return typed;

        // Reached also when the name matched but the type did not, so a wrongly typed namesake
        // does not hide a match further down.
        if (auto* found = findChild<T> (*child, name))
            return found;
    }
    return nullptr;
}

// Keeps the entered names and the dialogs' names in two parallel arrays. The dialog's name is
// copied during the call, because the dialog deletes itself later and its pointer would then
// dangle.
struct NameRecorder : SxNamingDialogCallback
{
    juce::StringArray names;
    juce::StringArray dialogs;
    void nameEntered (juce::String name, SxDialogPanelComponent* dialog) override
    {
        names.add (name);
        dialogs.add (dialog->getName());
    }
};

struct DialogFixture : ::testing::Test
{
    // A failed ASSERT leaves its test early, possibly with a dialog still modal. This ends such
    // states before the next test starts, and it runs while host and window still exist, since
    // members are destroyed after the destructor's body.
    ~DialogFixture() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    // The window has to be declared before the host, which takes it in its constructor;
    // destruction then happens in the reverse order.
    TestWindow window { 800, 500 };
    ToolkitTestHost host { window };
};
} // namespace

TEST_F (DialogFixture, PanelFrameFollowsItsSize)
{
    SxPanelComponent panel (false, false);
    // The title is set once before buildPanel and once after it: the first must be picked up when
    // the label is created, the second must reach the existing label.
    panel.setTitle ("Grain");
    panel.setBounds (0, 0, 400, 150);
    panel.buildPanel();
    ASSERT_NE (panel.titleLabel, nullptr);
    EXPECT_EQ (panel.titleLabel->getText(), "Grain");
    // The label is 190 wide and centred: (400 - 190) / 2 = 105. After the resize to 300 below it
    // moves to (300 - 190) / 2 = 55.
    EXPECT_EQ (panel.titleLabel->getBounds(), juce::Rectangle<int> (105, 3, 190, 23));
    panel.setTitle ("Select Color");
    EXPECT_EQ (panel.titleLabel->getText(), "Select Color");

    auto* container = panel.getChildComponent (0);
    ASSERT_EQ (container->getName(), "mainContainer");
    // Title strip, body strip, bottom strip, the two insets and the dark fill.
    ASSERT_EQ (container->getNumChildComponents(), 6);
    // The title and bottom strips keep 27 pixels and the body takes the rest: 150 - 27 - 27 = 96.
    // At a height of 200 the bottom strip therefore starts at 200 - 27 = 173.
    EXPECT_EQ (container->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 400, 27));
    EXPECT_EQ (container->getChildComponent (1)->getBounds(), juce::Rectangle<int> (0, 27, 400, 96));
    EXPECT_EQ (container->getChildComponent (2)->getBounds(), juce::Rectangle<int> (0, 123, 400, 27));
    EXPECT_EQ (container->getChildComponent (5)->getBounds(), juce::Rectangle<int> (5, 27, 390, 96));

    panel.setSize (300, 200);
    EXPECT_EQ (container->getChildComponent (2)->getBounds(), juce::Rectangle<int> (0, 173, 300, 27));
    EXPECT_EQ (panel.titleLabel->getX(), 55);

    // With the second flag set, the dark fill stops 10 pixels above the bottom strip, at 113
    // instead of 27 + 96 = 123.
    SxPanelComponent gap (false, true);
    gap.setBounds (0, 0, 400, 150);
    gap.buildPanel();
    EXPECT_EQ (gap.getChildComponent (0)->getChildComponent (5)->getBottom(), 113);
}

TEST_F (DialogFixture, RoundRectangleButtonCaptionNeverTakesClicks)
{
    // Without a caption text no label is created, so the button has no children.
    SxRoundRectangleButton plain ("renderButton", {}, {}, 3, 0, 0, 0, 0);
    EXPECT_EQ (plain.getNumChildComponents(), 0);
    EXPECT_EQ (plain.getComponentID(), "renderButton");

    SxRoundRectangleButton ok ("savePresetDoneButton", "Ok", "tip", 3, 0, 0, 0, 0);
    ok.setSize (71, 22);
    ASSERT_NE (ok.label, nullptr);
    EXPECT_EQ (ok.label->getName(), "savePresetDoneButtonlabel");
    EXPECT_EQ (ok.label->getBounds(), ok.getLocalBounds());
    // Both flags start as true so that the check below passes through what the call writes and not
    // through their initial values. The label covers the whole button and would otherwise swallow
    // its clicks.
    bool self = true, children = true;
    ok.label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST_F (DialogFixture, NamingDialogSlidesInFiltersTheNameAndPassesItOnce)
{
    NameRecorder recorder;
    // No delete follows, because the dialog removes itself once its slide-out is over. The
    // SafePointer turns null at that moment and is what the test waits for.
    auto* dialog = new SxNamingDialog ("PresetSaveDialog", &recorder, "Save Preset");
    juce::Component::SafePointer<juce::Component> alive (dialog);

    EXPECT_EQ (dialog->getParentComponent(), &window);
    // Centred across the window, (800 - 400) / 2 = 200, and parked one pixel beyond its own height
    // above the top edge: -(150 + 1) = -151.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (200, -151, 400, 150));
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (host.beepFlag, 1);
    EXPECT_EQ (findChild<juce::Label> (*dialog, "savePresetLabel")->getBounds(), juce::Rectangle<int> (105, 34, 190, 23));
    // The two buttons are 71 wide with a gap of 10, so the pair runs from 124 to 276, centred on
    // the dialog's middle at 200.
    EXPECT_EQ (dialog->okButton->getBounds(), juce::Rectangle<int> (205, 97, 71, 22));
    EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (124, 97, 71, 22));

    // Clicks during the slide are dropped.
    dialog->buttonClicked (dialog->okButton);
    EXPECT_EQ (dialog->clickedButton, nullptr);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dialog->animator.isAnimating (dialog); }));
    // The resting place leaves the top 25 of the 150 rows above the window's edge.
    EXPECT_EQ (dialog->getY(), -25);

    // Typed or pasted text, each replacing what was there.
    auto* box = dialog->nameBox;
    const auto type = [box] (const char* text)
    {
        // Selecting everything first makes the insertion replace the old text, so no case depends
        // on the one before. The text is read back from the box, after its filter.
        box->selectAll();
        box->insertTextAtCaret (text);
        return box->getText();
    };
    EXPECT_EQ (type ("a/b"), "ab");
    // 25 letters go in and the first 20 stay, a to t.
    EXPECT_EQ (type ("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnopqrst");
    EXPECT_EQ (type ("x*y?z\\"), "xyz");
    // Spaces, underscore, hyphen and digits pass the filter, and the spaces at both ends are not
    // trimmed.
    EXPECT_EQ (type (" My_Preset-2 "), " My_Preset-2 ");

    // Return acts as Ok; a second press falls in the slide-out.
    box->grabKeyboardFocus();
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The modal state ends while Return is being handled, before the slide-out has finished.
    EXPECT_FALSE (dialog->isCurrentlyModal());

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return alive == nullptr; }));
    // Delivers whatever is still queued, so that a second call of the recorder would show in the
    // arrays compared below. Comparing with a one-element array checks the text and the count
    // together.
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_EQ (recorder.names, juce::StringArray (" My_Preset-2 "));
    EXPECT_EQ (recorder.dialogs, juce::StringArray ("PresetSaveDialog"));
}

TEST_F (DialogFixture, NamingDialogCancelClosesWithoutACall)
{
    NameRecorder recorder;
    auto* dialog = new SxNamingDialog ("PresetSaveDialog", &recorder, "Save Preset");
    juce::Component::SafePointer<juce::Component> alive (dialog);
    // The slide-in has to be over before the key is sent, since a button press during it is
    // dropped.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dialog->animator.isAnimating (dialog); }));

    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return alive == nullptr; }));
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_TRUE (recorder.names.isEmpty());
}

namespace
{
// Collects the names of the reporting components. A plain alert reports itself, whereas the plugin
// alert may report the button that was chosen.
struct AlertReceiver : SxControlChangedCallback
{
    juce::StringArray sources;
    void controlChanged (juce::Component* source) override { sources.add (source->getName()); }
};
} // namespace

TEST_F (DialogFixture, AlertSlidesInWithItsTextsAndGoesAfterOk)
{
    AlertReceiver receiver;
    auto* alert = new SxAlertComponent ("ExceededLayers", "Layer Limit", "You can use at most ten layers.", &receiver);
    juce::Component::SafePointer<juce::Component> alive (alert);

    // The same parking rule as for the naming dialog: (800 - 600) / 2 = 100 across and -(200 + 1)
    // = -201 down.
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (100, -201, 600, 200));
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_EQ (findChild<juce::Label> (*alert, "SxAlertLabel")->getText(), "Layer Limit");
    // The message component has no name, so the empty name makes its type decide.
    auto* message = findChild<SxAlertPaintComponent> (*alert, {});
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->message, "You can use at most ten layers.");
    EXPECT_EQ (message->getBounds(), juce::Rectangle<int> (150, 55, 435, 90));
    auto* done = findChild<juce::ImageButton> (*alert, "sxAlertDoneButton");
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (done->getBounds(), juce::Rectangle<int> (251, 149, 97, 31));
    EXPECT_EQ (findChild<juce::Label> (*done, "doneLabel")->getText(), "OK");

    // During the slide-in a click does nothing.
    alert->buttonClicked (done);
    // Timer 2 belongs to the closing schedule; that it is idle shows the click was dropped.
    EXPECT_FALSE (alert->isTimerRunning (2));

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! alert->isTimerRunning (1) && ! alert->animator.isAnimating (alert); }));
    EXPECT_EQ (alert->getY(), -25);

    // At rest it stays centred when the window changes size.
    window.setSize (1000, 500);
    // (1000 - 600) / 2 = 200.
    EXPECT_EQ (alert->getX(), 200);

    // OK slides it out: the receiver is told after 300 ms, the alert goes after 600 ms.
    // The schedule is read off the timers, and the timers are fired here in its order.
    corvane::test::click (window, *done, { 40, 15 }, 5000);
    ASSERT_TRUE (alert->isTimerRunning (2));
    ASSERT_TRUE (alert->isTimerRunning (3));
    EXPECT_EQ (alert->getTimerInterval (2), 300);
    EXPECT_EQ (alert->getTimerInterval (3), 600);
    EXPECT_TRUE (receiver.sources.isEmpty());

    // The message loop is not run between reading the intervals and these calls, so the timers
    // cannot fire on their own and the order stays fixed.
    alert->timerCallback (2);
    ASSERT_EQ (receiver.sources, juce::StringArray ("ExceededLayers"));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    ASSERT_NE (alive, nullptr);

    // This call deletes the alert. From here on the raw pointer dangles and the SafePointer has to
    // be asked instead.
    alert->timerCallback (3);
    EXPECT_EQ (alive, nullptr);
    EXPECT_EQ (receiver.sources.size(), 1);
}

// Runs the three answers through one table. Apply reports inside the click, Quit reports from
// timer 20, and Cancel takes the plain alert's route through timers 2 and 3, reporting the alert
// itself before it is deleted.
TEST_F (DialogFixture, PluginAlertReportsTheChosenButton)
{
    struct Timer
    {
        int id, interval;
    };
    struct Case
    {
        const char* button;
        const char* reported;
        bool deleted;
        std::vector<Timer> timers; // in the order they fire
    };

    for (const auto& c : { Case { "pluginQuitAlertApplyButton", "pluginQuitAlertApplyButton", false, {} },
                           Case { "pluginQuitAlertQuitButton", "pluginQuitAlertQuitButton", false, { { 20, 300 } } },
                           Case { "pluginQuitAlertCancelButton", "quitAlert", true, { { 2, 300 }, { 3, 600 } } } })
    {
        AlertReceiver receiver;
        auto* alert = new SxPluginAlertComponent ("quitAlert", "Quit?", "Apply the effect before quitting?", &receiver);
        juce::Component::SafePointer<juce::Component> alive (alert);

        // Apply and Quit stand together with a gap of 10, as 366 + 97 + 10 = 473; Cancel is set
        // apart, ending at 291, which is 75 before Quit.
        EXPECT_EQ (alert->applyButton->getBounds(), juce::Rectangle<int> (473, 135, 97, 31));
        EXPECT_EQ (alert->quitButton->getBounds(), juce::Rectangle<int> (366, 135, 97, 31));
        EXPECT_EQ (alert->cancelButton->getBounds(), juce::Rectangle<int> (194, 135, 97, 31));

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! alert->animator.isAnimating (alert); }));
        alert->buttonClicked (findChild<juce::Button> (*alert, c.button));
        EXPECT_FALSE (alert->isCurrentlyModal());

        const bool immediate = juce::String (c.button) == "pluginQuitAlertApplyButton";
        EXPECT_EQ (receiver.sources.size(), immediate ? 1 : 0);

        // The schedule is read off the timers, which are fired here in its order.
        for (const auto& timer : c.timers)
        {
            // Checked before each use of the raw pointer, because a fired timer may have deleted
            // the alert. It is an ASSERT so that the test stops instead of touching freed memory.
            ASSERT_NE (alive, nullptr) << c.button;
            ASSERT_TRUE (alert->isTimerRunning (timer.id)) << c.button;
            EXPECT_EQ (alert->getTimerInterval (timer.id), timer.interval) << c.button;
            alert->timerCallback (timer.id);
        }
        EXPECT_EQ (receiver.sources, juce::StringArray (c.reported)) << c.button;
        EXPECT_EQ (alive == nullptr, c.deleted) << c.button;
        // After Cancel the SafePointer is already null, and deleting a null pointer does nothing.
        delete alive.getComponent(); // Apply and Quit leave it for the receiver
    }
}

TEST_F (DialogFixture, PanelWithoutTitleBarStartsItsBodyAtTheTop)
{
    // No title strip and no shown title: the body strip, the insets and the fill start
    // higher, and the label follows the title without being shown.
    SxPanelComponent panel (true, false);
    panel.setTitle ("Grain");
    panel.setBounds (0, 0, 400, 150);
    panel.buildPanel();
    ASSERT_NE (panel.titleLabel, nullptr);
    EXPECT_EQ (panel.titleLabel->getText(), "Grain");
    EXPECT_FALSE (panel.titleLabel->isShowing());

    auto* container = panel.getChildComponent (0);
    ASSERT_EQ (container->getName(), "mainContainer");
    // Body strip, bottom strip, the two insets and the dark fill.
    ASSERT_EQ (container->getNumChildComponents(), 5);
    EXPECT_EQ (container->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 400, 123));
    EXPECT_EQ (container->getChildComponent (1)->getBounds(), juce::Rectangle<int> (0, 123, 400, 27));
    EXPECT_EQ (container->getChildComponent (2)->getBounds(), juce::Rectangle<int> (3, 23, 394, 27));
    EXPECT_EQ (container->getChildComponent (3)->getBounds(), juce::Rectangle<int> (3, 23, 394, 123));
    // The fill is as tall as the body strip, 123, but starts at 23, so it reaches 146 and lies
    // over the upper part of the bottom strip.
    EXPECT_EQ (container->getChildComponent (4)->getBounds(), juce::Rectangle<int> (5, 23, 390, 123));

    // The dialog frame's flat strip lies over the top of the panel, above the frame.
    SxDialogPanelComponent dialog;
    dialog.setBounds (0, 0, 300, 120);
    dialog.buildPanel();
    // A newly added child goes to the end of the list, which is the front. The old count is
    // therefore the index of the new strip.
    const int before = dialog.getNumChildComponents();
    dialog.buildTitleStrip();
    ASSERT_EQ (dialog.getNumChildComponents(), before + 1);
    auto* strip = dialog.getChildComponent (before);
    EXPECT_NE (dynamic_cast<HorizontalTileComponent*> (strip), nullptr);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 0, 300, 27));
    dialog.setSize (260, 120);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 0, 260, 27));
}

TEST_F (DialogFixture, ThreeImageButtonShowsItsActiveLookOnlyWhileEnabled)
{
    // Compares contents, because equal artwork may sit in separate image objects. A null image
    // counts as unequal even to another null one, so missing artwork fails the checks.
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds() || a.isNull())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    SxThreeImageButton plain ("plainButton", "Plain", false), active ("activeButton", "Active", true);
    // If the plain and active artwork were identical, the two lambdas below could not tell the
    // states apart.
    ASSERT_FALSE (samePixels (plain.centreImage, plain.centreActiveImage));

    const auto showsActive = [&] (SxThreeImageButton& b)
    { return samePixels (b.leftImage, b.leftActiveImage) && samePixels (b.centreImage, b.centreActiveImage) && samePixels (b.rightImage, b.rightActiveImage); };
    const auto showsPlain = [&] (SxThreeImageButton& b)
    { return samePixels (b.leftImage, plain.leftImage) && samePixels (b.centreImage, plain.centreImage) && samePixels (b.rightImage, plain.rightImage); };

    EXPECT_TRUE (showsActive (active));
    active.setEnabled (false);
    EXPECT_TRUE (showsPlain (active));
    EXPECT_TRUE (samePixels (active.centreActiveImage, plain.centreActiveImage)); // kept for the pressed look
    active.setEnabled (true);
    EXPECT_TRUE (showsActive (active));

    for (const bool enabled : { false, true })
    {
        plain.setEnabled (enabled);
        EXPECT_TRUE (showsPlain (plain)) << enabled;
    }
}

TEST_F (DialogFixture, BubbleMessageSitsAtTheTargetsCornerPlusTheOffset)
{
    juce::Component target;
    window.addAndMakeVisible (target);
    target.setBounds (120, 80, 50, 20);

    // The lifetime of 60000 ms keeps the bubble from expiring while it is being measured.
    corvane::showBubbleMessage (&target, juce::AttributedString ("Saved"), { 10.7f, 4.2f }, 60000);
    ASSERT_GT (window.getNumChildComponents(), 0);
    auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (window.getChildComponent (0));
    ASSERT_NE (bubble, nullptr); // at the back of the main component's children
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_EQ (&bubble->getLookAndFeel(), &window.getTopLevelComponent()->getLookAndFeel());

    // Placed as a bubble pointing at (120 + 10.7, 80 + 4.2) truncated: (130, 84).
    juce::BubbleMessageComponent byHand (150);
    window.addChildComponent (byHand);
    byHand.setLookAndFeel (&window.getLookAndFeel());
    byHand.showAt (juce::Rectangle<int> (130, 84, 0, 0), juce::AttributedString ("Saved"), 60000, true, false);
    EXPECT_EQ (bubble->getBounds(), byHand.getBounds());
    byHand.setLookAndFeel (nullptr);

    // Without a target nothing is shown.
    const int children = window.getNumChildComponents();
    corvane::showBubbleMessage (nullptr, juce::AttributedString ("Saved"), {}, 1000);
    EXPECT_EQ (window.getNumChildComponents(), children);
    // The bubble would otherwise stay on the window for its full minute.
    delete bubble;
}
