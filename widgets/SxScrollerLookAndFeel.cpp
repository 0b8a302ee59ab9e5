/*
 * Paints a scroll bar as a pill-shaped thumb with a light shade and a thin outline, and gives JUCE
 * the sizes it lays the bar out with.
 */
#include "SxScrollerLookAndFeel.h"

void SxScrollerLookAndFeel::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool) {}

void SxScrollerLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height, bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.fillAll (scrollbar.findColour (juce::ScrollBar::backgroundColourId));

    // With no thumb, the indents below would make its length negative.
    if (thumbSize <= 0)
        return;

    // A bar at least 16 pixels thick leaves 2 pixels around the thumb, a thinner one 1. A 12-pixel
    // bar thus has a thumb 10 wide with an end radius of 5.
    const float indent = juce::jmin (width, height) >= 16 ? 1.0f : 0.0f;
    const float thumbIndent = indent + 1.0f;
    juce::Rectangle<float> thumb;

    if (vertical)
        thumb = { (float) x + thumbIndent, (float) thumbStart + thumbIndent, (float) width - 2.0f * thumbIndent, (float) thumbSize - 2.0f * thumbIndent };
    else
        thumb = { (float) thumbStart + thumbIndent, (float) y + thumbIndent, (float) thumbSize - 2.0f * thumbIndent, (float) height - 2.0f * thumbIndent };

    juce::Path path;
    path.addRoundedRectangle (thumb, (vertical ? thumb.getWidth() : thumb.getHeight()) * 0.5f);

    g.setColour (scrollbar.findColour (juce::ScrollBar::thumbColourId));
    g.fillPath (path);

    // A faint shade over the far half of the thumb.
    {
        // The saved state brings the full clip back, or the outline below would be cut to half the
        // thumb.
        juce::Graphics::ScopedSaveState state (g);
        const auto shadeStart = vertical ? (float) x + (float) width * 0.6f : (float) y + (float) height * 0.6f;
        const auto shadeEnd = vertical ? (float) (x + width) : (float) (y + height);
        g.reduceClipRegion (vertical ? thumb.withLeft (thumb.getCentreX()).toNearestInt() : thumb.withTop (thumb.getCentreY()).toNearestInt());
        juce::ColourGradient shade (juce::Colour (0x10000000), vertical ? shadeStart : 0.0f, vertical ? 0.0f : shadeStart, juce::Colours::transparentBlack, vertical ? shadeEnd : 0.0f, vertical ? 0.0f : shadeEnd, false);
        g.setGradientFill (shade);
        g.fillPath (path);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (path, juce::PathStrokeType (0.4f));
}

int SxScrollerLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollbar)
{
    // An 8-pixel bar keeps its thumb at least 16 long.
    return juce::jmin (scrollbar.getWidth(), scrollbar.getHeight()) * 2;
}

int SxScrollerLookAndFeel::getDefaultScrollbarWidth() { return 0; }

int SxScrollerLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& scrollbar)
{
    // The buttons draw nothing but still take this length at the ends of the bar, 14 pixels for a
    // 12-pixel one.
    return 2 + (scrollbar.isVertical() ? scrollbar.getWidth() : scrollbar.getHeight());
}
