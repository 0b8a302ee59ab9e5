/*
 * Takes slide-in panels through opening, resting, closing and dismissal inside a 300 by 600 panel
 * area. Time is under the test's control: the animator reads a manual clock and the numbered
 * timers are fired by hand, so a panel has to be shown, then settled, before its resting state can
 * be checked. Closing by button and dismissal by an outside click reach the receiver as separate
 * messages. Either way the panel leaves the modal state at once and deletes itself later, which
 * the tests observe through a safe pointer.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxSlideInComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;

namespace
{
struct SlideInReceiver : SxSlideInComponentCallback
{
    void slideInClosed (SxSlideInComponent* panel) override { closed.push_back (panel); }
    void slideInDismissed (SxSlideInComponent* panel) override { dismissed.push_back (panel); }
    std::vector<SxSlideInComponent*> closed, dismissed;
};

struct SlideInFixture : PanelHostFixture
{
    // Panel can be a derived type, so the document-active variant goes through the same steps as
    // the plain panel.
    template <typename Panel = SxSlideInComponent>
    Panel* show (juce::Component* content = nullptr)
    {
        auto* panel = new Panel ("optionsPanel", &receiver);
        watched = panel;
        // The clock has to be in place before showPanel, so that the slide is timed by it from the
        // start.
        panel->animator.setClock (clock.function());
        panel->showPanel ("Options", content, "Close");
        return panel;
    }

    // Runs the slide-in's timers and animation to the resting state.
    void settle (SxSlideInComponent& panel)
    {
        // The order matters: the clock moves on before the animator's tick, as a tick at an
        // unchanged time would not advance the slide. Timer 51 then finds the panel at its end
        // position.
        panel.timerCallback (50);
        clock.now += 400;
        panel.animator.timerCallback();
        panel.timerCallback (51);
    }

    SlideInReceiver receiver;
    corvane::test::ManualClock clock;
    juce::Component::SafePointer<SxSlideInComponent> watched;
};
} // namespace

TEST_F (SlideInFixture, ShowsOverThePanelAreaAndComesToRest)
{
    auto* content = new juce::Component();
    auto* panel = show (content);

    EXPECT_EQ (panel->getParentComponent(), &panelArea);
    // The panel starts just past the right edge of the 300 px area, out of sight until it slides
    // in.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (300, 0, 300, 600));
    EXPECT_EQ (content->getParentComponent(), panel->inside);
    // The content gets 600 - 33 - 33 = 534 px, between a strip of 33 at the top and one at the
    // bottom.
    EXPECT_EQ (panel->inside->getBounds(), juce::Rectangle<int> (0, 33, 300, 534));
    // Centred, (300 - 100) / 2 = 100, and 3 px below the content, which ends at 33 + 534 = 567.
    EXPECT_EQ (panel->closeButton->getBounds(), juce::Rectangle<int> (100, 570, 100, 23));
    ASSERT_EQ (host.entered.size(), 1u);
    EXPECT_EQ (host.entered[0].component, panel);
    EXPECT_EQ (host.entered[0].beep, 0);
    // Passing false asks whether the panel is modal at all, not whether it is the foremost modal
    // component.
    EXPECT_TRUE (panel->isCurrentlyModal (false));

    settle (*panel);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 300, 600));
    // At rest it follows the panel area.
    panelArea.setSize (300, 500);
    EXPECT_EQ (panel->getHeight(), 500);
    delete panel;
}

TEST_F (SlideInFixture, CloseRunsOnceAndThePanelDeletesItself)
{
    auto* panel = show();
    settle (*panel);

    clickOn (*panel->closeButton, { 10, 10 });
    clickOn (*panel->closeButton, { 10, 10 });
    // Two clicks, a direct call and an outside input attempt all try to end the panel, yet the
    // receiver may hear of it once.
    panel->closePanel();
    panel->inputAttemptWhenModalElsewhere();

    EXPECT_EQ (receiver.closed, std::vector<SxSlideInComponent*> { panel });
    EXPECT_TRUE (receiver.dismissed.empty());
    EXPECT_EQ (host.exited, std::vector<juce::Component*> { panel });
    EXPECT_FALSE (panel->isCurrentlyModal (false));
    EXPECT_TRUE (panel->isTimerRunning (200));
    EXPECT_EQ (panel->getTimerInterval (200), 1000);

    // Slides out to the right, then goes when its timer fires.
    clock.now += 600;
    panel->animator.timerCallback();
    // One pixel beyond the 300 px area, so nothing of the panel remains visible.
    EXPECT_EQ (panel->getX(), 301);
    panel->timerCallback (200);
    // The panel may be gone by now, so the wait looks at the safe pointer and leaves panel alone.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return watched == nullptr; }));
}

TEST_F (SlideInFixture, AClickOutsideDismissesOnce)
{
    auto* panel = show();
    settle (*panel);

    // The blocked click is heard once its release is seen.
    clickOn (view, { 100, 100 });
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! receiver.dismissed.empty(); }));
    clickOn (view, { 120, 100 });
    // Lets queued messages arrive first, so a second dismissal would be seen by the check that
    // follows.
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_EQ (receiver.dismissed, std::vector<SxSlideInComponent*> { panel });
    EXPECT_TRUE (receiver.closed.empty());
    // The first click was blocked; the modal state ended with it, so the second
    // one reaches the document view.
    EXPECT_EQ (view.toolReleases, 1);

    // The clock has not moved since the dismissal, so removal does not depend on the slide-out
    // having finished.
    panel->timerCallback (200);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return watched == nullptr; }));
}

TEST_F (SlideInFixture, DocumentActivePanelLetsTheDocumentViewWork)
{
    auto* panel = show<SxSlideInComponentDocumentActive>();
    settle (*panel);

    clickOn (view, { 100, 100 });
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_TRUE (receiver.dismissed.empty());
    EXPECT_EQ (view.toolReleases, 1);

    // Elsewhere outside still dismisses.
    juce::Component elsewhere;
    window.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 0, 10, 10);
    // Brought to the front so that the click lands on this component and not on something covering
    // the corner.
    elsewhere.toFront (false);
    clickOn (elsewhere, { 2, 2 });
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return receiver.dismissed.size() == 1u; }));
    delete panel;
}

TEST_F (SlideInFixture, DeletingWhileOpenLeavesTheModalState)
{
    // Not settled on purpose: the panel is deleted while its slide-in is still pending.
    auto* panel = show();
    delete panel;
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (SlideInFixture, WithoutACallbackClosingStillSlidesOutAndGoes)
{
    // Built by hand because show passes the fixture's receiver.
    auto* panel = new SxSlideInComponent ("optionsPanel", nullptr);
    watched = panel;
    panel->animator.setClock (clock.function());
    panel->showPanel ("Options", nullptr, "Close");
    settle (*panel);

    panel->closePanel();
    EXPECT_TRUE (panel->isClosing());
    // The modal state ends with closePanel itself, while the panel still exists and waits for
    // timer 200.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    panel->timerCallback (200);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return watched == nullptr; }));
}
