#include "MessageBoxes.h"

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

void showMessageBox (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    juce::AlertWindow::showMessageBox (toJuce (icon), title, text, "OK");
}

void showMessageBoxAsync (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    juce::MessageManager::callAsync ([title, text, icon]
                                     { juce::AlertWindow::showMessageBoxAsync (toJuce (icon), title, text, "OK"); });
}

Answer askYesNo (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    return juce::AlertWindow::showOkCancelBox (toJuce (icon), title, text, "Yes", "No") ? Answer::yes : Answer::no;
}

Answer askYesNoCancel (const juce::String& title, const juce::String& text, MessageIcon icon)
{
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
    return juce::AlertWindow::showOkCancelBox (toJuce (icon), title, text, "OK", "Cancel") ? Answer::ok : Answer::cancel;
}

void askOkCancelAsync (const juce::String& title, const juce::String& text, MessageIcon icon, std::function<void (bool ok)> answered)
{
    auto* done = juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                                                      {
                                                          if (answered)
                                                              answered (result != 0); });
    juce::AlertWindow::showOkCancelBox (toJuce (icon), title, text, "OK", "Cancel", nullptr, done);
}

} // namespace corvane::platform
