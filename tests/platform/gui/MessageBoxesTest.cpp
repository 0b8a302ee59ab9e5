#include "platform/MessageBoxes.h"
#include "platform/ModalLoop.h"
#include "support/RunLoopDescriptors.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using corvane::test::hangGuardMs;
using corvane::test::runMessageLoopUntil;
using namespace corvane::platform;

namespace
{
juce::String nameOf (Answer answer)
{
    switch (answer)
    {
        case Answer::ok:
            return "ok";
        case Answer::yes:
            return "yes";
        case Answer::no:
            return "no";
        case Answer::cancel:
            break;
    }
    return "cancel";
}

juce::Button* buttonOf (juce::Component& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Closes whatever is modal after the hang guard: a box nobody answers would otherwise
// keep the test inside its loop.
struct HangGuard : juce::Timer
{
    HangGuard() { startTimer (hangGuardMs); }
    ~HangGuard() override { stopTimer(); }
    void timerCallback() override
    {
        stopTimer();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }
};
} // namespace

// A box asked from inside the dispatch of the message loop, as every question of the
// program is, answers as its button says, and as Cancel when the application is asked to
// quit meanwhile, also when more descriptors are ready while it waits than the loop ever
// had: its loop leaves that dispatch's own walk through the ready callbacks as it was. The
// keyboard focus is back where it was when the question returns, or, for a box that does
// not wait, by the time its answer is told.
TEST (MessageBoxes, ABoxAskedInsideADispatchAnswersWhateverTheRunLoopReadsMeanwhile)
{
    using Ask = juce::String (*)();
    const Ask message = []
    {
        showMessageBox ("Title", "A message.", MessageIcon::information);
        return juce::String ("closed");
    };
    const Ask yesNo = []
    { return nameOf (askYesNo ("Title", "Yes or no?", MessageIcon::question)); };
    const Ask yesNoCancel = []
    { return nameOf (askYesNoCancel ("Save Image?", "Save?", MessageIcon::none)); };
    const Ask okCancel = []
    { return nameOf (askOkCancel ("Title", "Go on?", MessageIcon::warning)); };
    // Without a loop of its own: the caller's loop runs on (the program's, as inside any
    // dispatch) until the answer comes, which finds the keys back already.
    const Ask okCancelAsync = []
    {
        const juce::Component::SafePointer<juce::Component> hadFocus (juce::Component::getCurrentlyFocusedComponent());
        auto told = std::make_shared<juce::String>();
        askOkCancelAsync ("Title", "Go on?", MessageIcon::none, [told, hadFocus] (bool ok)
                          { *told = juce::String (ok ? "ok" : "cancel") + (juce::Component::getCurrentlyFocusedComponent() == hadFocus ? "" : " before the keys were back"); });
        while (told->isEmpty() && ! juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            waitForAndDispatchEvents();
        return *told;
    };

    const struct
    {
        const char* what;
        Ask ask;
        const char* press; // none: the application is asked to quit
        const char* answer;
    } cases[] = {
        { "a message", message, "OK", "closed" },
        { "yes or no, Yes", yesNo, "Yes", "yes" },
        { "yes or no, No", yesNo, "No", "no" },
        { "yes, no or cancel, Yes", yesNoCancel, "Yes", "yes" },
        { "yes, no or cancel, No", yesNoCancel, "No", "no" },
        { "yes, no or cancel, Cancel", yesNoCancel, "Cancel", "cancel" },
        { "OK or cancel, OK", okCancel, "OK", "ok" },
        { "OK or cancel, Cancel", okCancel, "Cancel", "cancel" },
        { "OK or cancel without waiting, OK", okCancelAsync, "OK", "ok" },
        { "OK or cancel without waiting, Cancel", okCancelAsync, "Cancel", "cancel" },
        // Last: no message loop runs in this process afterwards.
        { "yes, no or cancel, while the application quits", yesNoCancel, nullptr, "cancel" },
    };

    // The window the user works in, with a text box that has the keys (until the window
    // system's reports of the box's end hand them to the window).
    juce::DocumentWindow window ("main", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    juce::Component main;
    main.setSize (400, 300);
    juce::TextEditor text;
    text.setBounds (20, 20, 200, 24);
    main.addAndMakeVisible (text);
    window.setContentNonOwned (&main, true);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (corvane::test::x11::focusWindow (window));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          text.grabKeyboardFocus();
                                          return text.hasKeyboardFocus (false); }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const HangGuard guard;
        std::optional<juce::String> answered;
        bool pressed = false, focusBack = false;
        std::unique_ptr<corvane::test::RunLoopDescriptors> ready;

        // Once the box waits; the descriptors have all been read by its loop before the
        // button is pressed.
        const auto whileTheBoxWaits = [&]
        {
            const juce::Component::SafePointer<juce::Component> box (juce::Component::getCurrentlyModalComponent());
            ready = corvane::test::ringMoreThanEverReady ([&, box]
                                                          {
                                                              auto* button = box != nullptr && c.press != nullptr ? buttonOf (*box, c.press) : nullptr;
                                                              pressed = c.press == nullptr || button != nullptr;
                                                              if (button != nullptr)
                                                                  button->triggerClick();
                                                              else if (c.press == nullptr)
                                                                  juce::JUCEApplicationBase::quit(); });
        };

        ASSERT_TRUE (corvane::test::runInsideADispatch ([&]
                                                        {
                                                            juce::MessageManager::callAsync (whileTheBoxWaits);
                                                            const auto* hadFocus = juce::Component::getCurrentlyFocusedComponent();
                                                            answered = c.ask();
                                                            focusBack = hadFocus != nullptr && juce::Component::getCurrentlyFocusedComponent() == hadFocus; }));

        EXPECT_TRUE (pressed);
        EXPECT_EQ (answered.value_or ("none"), c.answer);
        EXPECT_TRUE (focusBack) << "the keys went elsewhere";
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    main.removeChildComponent (&text);
    window.clearContentComponent();
}
