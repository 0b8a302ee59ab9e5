#pragma once

#include "SxBrushSizeSlider.h"
#include "widgets/SxSlider.h"

class EditableNumber;
class SxLabel;

// A 34 px slider row of the pro panels: a right-aligned caption, the slider and a
// number box showing the value as a whole number (in percent for ranges up to 1)
// that takes a typed value. The caption lights up under the pointer. Its one
// listener hears the slider at the end of a drag and when the number box loses
// the focus; Return in the box moves the slider and the model only.
class SxLabelSliderPro : public SxSlider,
                         public EditableNumberCallback
{
public:
    SxLabelSliderPro (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
    ~SxLabelSliderPro() override;

    // The row's one listener, replacing the previous one; it is not the slider's.
    virtual void setSliderListener (juce::Slider::Listener* listener);
    void addListener (juce::Slider::Listener* listener) override { setSliderListener (listener); }
    virtual void setValue (double value, juce::NotificationType notification);
    // Percent mode while the maximum is at most 1; the slider moves continuously.
    virtual void setRange (double minimum, double maximum, double step);
    virtual void setNumberRange (double minimum, double maximum, bool percent);
    virtual void updateNumberText();

    void update() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void numberEntered (juce::String text, int value) override;
    void numberEditFinished (juce::String text, int value) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool isPercentMode() const noexcept { return percentMode; }

    SxLabel* caption = nullptr;
    EditableNumber* numberBox = nullptr;
    int numberMinimum = 0, numberMaximum = 1;
    juce::Slider::Listener* sliderListener = nullptr;

    static inline const juce::Colour hoverColour { 87, 195, 211 }, captionColour { 250, 250, 250 };

protected:
    void takeTypedValue (int value);

private:
    void showHover (bool over);

    bool percentMode = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSliderPro)
};

// The pro row for brush sizes: while the slider moves, the brush's footprint shows
// beside the row until a second after the last change.
class SxProBrushSizeSlider : public SxLabelSliderPro,
                             public juce::MultiTimer
{
public:
    SxProBrushSizeSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
    ~SxProBrushSizeSlider() override;

    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerId) override;

    static constexpr int closeTimerId = 1000;

    SxBrushPreviewCallOut previewCallOut;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxProBrushSizeSlider)
};
