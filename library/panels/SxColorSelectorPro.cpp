/*
 * Lets a colour be edited through a selector, channel rows and history chips that share the same
 * four bytes. A row writes the bytes and hands the colour to the selector, whose change message
 * returns to changeListenerCallback, which rewrites the bytes, refreshes the controls and tells
 * the listener. A chip writes the bytes and tells the listener at once. The second component is
 * only a chip strip: it holds no colour and passes choices, additions and removals to its owner.
 * Both open the same palette menu, where loading replaces the history and saving first asks for a
 * name.
 */
#include "SxColorSelectorPro.h"

#include "SxButtonVariants.h"
#include "SxColorPalettes.h"
#include "SxColourSelectorBase.h"
#include "SxLabelSliderPro.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxPopoverComboBox.h"
#include "widgets/SxSliderLookAndFeel.h"

#include <cstring>

using corvane::setBoundsFromExpression;

namespace
{
void tell (SxControlChangedCallback* listener, juce::Component* source)
{
    if (listener != nullptr)
        listener->controlChanged (source);
}
} // namespace

SxColorSelectorPro::SxColorSelectorPro (const juce::String& name, ColorHistoryAddon* store, SxControlChangedCallback* receiver, juce::uint8* colourBytes, int selectorFlags, int edgeGap, int colourSpaceGap)
    : SxComponent ({}), history (store), listener (receiver), colour (colourBytes != nullptr ? colourBytes : ownColour)
{
    setBoundsFromExpression (*this, "0, 0, parent.width, top + 298");
    setName (name);
    chipChosen = false;

    selectorLook = std::make_unique<SxSliderLookAndFeel>();
    selector = new SxColourSelectorBase (selectorFlags, edgeGap, colourSpaceGap);
    addAndMakeVisible (selector);
    selector->setLookAndFeel (selectorLook.get());
    setBoundsFromExpression (*selector, "10, 0, parent.width, top + 200");
    selector->addChangeListener (this);
    // Makes the selector broadcast even for calls that pass false for notify. sliderValueChanged
    // depends on this, as it has no other way to reach the listener.
    selector->notifyOnEveryChange = true;

    // The rows receive the addresses of these floats below, so they are filled from the bytes
    // before the first update.
    red = (float) colour[1];
    green = (float) colour[2];
    blue = (float) colour[3];

    chips = corvane::addHistoryChips (*this, history, 14, 7, { 10, 160 }, { 26, 28 }, 23, this);

    // The row is held by a raw pointer and belongs to the component tree; deleteAllChildren in the
    // destructor frees it.
    const auto addRow = [this] (const char* rowName, const char* caption, float* value, const char* bounds)
    {
        auto* row = new SxLabelSliderPro (rowName, nullptr, caption);
        row->setValuePointer (value);
        row->setSliderListener (this);
        row->slider->setTooltip ({});
        addAndMakeVisible (row);
        setBoundsFromExpression (*row, bounds);
        row->setRange (0.0, 255.0, 0.0);
        row->slider->setChangeNotificationOnlyOnRelease (false);
        row->slider->setPopupDisplayEnabled (false, false, nullptr);
        return row;
    };
    redRow = addRow ("redSlider", "Red", &red, "0, 220, parent.width, top + 23");
    greenRow = addRow ("greenSlider", "Green", &green, "0, 248, parent.width, top + 23");
    blueRow = addRow ("blueSlider", "Blue", &blue, "0, 276, parent.width, top + 23");

    corvane::addPictureButton (*this, "addColorButton", "tool_M_add", "tool_M_add_down", "parent.width - 50, 149, left + 35, top + 44", {}, this);
    removeButton = corvane::addPictureButton (*this, "removeColorButton", "tool_M_delete", "tool_M_delete_down", "parent.width - 27, 147, left + 35, top + 44", {}, this);
    // Removing makes sense only while the current colour is known to be in the history, so the
    // button waits for a chip click or an add.
    removeButton->setEnabled (false);
    loadButton = corvane::addPictureButton (*this, "loadColorButton", "tool_M_layer_duplicate", "tool_M_layer_duplicate_down", "parent.width - 35, 176, left + 35, top + 44", {}, this);

    // If the bytes differ from the selector's starting colour, this queues a change message, so
    // the listener can be called once before the user touches anything.
    update();
}

