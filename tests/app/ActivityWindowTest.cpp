#include "ContainerAppSupport.h"

#include "app/ThreadedActivityWindow.h"
#include "widgets/SxActivityContainer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// The activities that save nothing the user chose, sending the picture to another program
// and the multi-layer preset save, hold an open back as a save does: an open asked for
// during their work waits until the worker is done, and is carried out then.
TEST (ActivityWindow, AnOpenAskedForDuringTheWorkWaitsUntilTheWorkerIsDone)
{
    TempHome home;
    TempFolder folder;
    // Started with the sent picture; exits at once.
    const auto program = folder.file ("Receiver");
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n"));
    ASSERT_EQ (::chmod (program.getFullPathName().toRawUTF8(), 0755), 0);
    const auto other = writePicture (folder.file ("other.png"), 90, 70);

    // The preset's name box, given the name as its Ok does; closed once the test is done.
    juce::Component::SafePointer<SxNamingDialog> nameBox;

    struct Activity
    {
        const char* what;
        // What comes before the work, and the work itself, which returns once it is done.
        std::function<bool (ContainerComponent&)> prepare, work;
    };

    const Activity activities[] = {
        // The full-size render goes first, under its own hold; the open's turn, posted
        // when the render ends, comes while the picture is written for the program.
        { "sending the picture to another program", [] (ContainerComponent&)
          { return true; },
          [&] (ContainerComponent& component)
          { return component.sendPictureToProgram (program); } },
        { "saving a preset", [&] (ContainerComponent& component)
          {
              component.getPresetSaveFolder().createDirectory();
              component.showSavePresetDialog();
              nameBox = component.getNamingDialog();
              return nameBox != nullptr && runMessageLoopUntil ([&]
                                                                { return ! nameBox->animator.isAnimating (nameBox); }); },
          [&] (ContainerComponent& component)
          {
              component.nameEntered ("Held", nameBox);
              return component.getPresetSaveFolder().getChildFile ("Held.pre").existsAsFile();
          } },
    };

    for (const auto& activity : activities)
    {
        SCOPED_TRACE (activity.what);
        ContainerWindow test (true);
        auto& component = test.component;
        ASSERT_TRUE (test.openPicture (folder, 30));
        auto* picture = component.getFullPicture();
        ASSERT_TRUE (activity.prepare (component));

        // Posted as a second start's hand-over is: taken up by the work's own loop.
        juce::MessageManager::callAsync ([&component, other]
                                         { component.openFile (other, false); });
        EXPECT_TRUE (activity.work (component));
        EXPECT_EQ (component.getFullPicture(), picture) << "the picture opened during the work";
        EXPECT_NE (component.getPictureFile(), other);
        EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");

        if (nameBox != nullptr)
            nameBox->buttonClicked (nameBox->cancelButton);

        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return component.getPictureFile() == other; },
                                          hangGuardMs));
        ASSERT_TRUE (test.waitForRenders());
        EXPECT_EQ (component.getFullPicture()->getWidth(), 90);
    }
}
