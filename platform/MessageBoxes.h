#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvane::platform
{
enum class MessageIcon
{
    none,
    information,
    warning,
    error,
    question
};

enum class Answer
{
    ok,
    yes,
    no,
    cancel
};

// Hands the keyboard focus back, when it goes, to the component that had it when it was
// made, its window brought to the front. A dialog in a window of its own takes the
// focus, and when it closes the window system may give it to no window of ours (X11
// gives it to the root window): keys would go nowhere until the user clicked.
class ScopedFocusReturn
{
public:
    ScopedFocusReturn();
    ~ScopedFocusReturn();

private:
    juce::Component::SafePointer<juce::Component> focused;

    JUCE_DECLARE_NON_COPYABLE (ScopedFocusReturn)
};

// A message box with one to three buttons, as the framework's alert window makes it
// (results 1, 2, 0 for three buttons, 1, 0 for two, 0 for one; Escape and Return on
// them as the framework puts them), not shown yet. Drawn with its icon inside the box.
std::unique_ptr<juce::AlertWindow> createMessageBox (const juce::String& title, const juce::String& text, MessageIcon icon, const juce::StringArray& buttons);

// Every dialog below gives the focus back when it closes (see ScopedFocusReturn).

// Modal message with one OK button; returns when it is closed.
void showMessageBox (const juce::String& title, const juce::String& text, MessageIcon icon);

// The same message without waiting for it: shown once the message loop runs (from
// any thread).
void showMessageBoxAsync (const juce::String& title, const juce::String& text, MessageIcon icon);

// Modal questions that must be answered before an operation goes on.
Answer askYesNo (const juce::String& title, const juce::String& text, MessageIcon icon);
Answer askYesNoCancel (const juce::String& title, const juce::String& text, MessageIcon icon);
Answer askOkCancel (const juce::String& title, const juce::String& text, MessageIcon icon);

// The same question without a modal loop: returns at once, and answered is called
// on the message thread with true for OK once the box is closed.
void askOkCancelAsync (const juce::String& title, const juce::String& text, MessageIcon icon, std::function<void (bool ok)> answered);

} // namespace corvane::platform
