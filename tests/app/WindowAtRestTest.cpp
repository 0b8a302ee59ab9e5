#include "UiTestSupport.h"

#include "app/GenericAppDocument.h"
#include "app/PresetThumbnailThread.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// What of the window could still wake it up, named for the message of a failure.
juce::StringArray stillRunning (UiWindow& ui)
{
    auto& component = ui.component;
    juce::StringArray running;

    for (const int id : component.getRunningTimerIds())
        running.add ("component timer " + juce::String (id));
    if (component.isAnimatingPanels())
        running.add ("panel animator");
    if (component.getDocument()->isAnimating())
        running.add ("document view's animation");
    if (auto* tips = component.getTooltipWindow(); tips != nullptr && tips->isWaitingToShow())
        running.add ("tooltip");

    auto& presets = ui.presetPanel();
    if (presets.getSlideAnimator().isAnimating())
        running.add ("preset panel's slide");
    for (const int id : { (int) PresetManager::slidDownTimerId, (int) PresetManager::slidUpTimerId, (int) PresetManager::pendingEffectTimerId, (int) PresetManager::pendingAppTimerId })
        if (presets.isTimerRunning (id))
            running.add ("preset panel timer " + juce::String (id));

    return running;
}

// Runs what is armed, as time would, until nothing is left. A timer that arms itself
// again while nothing changes (a poller) never lets this end.
bool fireUntilSettled (UiWindow& ui)
{
    auto& component = ui.component;

    for (int round = 0; round < 20; ++round)
    {
        const auto running = component.getRunningTimerIds();
        if (running.empty())
            return true;

        for (const int id : running)
            if (component.isTimerRunning (id))
                component.timerCallback (id);

        ui.finishSlides();

        // The renders, thumbnails, fades and glides the timers started end by themselves.
        if (! runMessageLoopUntil ([&ui, &component]
                                   {
                                       auto* thumbnails = component.getPresetPreviewThread();
                                       return ! component.isRendering() && (thumbnails == nullptr || ! thumbnails->isThreadRunning())
                                              && ! component.isAnimatingPanels() && ! ui.presetPanel().getSlideAnimator().isAnimating()
                                              && ! component.getDocument()->isAnimating(); },
                                   hangGuardMs))
            return false;
    }

    return component.getRunningTimerIds().empty();
}
} // namespace

// A window at rest wakes only for what changes on screen: once the start-up, the
// picture's render and its thumbnails are done and what was armed has run, none of its
// timers or animators runs on, with the preset browser open and with it closed.
TEST (WindowAtRest, NothingRunsOnceTheArmedWorkIsDone)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    ui.completeStartUp();
    ASSERT_TRUE (ui.openPicture (folder));

    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    EXPECT_TRUE (stillRunning (ui).isEmpty()) << stillRunning (ui).joinIntoString (", ");

    // With the browser closed, the thumbnails of the next picture wait for it to open.
    ui.presetPanel().hidePanel();
    ui.finishSlides();
    ASSERT_FALSE (ui.presetPanelOpen());
    ASSERT_TRUE (ui.openPicture (folder));

    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    EXPECT_TRUE (stillRunning (ui).isEmpty()) << stillRunning (ui).joinIntoString (", ");

    // Opening it starts them: the wait ended with a change, not a poll.
    ui.presetPanel().showPanel();
    ui.finishSlides();
    EXPECT_TRUE (ui.component.isTimerRunning (GenericAppComponent::presetPreviewsTimerId));
    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    EXPECT_TRUE (stillRunning (ui).isEmpty()) << stillRunning (ui).joinIntoString (", ");
}
