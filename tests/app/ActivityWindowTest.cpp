#include "AppTestSupport.h"

#include "app/ThreadedActivityWindow.h"
#include "widgets/SxActivityContainer.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
class QuickWork : public ThreadedActivityWindow
{
public:
    using ThreadedActivityWindow::ThreadedActivityWindow;
    void work() override { ran = true; }
    std::atomic<bool> ran { false };
};

// Reports progress, then waits until the message thread has seen it in the card.
class ReportingWork : public ThreadedActivityWindow
{
public:
    using ThreadedActivityWindow::ThreadedActivityWindow;

    void work() override
    {
        setStatusMessage ("Half way");
        while (! seen.load() && ! threadShouldExit())
            wait (5);
    }

    std::atomic<bool> seen { false };
};
} // namespace

TEST (ActivityWindow, WorkThatEndsAtOnceStillEndsTheModalLoop)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 200, 100), false));
    ASSERT_TRUE (test.waitForRenders());
    ASSERT_TRUE (component.areMainControlsEnabled());

    QuickWork work (component, "Saving...");
    auto* overlay = work.getOverlay();
    EXPECT_EQ (overlay->getParentComponent(), component.getDocument());
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), overlay);
    EXPECT_FALSE (component.areMainControlsEnabled());
    EXPECT_EQ (overlay->getTitle(), "Saving...");
    EXPECT_EQ (overlay->getBounds().getCentre(), component.getDocument()->getLocalBounds().getCentre());

    EXPECT_TRUE (work.runThread());
    EXPECT_TRUE (work.ran.load());
    EXPECT_FALSE (work.isThreadRunning());
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_FALSE (overlay->getIndicator()->isRunning());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (component.areMainControlsEnabled());
}

TEST (ActivityWindow, StatusFromTheWorkerShowsInTheCard)
{
    TestWindow test;
    ReportingWork work (test.component, "Saving...");
    auto* overlay = work.getOverlay();

    juce::Component::SafePointer<SxActivityContainer> card (overlay);
    struct Watcher : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } watcher;
    watcher.tick = [&]
    {
        if (card != nullptr && card->getTitle() == "Half way")
            work.seen = true;
    };
    watcher.startTimer (10);

    EXPECT_TRUE (work.runThread());
    EXPECT_TRUE (work.seen.load());
}

TEST (ActivityWindow, ReplacesTheBusyOverlayAndLeavesNoChildBehind)
{
    TestWindow test;
    auto& component = test.component;
    auto* document = component.getDocument();
    const auto childrenBefore = document->getNumChildComponents();

    component.showActivityOverlay ("Rendering...", true, true);
    EXPECT_EQ (document->getNumChildComponents(), childrenBefore + 1);

    {
        QuickWork work (component, "Saving...");
        // Only one card: the component's own overlay went away.
        EXPECT_EQ (document->getNumChildComponents(), childrenBefore + 1);
        EXPECT_EQ (document->getChildComponent (document->getNumChildComponents() - 1), work.getOverlay());
        work.runThread();
    }

    EXPECT_EQ (document->getNumChildComponents(), childrenBefore);
}
