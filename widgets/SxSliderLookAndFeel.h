#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of every slider and colour chip: a thin two-colour track with a round
// picture as thumb. One shared instance serves them all.
class SxSliderLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    // Track colours: the part up to the thumb and the rest, enabled and disabled.
    static constexpr juce::uint32 valueColour = 0xff4fc3d4;
    static constexpr juce::uint32 restColour = 0xffa8adb0;
    static constexpr juce::uint32 disabledValueColour = 0xff1c7083;
    static constexpr juce::uint32 disabledRestColour = 0xff73787a;
};

// Made only by the hue slider of the panel library: a hue spectrum with two
// triangular markers.
class SxHueSelectSliderLookAndFeel : public SxSliderLookAndFeel
{
public:
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return 10; }

    // The spectrum's colour stops, every 0.02 while the running sum stays at most 1.
    static juce::ColourGradient makeHueGradient (float x1, float y1, float x2, float y2);
    // The two marker triangles for a thumb point (X, Y) and a slider height.
    static juce::Path makeMarkers (int x, int y, int sliderHeight, float size);
};

// The slider text box; wheel turns over it are left to the slider.
class SxSliderLabelComp : public juce::Label
{
public:
    SxSliderLabelComp() : juce::Label ({}, {}) {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
};

namespace corvane
{
// The process-wide slider look, created on first use and deleted when the
// framework shuts down (after the last slider).
SxSliderLookAndFeel* getSharedSliderLookAndFeel();

} // namespace corvane
