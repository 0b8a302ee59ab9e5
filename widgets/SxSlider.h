#pragma once

#include "widgets/SxComponent.h"
#include "widgets/SxSliderLookAndFeel.h"

// A framework slider bound to a float or byte field of the model. When a drag
// ends with a new value, the field is written first and the listeners are told
// afterwards; refreshFromModel shows the field without telling anybody.
class SxSliderBase : public juce::Slider
{
public:
    explicit SxSliderBase (const juce::String& name);
    ~SxSliderBase() override;

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    virtual void setSliderEnabled (bool enabled);

    // Binds a float field; the byte binding is left as it is.
    void setValuePointer (float* field) { floatValue = field; }
    // Binds a byte field and drops the float binding.
    void setByteValuePointer (juce::uint8* field)
    {
        byteValue = field;
        floatValue = nullptr;
    }
    void refreshFromModel();

    // The system's standard settings: 0..1 in steps of 0.01, no text box, no
    // wheel, value bubble inside popupParent (the main component when null, or a
    // window of its own without that fallback), listeners told at release only.
    void applyStandardSettings (juce::Component* popupParent, bool mainComponentFallback = true);

    SxSliderLookAndFeel* sharedLookAndFeel;
    float* floatValue = nullptr;
    juce::uint8* byteValue = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSliderBase)
};

// The toolkit component around one bound slider; the slider rows derive from it.
class SxSlider : public SxComponent,
                 public juce::Slider::Listener
{
public:
    SxSlider (const juce::String& name, juce::Component* popupParent);
    ~SxSlider() override;

    void update() override;
    virtual void addListener (juce::Slider::Listener* listener);
    virtual void setSliderEnabled (bool enabled);

    void setValuePointer (float* field) { slider->setValuePointer (field); }

    void sliderValueChanged (juce::Slider*) override {}

    SxSliderBase* slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSlider)
};
