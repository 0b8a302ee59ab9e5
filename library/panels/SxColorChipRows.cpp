/*
 * Lays out rows of colour chips and keeps them in step with four-byte colours that live in the
 * model. A picker reports to colorChanged, which writes the bytes, tells the listener and then
 * reloads the row through update(). The rows hold only addresses, so the bound colours must stay
 * alive for as long as they are bound, and a newly set address shows after the next update(). The
 * seven-swatch row stands apart: it takes its colours at construction and passes clicks on without
 * writing anything. Static functions turn a width into chip positions, which resized() applies.
 */
#include "SxColorChipRows.h"

#include "SxButtonVariants.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"

#include <cstring>

using corvane::setBoundsFromExpression;

namespace
{
constexpr int chipSize = 23;
// Captions end at y = 23, so chips start two pixels below them and end at 25 + 23 = 48, inside the
// labelled rows' height of 50.
constexpr int chipTop = 25;
} // namespace

template <size_t chipCount>
SxColorPickerRow<chipCount>::SxColorPickerRow (const juce::String& name, bool dialogMode) : SxComponent ({})
{
    // The pickers exist before a derived constructor's body runs, so it can place and colour them
    // at once. They are owned as child components; the array only points to them.
    for (auto& picker : pickers)
    {
        picker = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, dialogMode);
        picker->callback = this;
        addAndMakeVisible (picker);
    }
}

template <size_t chipCount>
SxColorPickerRow<chipCount>::~SxColorPickerRow()
{
    // The single-chip row gives its picker a positioner whose expression refers to this row, so
    // positioners are removed before the children are deleted.
    for (auto* picker : pickers)
        picker->setPositioner (nullptr);

    deleteAllChildren();
}

template <size_t chipCount>
void SxColorPickerRow<chipCount>::addCaption (const juce::String& labelName, const juce::String& caption)
{
    label = new juce::Label (labelName, caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setBounds (0, 0, 190, 23);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

template <size_t chipCount>
void SxColorPickerRow<chipCount>::colorChanged (juce::Button* picker, juce::uint32 colour)
{
    for (size_t i = 0; i < chipCount; ++i)
    {
        if (picker != pickers[i])
            continue;

        auto* address = colorValues[i];

        // An unbound chip or a repeated colour ends here, so neither leads to a notification.
        if (address == nullptr || std::memcmp (address, &colour, 4) == 0)
            return;

        // The address is a plain byte pointer, so the copy must not assume 32-bit alignment; the
        // bytes keep their memory order.
        std::memcpy (address, &colour, 4);
        break;
    }

    // The listener may delete this row while it handles the change. The safe pointer then turns
    // null and update() is skipped instead of running on a destroyed object.
    const juce::Component::SafePointer<juce::Component> self (this);

    if (listener != nullptr)
        listener->controlChanged (this);

    if (self != nullptr)
        update();
}

template <size_t chipCount>
void SxColorPickerRow<chipCount>::update()
{
    for (size_t i = 0; i < chipCount; ++i)
    {
        // An unbound chip keeps the colour it last showed.
        if (colorValues[i] == nullptr)
            continue;

        juce::uint32 value;
        std::memcpy (&value, colorValues[i], 4);
        pickers[i]->setColor (value);
        pickers[i]->repaint();
    }
}

// Names the row as source, as colorChanged does, but touches neither the model nor the chips.
template <size_t chipCount>
void SxColorPickerRow<chipCount>::buttonClicked (juce::Button*)
{
    if (listener != nullptr)
        listener->controlChanged (this);
}

// The template's members are defined in this source file, so a chip count needs an instantiation
// here; a row with another count would compile against the header but fail to link.
template class SxColorPickerRow<1>;
template class SxColorPickerRow<5>;
template class SxColorPickerRow<6>;

//==============================================================================
SxColorPickerStandAlone::SxColorPickerStandAlone (const juce::String& name, const juce::String&, juce::uint8* colorValue, bool dialogMode)
    : SxColorPickerRow<1> (name, dialogMode)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + parent.height");
    setBoundsFromExpression (*pickers[0], "0, 0, left + parent.width, top + parent.height");
    colorValues[0] = colorValue;
    // Comes after the address is set, so the chip shows the model's colour from the start; with a
    // null address it stays white.
    update();
}

//==============================================================================
namespace
{
// Chips show this until the first update.
const juce::uint32 startColour = corvane::argbBytes (255, 135, 206, 250);
} // namespace

SxLabelFiveColorPickers::SxLabelFiveColorPickers (const juce::String& name, const juce::String& caption, juce::uint8* colour1, juce::uint8* colour2, juce::uint8* colour3, juce::uint8* colour4, juce::uint8* colour5, bool dialogMode)
    : SxColorPickerRow<5> (name, dialogMode)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 10, top + 50");
    addCaption ("SxLabelFiveColorPickersLabel", caption);
    colorValues = { colour1, colour2, colour3, colour4, colour5 };

    for (auto* picker : pickers)
        picker->setColor (startColour);

    // Places the chips if the row already has a width; otherwise a later resize does it.
    resized();
}