SxColorSelectorPro::~SxColorSelectorPro()
{
    selector->removeChangeListener (this);
    // The selector uses the look without owning it, so it lets go while both still exist.
    selector->setLookAndFeel (nullptr);
    // The menu was opened on loadButton and reports to this panel, so it has to go before the
    // children do.
    paletteMenu.reset();

    // The bounds expressions refer to the parent, so the positioners are dropped before deletion
    // starts to change the tree.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

juce::Colour SxColorSelectorPro::getColour() const { return corvane::colourFromArgbBytes (colour); }

void SxColorSelectorPro::setColour (juce::Colour c)
{
    // The value holds alpha, red, green, blue in memory order. It is copied bytewise because
    // colour is a byte pointer and need not be aligned for a 32-bit write.
    const auto value = corvane::argbBytesFromColour (c);
    std::memcpy (colour, &value, 4);
}

void SxColorSelectorPro::refreshChips() { corvane::refreshHistoryChips (chips, history); }

// Does not refill red, green and blue. After a chip click that happens in changeListenerCallback,
// once the selector has reported the new colour, and update then runs again.
void SxColorSelectorPro::update()
{
    selector->setCurrentColour (getColour(), false);
    redRow->update();
    greenRow->update();
    blueRow->update();
    refreshChips();
}

void SxColorSelectorPro::setColors (std::vector<juce::uint32> colours)
{
    if (history != nullptr)
        history->setColors (colours);

    update();
}

void SxColorSelectorPro::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Each channel as the framework's float times 255, truncated.
    const auto c = selector->getCurrentColour();
    // A selector without its alpha section reports full alpha, so this byte then becomes 255
    // whatever it held before.
    colour[0] = (juce::uint8) (c.getFloatAlpha() * 255.0f);
    colour[1] = (juce::uint8) (c.getFloatRed() * 255.0f);
    colour[2] = (juce::uint8) (c.getFloatGreen() * 255.0f);
    colour[3] = (juce::uint8) (c.getFloatBlue() * 255.0f);

    red = (float) colour[1];
    green = (float) colour[2];
    blue = (float) colour[3];
    // Hands the bytes back to the selector. When they read as the colour it already has,
    // setCurrentColour returns early, and that ends the round trip.
    update();

    // A message that follows a chip click leaves the button enabled, because that colour came from
    // the history. One caused by dragging gives a colour that may not be in it. The flag covers a
    // single message.
    if (! chipChosen)
        removeButton->setEnabled (false);

    chipChosen = false;
    tell (listener, this);
}

void SxColorSelectorPro::sliderValueChanged (juce::Slider*)
{
    // All three rows are read, whichever one moved. The casts below drop fractions: moving red
    // from 127.2 to 127.9 keeps byte 127, so the selector sees no change and the listener is not
    // called. Alpha is left alone.
    red = (float) redRow->slider->getValue();
    green = (float) greenRow->slider->getValue();
    blue = (float) blueRow->slider->getValue();
    colour[1] = (juce::uint8) (int) red;
    colour[2] = (juce::uint8) (int) green;
    colour[3] = (juce::uint8) (int) blue;
    removeButton->setEnabled (false);
    // The selector reports every change: its message carries the colour on.
    selector->setCurrentColour (getColour(), false);
}

void SxColorSelectorPro::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // The other buttons are told apart by component name, so these strings must match the ones
    // given in the constructor.
    const auto name = button->getName();

    if (const int index = corvane::historyChipIndex (*button); index >= 0)
    {
        // Must be set before the selector's message arrives, or changeListenerCallback would
        // disable the remove button again.
        chipChosen = true;
        setColour (corvane::colourFromArgbBytes (corvane::historyColourAt (history, index)));
        update();
        // Called directly, so the listener hears of the click at once; it can hear again when the
        // selector's own message arrives.
        tell (listener, this);
        removeButton->setEnabled (true);
    }
    else if (name == "addColorButton")
    {
        if (history != nullptr)
            history->addColor (corvane::argbBytesFromColour (getColour()));

        removeButton->setEnabled (true);
    }
    else if (name == "removeColorButton")
    {
        if (history != nullptr)
            history->removeColor (corvane::argbBytesFromColour (getColour()));

        removeButton->setEnabled (false);
    }
    else if (name == "loadColorButton")
    {
        corvane::showPaletteMenu (paletteMenu, *loadButton, this);
    }
}

