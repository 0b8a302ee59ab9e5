/*
 * Runs the thumbnail thread over small preset files and checks which presets it renders, posts and
 * delivers to the strip. The job's effect is a layer that passes through a gate before it renders,
 * so a test can hold the thread at a chosen render and count the renders begun. Results reach the
 * strip as messages, which arrive only while the test runs the message loop. Each test therefore
 * first waits for the thread to end, or deletes it, and then drains the queue before it looks at
 * the strip.
 */
#include "app/PresetThumbnailThread.h"
#include "AppTestSupport.h"
#include "presets/PresetImageList.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace corvane::test;

namespace
{
// Lets a test decide how many thumbnail renders may finish; a render past that number
// waits until more are allowed or its thread is asked to stop.
struct RenderGate
{
    void allow (int count)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            allowed = count;
        }
        changed.notify_all();
    }

    void enter()
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Counted on entry, before any wait, so `started` includes a render that is being held.
        // That is what lets waitForStarted (3) return while the third render is still blocked.
        const int index = started++;
        changed.notify_all();
        // Indexes start at 0: with `allowed` at 2, renders 0 and 1 pass and render 2 waits. A
        // request to stop the thread does not signal `changed`, so the wait is cut into 5 ms
        // slices to notice it; without them a held render would block the thread's deletion.
        while (index >= allowed && ! juce::Thread::currentThreadShouldExit())
            changed.wait_for (lock, std::chrono::milliseconds (5));
    }

    bool waitForStarted (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (hangGuardMs), [&]
                                 { return started >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    // High enough that the gate stands open unless a test calls allow().
    int allowed = 1 << 30;
    int started = 0;
};

class GatedLayer : public InvertLayer
{
public:
    explicit GatedLayer (std::shared_ptr<RenderGate> g) : gate (std::move (g)) {}
    // A new instance shares the same gate, so its renders are held and counted together with those
    // of the original.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<GatedLayer> (gate); }

    void render (const LayerRenderRequest& request) override
    {
        gate->enter();
        InvertLayer::render (request);
    }

    std::shared_ptr<RenderGate> gate;
};

// A message that marks when everything posted before it has been delivered.
struct Sentinel : juce::CallbackMessage
{
    explicit Sentinel (bool& flag) : delivered (flag) {}
    void messageCallback() override { delivered = true; }
    bool& delivered;
};

bool drainMessages()
{
    bool delivered = false;
    (new Sentinel (delivered))->post();
    return runMessageLoopUntil ([&]
                                { return delivered; },
                                hangGuardMs);
}

struct ThumbnailThreadFixture : ::testing::Test
{
    ThumbnailThreadFixture()
    {
        strip = std::make_unique<PresetImageList> ("Effect", false);
        picture = corvane::Retained<SxImageRgbaBytes> (new SxImageRgbaBytes (64, 48));
        gate = std::make_shared<RenderGate>();
    }

    juce::Array<juce::File> writePresets (const juce::StringArray& names)
    {
        juce::Array<juce::File> files;
        for (const auto& name : names)
        {
            auto file = folder.file (name);
            file.replaceWithText ("<plist><dict><key>level</key><string>1</string></dict></plist>");
            files.add (file);
        }
        return files;
    }

    std::unique_ptr<RenderPresetImagePreviewsThread> start (const juce::Array<juce::File>& presets, const juce::StringArray& rendered = {})
    {
        corvane::PresetThumbnailJob job;
        job.presetFiles = presets;
        job.renderedPaths = rendered;
        job.effect = std::make_unique<GatedLayer> (gate);
        job.picture = corvane::retainShared (picture.get());
        auto thread = std::make_unique<RenderPresetImagePreviewsThread> (std::move (job), strip.get());
        thread->startThread();
        return thread;
    }

    TempFolder folder;
    std::unique_ptr<PresetImageList> strip;
    corvane::Retained<SxImageRgbaBytes> picture;
    std::shared_ptr<RenderGate> gate;
};
} // namespace

TEST_F (ThumbnailThreadFixture, EachPresetWithoutAPreviewArrivesInItsOwnMessage)
{
    auto presets = writePresets ({ "A.pre", "B.pre", "Layer.prel", "C.pre" });
    presets.add (folder.file ("Missing.pre")); // unreadable: its effect's own settings

    auto thread = start (presets, { folder.file ("B.pre").getFullPathName() });
    ASSERT_TRUE (thread->waitForThreadToExit (hangGuardMs)) << "waited for the thumbnail thread to end its run";
    // Of the five files, B.pre is listed as already rendered and Layer.prel is a layer preset,
    // which leaves A, C and the missing one.
    EXPECT_EQ (thread->getPostedCount(), 3);
    ASSERT_TRUE (drainMessages());

    const auto paths = strip->getRenderedPreviewPaths();
    juce::StringArray expected;
    for (const auto* name : { "A.pre", "C.pre", "Missing.pre" })
        expected.add (folder.file (name).getFullPathName());
    EXPECT_EQ (paths, expected);
    EXPECT_EQ (gate->started, 3);
}

TEST_F (ThumbnailThreadFixture, LayerPresetsOnlyGiveNothing)
{
    // The second name has its extension in capitals, so the skip must not depend on case.
    auto thread = start (writePresets ({ "One.prel", "Two.PREL" }));
    ASSERT_TRUE (thread->waitForThreadToExit (hangGuardMs)) << "waited for the thumbnail thread to end its run";
    EXPECT_EQ (thread->getPostedCount(), 0);
    EXPECT_EQ (gate->started, 0);
}

TEST_F (ThumbnailThreadFixture, StoppedMidRunPostsNothingFurtherAndItsQueueIsDropped)
{
    // Set before the thread starts; otherwise the open gate could let all five renders through.
    gate->allow (2);
    auto thread = start (writePresets ({ "1.pre", "2.pre", "3.pre", "4.pre", "5.pre" }));

    // The third render waits; deleting the thread waits for it, and it is not posted.
    ASSERT_TRUE (gate->waitForStarted (3)) << "waited for the third render to start";
    thread.reset();
    EXPECT_EQ (gate->started, 3);

    // The two posted before the stop are still queued, and must not arrive.
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (strip->getRenderedPreviewPaths().isEmpty());
}

TEST_F (ThumbnailThreadFixture, MessagesForADeletedStripDoNothing)
{
    auto thread = start (writePresets ({ "A.pre", "B.pre" }));
    ASSERT_TRUE (thread->waitForThreadToExit (hangGuardMs)) << "waited for the thumbnail thread to end its run";
    EXPECT_EQ (thread->getPostedCount(), 2);

    // The thread has ended but the message loop has not run since, so both messages are still
    // queued when the strip they are meant for goes away.
    strip.reset();
    ASSERT_TRUE (drainMessages());
}
