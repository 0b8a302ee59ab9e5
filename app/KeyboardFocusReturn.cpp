#include "KeyboardFocusReturn.h"

namespace corvane
{
KeyboardFocusReturn::KeyboardFocusReturn (juce::Component& r) : receiver (r)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusReturn::~KeyboardFocusReturn()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardFocusReturn::globalFocusChanged (juce::Component* focused)
{
    // Told after the change, from the message loop: the focus may have moved on since.
    if (focused != nullptr || juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return;

    // Another window of the program (a dialog) or of another program is in front.
    auto* peer = receiver.getPeer();
    if (peer == nullptr || ! peer->isFocused() || ! receiver.isShowing())
        return;

    receiver.grabKeyboardFocus();
}

} // namespace corvane
