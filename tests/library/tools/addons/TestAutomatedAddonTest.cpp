// The automated interface tester against the running program: its fixed round of
// actions, the crop that takes a tick of its own, and the ticks that change nothing.

#include "library/tools/addons/TestAutomatedAddon.h"
#include "../../host/LibraryTestHost.h"
#include "presets/PresetImageList.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;
using corvane::test::TestEffectLayer;

namespace
{
struct Tester : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openPicture());
        // Answers every file dialog with one path in the temporary folder, so a save finishes
        // without a user.
        host.main().chooseFile = [this] (const juce::File&)
        { return folder.file ("saved.png"); };
        tester.countLabel = &countLabel;
        tester.actionLabel = &actionLabel;
    }

    // One tick, and the clicks and renders it started carried out.
    void step()
    {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on with the
        // failure recorded.
        tester.tick();
        ASSERT_TRUE (LibraryHost::settle());
        ASSERT_TRUE (host.runUntil ([this]
                                    { return ! host.main().isRendering(); }));
        // Settles a second time because a finished render can post further messages, which would
        // otherwise run into the next tick.
        ASSERT_TRUE (LibraryHost::settle());
    }

    PresetImageList* strip() const
    {
        auto* panel = host.main().getPresetPanel();
        return panel != nullptr ? panel->getStrip() : nullptr;
    }

    corvane::test::TempFolder folder;
    juce::Label countLabel, actionLabel;
    // Declared after the labels, so it is destroyed first and its label pointers never outlive
    // what they point at.
    TestAutomatedAddon tester;
};

// The text each id of the round shows; empty for the ids that show none.
juce::String textOf (int id)
{
    // For ids 2 and 6 this is just the start of the text, as a preset name or a number follows.
    // Ids 12 and 13 fall through to the empty default.
    switch (id)
    {
        case 0:
            return "Image Save Hires";
        case 1:
            return "Image Load";
        case 2:
            return "Clicking Preset : ";
        case 3:
            return "Randomized Global";
        case 4:
            return "Randomized Local";
        case 5:
            return "Crop";
        case 6:
            return "Moved Slider : ";
        case 7:
            return "Undo";
        case 8:
            return "Redo";
        default:
            return {};
    }
}
} // namespace

TEST_F (Tester, TheRoundFollowsTheFixedListAndStartsAgain)
{
    std::vector<int> round;
    tester.buildActionList (round);
    ASSERT_EQ (round, (std::vector<int> { 2, 2, 4, 3, 5, 12, 4, 13, 6, 4, 7, 8, 2, 3, 2, 6, 4, 4, 2, 0, 1 }));
    ASSERT_NE (strip(), nullptr);
    ASSERT_FALSE (strip()->getButtons().empty()) << "the product's presets are installed";
    // The current effect's presets: a global randomising may switch the effect.
    const auto presetNames = [this]
    {
        // Read again on each call, as a list taken once before the loop would be out of date after
        // the effect changes.
        juce::StringArray names;
        for (const auto& f : strip()->findEffectPresetFiles ({}))
            names.add (f.getFileNameWithoutExtension());
        return names;
    };

    juce::String previous;
    for (size_t i = 0; i < round.size(); ++i)
    {
        const int id = round[i];
        step();
        ASSERT_EQ (tester.actionCount, (int) i + 1);
        EXPECT_EQ (countLabel.getText(), "Testing Action Count : " + juce::String ((int) i + 1));

        const auto shown = actionLabel.getText();
        const auto expected = textOf (id);
        // An id without a text must leave the label as the step before left it. The round opens
        // with id 2, so previous is filled before it is first needed.
        if (expected.isEmpty())
            EXPECT_EQ (shown, previous) << "id " << id << " shows nothing";
        else if (id == 2)
            EXPECT_TRUE (shown.startsWith (expected) && presetNames().contains (shown.fromFirstOccurrenceOf (expected, false, false))) << shown;
        else if (id == 6)
            EXPECT_TRUE (shown.startsWith (expected) && shown.fromFirstOccurrenceOf (expected, false, false).containsOnly ("0123456789")) << shown;
        else
            EXPECT_EQ (shown, expected) << "id " << id;
        previous = shown;

        if (id == 5)
        {
            // The crop panel opened; the next tick only applies it, and does not count.
            EXPECT_NE (host.main().getCropPanel(), nullptr);
            // This extra step belongs to the same entry: i does not advance, and the count has to
            // stay at i + 1.
            step();
            EXPECT_EQ (host.main().getCropPanel(), nullptr);
            EXPECT_EQ (tester.actionCount, (int) i + 1);
            EXPECT_EQ (actionLabel.getText(), "Crop");
        }

        if (id == 0)
        {
            // Id 0 occurs once in the round, so exactly one request is expected.
            ASSERT_EQ (host.main().chooserRequests.size(), 1u) << "saved through the save dialog";
            EXPECT_TRUE (folder.file ("saved.png").existsAsFile());
        }
    }

    EXPECT_TRUE (tester.actionQueue.empty());
    // The queue is empty, so this tick fills it again and takes the first entry. Of 21 actions 20
    // remain, and the count goes on to 22 instead of starting over.
    step();
    EXPECT_EQ (countLabel.getText(), "Testing Action Count : 22");
    EXPECT_TRUE (actionLabel.getText().startsWith ("Clicking Preset : "));
    EXPECT_EQ (tester.actionQueue.size(), round.size() - 1);
}

