/*
 * A colour control made of a picker, 27 chips showing a shared colour history, and buttons that
 * edit, reset, load and save that history. The current colour is four bytes behind a pointer,
 * either the caller's or the control's own, and the picker and the chips both write to them. The
 * add, remove and reset buttons only edit the history; colorHistoryChanged, its report, is where
 * the chips are then redrawn. A small component at the end draws the brush size as a disc over the
 * main component.
 */
#include "SxColorPickerWithHistory.h"

#include "SxBrushSizeSlider.h"
#include "SxButtonVariants.h"
#include "SxColorPalettes.h"
#include "framework_changes/RelativeLayout.h"
#include "presets/Confirm.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>
#include <cstring>

using corvane::setBoundsFromExpression;

namespace
{
const juce::Colour captionColour (250, 250, 250);

juce::Label* addCaption (juce::Component& parent, juce::Label* label, const juce::String& bounds)
{
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, captionColour);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    // Added before it is positioned, because the bounds expression may refer to the parent.
    parent.addAndMakeVisible (label);
    setBoundsFromExpression (*label, bounds);
    return label;
}
} // namespace

// The caller's bytes are used in place and not copied, so they must stay valid until the control
// is deleted or setColorPointer gives it others; with null the control uses ownColour. The
// listening member registers the control with the history here and takes it off again on
// destruction. The unnamed int is ignored.
SxLabelColorPickerWithColorHistory::SxLabelColorPickerWithColorHistory (const juce::String& name, const juce::String& caption, ColorHistoryAddon* store, juce::uint8* colourBytes, int, bool dialogPicker)
    : SxComponent ({}), history (store), colour (colourBytes != nullptr ? colourBytes : ownColour), listening (store, this)
{
    setName (name);
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 200");

    chipContainer = new SxComponent ("colorButtonContainerComp");
    addAndMakeVisible (chipContainer);
    setBoundsFromExpression (*chipContainer, "0, 0, left + parent.width, top + parent.height");
    // The container spans the whole control, so only its chips take clicks and its empty area lets
    // them through.
    chipContainer->setInterceptsMouseClicks (false, true);

    addCaption (*this, new juce::Label ("SxLabelColorPickerWithColorHistoryLabel", caption), "0, 0, left + 150, top + 23");
    addCaption (*this, new juce::Label ("SxLabelColorPickerWithColorHistoryPaletteLabel", "Color Palettes"), "100, 0, left + 150, top + 23");

    picker = new SxColorPicker (name + "Color", juce::Colours::black, juce::Colours::black, false, dialogPicker);
    addAndMakeVisible (picker);
    setBoundsFromExpression (*picker, "10, 23, left + 35, top + 35");
    picker->callback = this;
    picker->setColor (getColour());
    picker->setSelectorDelegate (this);

    paletteLabel = new SxLabel ("brushSize", paletteLabelPrefix);
    paletteLabel->setSize (190, 23);
    // Placed in the chip container and not in the control itself, so it fades in together with the
    // chips when a palette is chosen.
    addCaption (*chipContainer, paletteLabel, "0, 64, left + 190, top + 23");

    // Three rows of nine: the last chip, 26, is in column 8 of row 2, at x 10 + 192 = 202, y 90 +
    // 56 = 146, and so ends at 166, within the control's height of 200.
    chips = corvane::addHistoryChips (*chipContainer, history, 27, 9, { 10, 90 }, { 24, 28 }, 20, this);

    corvane::addPictureButton (*this, "addColorButton", "tool_M_add_lessSpace", "tool_M_add_lessSpace_down", "55, 17, left + 22, top + 28", "Add the chosen color to the color palette", this);
    removeButton = corvane::addPictureButton (*this, "removeColorButton", "tool_M_delete_lessSpace", "tool_M_delete_lessSpace_down", "55, 40, left + 22, top + 22", "Erase the selected color from the palette", this);
    // Disabled until a chip is clicked or a colour is added, because removal acts on the current
    // colour, which need not be in the history before that.
    removeButton->setEnabled (false);

    // buttonClicked compares the names given here, so a name has to be changed in both places.
    const auto addTextButton = [this] (const char* buttonName, const char* text, const char* bounds, const char* tooltip)
    {
        auto* button = new SxThreeImageButton (buttonName, text, false);
        button->setTooltip (tooltip);
        addAndMakeVisible (button);
        setBoundsFromExpression (*button, bounds);
        button->addListener (this);
    };
    addTextButton ("loadButton", "Load", "90, 29, left + 50, top + 23", "Load in a color palette");
    addTextButton ("saveButton", "Save", "150, 29, left + 50, top + 23", "Save a color palette to use later");

    auto* reset = new SxImageButton ("resetToolButton");
    const auto resetNormal = corvane::getInterfaceImage ("icon_Mtab_reset"), resetActive = corvane::getInterfaceImage ("icon_Mtab_reset_active");
    reset->setImages (false, true, true, resetNormal, 1.0f, {}, resetNormal, 1.0f, {}, resetActive, 1.0f, {});
    reset->setTooltip ("Reset the color palette. This removes the palette to allow for a new one to be created.");
    addAndMakeVisible (reset);
    setBoundsFromExpression (*reset, "210, 27, left + 24, top + 24");
    reset->addListener (this);

    marker = new SxImageComponent ("selectionMarker");
    marker->setImage (corvane::getInterfaceImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
    // One pixel larger than a 20 x 20 chip on each side, which goes with the offset of -1 in
    // markChip.
    marker->setSize (22, 22);
    // The marker lies over the selected chip, which must still receive its clicks.
    marker->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (marker);
    marker->setAlpha (0.0f);

    // Uses both the chips and paletteLabel, so it can run only after they have been created.
    refreshChips();
}

SxLabelColorPickerWithColorHistory::~SxLabelColorPickerWithColorHistory()
{
    // A fade may still be running on the chip container, so it is stopped before the children are
    // deleted.
    animator.cancelAllAnimations (false);

    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

juce::uint32 SxLabelColorPickerWithColorHistory::getColour() const
{
    juce::uint32 value;
    // Copying the bytes keeps their memory order and works at an address that is not aligned for a
    // 32-bit value. The pointer must have four bytes behind it.
    std::memcpy (&value, colour, 4);
    return value;
}

void SxLabelColorPickerWithColorHistory::setColour (juce::uint32 value) { std::memcpy (colour, &value, 4); }

// Only the pointer changes here; the picker shows the new bytes after the next update.
void SxLabelColorPickerWithColorHistory::setColorPointer (juce::uint8* colourBytes) { colour = colourBytes != nullptr ? colourBytes : ownColour; }

void SxLabelColorPickerWithColorHistory::tellListener()
{
    if (listener != nullptr)
        listener->controlChanged (this);
}

void SxLabelColorPickerWithColorHistory::markChip (int index)
{
    auto* chip = chips[index];
    // The chip's position is relative to the container and the marker's to the control; they agree
    // because the container starts at 0, 0. The index must be that of an existing chip.
    marker->setTopLeftPosition (chip->getX() - 1, chip->getY() - 1);
    marker->setAlpha (1.0f);
}

void SxLabelColorPickerWithColorHistory::hideMarker() { marker->setAlpha (0.0f); }

// Only brings the display in line with the bytes and the history. It does not tell the listener,
// so callers that change the colour call tellListener as well.
void SxLabelColorPickerWithColorHistory::update()
{
    if (! chips.isEmpty())
    {
        picker->setColor (getColour());
        picker->repaint();
    }

    refreshChips();
}

void SxLabelColorPickerWithColorHistory::refreshChips()
{
    bool anyShown = false;

    for (int i = 0; i < chips.size(); ++i)
    {
        // A short history leaves its last chips clear, and clear chips do nothing.
        const auto entry = corvane::colourFromArgbBytes (corvane::historyColourAt (history, i));
        chips[i]->fillColour = entry;
        chips[i]->frameColour = entry.getAlpha() == 0 ? juce::Colours::transparentBlack : juce::Colours::black;
        anyShown = anyShown || entry.getAlpha() != 0;
    }

    // With every chip clear there is no palette to name, so its label goes too.
    paletteLabel->setVisible (anyShown);
    // Repainting the control also covers the chips, which lie inside it.
    repaint();
}

void SxLabelColorPickerWithColorHistory::colorChanged (juce::Button*, juce::uint32 chosen)
{
    // A report of the colour already held ends here, so the listener is not told of a change that
    // did not happen.
    if (chosen == getColour())
        return;

    setColour (chosen);
    // The colour now comes from the picker and not from a chip, so no chip stays selected or
    // removable.
    hideMarker();
    removeButton->setEnabled (false);
    tellListener();
    update();
}

void SxLabelColorPickerWithColorHistory::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto name = button->getName();

    if (const int index = corvane::historyChipIndex (*button); index >= 0)
    {
        const auto entry = corvane::historyColourAt (history, index);

        if (corvane::colourFromArgbBytes (entry).getAlpha() == 0)
            return;

        setColour (entry);
        markChip (index);
        update();
        tellListener();
        removeButton->setEnabled (true);
    }
    else if (name == "addColorButton")
    {
        if (history != nullptr)
            history->addColor (getColour());

        // The history puts a new colour first.
        markChip (0);
        removeButton->setEnabled (true);
    }
    else if (name == "removeColorButton")
    {
        // Removal goes by colour and not by chip index; a click on a chip has copied its entry
        // into the current bytes before enabling this button.
        if (history != nullptr)
            history->removeColor (getColour());

        hideMarker();
        removeButton->setEnabled (false);
    }
    else if (name == "loadButton")
    {
        showPaletteList();
    }
    else if (name == "saveButton")
    {
        nameQuestion.ask (this);
    }
    else if (name == "resetToolButton")
    {
        // The answer comes later, and the control may have been deleted by then; self is null in
        // that case.
        const juce::Component::SafePointer<SxLabelColorPickerWithColorHistory> self (this);
        corvane::confirmAsync ("Reset Color Palettes?", "This will clear your current color palette selection", [self] (bool ok)
                               {
                                   if (! ok || self == nullptr)
                                       return;

                                   self->hideMarker();

                                   if (self->history != nullptr)
                                       self->history->clear(); });
    }
}

// The list deletes itself after closing, so no pointer is kept; the choice comes back through
// paletteChosen.
void SxLabelColorPickerWithColorHistory::showPaletteList() { (new SxColorPaletteList())->showList (this); }

void SxLabelColorPickerWithColorHistory::savePalette (const juce::String& name)
{
    if (history == nullptr)
        return;

    // Saving may wait for the answer to an overwrite question, during which this control can be
    // deleted. A save that is cancelled, refused or failed leaves the label as it was.
    const juce::Component::SafePointer<SxLabelColorPickerWithColorHistory> self (this);
    corvane::saveColorPalette (name, *history, [self, name] (corvane::PaletteSaveResult result)
                               {
                                   if (result != corvane::PaletteSaveResult::written || self == nullptr)
                                       return;

                                   self->paletteLabel->setText (paletteLabelPrefix + name, juce::dontSendNotification);
                                   self->tellListener(); });
}

void SxLabelColorPickerWithColorHistory::nameEntered (juce::String name, SxDialogPanelComponent*) { savePalette (name); }

void SxLabelColorPickerWithColorHistory::paletteChosen (juce::String name, std::vector<juce::uint32> colours)
{
    hideMarker();
    // Made clear first, so that the new palette fades in from nothing over 600 ms.
    chipContainer->setAlpha (0.0f);
    animator.fadeIn (chipContainer, 600);
    paletteLabel->setText (paletteLabelPrefix + name, juce::dontSendNotification);

    if (history != nullptr)
        history->setColors (colours);

    update();
    tellListener();
}

// The colours passed in are not used, because refreshChips reads them from the history itself.
void SxLabelColorPickerWithColorHistory::colorHistoryChanged (std::vector<juce::uint32>)
{
    // Every report is an edit of the history: the palette no longer shows as loaded.
    paletteLabel->setText (paletteLabelPrefix, juce::dontSendNotification);
    tellListener();
    update();
}

void SxLabelColorPickerWithColorHistory::colourSelectorFinished()
{
    // Does nothing unless the picker has a call-out box at the moment.
    if (picker != nullptr && picker->callOutBox != nullptr)
        picker->callOutBox->mouseUpAttemptWhenModal();
}

//==============================================================================
SxBrushSizeComponent::SxBrushSizeComponent (int size) : SxComponent ({}), brushSize (size)
{
    // Has no area, and so shows nothing, until it is given other bounds.
    setBounds (0, 0, 0, 0);
    // It lies over the main component and must not take clicks meant for what is below.
    setInterceptsMouseClicks (false, false);
    corvane::addToMainComponent (*this);
    setVisible (true);
}

void SxBrushSizeComponent::paint (juce::Graphics& g)
{
    // The brush size and the zoom are read at each paint, so a change of either shows at the next
    // repaint.
    corvane::paintBrushDisc (g, getWidth(), getHeight(), brushSize, corvane::getDocumentZoom());
}
