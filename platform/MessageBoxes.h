#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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