TEST_F (Tester, TicksChangeNothingWhileARenderRunsWhilePausedAndWhileWaiting)
{
    auto& layer = host.installEffectLayer (std::make_unique<TestEffectLayer>());
    // Holding has to come before the request, or the render could finish before the tick is tried.
    layer.holdRenders();
    host.main().requestRender();
    ASSERT_TRUE (layer.waitForHeldRender());
    ASSERT_TRUE (host.main().isBusy());
    tester.tick();
    EXPECT_EQ (tester.actionCount, 0);
    // A busy tick must not even fill the queue.
    EXPECT_TRUE (tester.actionQueue.empty());
    layer.releaseRenders();
    ASSERT_TRUE (host.runUntil ([this]
                                { return ! host.main().isRendering(); }));

    tester.paused = true;
    tester.tick();
    EXPECT_EQ (tester.actionCount, 0);
    tester.paused = false;

    // Two ticks bring the counter from 2 to 0, and neither performs an action, not even the one
    // that reaches 0.
    tester.waitTicks = 2;
    tester.tick();
    tester.tick();
    EXPECT_EQ (tester.actionCount, 0);
    EXPECT_EQ (tester.waitTicks, 0);

    // A crop that was refused leaves no panel: the pending tick passes without a count.
    tester.cropPending = true;
    step();
    EXPECT_FALSE (tester.cropPending);
    EXPECT_EQ (tester.actionCount, 0);
}

TEST_F (Tester, ActionsWithNothingToActOnLeaveTheLabelAlone)
{
    // A layer whose first page holds no slider.
    host.installEffectLayer (std::make_unique<TestEffectLayer>());
    // A marker text, so that an action which writes anything to the label is noticed.
    actionLabel.setText ("before", juce::dontSendNotification);
    tester.performAction (6);
    EXPECT_EQ (actionLabel.getText(), "before");

    // An empty strip.
    ASSERT_NE (strip(), nullptr);
    for (const auto& f : strip()->findEffectPresetFiles ({}))
        ASSERT_TRUE (f.deleteFile());
    // Deleting the files does not change the buttons already made, so the strip is told to read
    // the folder again.
    strip()->rebuildList();
    ASSERT_TRUE (strip()->getButtons().empty());
    tester.performAction (2);
    EXPECT_EQ (actionLabel.getText(), "before");

    // Ids outside the table do nothing.
    for (const int id : { 9, 12, 13, 16, -1 })
        tester.performAction (id);
    EXPECT_EQ (actionLabel.getText(), "before");
}

TEST_F (Tester, AlternateTicksSaveThroughTheButtonOrMoveASliderOfTheSelectedLayer)
{
    tester.alternateMode = true;
    int saves = 0, shareMenus = 0;
    for (int i = 0; i < 12; ++i)
    {
        // Cleared before each step, so a tick that found nothing to do shows up as empty text and
        // not as the previous action.
        actionLabel.setText ({}, juce::dontSendNotification);
        step();
        const auto shown = actionLabel.getText();
        EXPECT_TRUE (shown.isEmpty() || shown == "Image Save Hires" || shown.startsWith ("Moved Slider : ")) << shown;
        saves += shown == "Image Save Hires" ? 1 : 0;

        // Stand-alone, the save button opens the share menu; it is closed for the next tick.
        if (auto* menu = host.main().getShareCallOut())
        {
            ++shareMenus;
            menu->dismiss();
            ASSERT_TRUE (host.runUntil ([this]
                                        { return host.main().getShareCallOut() == nullptr; }));
        }
    }
    EXPECT_EQ (tester.actionCount, 12);
    EXPECT_TRUE (tester.actionQueue.empty()) << "the queue is not used";
    // A save ends either in the file dialog or in the share menu, so the two counts together must
    // equal the saves seen on the label.
    EXPECT_EQ ((int) host.main().chooserRequests.size() + shareMenus, saves) << "each save went through the save button";
}

TEST_F (Tester, ADerivedTesterAddsTheZoomActions)
{
    struct ZoomingTester : TestAutomatedAddon
    {
        // Assigning to the list does not wipe the fixed round: the result is expected behind the
        // 21 usual actions, at positions 21 and 22.
        void extraActions (std::vector<int>& list) override { list = { 14, 15 }; }
    } zooming;
    zooming.actionLabel = &actionLabel;

    std::vector<int> round;
    zooming.buildActionList (round);
    ASSERT_EQ (round.size(), 23u);
    EXPECT_EQ (round[21], 14);
    EXPECT_EQ (round[22], 15);

    const float zoom = host.document().getZoom();
    zooming.performAction (14);
    // The zoom may change only after the action returns, so the test waits for it instead of
    // reading it at once.
    ASSERT_TRUE (host.runUntil ([this, zoom]
                                { return host.document().getZoom() > zoom; }));
    EXPECT_EQ (actionLabel.getText(), "Zoom In");
    zooming.performAction (15);
    EXPECT_EQ (actionLabel.getText(), "Zoom Out");
    ASSERT_TRUE (host.runUntil ([this, zoom]
                                { return host.document().getZoom() <= zoom; }));
}
