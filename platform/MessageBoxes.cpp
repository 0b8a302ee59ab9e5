#include "MessageBoxes.h"

#include <memory>

namespace corvane::platform
{
namespace
{
    juce::MessageBoxIconType toJuce (MessageIcon icon)
    {
        switch (icon)
        {
            case MessageIcon::information:
                return juce::MessageBoxIconType::InfoIcon;
            case MessageIcon::warning:
            case MessageIcon::error:
                return juce::MessageBoxIconType::WarningIcon;
            case MessageIcon::question:
                return juce::MessageBoxIconType::QuestionIcon;
            case MessageIcon::none:
                break;
        }

        return juce::MessageBoxIconType::NoIcon;
    }
} // namespace

ScopedFocusReturn::ScopedFocusReturn() : focused (juce::Component::getCurrentlyFocusedComponent())
{
    // Nothing focused yet: the window the user is in.
    if (focused == nullptr)
        focused = juce::TopLevelWindow::getActiveTopLevelWindow();
}

ScopedFocusReturn::~ScopedFocusReturn()
{
    if (focused == nullptr || ! focused->isShowing() || focused->isCurrentlyBlockedByAnotherModalComponent())
        return;

    if (auto* window = focused->getTopLevelComponent(); window != nullptr && ! window->hasKeyboardFocus (true))
        window->toFront (true);

    focused->grabKeyboardFocus();
}

void showMessageBox (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    juce::AlertWindow::showMessageBox (toJuce (icon), title, text, "OK");
}

void showMessageBoxAsync (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    juce::MessageManager::callAsync ([title, text, icon]
                                     {
                                         auto focus = std::make_shared<ScopedFocusReturn>();
                                         auto* done = juce::ModalCallbackFunction::create ([focus] (int) mutable
                                                                                           { focus.reset(); });
                                         juce::AlertWindow::showMessageBoxAsync (toJuce (icon), title, text, "OK", nullptr, done); });
}

Answer askYesNo (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    return juce::AlertWindow::showOkCancelBox (toJuce (icon), title, text, "Yes", "No") ? Answer::yes : Answer::no;
}

Answer askYesNoCancel (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    switch (juce::AlertWindow::showYesNoCancelBox (toJuce (icon), title, text, "Yes", "No", "Cancel"))
    {
        case 1:
            return Answer::yes;
        case 2:
            return Answer::no;
        default:
            return Answer::cancel;
    }
}

Answer askOkCancel (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    return juce::AlertWindow::showOkCancelBox (toJuce (icon), title, text, "OK", "Cancel") ? Answer::ok : Answer::cancel;
}

void askOkCancelAsync (const juce::String& title, const juce::String& text, MessageIcon icon, std::function<void (bool ok)> answered)
{
    auto focus = std::make_shared<ScopedFocusReturn>();
    auto* done = juce::ModalCallbackFunction::create ([answered = std::move (answered), focus] (int result) mutable
                                                      {
                                                          focus.reset();
                                                          if (answered)
                                                              answered (result != 0); });
    juce::AlertWindow::showOkCancelBox (toJuce (icon), title, text, "OK", "Cancel", nullptr, done);
}

} // namespace corvane::platform