// The answers come back later: the list's through paletteChosen, the name's through nameEntered.
// Any other index does nothing.
void SxColorSelectorPro::itemChosen (SxPopoverComboBox*, int index)
{
    if (index == 0)
        showPaletteList();
    else if (index == 1)
        nameQuestion.ask (this);
}

void SxColorSelectorPro::showPaletteList() { (new SxColorPaletteList())->showList (this); }

void SxColorSelectorPro::nameEntered (juce::String name, SxDialogPanelComponent*)
{
    if (history != nullptr)
        corvane::saveColorPalette (name, *history);
}

void SxColorSelectorPro::paletteChosen (juce::String, std::vector<juce::uint32> colours) { setColors (std::move (colours)); }

//==============================================================================
ColorHistoryComponent::ColorHistoryComponent (const juce::String& name, ColorHistoryAddon* store, ColorHistoryComponentOwner* historyOwner)
    : SxComponent (name), history (store), owner (historyOwner), listening (store, this)
{
    setBoundsFromExpression (*this, "0, 0, parent.width, top + 198");
    chips = corvane::addHistoryChips (*this, history, 14, 7, { 0, 0 }, { 26, 28 }, 23, this);

    // With y at -10 and a height of 44, the button's top 10 px lie outside the strip and are
    // clipped, leaving 34 px visible.
    corvane::addPictureButton (*this, "addColorButton", "tool_M_add", "tool_M_add_down", "parent.width - 55, -10, left + 35, top + 44", {}, this);
    removeButton = corvane::addPictureButton (*this, "removeColorButton", "tool_M_delete", "tool_M_delete_down", "parent.width - 27, -10, left + 35, top + 44", {}, this);
    removeButton->setEnabled (false);
    loadButton = corvane::addPictureButton (*this, "loadColorButton", "tool_M_layer_duplicate", "tool_M_layer_duplicate_down", "parent.width - 37, 19, left + 35, top + 44", {}, this);

    update();
}

ColorHistoryComponent::~ColorHistoryComponent()
{
    // Same order as in the panel: the menu first, then the positioners, then the children they
    // depend on.
    paletteMenu.reset();

    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void ColorHistoryComponent::update() { corvane::refreshHistoryChips (chips, history); }

void ColorHistoryComponent::setColors (std::vector<juce::uint32> colours)
{
    if (history != nullptr)
        history->setColors (colours);

    update();
}

void ColorHistoryComponent::showPaletteList() { (new SxColorPaletteList())->showList (this); }

void ColorHistoryComponent::savePalette (juce::String name)
{
    if (history != nullptr)
        corvane::saveColorPalette (name, *history);
}

void ColorHistoryComponent::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto name = button->getName();

    if (const int index = corvane::historyChipIndex (*button); index >= 0)
    {
        // The chips are brought up to date first, so they match the history that the chosen index
        // is looked up in.
        update();

        if (owner != nullptr)
            owner->colorChosen (corvane::historyColourAt (history, index));

        // Set after the owner's call, so the click has the last word on the button. It is enabled
        // even when there is no owner.
        removeButton->setEnabled (true);
    }
    else if (name == "addColorButton")
    {
        if (owner != nullptr)
            owner->addColorRequested();

        removeButton->setEnabled (true);
    }
    else if (name == "removeColorButton")
    {
        if (owner != nullptr)
            owner->removeColorRequested();

        removeButton->setEnabled (false);
    }
    else if (name == "loadColorButton")
    {
        corvane::showPaletteMenu (paletteMenu, *loadButton, this);
    }
}

void ColorHistoryComponent::itemChosen (SxPopoverComboBox*, int index)
{
    if (index == 0)
        showPaletteList();
    else if (index == 1)
        nameQuestion.ask (this);
}

// Goes through the virtual savePalette, so a subclass that overrides it also handles names typed
// in the dialog.
void ColorHistoryComponent::nameEntered (juce::String name, SxDialogPanelComponent*) { savePalette (name); }

void ColorHistoryComponent::paletteChosen (juce::String, std::vector<juce::uint32> colours) { setColors (std::move (colours)); }
