/*
 * Runs edits and renders on different threads to check that no change is lost and no buffer
 * disappears while in use. A render holds the manager's stack lock for its whole pass, and a
 * blocking layer can stop it midway, so a test can place an edit at exactly that moment. Edits
 * through the manager queue on the lock, while marks and dropped buffers take effect without
 * waiting and are honoured after the pass. The last test replaces this staging with a free-running
 * writer and compares the final cached image with a full render.
 */
#include "LayerTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using namespace corvane::test;

// Whether another thread waits to take the held mutex: glibc marks a contended lock
// with 2 before the waiter sleeps on it.
bool hasWaiter (std::recursive_mutex& mutex)
{
    // This reads a glibc-internal field: 0 is free, 1 is held, 2 is held with a possible waiter.
    // The load is atomic because other threads change the word meanwhile.
    return __atomic_load_n (&mutex.native_handle()->__data.__lock, __ATOMIC_ACQUIRE) == 2;
}

// A picture layer, a layer whose render waits for the test, and a step layer above.
struct BlockedStack
{
    // The two layer pointers have initialisers in the class, so they are already created when this
    // body appends them at indexes 1 and 2.
    BlockedStack()
    {
        registerTestLayerClasses();
        manager.setCallback (&owner);
        manager.appendLayer (new StaticImageLayer (picture.get()));
        manager.appendLayer (blocking);
        manager.appendLayer (above);
    }

    // Starts a pass on another thread and returns once it waits inside the blocking layer.
    std::thread startBlockedRender()
    {
        // The thread uses this object, so the caller must call release() and join before the stack
        // is destroyed. Destroying a std::thread that is still joinable ends the program.
        std::thread renderer ([this]
                              { manager.render (nullptr, false, false); });
        blocking->waitUntilEntered();
        return renderer;
    }

    // Renders on the calling thread. The flag is cleared first because nobody would release a
    // blocked layer, and the call would not return. Yields the red value of the top result, or -1
    // without one.
    int renderUnblocked()
    {
        blocking->blockRenders = false;
        const auto* result = manager.render (nullptr, false, false);
        blocking->blockRenders = true;
        return result != nullptr ? result->getPixel (0, 0).r : -1;
    }

    corvane::Retained<SxImageRgbaBytes> picture = makePicture (8, 6, 10);
    RecordingOwner owner;
    LayerManager manager;
    BlockingLayer* blocking = new BlockingLayer();
    StepLayer* above = new StepLayer (3);
};

TEST (LayerStackThreadTest, ChangeDuringARenderIsNotLost)
{
    BlockedStack t;
    auto renderer = t.startBlockedRender();

    // The edit lands while the layer renders its old settings.
    t.blocking->gain = 5.0f;
    // Passing true also notifies the owner. The call returns although the render is stopped
    // midway, so marking does not wait for the stack lock.
    t.manager.invalidateFrom (t.blocking, true);

    t.blocking->release();
    renderer.join();

    // The running pass used the old gain. If its end cleared this mark, the next pass would reuse
    // an outdated image.
    EXPECT_TRUE (t.blocking->needsRender()) << "the mark set during the render survives it";
    EXPECT_TRUE (t.above->needsRender());
    EXPECT_EQ (t.owner.getNumChanges(), 1);

    // The second pass sees the new gain: 10 * 2 + 1 + 5 is 26, and the layer above makes it 55.
    EXPECT_EQ (t.renderUnblocked(), ((10 * 2 + 1 + 5) * 2 + 3));
    EXPECT_EQ (t.blocking->renders.load(), 2);
    EXPECT_FALSE (t.blocking->needsRender());
}

