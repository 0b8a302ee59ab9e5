/*
 * Builds the colour chips that show a colour history, and the picture buttons, palette menu and
 * name dialog that go around them. A chip carries its history index in its component name:
 * addHistoryChips writes it, historyChipIndex reads it back after a click, and refreshHistoryChips
 * relies on the array being in that same order. Two holder classes undo a listener registration
 * and a dialog's callback when the panel that owns them goes.
 */
#include "SxColorHistoryParts.h"

#include "SxButtonVariants.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxPopoverComboBox.h"

namespace corvane
{
namespace
{
    const juce::String chipPrefix ("colorButton");
}

juce::uint32 historyColourAt (const ColorHistoryAddon* history, int index)
{
    if (history == nullptr)
        return 0;

    const auto& colours = history->getColors();
    return juce::isPositiveAndBelow (index, (int) colours.size()) ? colours[(size_t) index] : 0;
}

juce::Array<SxColorButton*> addHistoryChips (juce::Component& parent, const ColorHistoryAddon* history, int count, int perRow, juce::Point<int> origin, juce::Point<int> step, int size, juce::Button::Listener* listener)
{
    juce::Array<SxColorButton*> chips;

    for (int i = 0; i < count; ++i)
    {
        auto* chip = new SxColorButton (chipPrefix + juce::String (i), colourFromArgbBytes (historyColourAt (history, i)), juce::Colours::black, true);
        parent.addAndMakeVisible (chip);
        // The column is the remainder and the row the quotient: with perRow 9, origin (10, 90) and
        // step (24, 28), chip 10 is in column 1 of row 1, at x 34, y 118. perRow must not be 0.
        const int x = origin.x + step.x * (i % perRow), y = origin.y + step.y * (i / perRow);
        setBoundsFromExpression (*chip, juce::String (x) + ", " + juce::String (y) + ", left + " + juce::String (size) + ", top + " + juce::String (size));
        chip->addListener (listener);
        chips.add (chip);
    }

    return chips;
}

void refreshHistoryChips (const juce::Array<SxColorButton*>& chips, const ColorHistoryAddon* history)
{
    for (int i = 0; i < chips.size(); ++i)
    {
        chips[i]->fillColour = colourFromArgbBytes (historyColourAt (history, i));
        chips[i]->repaint();
    }
}

int historyChipIndex (const juce::Component& component)
{
    const auto name = component.getName();

    if (! name.startsWith (chipPrefix) || dynamic_cast<const SxColorButton*> (&component) == nullptr)
        return -1;

    const auto digits = name.substring (chipPrefix.length());
    // getIntValue gives 0 for text without a number, which would pass for the first chip, so the
    // digits are tested first: "colorButton" gives -1, "colorButton12" gives 12.
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") ? digits.getIntValue() : -1;
}

juce::ImageButton* addPictureButton (juce::Component& parent, const juce::String& name, const juce::String& normalPicture, const juce::String& downPicture, const juce::String& bounds, const juce::String& tooltip, juce::Button::Listener* listener)
{
    auto* button = new juce::ImageButton (name);
    const auto normal = getInterfaceImage (normalPicture), down = getInterfaceImage (downPicture);
    button->setImages (false, true, false, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {});
    button->setTooltip (tooltip);
    parent.addAndMakeVisible (button);
    setBoundsFromExpression (*button, bounds);
    button->addListener (listener);
    return button;
}

void showPaletteMenu (std::unique_ptr<SxPopoverComboBox>& menu, juce::Component& target, SxPopoverComboBoxCallback* callback)
{
    // Built on first use only, so the two items are not added again at later openings.
    if (menu == nullptr)
    {
        menu = std::make_unique<SxPopoverComboBox> ("popoverBox", 125, 200, true);
        menu->addItem ("Load Palette");
        menu->addItem ("Save Palette");
    }

    menu->callback = callback;
    menu->showPopover (&target);
}

ColorHistoryListening::ColorHistoryListening (ColorHistoryAddon* store, ColorHistoryChangedCallback* listener)
    : history (store), receiver (listener)
{
    if (history != nullptr)
        history->setListener (receiver);
}

ColorHistoryListening::~ColorHistoryListening()
{
    // Another panel may have registered with the same history meanwhile, and clearing without this
    // comparison would silence it. The history must still exist here, as only a plain pointer to
    // it is kept.
    if (history != nullptr && history->listener == receiver)
        history->setListener (nullptr);
}

PaletteNameQuestion::~PaletteNameQuestion()
{
    // getComponent gives null once the dialog has been deleted.
    if (auto* open = dialog.getComponent())
        open->callback = nullptr;
}

void PaletteNameQuestion::ask (SxNamingDialogCallback* receiver) { dialog = new SxNamingDialog ("saveDialog", receiver, "Save Color Palette"); }

} // namespace corvane
