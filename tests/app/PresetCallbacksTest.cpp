#include "AppTestSupport.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SxPropertySet.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvane::test;

namespace
{
// The product, counting the starts of its preset thumbnails.
struct ThumbnailsCounted : CorvaneBWAppComponent
{
    void startPresetPreviews() override
    {
        ++thumbnailStarts;
        CorvaneBWAppComponent::startPresetPreviews();
    }

    int thumbnailStarts = 0;
};

// The product with its three effects, a picture opened and the first render done.
struct ProductWithPicture : ::testing::Test
{
    ProductWithPicture()
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.initialiseSettings();
        component.setSize (1000, 700);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~ProductWithPicture() override
    {
        component.shutdown();
        window.clearContentComponent();
    }

    void SetUp() override
    {
        ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 120, 80), false));
        ASSERT_TRUE (waitForRenders());
    }

    bool waitForRenders()
    {
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    60000);
    }

    juce::String effectSettings()
    {
        SxPropertySet set;
        component.getEffectLayer()->saveSettings (set, {});
        return set.toXml ("settings")->toString();
    }

    TempFolder folder;
    juce::DocumentWindow window;
    ThumbnailsCounted component;
};
} // namespace

TEST_F (ProductWithPicture, EffectTileSwitchesTheEffectAndRecordsAnUndoStep)
{
    const auto& effects = component.getApps()[0].effects;
    ASSERT_EQ (effects.size(), 3u);
    ASSERT_EQ (component.getEffectLayer(), effects[0]);
    const int before = component.getUndoHistory().getCurrentIndex();

    component.effectTileChosen (2);
    EXPECT_EQ (component.getEffectLayer(), effects[2]);
    EXPECT_EQ (component.getUndoHistory().getCurrentIndex(), before + 1);
    EXPECT_TRUE (component.isTimerRunning (GenericAppComponent::presetPreviewsTimerId));
    ASSERT_TRUE (waitForRenders());

    // Undo goes back to the first effect.
    component.undo();
    ASSERT_TRUE (waitForRenders());
    EXPECT_EQ (component.getEffectLayer(), effects[0]);
}

TEST_F (ProductWithPicture, RandomizeChangesTheEffectsSettingsAsOneUndoStep)
{
    auto* effect = component.getEffectLayer();
    const auto settingsBefore = effectSettings();
    const int before = component.getUndoHistory().getCurrentIndex();

    component.randomizeEffect();
    EXPECT_EQ (component.getEffectLayer(), effect);
    EXPECT_NE (effectSettings(), settingsBefore);
    EXPECT_EQ (component.getUndoHistory().getCurrentIndex(), before + 1);
    ASSERT_TRUE (waitForRenders());
}

TEST_F (ProductWithPicture, RandomEffectIndexStaysAmongTheAppsEffects)
{
    std::set<int> seen;
    for (int i = 0; i < 600; ++i)
    {
        const int index = component.pickRandomEffectIndex();
        ASSERT_GE (index, 0);
        ASSERT_LT (index, 3);
        seen.insert (index);
    }

    EXPECT_EQ (seen.size(), 3u);
}

TEST_F (ProductWithPicture, AppListOfOneApp)
{
    EXPECT_EQ (component.getAppNames(), std::vector<juce::String> { "Corvane Black & White" });
    ASSERT_EQ (component.getAppIcons().size(), 1u);
    EXPECT_EQ (component.getCurrentAppEffects(), component.getApps()[0].effects);

    // Choosing the current app, by index or by a name no app has, changes nothing,
    // not even the remembered app.
    auto& settings = *component.getUserSettings();
    settings.removeValue ("LastCategory");
    auto* effect = component.getEffectLayer();

    component.selectApp (0, false, true);
    component.selectAppByName ("Other", false, true);
    EXPECT_FALSE (settings.containsKey ("LastCategory"));

    // An index past the end is limited to the last app.
    component.selectApp (5, false, true);
    EXPECT_EQ (component.getCurrentAppIndex(), 0);
    EXPECT_EQ (settings.getIntValue ("LastCategory", -1), 0);
    EXPECT_EQ (component.getEffectLayer(), effect);
}

// Timer 3005 waits for a picture, an open browser and no render without asking again
// and again: the browser opening, or a render ending, arms it once more.
TEST_F (ProductWithPicture, ThumbnailTimerWaitsForTheOpenPanelWithoutPolling)
{
    const auto timerRunning = [this]
    { return component.isTimerRunning (GenericAppComponent::presetPreviewsTimerId); };

    // No panel, then a closed one: nothing is armed while it waits.
    component.timerCallback (GenericAppComponent::presetPreviewsTimerId);
    EXPECT_FALSE (timerRunning());

    auto* panel = new PresetManager();
    corvane::setComponentName (*panel, "presetControlComponent");
    component.addAndMakeVisible (panel);
    corvane::setBoundsFromExpression (*panel, "0, parent.height, left + parent.width, top + 140");
    EXPECT_FALSE (component.isPresetPanelOpen());
    EXPECT_FALSE (timerRunning());

    // Opening the panel arms it; when it fires the thumbnails start, and it stays off.
    corvane::setBoundsFromExpression (*panel, "0, parent.height - 140, left + parent.width, top + 140");
    EXPECT_TRUE (component.isPresetPanelOpen());
    ASSERT_TRUE (timerRunning());
    const int starts = component.thumbnailStarts;
    component.timerCallback (GenericAppComponent::presetPreviewsTimerId);
    EXPECT_EQ (component.thumbnailStarts, starts + 1);
    EXPECT_FALSE (timerRunning());

    // During a render it waits again, unarmed; the render's end arms it, so the
    // thumbnails start once the render is over, and it stays off after that.
    component.requestRender();
    ASSERT_TRUE (component.isRendering());
    component.timerCallback (GenericAppComponent::presetPreviewsTimerId);
    EXPECT_FALSE (timerRunning());
    EXPECT_EQ (component.thumbnailStarts, starts + 1);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return component.thumbnailStarts > starts + 1; },
                                      hangGuardMs));
    EXPECT_FALSE (component.isRendering());
    EXPECT_EQ (component.thumbnailStarts, starts + 2);
    EXPECT_FALSE (timerRunning());
}
