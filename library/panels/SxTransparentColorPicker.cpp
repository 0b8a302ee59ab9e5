#include "SxTransparentColorPicker.h"

#include "widgets/ColourBytes.h"

SxTransparentColorPicker::SxTransparentColorPicker (const juce::String& name, juce::Colour initialColour, juce::Colour border, bool alpha, bool inDialog)
    : SxColorPicker (name, initialColour, border, alpha, inDialog)
{
    // The framework fixes the alpha slider when the selector is made: a new one.
    setShowAlpha (true);
    selector->setCurrentColour (colour, juce::dontSendNotification);
    addKeyListener (this);
    setWantsKeyboardFocus (true);
    repaint();
}

SxTransparentColorPicker::~SxTransparentColorPicker() { removeKeyListener (this); }

void SxTransparentColorPicker::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();

    if (colour.getAlpha() != 0)
    {
        g.setColour (enabled ? colour : juce::Colour (0xff696969));
        g.fillAll();
    }
    else
    {
        g.fillCheckerBoard (juce::Rectangle<float> (-1.0f, -1.0f, (float) w + 1.0f, (float) h + 1.0f), 2.0f, 2.0f, juce::Colours::white, juce::Colours::black);
    }

    if (isButtonDown)
    {
        g.setColour (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f));
        g.fillAll();
    }
    else if (isMouseOver)
    {
        g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.35f));
        g.fillAll();
    }

    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, w - 2, h - 2, 1);
    g.setColour (borderColour);
    g.drawRect (0, 0, w, h, 1);
}

void SxTransparentColorPicker::buttonClicked (juce::Button* button)
{
    if (! enabled)
        return;

    // While open only the dialog's done button acts; the chip does nothing.
    if (isOpen() && (button != doneButton || doneButton == nullptr))
        return;

    SxColorPicker::buttonClicked (button);
}

void SxTransparentColorPicker::takeSelectorColour()
{
    if (! enabled)
        return;

    colour = selector->getCurrentColour();
    repaint();

    if (callback != nullptr)
        callback->colorChanged (this, corvane::argbBytesFromColour (colour));
}

void SxTransparentColorPicker::changeListenerCallback (juce::ChangeBroadcaster*) { takeSelectorColour(); }

bool SxTransparentColorPicker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    takeSelectorColour();
    return true;
}
