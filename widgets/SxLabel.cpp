/*
 * A label that measures its text on one line, dropping any fraction of a pixel before adding the
 * left border.
 */
#include "SxLabel.h"

SxLabel::SxLabel (const juce::String& name, const juce::String& text) : juce::Label ({}, {})
{
    setName (name);
    setText (text, juce::dontSendNotification);
}

int SxLabel::getTextWidth()
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getFont(), getText(), 0.0f, 0.0f);
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    return (int) width + getBorderSize().getLeft();
}
