#pragma once

#include "widgets/SxComponent.h"
#include "widgets/SxSlider.h"

class SxColorPicker;
class SxOffsetControl;

// The value bubble of an offset pad: the angle in whole degrees, on top of
// everything. Its timer, when started, deletes it through its pad.
class OffsetControlPopupDisplayComponent : public juce::BubbleComponent,
                                           public juce::Timer
{
public:
    explicit OffsetControlPopupDisplayComponent (SxOffsetControl& owner);

    void setText (const juce::String& newText);
    const juce::String& getText() const { return text; }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;
    void timerCallback() override;

    SxOffsetControl& owner;
    juce::Font font;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OffsetControlPopupDisplayComponent)
};

// A round pad on which the user drags a marker to choose a direction and a
// distance from the centre. The angle (radians, 0 pointing right, y down) and the
// distance (0 at the centre, 1 on the marker's circle of travel) are written into
// two model fields on every press, drag and release; the click receiver hears of
// the release only. An unset binding is neither written nor read.
class SxOffsetControl : public SxComponent,
                        public juce::SettableTooltipClient
{
public:
    explicit SxOffsetControl (const juce::String& name);
    ~SxOffsetControl() override;

    void setDistanceBinding (float* field) { distanceBinding = field; }
    void setAngleBinding (float* field) { angleBinding = field; }

    // Places the marker from the bound angle and distance.
    void update() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    juce::Point<float> getMarkerCentre() const;
    void setMarkerCentre (float x, float y);
    // The side of the drawn marker square.
    float getMarkerSide() const;
    // The angle and distance the marker stands for now.
    float getMarkerAngle() const;
    float getMarkerDistance() const;

    OffsetControlPopupDisplayComponent* getBubble() const { return bubble.getComponent(); }
    void deleteBubble();

    // The bubble's text for an angle: whole degrees clockwise from up, 0 to 359.
    static juce::String degreesText (float angle);

    bool rimMode = false;
    bool bubbleEnabled = false;
    // The bubble's parent; without one the bubble is a window of its own.
    juce::Component* bubbleParent = nullptr;
    SxControlChangedCallback* clickReceiver = nullptr;

    float markerX = 0.0f, markerY = 0.0f;
    float markerScale = 1.0f;
    juce::Image markerImage;
    float* distanceBinding = nullptr;
    float* angleBinding = nullptr;

private:
    void placeUnderMouse (juce::Point<float> position);
    void writeBindings();
    void showAngleInBubble (float angle);

    // A parent that deletes its children may take the bubble first.
    juce::Component::SafePointer<OffsetControlPopupDisplayComponent> bubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxOffsetControl)
};

// A captioned rotary slider.
class SxLabelRoundSlider : public SxSlider
{
public:
    SxLabelRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
    ~SxLabelRoundSlider() override;

    juce::Label* label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelRoundSlider)
};

// A slider, an offset pad and a colour chip. The owner binds the pad's angle and
// distance through offsetControl; chip reports reach the click receiver with the
// row as source.
class SxLabelSliderColorPickerRoundSlider : public SxSlider,
                                            public SxColorPickerCallback
{
public:
    SxLabelSliderColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* colourBinding, bool pickerFlag);
    ~SxLabelSliderColorPickerRoundSlider() override;

    void bindColor (juce::uint32* field) { colourBinding = field; }
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    // The slider, the chip, then the pad show the model.
    void update() override;

    SxOffsetControl* offsetControl;
    SxColorPicker* chip;
    juce::uint32* colourBinding;
    SxControlChangedCallback* clickReceiver = nullptr;
    juce::Label* label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSliderColorPickerRoundSlider)
};

// A slider, an offset pad and two colour chips, each chip writing its own
// binding; chip reports reach the click receiver with the chip as source.
class SxLabelSliderDualColorPickerRoundSlider : public SxSlider,
                                                public SxColorPickerCallback
{
public:
    SxLabelSliderDualColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* colourBinding, juce::uint32* secondColourBinding, bool pickerFlag);
    ~SxLabelSliderDualColorPickerRoundSlider() override;

    void bindColor (juce::uint32* field) { colourBinding = field; }
    void bindSecondColor (juce::uint32* field) { secondColourBinding = field; }
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void update() override;

    SxOffsetControl* offsetControl;
    SxColorPicker* chip;
    SxColorPicker* secondChip;
    juce::uint32* colourBinding;
    juce::uint32* secondColourBinding;
    SxControlChangedCallback* clickReceiver = nullptr;
    juce::Label* label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSliderDualColorPickerRoundSlider)
};
