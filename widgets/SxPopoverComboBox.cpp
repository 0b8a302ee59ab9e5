/*
 * Keeps a list of item buttons and shows them in a scroller inside a call-out box, which is modal
 * while open. Each showPopover lays the rows out afresh, so items or heights changed while the box
 * is open appear at the next opening. The box ends in one of two ways: a click reports the index
 * and closes it through closeBox, or the box reports its own dismissal to controlChanged. The
 * scroller and the buttons outlive each box and are used again.
 */
#include "SxPopoverComboBox.h"

#include "widgets/InterfaceImages.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

#include "framework_changes/RelativeLayout.h"

SxPopoverComboBox::SxPopoverComboBox (const juce::String& name, int width, int maxHeight, bool onlyVertical)
    : SxComponent (name), listWidth (width), maxListHeight (maxHeight), verticalOnly (onlyVertical)
{
}

SxPopoverComboBox::~SxPopoverComboBox()
{
    if (callOutBox != nullptr)
    {
        // The listener is cleared before the box leaves its modal state, so that no report can
        // reach controlChanged on an object being destroyed.
        callOutBox->dismissListener = nullptr;
        corvane::exitModal (callOutBox.get());
        callOutBox.reset();
    }

    // The scroller deletes what its content holds; the item buttons are ours.
    detachItemButtons();
    // Labels sit inside the buttons and separators inside the scroller's content, but both are
    // owned by this list. They have to go before the scroller, or they could be deleted twice.
    decorations.clear();
    scroller.reset();
    items.clear();
    deleteAllChildren();
}

void SxPopoverComboBox::setItemHeight (int height) { itemHeight = height; }

void SxPopoverComboBox::addItem (const juce::String& text)
{
    // With a normal opacity of 0 the highlight picture stays invisible until the mouse is over the
    // button or presses it.
    addItemButton (text, corvane::getInterfaceImageOrStandIn ("ShareTableButton_Down", 516, 72, juce::Colour (0xff4fc3d4)), 0.0f);
}

void SxPopoverComboBox::addItemWithImage (const juce::String& text, const juce::Image& image)
{
    addItemButton (text, image, 0.9f);
}

void SxPopoverComboBox::addItemButton (const juce::String& text, const juce::Image& image, float normalOpacity)
{
    // The name is the item's index, taken before the push: the first button is "0", the second
    // "1". buttonClicked turns it back into a number, so items must keep their positions.
    auto button = std::make_unique<SxImageButton> (juce::String ((int) items.size()));
    button->setImages (false, true, false, image, normalOpacity, {}, image, 1.0f, {}, image, 1.0f, {});
    button->addListener (this);
    button->setEnabled (true);
    items.push_back ({ text, std::move (button) });
}

// Matches by text, so items with equal texts are switched together and an unknown text changes
// nothing.
void SxPopoverComboBox::setItemEnabled (const juce::String& text, bool enabled)
{
    for (auto& item : items)
        if (item.text == text)
            item.button->setEnabled (enabled);
}

void SxPopoverComboBox::detachItemButtons()
{
    for (auto& item : items)
        if (auto* parent = item.button->getParentComponent())
            parent->removeChildComponent (item.button.get());
}

void SxPopoverComboBox::showPopover (juce::Component* target)
{
    if (target == nullptr || callOutBox != nullptr)
        return;

    const int count = (int) items.size();
    // Each row takes its height plus 3 pixels for the separator. Ten items of 32 make 350; with a
    // maximum of 200 the scroller shows 200 and scrolls the rest.
    const int contentHeight = count * (itemHeight + 3);
    const int visibleHeight = juce::jmin (contentHeight, maxListHeight);

    if (scroller == nullptr)
    {
        scroller = std::make_unique<SxScroller> ("SxPopoverComponentScroller");
        scroller->addMouseListener (this, true);
        scroller->setInterceptsMouseClicks (true, true);
        addAndMakeVisible (*scroller);
        scroller->setScrollBarsShown (true, false);
        scroller->setScrollBarThickness (10);
        scroller->horizontal = false;

        listContent = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
        scroller->setViewedComponent (listContent, true);
        listContent->addMouseListener (scroller.get(), true);
    }

    scroller->setBounds (0, 0, listWidth, visibleHeight);

    // Buttons and decorations may still be in place from the last opening. Without this, a second
    // set of labels would be laid over the first.
    detachItemButtons();
    decorations.clear();
    listContent->setSize (listWidth, contentHeight);

    const auto separatorImage = corvane::getInterfaceImageOrStandIn ("breaker-bar_share", 294, 2, juce::Colour (0xff5a5a5a));
    int y = 0;

    for (int i = 0; i < count; ++i)
    {
        auto* button = items[(size_t) i].button.get();
        listContent->addAndMakeVisible (button);
        button->setBounds (0, y, listContent->getWidth(), itemHeight);

        auto label = std::make_unique<juce::Label> ("popovercomboBoxLabel" + juce::String (i), items[(size_t) i].text);
        label->setFont (juce::Font (14.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        button->addAndMakeVisible (*label);
        corvane::setBoundsFromExpression (*label, "0, 0, left + parent.width, top + parent.height");
        decorations.push_back (std::move (label));

        auto separator = std::make_unique<SxImageComponent> (juce::String());
        separator->setImage (separatorImage, juce::RectanglePlacement::stretchToFit);
        separator->setInterceptsMouseClicks (false, false);
        listContent->addAndMakeVisible (*separator);
        separator->setBounds (3, y + button->getHeight() + 1, listContent->getWidth() - 6, separatorImage.getHeight() / 2);
        decorations.push_back (std::move (separator));

        y += itemHeight + 3;
    }

    auto* window = corvane::getMainWindow();
    // The target's bounds are relative to its parent, so the parent is the source of the
    // conversion. Without a main window the area is in screen coordinates.
    const auto area = window != nullptr ? window->getLocalArea (target->getParentComponent(), target->getBounds())
                                        : target->getScreenBounds();

    callOutBox.reset (new SxCallOutBox (*scroller, area, window, verticalOnly));
    callOutBox->dismissListener = this;
    corvane::enterModal (callOutBox.get(), 0);
}

void SxPopoverComboBox::closeBox()
{
    if (callOutBox == nullptr)
        return;

    // With the listener cleared, closing after a choice is not reported as a dismissal, so
    // popoverClosed is left for boxes that close by themselves.
    callOutBox->dismissListener = nullptr;
    corvane::exitModal (callOutBox.get());
    callOutBox.reset();
}

void SxPopoverComboBox::buttonClicked (juce::Button* button)
{
    const int index = button->getName().getIntValue();
    const juce::Component::SafePointer<juce::Component> self (this);

    // The box is still open during this call, so a showPopover made from itemChosen returns at
    // once.
    if (callback != nullptr)
        callback->itemChosen (this, index);

    // The receiver may have deleted the combo box.
    if (self != nullptr)
        closeBox();
}

void SxPopoverComboBox::controlChanged (juce::Component* source)
{
    if (callOutBox == nullptr || source != callOutBox.get())
        return;

    // The box is done with itself once it reports; it is deleted here.
    callOutBox.reset();

    // The holder is already empty and nothing is touched afterwards, so the receiver may open the
    // list again or delete it.
    if (callback != nullptr)
        callback->popoverClosed (this);
}
