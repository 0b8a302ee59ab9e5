/*
 * Paints the main window's dark bubbles, pop-up menus and menu bar. The pop-up item goes through a
 * chain of overloads: the virtual method passes itself as the look-and-feel, the shorter static
 * one adds default colours, and the longest one does the drawing. That last one is static and
 * takes its tick shape and default font from the look-and-feel it is given, so other classes can
 * use it without an object of this one. The menu bar is painted separately and depends on the
 * state of the bar and on which component is modal.
 */
#include "SxMainWindowLookAndFeel.h"

namespace
{
const juce::Colour menuText { 245, 245, 245 };
} // namespace

void SxMainWindowLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The arrow's base is 15 px at most and shrinks to a fifth of the shorter side on small
    // bubbles: a 100 by 40 body gives min(15, 20, 8) = 8. The second rectangle joins body and tip,
    // so the arrow has room to reach its target.
    p.addBubble (body.reduced (0.5f),
                 body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)),
                 tip,
                 5.0f,
                 juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (juce::Colour (58, 58, 58));
    g.fillPath (p);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (2.0f));
}

void SxMainWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setOpacity (1.0f);
    g.setColour (juce::Colour (64, 64, 64));
    g.fillRect (0, 0, width, height);
}

void SxMainWindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour*)
{
    drawDarkPopupMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon);
}

void SxMainWindowLookAndFeel::drawDarkPopupMenuItem (juce::LookAndFeel& lf, juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon)
{
    drawDarkPopupMenuItem (lf, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, MenuItemColours());
}

void SxMainWindowLookAndFeel::drawDarkPopupMenuItem (juce::LookAndFeel& lf, juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const MenuItemColours& colours)
{
    // Undoes the moved origin, colour, opacity and font on every way out, including the early
    // return for separators. From here on, coordinates run from 0 to w and 0 to h within the item.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());
    const int w = area.getWidth();
    const int h = area.getHeight();
    const float fw = (float) w, fh = (float) h;

    if (isSeparator)
    {
        // A dark line with a light one a pixel below it looks engraved: in an item 10 px high they
        // lie at 5 and 6.
        g.setColour (juce::Colour (0x33000000));
        g.drawLine (5.5f, fh / 2.0f, fw - 5.5f, fh / 2.0f);
        g.setColour (juce::Colour (0x66ffffff));
        g.drawLine (5.5f, fh / 2.0f + 1.0f, fw - 5.5f, fh / 2.0f + 1.0f);
        return;
    }

    if (isHighlighted)
    {
        g.setColour (colours.highlightFill);

        if (colours.insetHighlight)
            g.fillRect (1, 1, w - 2, h - 2);
        else
            g.drawRect (juce::Rectangle<int> (0, 0, w, h), 200); // a 200 px outline covers the item
    }

    g.setColour (isHighlighted ? colours.highlightedText : colours.text);

    // Must follow setColour, which would put the full alpha back. The fade then holds for the
    // text, tick, shortcut and arrow drawn below.
    if (! isActive)
        g.setOpacity (0.3f);

    // A copy, so shrinking it leaves the caller's font alone. An item 26 px high allows a font
    // height of 20.
    auto font = colours.font != nullptr ? *colours.font : lf.getPopupMenuFont();

    if (font.getHeight() > fh / 1.3f)
        font.setHeight (fh / 1.3f);

    g.setFont (font);

    // Kept free for the icon or tick even when there is neither, so the texts of equally high
    // items line up. A height of 24 gives 30.
    const int leftBorder = (h * 5) / 4;

    // An icon takes the tick's place: an item with both shows the icon alone. At a height of 24
    // the icon gets 21 by 16 px, inside the 30 px border.
    if (icon != nullptr)
    {
        auto iconArea = juce::Rectangle<int> (0, 0, w, h).reduced (1);
        iconArea = iconArea.removeFromLeft (((h - 2) * 5) / 4).reduced (3);
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const float ascent = font.getAscent();
        auto tick = lf.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (2.0f, fh / 2.0f - ascent / 2.0f, (float) (leftBorder - 4), ascent, true));
    }

    g.drawFittedText (text, leftBorder, 0, w - leftBorder - 4, h, juce::Justification::centredLeft, 1, 0.7f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font.withHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, leftBorder, 0, w - leftBorder - 8, h, juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        // Sized from the look-and-feel's menu font, not from the font chosen or shrunk above. With
        // an ascent of 15 and a height of 24, the arrow starts 14.4 px from the right edge and
        // ends 9 px from it.
        const float a = 0.6f * lf.getPopupMenuFont().getAscent();
        const float x = fw - 0.6f * fh;
        juce::Path arrow;
        arrow.addTriangle (x, fh / 2.0f - a / 2.0f, x, fh / 2.0f + a / 2.0f, x + 0.6f * a, fh / 2.0f);
        g.fillPath (arrow);
    }
}

void SxMainWindowLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (juce::Colour (40, 40, 40));
    g.fillRect (0, 0, width, height);
}

void SxMainWindowLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // While a pop-up of the window itself is modal the bar takes no click: the name
    // under the pointer is not lit as if it did (a menu's own window leaves it lit).
    const auto* modal = juce::Component::getCurrentlyModalComponent();
    // A modal component that contains the bar does not block it, since the bar is then part of
    // what may be clicked.
    const bool blockedHere = modal != nullptr && modal->getPeer() == menuBar.getPeer() && ! modal->isParentOf (&menuBar);

    if (menuBar.isEnabled())
    {
        // The name whose menu is open stays lit even while the bar is blocked; only the lighting
        // under the pointer is held back.
        if (isMenuOpen || (isMouseOverItem && ! blockedHere))
        {
            g.setColour (juce::Colour (64, 64, 64));
            g.fillRect (0, 0, width, height);
        }

        g.setColour (menuText);
    }
    else
    {
        const auto colour = menuBar.findColour (juce::PopupMenu::textColourId);
        g.setColour (colour.withMultipliedAlpha (0.5f));
    }

    g.setFont (getMenuBarFont (menuBar, 0, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}
