#pragma once

#include "widgets/SxColorPicker.h"

// A colour chip whose selector also sets the opacity: a fully transparent colour
// shows as a checker board, and every report carries the chosen alpha. In dialog
// mode the selector fills a "Select Color" panel over the whole main component,
// closed by its OK button; otherwise it opens in the chip's call-out.
class SxTransparentColorPicker : public SxColorPicker
{
public:
    SxTransparentColorPicker (const juce::String& name, juce::Colour colour, juce::Colour borderColour, bool allowAlpha, bool dialogMode);
    ~SxTransparentColorPicker() override;

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    using SxColorPicker::keyPressed;
    // Escape reports the selector's colour.
    bool keyPressed (const juce::KeyPress&, juce::Component* originator) override;

private:
    void takeSelectorColour();
    void reportColour (juce::Colour);
    void openSelectColorDialog();
    // Takes the selector back and deletes the panel with its button.
    void removeSelectColorDialog();
};
