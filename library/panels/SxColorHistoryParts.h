#pragma once

#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ColorHistoryAddon;
class SxColorButton;
class SxNamingDialog;
class SxPopoverComboBox;

// What the colour panels built around the colour history share.
namespace corvane
{
// History colour i (bytes alpha, red, green, blue); transparent where the history
// is shorter, or without one.
juce::uint32 historyColourAt (const ColorHistoryAddon* history, int index);

// Chips "colorButton0", "colorButton1", ... of the history's first colours, framed
// black, perRow to a row from origin in steps of step, each size x size, placed by
// layout expressions in parent and listened to.
juce::Array<SxColorButton*> addHistoryChips (juce::Component& parent, const ColorHistoryAddon* history, int count, int perRow, juce::Point<int> origin, juce::Point<int> step, int size, juce::Button::Listener* listener);

// Gives each chip the history colour of its index, and repaints it.
void refreshHistoryChips (const juce::Array<SxColorButton*>& chips, const ColorHistoryAddon* history);

// The history index a chip's name stands for, or -1 for any other component.
int historyChipIndex (const juce::Component& component);

// A button of two catalogue pictures (the first for normal and over, the second
// for down) at full opacity with clear overlays, rescaled with the button without
// keeping proportions, placed by the expression and listened to.
juce::ImageButton* addPictureButton (juce::Component& parent, const juce::String& name, const juce::String& normalPicture, const juce::String& downPicture, const juce::String& bounds, const juce::String& tooltip, juce::Button::Listener* listener);

// The "Load Palette" / "Save Palette" pop-over shown under target; it reports to
// the callback and stays in menu between openings.
void showPaletteMenu (std::unique_ptr<SxPopoverComboBox>& menu, juce::Component& target, SxPopoverComboBoxCallback* callback);

// Makes a receiver the history's one listener for as long as it lives; it leaves
// only while it still is the listener.
class ColorHistoryListening
{
public:
    ColorHistoryListening (ColorHistoryAddon* history, ColorHistoryChangedCallback* receiver);
    ~ColorHistoryListening();

private:
    ColorHistoryAddon* history;
    ColorHistoryChangedCallback* receiver;

    JUCE_DECLARE_NON_COPYABLE (ColorHistoryListening)
};

// The "saveDialog" that asks for a palette's name. The dialog outlives its opener
// when the opener is deleted meanwhile; it then reports to nobody.
class PaletteNameQuestion
{
public:
    PaletteNameQuestion() = default;
    ~PaletteNameQuestion();

    void ask (SxNamingDialogCallback* receiver);

private:
    juce::Component::SafePointer<SxNamingDialog> dialog;

    JUCE_DECLARE_NON_COPYABLE (PaletteNameQuestion)
};

} // namespace corvane
