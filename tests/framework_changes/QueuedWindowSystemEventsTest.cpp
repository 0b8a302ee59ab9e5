#include "framework_changes/RepaintPacer.h"
#include "platform/ModalLoop.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>

namespace juce
{
// One turn of the framework's message loop, which runs it until the application quits:
// whatever is ready is dispatched, and when nothing is, it sleeps in poll() on the run
// loop's descriptors until one is ready.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using corvane::test::hangGuardMs;
using corvane::test::runMessageLoopUntil;

namespace
{
struct KeyCounter : juce::Component
{
    KeyCounter() { setWantsKeyboardFocus (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }

    int keys = 0;
};

// A window with the keyboard focus on its content; the program's pacer is there, as in
// the program.
struct FocusedWindow
{
    FocusedWindow() : window ("keys", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        content.setSize (300, 200);
        window.setContentNonOwned (&content, true);
        window.setVisible (true);
        pacer.watchDesktopWindows();
    }

    ~FocusedWindow() { window.clearContentComponent(); }

    bool focus()
    {
        if (! corvane::test::x11::focusWindow (window))
            return false;

        return runMessageLoopUntil ([this]
                                    {
                                        content.grabKeyboardFocus();
                                        return content.hasKeyboardFocus (false) && ! pacer.isPacing(); });
    }

    corvane::RepaintPacer pacer;
    juce::DocumentWindow window;
    KeyCounter content;
};

// The key reaches the program's display connection, and a question the toolkit asks the
// server reads it into the X library's queue on the way to the answer, as a timer's, a
// frame's or a dialog's round trip does: the connection then shows nothing to read, and
// nothing more comes from the server. The server sends the key before that answer: it
// made the key while the test's own connection waited for it.
bool pressKeyAndReadItIntoTheQueue (unsigned long keysym)
{
    if (! corvane::test::x11::pressKey (keysym))
        return false;
    juce::Desktop::getMousePosition();
    return true;
}
} // namespace

// What the X library has read before a loop waits is handled by that loop's next turn,
// without any further input: the framework's message loop and modal loops and the
// program's own wait on the run loop's descriptors, which showed nothing for such a key.
TEST (QueuedWindowSystemEvents, AKeyAlreadyReadIsHandledByTheNextTurnOfEveryLoop)
{
    const struct
    {
        const char* loop;
        std::function<void()> turn;
    } loops[] = {
        { "the framework's message loop", []
          { juce::dispatchNextMessageOnSystemQueue (false); } },
        { "the framework's modal loop", []
          { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); } },
        { "the program's modal loops", []
          { corvane::platform::waitForAndDispatchEvents(); } },
    };

    FocusedWindow test;
    ASSERT_TRUE (test.focus());

    for (const auto& loop : loops)
    {
        SCOPED_TRACE (loop.loop);
        const int before = test.content.keys;
        ASSERT_TRUE (pressKeyAndReadItIntoTheQueue (XK_a));
        ASSERT_EQ (test.content.keys, before);

        loop.turn();
        ASSERT_EQ (test.content.keys, before + 1) << "the key waited in the X library's queue";
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return test.content.keys == before + 1 && ! test.pacer.isPacing(); }));
    }
}

// A modal loop that a key ends goes back to its caller once the key is handled, also
// when the X library read the key before the loop waited: it does not wait on for
// another event.
TEST (QueuedWindowSystemEvents, AModalLoopEndsOnAKeyAlreadyRead)
{
    struct Dialog : KeyCounter
    {
        bool keyPressed (const juce::KeyPress& key) override
        {
            KeyCounter::keyPressed (key);
            if (key == juce::KeyPress::escapeKey)
                exitModalState (1);
            return true;
        }
    };

    FocusedWindow test;
    ASSERT_TRUE (test.focus());
    Dialog dialog;
    dialog.setBounds (50, 50, 100, 60);
    test.content.addAndMakeVisible (dialog);

    // Inside the loop, once the dialog has the keys and its paints are done (a paint's
    // completion would come from the server afterwards and wake the loop).
    struct Sender : juce::Timer
    {
        Sender (Dialog& d, const corvane::RepaintPacer& p) : dialog (d), pacer (p) { startTimer (10); }
        void timerCallback() override
        {
            if (! dialog.hasKeyboardFocus (false) || pacer.isPacing())
                return;
            stopTimer();
            sent = pressKeyAndReadItIntoTheQueue (XK_Escape);
        }
        Dialog& dialog;
        const corvane::RepaintPacer& pacer;
        bool sent = false;
    } sender (dialog, test.pacer);
    // Only for a broken loop, which would wait for ever.
    struct Guard : juce::Timer
    {
        explicit Guard (Dialog& d) : dialog (d) { startTimer (hangGuardMs); }
        void timerCallback() override { dialog.exitModalState (0); }
        Dialog& dialog;
    } guard (dialog);

    EXPECT_EQ (corvane::platform::runModalLoop (dialog), 1) << "the loop waited with the key in the X library's queue";
    EXPECT_TRUE (sender.sent);
    EXPECT_EQ (dialog.keys, 1);
    test.content.removeChildComponent (&dialog);
}
