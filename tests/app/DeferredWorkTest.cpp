/*
 * Checks that each listed timer id runs its work once and stops its timer. A component overriding
 * the work methods counts calls by name, while the test starts the timer, calls the callback
 * itself and reads the counts.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace corvane::test;

namespace
{
// Counts the deferred operations instead of running them.
class CountingComponent : public CorvaneBWAppComponent
{
public:
    bool saveImage() override
    {
        ++calls["saveImage"];
        return true;
    }

    void saveProject() override { ++calls["saveProject"]; }
    void showSavePresetDialog() override { ++calls["showSavePresetDialog"]; }

    std::map<juce::String, int> calls;
};
} // namespace

TEST (DeferredWork, EachTimerRunsItsWorkOnceAndStops)
{
    struct Case
    {
        int timerId;
        const char* work;
    };

    // Two ids lead to the same save; a null name means that none of the counted methods may run.
    const Case cases[] = {
        { GenericAppComponent::saveImageChoiceTimerId, "saveImage" },
        { GenericAppComponent::saveImageTimerId, "saveImage" },
        { GenericAppComponent::saveProjectChoiceTimerId, "saveProject" },
        { GenericAppComponent::savePresetDialogTimerId, "showSavePresetDialog" },
        { GenericAppComponent::layerPresetDialogTimerId, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.timerId);
        CountingComponent component;
        component.initialiseSettings();

        // At 100 seconds the timer will not fire by itself, so the direct call is the only one.
        component.startTimer (c.timerId, 100000);
        component.timerCallback (c.timerId);

        EXPECT_FALSE (component.isTimerRunning (c.timerId));
        // The sum over all names also catches work belonging to another timer.
        int total = 0;
        for (const auto& [name, count] : component.calls)
            total += count;
        EXPECT_EQ (total, c.work != nullptr ? 1 : 0);
        if (c.work != nullptr)
        {
            EXPECT_EQ (component.calls[c.work], 1);
        }

        component.shutdown();
    }
}
