#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dark menu bar, pop-up menus and bubbles of the main window.
class SxMainWindowLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxMainWindowLookAndFeel() = default;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    // The colours of a drawn menu item. The main window's own menus always use
    // whitesmoke text, whatever colour the item asks for, and fill the whole item
    // when it is highlighted.
    struct MenuItemColours
    {
        juce::Colour text { 245, 245, 245 };
        juce::Colour highlightedText { 245, 245, 245 };
        juce::Colour highlightFill { 94, 94, 94 };
        // Highlight within a one-pixel margin instead of over the whole item.
        bool insetHighlight = false;
        // Drawn in this font instead of the menu font when set (still shrunk to the item).
        const juce::Font* font = nullptr;
    };

    // The dark pop-up menu item, shared with the other look-and-feels that draw menus
    // the same way.
    static void drawDarkPopupMenuItem (juce::LookAndFeel& lf, juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const MenuItemColours& colours);
    // The same in the main window's own colours.
    static void drawDarkPopupMenuItem (juce::LookAndFeel& lf, juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainWindowLookAndFeel)
};
