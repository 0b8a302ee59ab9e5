#pragma once

#include "widgets/SxLabel.h"
#include "widgets/SxSlider.h"

// The rows of the effect panels: one bound slider with its captions.

// Caption above the slider, or beside it when compact.
class SxLabelSlider : public SxSlider
{
public:
    SxLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, bool compact);
    ~SxLabelSlider() override;

    void setCompact (bool compact);

    SxLabel* label;
    bool compact;

private:
    void placeSlider();
};

// A -1..1 slider with a caption at each end and a centre mark.
class SxNegativeToOneLabelSlider : public SxSlider
{
public:
    SxNegativeToOneLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& leftCaption, const juce::String& rightCaption);
    ~SxNegativeToOneLabelSlider() override;
};

// Three sliders for the red, green and blue filter weights. The inherited slider
// is the red one; the others are named after the row plus "Green" and "Blue".
class SxRGBSlider : public SxSlider
{
public:
    SxRGBSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, bool compact);
    ~SxRGBSlider() override;

    void setRedValuePointer (float* field) { slider->setValuePointer (field); }
    void setGreenValuePointer (float* field) { greenSlider->setValuePointer (field); }
    void setBlueValuePointer (float* field) { blueSlider->setValuePointer (field); }
    void addSliderListener (juce::Slider::Listener* listener);

    void update() override;

    SxSliderBase* blueSlider;
    SxSliderBase* greenSlider;
};

class SxColorPicker;
class GenericImageList;

// A strength slider with a colour chip at its right end. The chip's colour is
// bound to four model bytes alpha, red, green, blue.
class SxColorChipSelectionSlider : public SxSlider,
                                   public SxColorPickerCallback
{
public:
    SxColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint8* colorValue, bool pickerDialogMode, bool compact);
    ~SxColorChipSelectionSlider() override;

    void setColorValuePointer (juce::uint8* value) { colorValue = value; }

    // Writes the bytes, tells colorListener, then shows the model again.
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void update() override;

    SxColorPicker* picker;
    SxControlChangedCallback* colorListener = nullptr;
    juce::Label* label;
    juce::uint8* colorValue;
};

// A strength slider with a thumbnail chooser at its right end.
class SxLabelImageListSlider : public SxSlider
{
public:
    SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& packName, const juce::String& listTitle, bool fullWindow, bool inCallOut, const juce::String& panelLayout, bool showNumbers, bool showSelectionBorder, bool compact);
    ~SxLabelImageListSlider() override;

    void addSliderListener (juce::Slider::Listener* listener);
    virtual void selectImageByName (const juce::String& name);
    void update() override;

    GenericImageList* imageList;
    juce::String* nameValue = nullptr;
    juce::Label* label;
};

namespace corvane
{
// The caption style shared by the rows: 12 px, near-white, 190 x 23, no clicks.
void styleRowCaption (juce::Label& label);

// A caption in that style, added to the row with its top-left corner at (x, y).
juce::Label* addRowCaption (juce::Component& row, const juce::String& labelName, const juce::String& text, int x = 0, int y = 0);

// A slider beside a row's own one: named as given, in the standard settings,
// its value bubble in popupParent or, when that is null, in a window of its own.
// The row does not listen to it.
SxSliderBase* addExtraSlider (juce::Component& row, const juce::String& name, juce::Component* popupParent);

// A colour chip of a row: white with a white outline, no alpha, reporting to the
// callback, and light sky blue until the row's first update.
SxColorPicker* addRowColorChip (juce::Component& row, const juce::String& name, bool dialogMode, SxColorPickerCallback* callback);

// The small chooser beside a row's slider: three columns of 65 px thumbnails in
// a panel sliding out, a 50 x 50 button showing the choice, the title given.
void setUpRowImageList (GenericImageList& list, const juce::String& title);

} // namespace corvane
