#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The toolkit's label; it can tell how wide its text is laid out on one line.
class SxLabel : public juce::Label
{
public:
    SxLabel (const juce::String& name, const juce::String& text);

    // Empty hook for subclasses that restyle themselves.
    virtual void styleChanged() {}

    // The one-line width of the text in the label's font (trailing blanks
    // included) plus the left border inset.
    virtual int getTextWidth();
};
