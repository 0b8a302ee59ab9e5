#pragma once

#include "widgets/SxCallOutBox.h"
#include "widgets/SxComponent.h"

#include <memory>
#include <vector>

class SxCallOutBox;
class SxImageButton;
class SxScroller;

// A list of text items shown in a call-out box under a target component; a
// choice reports its index to the callback and closes the list.
class SxPopoverComboBox : public SxComponent,
                          public juce::Button::Listener,
                          public SxControlChangedCallback
{
public:
    SxPopoverComboBox (const juce::String& name, int listWidth, int maxListHeight, bool verticalOnly);
    ~SxPopoverComboBox() override;

    virtual void setItemHeight (int height);
    virtual void addItem (const juce::String& text);
    virtual void addItemWithImage (const juce::String& text, const juce::Image& image);
    virtual void showPopover (juce::Component* target);
    virtual void setItemEnabled (const juce::String& text, bool enabled);

    void buttonClicked (juce::Button*) override;
    // The open call-out box reports its dismissal here.
    void controlChanged (juce::Component* source) override;

    struct Item
    {
        juce::String text;
        std::unique_ptr<SxImageButton> button;
    };

    int listWidth;
    int maxListHeight;
    bool verticalOnly;
    std::vector<Item> items;
    // The open box; the list is shown in a new one each time.
    SxCallOutBoxHolder callOutBox;
    // Moves into each call-out box, so it is owned here rather than as a child.
    std::unique_ptr<SxScroller> scroller;
    juce::Component* listContent = nullptr;
    SxPopoverComboBoxCallback* callback = nullptr;
    int itemHeight = 32;

private:
    void addItemButton (const juce::String& text, const juce::Image& image, float normalOpacity);
    void closeBox();
    void detachItemButtons();

    // Labels and separators of the current opening.
    std::vector<std::unique_ptr<juce::Component>> decorations;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPopoverComboBox)
};
