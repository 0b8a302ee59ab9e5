/*
 * Overrides the alert sound, pop-up menu items and tooltips of the V2 look. Menu items are drawn
 * by a routine shared with SxMainWindowLookAndFeel, which gets its colours from here. For
 * tooltips, measuring and drawing both go through layoutTooltipText(), so the box fits the lines
 * that are later painted in it.
 */
#include "SxMainLookAndFeel.h"

#include "framework_changes/SxMainWindowLookAndFeel.h"
#include "widgets/ToolkitHost.h"

SxMainLookAndFeel::SxMainLookAndFeel()
    : beep ([this]
            { juce::LookAndFeel_V2::playAlertSound(); })
{
}

void SxMainLookAndFeel::playAlertSound()
{
    // beep can be replaced from outside, and calling an empty std::function would throw.
    if (corvane::getModalBeepFlag() != 0 && beep)
        beep();
}

void SxMainLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    SxMainWindowLookAndFeel::MenuItemColours itemColours;
    // An item's own colour wins over the look's, but only for normal text; highlighted text keeps
    // the look's colour.
    itemColours.text = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    itemColours.highlightedText = findColour (juce::PopupMenu::highlightedTextColourId);
    itemColours.highlightFill = findColour (juce::PopupMenu::highlightedBackgroundColourId);
    itemColours.insetHighlight = true;

    SxMainWindowLookAndFeel::drawDarkPopupMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, itemColours);
}

juce::TextLayout SxMainLookAndFeel::layoutTooltipText (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.append (text, juce::Font (13.0f, juce::Font::bold), juce::Colours::white);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 300.0f);
    return layout;
}

juce::Point<int> SxMainLookAndFeel::getTooltipSize (const juce::String& text)
{
    const auto layout = layoutTooltipText (text);
    // The fraction is cut off after the margin is added: text of 100.6 by 15.2 gives 108 by 23.
    return { (int) (layout.getWidth() + 8.0f), (int) (layout.getHeight() + 8.0f) };
}

// In an area from 0 to 1000, a tip 100 wide goes to x 224 for a pointer at 200, and to 688 for one
// at 800, ending 12 short of it. The last step pulls the box inside the area if it would stick
// out.
juce::Rectangle<int> SxMainLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto size = getTooltipSize (tipText);
    const int w = size.x, h = size.y;

    // The framework's placement: beside and below the pointer, flipped to the
    // other side in the far half of the area.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w,
                                 h)
        .constrainedWithin (parentArea);
}

void SxMainLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setOpacity (1.0f);
    g.fillAll (juce::Colour (0xff424242));
    g.setColour (juce::Colours::white);
    g.drawRect (0, 0, width, height, 1);

    // The text starts 4 from the left and 3 from the top, within the 8 pixels that
    // getTooltipSize() adds.
    layoutTooltipText (text).draw (g, juce::Rectangle<float> (4.0f, 3.0f, (float) width, (float) height));
}
