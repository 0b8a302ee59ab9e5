#pragma once

#include "widgets/SxComponent.h"

class SxCheckbox;
class SxLabelColorPicker;

// The preferences panel: where the save dialog starts, whether tooltips show and
// the document view's background colour. Every change is saved at once.
class SxPreferenceComponent : public SxComponent,
                              public juce::Button::Listener,
                              public SxControlChangedCallback,
                              public SxColorPickerCallback
{
public:
    SxPreferenceComponent();
    ~SxPreferenceComponent() override;

    void buttonClicked (juce::Button*) override;
    void controlChanged (juce::Component* source) override;

    juce::uint8 backgroundColour[4] = { 0, 255, 255, 255 };
    SxCheckbox* useImageLocationBox = nullptr;
    SxCheckbox* lastSavedLocationBox = nullptr;
    SxCheckbox* showTooltipsBox = nullptr;
    SxLabelColorPicker* colourRow = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPreferenceComponent)
};
