#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The look of the main component and everything inside it that sets none of its
// own: the framework's V2 look with dark pop-up menu items, a dark tooltip, and
// an alert beep only while a dialog that asked for it is modal.
class SxMainLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxMainLookAndFeel();

    void playAlertSound() override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The tooltip text: bold 13 px white, left-aligned, balanced lines at most
    // 300 px wide.
    static juce::TextLayout layoutTooltipText (const juce::String& text);
    // The tooltip's size: 8 px larger than its text both ways.
    static juce::Point<int> getTooltipSize (const juce::String& text);

    // Plays the beep; the framework's alert sound unless replaced.
    std::function<void()> beep;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainLookAndFeel)
};
