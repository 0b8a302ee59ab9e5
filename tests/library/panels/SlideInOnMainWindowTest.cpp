// Slide-in panels on the program's real main window, driven through its peer.

#include "library/host/LibraryTestHost.h"
#include "library/panels/SxSlideInComponent.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

#include <algorithm>

using corvane::test::LibraryHostFixture;

namespace
{
struct SlideInReceiver : SxSlideInComponentCallback
{
    void slideInClosed (SxSlideInComponent* panel) override { closed.push_back (panel); }
    void slideInDismissed (SxSlideInComponent* panel) override { dismissed.push_back (panel); }
    std::vector<SxSlideInComponent*> closed, dismissed;
};

struct PressCounter : juce::MouseListener
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

// The panel area is the right-hand 300 px of the main component, as beside the
// picture; the document view stays to its left.
struct MainWindowSlideInFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openPicture());
        auto& main = host.main();
        main.addAndMakeVisible (panelArea);
        panelArea.setBounds (main.getWidth() - 300, 60, 300, main.getHeight() - 120);
        main.panelParent = &panelArea;
    }

    void TearDown() override
    {
        // A panel a test left must go before its area.
        delete watched.getComponent();
        host.main().panelParent = nullptr;
    }

    template <typename Panel = SxSlideInComponent>
    Panel* showAndWait()
    {
        auto* panel = new Panel ("optionsPanel", &receiver);
        watched = panel;
        panel->showPanel ("Options", nullptr, "Close");
        // In place once the slide and the resting layout have run.
        EXPECT_TRUE (host.runUntil ([panel]
                                    { return panel->getX() == 0 && ! panel->animator.isAnimating (panel) && ! panel->isTimerRunning (51); }));
        return panel;
    }

    // A point of the document view that no child of it covers.
    juce::Point<float> freeDocumentPoint()
    {
        auto& view = host.document();
        return { 4.0f, (float) view.getHeight() - 4.0f };
    }

    SlideInReceiver receiver;
    juce::Component panelArea;
    juce::Component::SafePointer<SxSlideInComponent> watched;
};
} // namespace

TEST_F (MainWindowSlideInFixture, CloseClickedTwiceClosesOnceAndThePanelGoes)
{
    auto& main = host.main();
    main.entered.clear();
    main.exited.clear();
    auto* panel = showAndWait();
    ASSERT_EQ (main.entered.size(), 1u);
    EXPECT_EQ (main.entered[0].component, panel);
    EXPECT_EQ (main.entered[0].beep, 0);
    EXPECT_TRUE (panel->isCurrentlyModal (false));
    EXPECT_FALSE (main.areMainControlsEnabled());

    // Both clicks land on the button while it starts to slide away.
    const auto button = panel->closeButton->getLocalBounds().getCentre().toFloat();
    host.click (*panel->closeButton, button);
    host.click (*panel->closeButton, button);
    EXPECT_EQ (receiver.closed.size(), 1u);
    EXPECT_TRUE (receiver.dismissed.empty());
    // A render of the main window may end meanwhile and take its overlay out of the
    // modal state too; the panel leaves its own once, with nothing modal left.
    const auto panelExit = std::find_if (main.exited.begin(), main.exited.end(), [panel] (const auto& e)
                                         { return e.component == panel; });
    ASSERT_NE (panelExit, main.exited.end());
    EXPECT_EQ (panelExit->stillModal, nullptr);
    EXPECT_TRUE (main.areMainControlsEnabled());

    ASSERT_TRUE (host.runUntil ([this]
                                { return watched == nullptr; }));
    EXPECT_EQ (receiver.closed.size(), 1u);
    const auto panelExits = std::count_if (main.exited.begin(), main.exited.end(), [panel] (const auto& e)
                                           { return e.component == panel; });
    EXPECT_EQ (panelExits, 1);
}

TEST_F (MainWindowSlideInFixture, ClicksOnTheDocumentViewDismissOrPassByVariant)
{
    struct Case
    {
        bool documentActive;
        int dismissals;
        int documentPresses;
    };

    // A blocked click ends the plain panel's modal state, so the second one arrives.
    const Case cases[] = { { false, 1, 1 }, { true, 0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.documentActive ? "document active" : "plain");
        receiver = {};
        PressCounter counter;
        host.document().addMouseListener (&counter, false);

        auto* panel = c.documentActive ? showAndWait<SxSlideInComponentDocumentActive>() : showAndWait();
        // The dismissal is heard once the blocked click's release has been seen.
        host.click (host.document(), freeDocumentPoint());
        ASSERT_TRUE (host.runUntil ([&]
                                    { return (int) receiver.dismissed.size() == c.dismissals; }));
        host.click (host.document(), freeDocumentPoint());
        ASSERT_TRUE (host.settle());

        EXPECT_EQ ((int) receiver.dismissed.size(), c.dismissals);
        EXPECT_EQ (counter.presses, c.documentPresses);
        EXPECT_TRUE (receiver.closed.empty());
        EXPECT_EQ (panel->isClosing(), c.dismissals > 0);

        if (! panel->isClosing())
            panel->closePanel();

        EXPECT_TRUE (host.runUntil ([this]
                                    { return watched == nullptr; }));
        host.document().removeMouseListener (&counter);
    }
}