TEST (LayerStackThreadTest, EditsDuringARenderWaitForItsEnd)
{
    const LayerSettingsOptions undo { true, false, false };

    // Each case runs in three steps: prepare before the render starts, edit on a second thread
    // while it is blocked, and check after both threads have ended.
    struct Case
    {
        const char* name;
        std::function<void (BlockedStack&, SxPropertySet&)> prepare;
        std::function<void (BlockedStack&, const SxPropertySet&)> edit;
        std::function<void (BlockedStack&)> check;
    };

    const auto nothing = [] (BlockedStack&, SxPropertySet&) {};

    const Case cases[] = {
        { "the effect is replaced and deleted",
          nothing,
          [] (BlockedStack& t, const SxPropertySet&)
          { t.manager.setEffectLayer (new StepLayer (7), true); },
          [] (BlockedStack& t)
          {
              ASSERT_EQ (t.manager.getNumLayers(), 3);
              EXPECT_EQ (static_cast<StepLayer*> (t.manager.getLayer (2))->step, 7);
          } },
        { "an undo step through the stack",
          [&] (BlockedStack& t, SxPropertySet& snapshot)
          {
              // Saves the snapshot with gain 9 and then sets the gain to 0, so finding 9
              // afterwards proves that the undo step ran. Index 2 is the position of this layer.
              t.above->gain = 9.0f;
              t.manager.saveDocument (snapshot, undo);
              snapshot.setInt ("ActiveUndoLayer", 2);
              t.above->gain = 0.0f;
          },
          [&] (BlockedStack& t, const SxPropertySet& snapshot)
          { t.manager.loadDocument (snapshot, &t.owner, undo, true); },
          [] (BlockedStack& t)
          {
              EXPECT_EQ (t.manager.getLayer (2), t.above) << "fast path: the same object";
              EXPECT_FLOAT_EQ (t.above->gain.load(), 9.0f);
          } },
        { "the owner's own undo step on the effect",
          nothing,
          [] (BlockedStack& t, const SxPropertySet&)
          {
              // A layer's own loadSettings() does not wait for a running render, so the caller
              // takes the stack lock itself to keep the change out of the pass.
              const auto lock = t.manager.lockStack();
              SxPropertySet settings;
              settings.setFloat ("gain", 4.0f);
              t.blocking->loadSettings (settings, {});
          },
          [] (BlockedStack& t)
          { EXPECT_FLOAT_EQ (t.blocking->gain.load(), 4.0f); } },
        { "the picture is changed under the stack lock",
          nothing,
          [] (BlockedStack& t, const SxPropertySet&)
          {
              const auto lock = t.manager.lockStack();
              t.picture->fill (SxRgbaPixel (255, 40, 0, 0));
              // Without the marks the layers would reuse output made from the old picture. With
              // red at 40, the next pass gives 81 and then 165.
              t.manager.invalidateAll();
          },
          [] (BlockedStack& t)
          { EXPECT_EQ (t.renderUnblocked(), (40 * 2 + 1) * 2 + 3); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BlockedStack t;
        SxPropertySet snapshot;
        c.prepare (t, snapshot);

        // The temporary lock is released at the end of this statement and only the address of the
        // mutex is kept. Holding on to it would stop the render thread from starting its pass.
        auto* stackLock = t.manager.lockStack().mutex();
        auto renderer = t.startBlockedRender();

        std::atomic<bool> editDone { false };
        std::thread editor ([&]
                            {
                                // The flag is set only after the edit returns, so it stays false
                                // while the edit waits for the lock.
                                c.edit (t, snapshot);
                                editDone = true; });

        // The edit queues on the stack lock the render holds; a wrongly unguarded one
        // runs to its end instead.
        EXPECT_TRUE (waitUntil ([&]
                                { return editDone.load() || hasWaiter (*stackLock); }));
        // EXPECT rather than ASSERT matters here: returning early would skip release() and the
        // joins, and both threads would still be joinable when destroyed.
        EXPECT_FALSE (editDone.load()) << "applied while the render ran";

        t.blocking->release();
        renderer.join();
        editor.join();

        EXPECT_TRUE (editDone.load());
        c.check (t);
    }
}

TEST (LayerStackThreadTest, BuffersDroppedDuringARenderGoAfterIt)
{
    BlockedStack t;
    auto renderer = t.startBlockedRender();

    // None of these wait; the buffers in use must outlive the render (ASan watches).
    t.blocking->dropCachedImages();
    t.blocking->imageChanged (t.picture.get(), false);
    t.blocking->loadSettings (SxPropertySet(), {});
    t.blocking->releaseWorkImage();

    t.blocking->release();
    renderer.join();

    // The drop requests arrived while the pass was using the buffers. They do not take the
    // finished output away but leave the layer marked, so the next pass renders it a second time.
    EXPECT_TRUE (t.blocking->holdsOutput()) << "kept for the pass that used it";
    EXPECT_TRUE (t.blocking->needsRender());

    EXPECT_EQ (t.renderUnblocked(), (10 * 2 + 1) * 2 + 3);
    EXPECT_EQ (t.blocking->renders.load(), 2);
}

//==============================================================================
// A layer with a container parameter: the render copies it under the layer's field
// lock, and the writer replaces it under the same lock.
class TableLayer : public StepLayer
{
public:
    // Step 0 adds nothing to red, so only the offsets set this layer apart.
    TableLayer() : StepLayer (0) {}

    void setOffsets (std::vector<int> newOffsets)
    {
        // A vector cannot be read while another thread replaces it, unlike the atomic gain, so
        // both sides take the field lock.
        const std::scoped_lock lock (getFieldLock());
        offsets = std::move (newOffsets);
    }

    void render (const LayerRenderRequest& request) override
    {
        std::vector<int> snapshot;
        {
            // The lock covers only the copy. The rendering below works on the snapshot, so
            // setOffsets() is not held up for the length of a render.
            const std::scoped_lock lock (getFieldLock());
            snapshot = offsets;
        }

        StepLayer::render (request);
        // Adds each offset to the green value of the first pixel. The cast back to 8 bits wraps:
        // 250 + 10 is stored as 4.
        if (auto* output = getOutputImage())
            for (auto offset : snapshot)
                output->getLinePointer (0)[0].g = (std::uint8_t) (output->getLinePointer (0)[0].g + offset);
    }

private:
    std::vector<int> offsets;
};

TEST (LayerStackWriterTest, RenderPassesWithAWriterThread)
{
    auto picture = makePicture (64, 48, 10);
    RecordingOwner owner;
    LayerManager manager;
    manager.setCallback (&owner);
    manager.appendLayer (new StaticImageLayer (picture.get()));

    auto* first = new StepLayer (1);
    auto* table = new TableLayer();
    auto* last = new StepLayer (3);
    manager.appendLayer (first);
    manager.appendLayer (table);
    manager.appendLayer (last);

    std::atomic<bool> writing { true };
    std::thread writer ([&]
                        {
                            SxPropertySet settings;
                            for (int i = 0; i < 400; ++i)
                            {
                                first->gain = (float) (i % 5);
                                // The size runs from 0 to 6 and the value is i, so both the length
                                // and the content keep changing; i = 10 gives three entries of 10.
                                table->setOffsets (std::vector<int> ((size_t) (i % 7), i));
                                first->setLayerName ("pass " + juce::String (i));
                                manager.invalidateFrom (first, false);
                                last->setVisible (i % 3 != 0);
                                table->dropCachedImages();
                                settings.setFloat ("gain", (float) (i % 4));
                                last->loadSettings (settings, {});
                                manager.selectLayer (i % 2 == 0 ? first : last, true);

                                if (i % 25 == 0)
                                {
                                    // The layer is taken off and put back while the main thread
                                    // renders, so a pass may see the stack with or without it. The
                                    // render that follows lets two threads ask for passes at the
                                    // same time.
                                    manager.detachLayer (last);
                                    manager.appendLayer (last);
                                    const SxPixelRect region (0.0f, 0.0f, 9.0f, 9.0f);
                                    manager.render (&region, false, false);
                                }
                            }
                            // The last round, i = 399, hides this layer because 399 is divisible
                            // by 3. Showing it again makes it part of the final comparison.
                            last->setVisible (true);
                            writing = false; });

    int passes = 0;
    // Runs until the writer is done, but at least 10 passes, so a quick writer cannot leave the
    // taking branch untested. Every fourth pass takes the result; the others leave it with the
    // stack and ignore the pointer, which the writer's own passes could make stale.
    while (writing.load() || passes < 10)
    {
        if (passes % 4 == 3)
        {
            const corvane::Retained<SxImageRgbaBytes> taken (manager.render (nullptr, false, true));
        }
        else
        {
            manager.render (nullptr, false, false);
        }
        ++passes;
    }
    writer.join();

    // Every change made during the passes shows: the cached result equals a full render.
    corvane::Retained<SxImageRgbaBytes> cached (manager.render (nullptr, false, false)->clone());
    manager.invalidateAll();
    EXPECT_TRUE (manager.render (nullptr, false, false)->equals (cached.get()));
}

} // namespace