// Spreads the width left over by the chips into four equal steps. Width 245 gives g = (245 - 125)
// / 4 = 30 and left edges 11, 63, 115, 167 and 219, so the last chip ends at 242. The step is g +
// 22 but a chip is 23 wide, so the visible gap is g - 1, and below width 129 the chips overlap.
std::array<int, 5> SxLabelFiveColorPickers::chipPositions (int width)
{
    const int g = (width - 125) / 4;
    std::array<int, 5> x {};

    for (int i = 0; i < 5; ++i)
        x[(size_t) i] = 11 + i * (g + 22);

    return x;
}

void SxLabelFiveColorPickers::resized()
{
    // Width 0 would make g = -31 and push the later chips out past the left edge.
    if (pickers[0] == nullptr || getWidth() == 0)
        return;

    const auto x = chipPositions (getWidth());

    for (size_t i = 0; i < pickers.size(); ++i)
        pickers[i]->setBounds (x[i], chipTop, chipSize, chipSize);
}

//==============================================================================
SxLabelSixColorPickers::SxLabelSixColorPickers (const juce::String& name, const juce::String& caption, juce::uint8* colour1, juce::uint8* colour2, juce::uint8* colour3, juce::uint8* colour4, juce::uint8* colour5, juce::uint8* colour6, bool dialogMode)
    : SxColorPickerRow<6> (name, dialogMode)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 6, top + 50");
    // The five-chip row's caption name.
    addCaption ("SxLabelFiveColorPickersLabel", caption);
    colorValues = { colour1, colour2, colour3, colour4, colour5, colour6 };

    for (auto* picker : pickers)
        picker->setColor (startColour);

    resized();
}

void SxLabelSixColorPickers::setPickerTooltip (const juce::String& tooltip)
{
    for (auto* picker : pickers)
        picker->setTooltip (tooltip);
}

// Steps are g + 23 except the last, which is two pixels shorter. Width 248 gives g = 20 and left
// edges 11, 54, 97, 140, 183 and 224, so the last chip ends at 247; a full last step would end it
// at 249, outside the row.
std::array<int, 6> SxLabelSixColorPickers::chipPositions (int width)
{
    const int g = (width - 148) / 5;
    return { 11, g + 34, 2 * g + 57, 3 * g + 80, 4 * g + 103, 5 * g + 124 };
}

void SxLabelSixColorPickers::resized()
{
    if (pickers[0] == nullptr || getWidth() == 0)
        return;

    const auto x = chipPositions (getWidth());

    for (size_t i = 0; i < pickers.size(); ++i)
        pickers[i]->setBounds (x[i], chipTop, chipSize, chipSize);
}

//==============================================================================
SxLabelSevenColorButton::SxLabelSevenColorButton (const juce::String& name, const juce::String& caption, const juce::uint32* colours)
    : SxComponent ({})
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 10, top + 50");

    label = new juce::Label ("SxLabelSevenColorButtonsLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setBounds (0, 0, 190, 23);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        colorValues[i] = colours != nullptr ? colours + i : nullptr;
        // The swatches read the model once, as opaque colours.
        const auto fill = colours != nullptr ? corvane::colourFromArgbBytes (colours[i]).withAlpha ((juce::uint8) 255) : juce::Colours::black;
        // The index at the end of the name sets the swatches apart for a receiver, which gets the
        // clicked swatch as source.
        buttons[i] = new SxColorButton (name + juce::String ((int) i), fill, juce::Colour (0xff000000), true);
        buttons[i]->addListener (this);
        addAndMakeVisible (buttons[i]);
    }

    // The bounds were set before the swatches existed, so a resize at that point was turned away
    // by the null check in resized(). This call makes up for it.
    resized();
}

SxLabelSevenColorButton::~SxLabelSevenColorButton()
{
    for (auto* button : buttons)
        button->removeListener (this);

    deleteAllChildren();
}

void SxLabelSevenColorButton::setButtonTooltip (const juce::String& tooltip) { buttons[0]->setTooltip (tooltip); }

void SxLabelSevenColorButton::buttonClicked (juce::Button* button)
{
    if (listener != nullptr)
        listener->controlChanged (button);
}

// The step is a chip's 23 pixels plus the gap g. Width 291 gives g = (291 - 171) / 6 = 20 and left
// edges 11, 54, 97, 140, 183, 226 and 269.
std::array<int, 7> SxLabelSevenColorButton::chipPositions (int width)
{
    const int g = (width - 171) / 6;
    std::array<int, 7> x {};

    for (int i = 0; i < 7; ++i)
        x[(size_t) i] = 11 + i * (g + 23);

    return x;
}

void SxLabelSevenColorButton::resized()
{
    // A resize can arrive while the constructor is still setting the bounds, when the buttons are
    // null.
    if (buttons[0] == nullptr || getWidth() == 0)
        return;

    const auto x = chipPositions (getWidth());

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (x[i], chipTop, chipSize, chipSize);
}
