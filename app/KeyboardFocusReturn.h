#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// Hands the keyboard focus back to a component when it has gone to nothing while
// the component's window is the active one. The framework drops the focus when the
// focused button is disabled, hidden or removed (its parent cannot take it back),
// and keys then reach no shortcut until the next click.
class KeyboardFocusReturn : private juce::FocusChangeListener
{
public:
    explicit KeyboardFocusReturn (juce::Component& receiver);
    ~KeyboardFocusReturn() override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& receiver;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusReturn)
};

} // namespace corvane
