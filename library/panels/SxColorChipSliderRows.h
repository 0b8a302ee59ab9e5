#pragma once

#include "widgets/SxSlider.h"

class GenericImageList;
class Layer;
class SxColorPicker;

// Slider rows with colour chips bound to four-byte colours of the model (bytes
// alpha, red, green, blue in memory order). A chip's report is written through
// its binding, then the click receiver hears of it, then the row shows the model
// again. An unset binding is neither written nor read. Chips show light sky blue
// until the first update.

// Two sliders and one chip.
class SxColorChipDualSelectionSlider : public SxSlider,
                                       public SxColorPickerCallback
{
public:
    SxColorChipDualSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, juce::uint32* colourBinding, bool pickerFlag);
    ~SxColorChipDualSelectionSlider() override;

    void bindColor (juce::uint32* field) { colourBinding = field; }
    void bindSecondSlider (float* field);
    void addSliderListener (Layer* layer);
    void setSliderEnabled (bool enabled) override;

    // The receiver is told with the row as source.
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void update() override;

    SxColorPicker* chip;
    SxControlChangedCallback* clickReceiver = nullptr;
    juce::uint32* colourBinding;
    SxSliderBase* secondSlider;
    juce::Label* label;
    juce::Label* secondaryLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorChipDualSelectionSlider)
};

// One slider and two chips; each chip writes its own binding.
class SxTwoColorChipSelectionSlider : public SxSlider,
                                      public SxColorPickerCallback
{
public:
    SxTwoColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* colourBinding, juce::uint32* secondColourBinding, bool pickerFlag);
    ~SxTwoColorChipSelectionSlider() override;

    void bindColor (juce::uint32* field) { colourBinding = field; }
    void bindSecondColor (juce::uint32* field) { secondColourBinding = field; }
    void addSliderListener (Layer* layer);

    // The receiver is told with the row as source.
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void update() override;

    SxColorPicker* chip;
    SxColorPicker* secondChip;
    SxControlChangedCallback* clickReceiver = nullptr;
    juce::uint32* colourBinding;
    juce::uint32* secondColourBinding;
    juce::Label* label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTwoColorChipSelectionSlider)
};

// One slider, one chip and a small thumbnail chooser, whose choices reach the
// owner through the chooser's own callback.
class SxColorChipImageListSlider : public SxSlider,
                                   public SxColorPickerCallback
{
public:
    // The chooser lists a content pack.
    SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* colourBinding, const juce::String& packName, const juce::String& title, bool fullWindow);
    // The chooser lists a table of compiled-in pictures, which must outlive it.
    SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* colourBinding, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow);
    ~SxColorChipImageListSlider() override;

    virtual void selectImage (const juce::String& name);

    void bindColor (juce::uint32* field) { colourBinding = field; }
    void addSliderListener (Layer* layer);

    // The receiver is told with the chip as source.
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void update() override;

    GenericImageList* imageList = nullptr;
    SxColorPicker* chip = nullptr;
    SxControlChangedCallback* clickReceiver = nullptr;
    juce::uint32* colourBinding;
    juce::Label* label = nullptr;

private:
    SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* colourBinding, bool fullWindow);
    void finishList (const juce::String& title);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorChipImageListSlider)
};
