#include "ToolkitTestHost.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxPanelComponent.h"

#include <gtest/gtest.h>

#include <vector>

using corvane::test::flushMessageQueue;
using corvane::test::runMessageLoopUntil;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
template <typename T>
T* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<T*> (child))
                return typed;

        if (auto* found = findChild<T> (*child, name))
            return found;
    }
    return nullptr;
}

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
    ~DialogFixture() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    TestWindow window { 800, 500 };
    ToolkitTestHost host { window };
};
} // namespace

TEST_F (DialogFixture, PanelFrameFollowsItsSize)
{
    SxPanelComponent panel (false, false);
    panel.setTitle ("Grain");
    panel.setBounds (0, 0, 400, 150);
    panel.buildPanel();
    ASSERT_NE (panel.titleLabel, nullptr);
    EXPECT_EQ (panel.titleLabel->getText(), "Grain");
    EXPECT_EQ (panel.titleLabel->getBounds(), juce::Rectangle<int> (105, 3, 190, 23));
    panel.setTitle ("Select Color");
    EXPECT_EQ (panel.titleLabel->getText(), "Select Color");

    auto* container = panel.getChildComponent (0);
    ASSERT_EQ (container->getName(), "mainContainer");
    // Title strip, body strip, bottom strip, the two insets and the dark fill.
    ASSERT_EQ (container->getNumChildComponents(), 6);
    EXPECT_EQ (container->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 400, 27));
    EXPECT_EQ (container->getChildComponent (1)->getBounds(), juce::Rectangle<int> (0, 27, 400, 96));
    EXPECT_EQ (container->getChildComponent (2)->getBounds(), juce::Rectangle<int> (0, 123, 400, 27));
    EXPECT_EQ (container->getChildComponent (5)->getBounds(), juce::Rectangle<int> (5, 27, 390, 96));

    panel.setSize (300, 200);
    EXPECT_EQ (container->getChildComponent (2)->getBounds(), juce::Rectangle<int> (0, 173, 300, 27));
    EXPECT_EQ (panel.titleLabel->getX(), 55);

    SxPanelComponent gap (false, true);
    gap.setBounds (0, 0, 400, 150);
    gap.buildPanel();
    EXPECT_EQ (gap.getChildComponent (0)->getChildComponent (5)->getBottom(), 113);
}

TEST_F (DialogFixture, RoundRectangleButtonCaptionNeverTakesClicks)
{
    SxRoundRectangleButton plain ("renderButton", {}, {}, 3, 0, 0, 0, 0);
    EXPECT_EQ (plain.getNumChildComponents(), 0);
    EXPECT_EQ (plain.getComponentID(), "renderButton");

    SxRoundRectangleButton ok ("savePresetDoneButton", "Ok", "tip", 3, 0, 0, 0, 0);
    ok.setSize (71, 22);
    ASSERT_NE (ok.label, nullptr);
    EXPECT_EQ (ok.label->getName(), "savePresetDoneButtonlabel");
    EXPECT_EQ (ok.label->getBounds(), ok.getLocalBounds());
    bool self = true, children = true;
    ok.label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST_F (DialogFixture, NamingDialogSlidesInFiltersTheNameAndPassesItOnce)
{
    NameRecorder recorder;
    auto* dialog = new SxNamingDialog ("PresetSaveDialog", &recorder, "Save Preset");
    juce::Component::SafePointer<juce::Component> alive (dialog);

    EXPECT_EQ (dialog->getParentComponent(), &window);
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (200, -151, 400, 150));
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (host.beepFlag, 1);
    EXPECT_EQ (findChild<juce::Label> (*dialog, "savePresetLabel")->getBounds(), juce::Rectangle<int> (105, 34, 190, 23));
    EXPECT_EQ (dialog->okButton->getBounds(), juce::Rectangle<int> (205, 97, 71, 22));
    EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (124, 97, 71, 22));

    // Clicks during the slide are dropped.
    dialog->buttonClicked (dialog->okButton);
    EXPECT_EQ (dialog->clickedButton, nullptr);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dialog->animator.isAnimating (dialog); }));
    EXPECT_EQ (dialog->getY(), -25);

    // Typed or pasted text, each replacing what was there.
    auto* box = dialog->nameBox;
    const auto type = [box] (const char* text)
    {
        box->selectAll();
        box->insertTextAtCaret (text);
        return box->getText();
    };
    EXPECT_EQ (type ("a/b"), "ab");
    EXPECT_EQ (type ("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnopqrst");
    EXPECT_EQ (type ("x*y?z\\"), "xyz");
    EXPECT_EQ (type (" My_Preset-2 "), " My_Preset-2 ");

    // Return acts as Ok; a second press falls in the slide-out.
    box->grabKeyboardFocus();
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (dialog->isCurrentlyModal());

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return alive == nullptr; }));
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_EQ (recorder.names, juce::StringArray (" My_Preset-2 "));
    EXPECT_EQ (recorder.dialogs, juce::StringArray ("PresetSaveDialog"));
}

TEST_F (DialogFixture, NamingDialogCancelClosesWithoutACall)
{
    NameRecorder recorder;
    auto* dialog = new SxNamingDialog ("PresetSaveDialog", &recorder, "Save Preset");
    juce::Component::SafePointer<juce::Component> alive (dialog);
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

    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (100, -201, 600, 200));
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_EQ (findChild<juce::Label> (*alert, "SxAlertLabel")->getText(), "Layer Limit");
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
    EXPECT_FALSE (alert->isTimerRunning (2));

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! alert->isTimerRunning (1) && ! alert->animator.isAnimating (alert); }));
    EXPECT_EQ (alert->getY(), -25);

    // At rest it stays centred when the window changes size.
    window.setSize (1000, 500);
    EXPECT_EQ (alert->getX(), 200);

    // OK slides it out: the receiver is told after 300 ms, the alert goes after 600 ms.
    // The schedule is read off the timers, and the timers are fired here in its order.
    corvane::test::click (window, *done, { 40, 15 }, 5000);
    ASSERT_TRUE (alert->isTimerRunning (2));
    ASSERT_TRUE (alert->isTimerRunning (3));
    EXPECT_EQ (alert->getTimerInterval (2), 300);
    EXPECT_EQ (alert->getTimerInterval (3), 600);
    EXPECT_TRUE (receiver.sources.isEmpty());

    alert->timerCallback (2);
    ASSERT_EQ (receiver.sources, juce::StringArray ("ExceededLayers"));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    ASSERT_NE (alive, nullptr);

    alert->timerCallback (3);
    EXPECT_EQ (alive, nullptr);
    EXPECT_EQ (receiver.sources.size(), 1);
}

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
            ASSERT_NE (alive, nullptr) << c.button;
            ASSERT_TRUE (alert->isTimerRunning (timer.id)) << c.button;
            EXPECT_EQ (alert->getTimerInterval (timer.id), timer.interval) << c.button;
            alert->timerCallback (timer.id);
        }
        EXPECT_EQ (receiver.sources, juce::StringArray (c.reported)) << c.button;
        EXPECT_EQ (alive == nullptr, c.deleted) << c.button;
        delete alive.getComponent(); // Apply and Quit leave it for the receiver
    }
}
