#pragma once

#include "widgets/SxColorPicker.h"
#include "widgets/SxComponent.h"

#include <array>

class SxColorButton;

// Rows of colour chips bound to four-byte colours (alpha, red, green, blue) of a
// model. A user change writes the model first, then tells the receiver; update()
// re-reads the model without telling anybody. A null colour address leaves its
// chip unbound.
template <size_t chipCount>
class SxColorPickerRow : public SxComponent,
                         public juce::Button::Listener,
                         public SxColorPickerCallback
{
public:
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void update() override;
    void buttonClicked (juce::Button*) override;

    SxControlChangedCallback* listener = nullptr;
    std::array<juce::uint8*, chipCount> colorValues {};
    std::array<SxColorPicker*, chipCount> pickers {};

protected:
    SxColorPickerRow (const juce::String& name, bool dialogMode);
    ~SxColorPickerRow() override;

    void addCaption (const juce::String& labelName, const juce::String& caption);

public:
    juce::Label* label = nullptr;
};

// One chip filling its parent.
class SxColorPickerStandAlone : public SxColorPickerRow<1>
{
public:
    SxColorPickerStandAlone (const juce::String& name, const juce::String& unused, juce::uint8* colorValue, bool dialogMode);

    void setColorValuePointer (juce::uint8* value) { colorValues[0] = value; }
};

// A caption over five chips.
class SxLabelFiveColorPickers : public SxColorPickerRow<5>
{
public:
    SxLabelFiveColorPickers (const juce::String& name, const juce::String& caption, juce::uint8* colour1, juce::uint8* colour2, juce::uint8* colour3, juce::uint8* colour4, juce::uint8* colour5, bool dialogMode);

    void setColorValuePointer1 (juce::uint8* value) { colorValues[0] = value; }
    void setColorValuePointer2 (juce::uint8* value) { colorValues[1] = value; }
    void setColorValuePointer3 (juce::uint8* value) { colorValues[2] = value; }
    void setColorValuePointer4 (juce::uint8* value) { colorValues[3] = value; }
    void setColorValuePointer5 (juce::uint8* value) { colorValues[4] = value; }

    void resized() override;

    // The chips' left edges in a row of that width.
    static std::array<int, 5> chipPositions (int width);
};

// A caption over six chips.
class SxLabelSixColorPickers : public SxColorPickerRow<6>
{
public:
    SxLabelSixColorPickers (const juce::String& name, const juce::String& caption, juce::uint8* colour1, juce::uint8* colour2, juce::uint8* colour3, juce::uint8* colour4, juce::uint8* colour5, juce::uint8* colour6, bool dialogMode);

    void setColorValuePointer1 (juce::uint8* value) { colorValues[0] = value; }
    void setColorValuePointer2 (juce::uint8* value) { colorValues[1] = value; }
    void setColorValuePointer3 (juce::uint8* value) { colorValues[2] = value; }
    void setColorValuePointer4 (juce::uint8* value) { colorValues[3] = value; }
    void setColorValuePointer5 (juce::uint8* value) { colorValues[4] = value; }
    void setColorValuePointer6 (juce::uint8* value) { colorValues[5] = value; }
    void setPickerTooltip (const juce::String& tooltip);

    void resized() override;

    static std::array<int, 6> chipPositions (int width);
};

// A caption over seven fixed swatches, taken once from the model as opaque
// colours; a click on one tells the receiver with the swatch as source.
class SxLabelSevenColorButton : public SxComponent,
                                public juce::Button::Listener
{
public:
    // colours: at least seven four-byte colours, or null for a row of black swatches.
    SxLabelSevenColorButton (const juce::String& name, const juce::String& caption, const juce::uint32* colours);
    ~SxLabelSevenColorButton() override;

    void setButtonTooltip (const juce::String& tooltip);
    void buttonClicked (juce::Button*) override;
    void resized() override;

    static std::array<int, 7> chipPositions (int width);

    SxControlChangedCallback* listener = nullptr;
    std::array<const juce::uint32*, 7> colorValues {};
    std::array<SxColorButton*, 7> buttons {};
    juce::Label* label = nullptr;
};
