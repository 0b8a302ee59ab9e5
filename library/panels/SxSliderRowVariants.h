#pragma once

#include "widgets/SxSlider.h"
#include "widgets/SxSliderLookAndFeel.h"

#include <initializer_list>
#include <memory>

class Layer;
class SxColorButton;
class SxColorPicker;
class SxLabel;
class SxRoundRectangleButton;

// Captioned slider rows of a tool or effect panel. The inherited slider is the
// first one; every slider of a row carries the row's name. Bindings are written
// when a drag ends, before the listeners hear of it; update() shows the model
// again without telling anybody.

// Two sliders side by side, each under its caption.
class SxLabelTwoSliders : public SxSlider
{
public:
    SxLabelTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption);
    ~SxLabelTwoSliders() override;

    void bindSecondSlider (float* field);
    // The layer hears every slider of the row; a null layer is not added.
    void addSliderListener (Layer* layer);
    void setSliderEnabled (bool enabled) override;
    void update() override;

    SxSliderBase* secondSlider;
    juce::Label* label;
    juce::Label* secondaryLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelTwoSliders)
};

// Three sliders side by side under their captions; their component IDs
// "firstSlider", "secondSlider" and "thirdSlider" tell them apart.
class SxLabelThreeSliders : public SxSlider
{
public:
    SxLabelThreeSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, const juce::String& thirdCaption);
    ~SxLabelThreeSliders() override;

    void bindSecondSlider (float* field);
    void bindThirdSlider (float* field);
    void addSliderListener (Layer* layer);
    void setSliderEnabled (bool enabled) override;
    void update() override;

    SxSliderBase* firstSlider;
    SxSliderBase* secondSlider;
    SxSliderBase* thirdSlider;
    juce::Label* labels[3];

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelThreeSliders)
};

// A taller row whose slider is drawn as a hue spectrum.
class SxHueSelectionSlider : public SxSlider,
                             public juce::Button::Listener,
                             public SxControlChangedCallback
{
public:
    SxHueSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
    ~SxHueSelectionSlider() override;

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override {}

    SxControlChangedCallback* clickReceiver = nullptr;
    juce::Label* label;

private:
    // Outlives the slider: the row takes it off the slider before its children go.
    std::unique_ptr<SxHueSelectSliderLookAndFeel> hueLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxHueSelectionSlider)
};

// A slider with a white and a black colour button at its right end. Built with
// an empty caption it is a bare slider.
class SxBlackAndWhiteButtonSlider : public SxSlider,
                                    public juce::Button::Listener
{
public:
    SxBlackAndWhiteButtonSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption);
    ~SxBlackAndWhiteButtonSlider() override;

    // Tells the click receiver, which tells the buttons apart by name.
    void buttonClicked (juce::Button*) override;

    SxControlChangedCallback* clickReceiver = nullptr;
    juce::Label* label = nullptr;
    SxColorButton* whiteButton = nullptr;
    SxColorButton* blackButton = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBlackAndWhiteButtonSlider)
};

// A one-line row: a right-aligned caption, the slider and a push button.
class SxLabelSliderButton : public SxSlider,
                            public juce::Button::Listener
{
public:
    SxLabelSliderButton (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& buttonText);
    ~SxLabelSliderButton() override;

    void buttonClicked (juce::Button*) override;

    SxControlChangedCallback* clickReceiver = nullptr;
    SxLabel* label;
    SxRoundRectangleButton* button;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSliderButton)
};

namespace corvane
{
// What the multi-slider rows do to all their sliders, first to last.
void addLayerToSliders (Layer* layer, std::initializer_list<SxSliderBase*> sliders);
void setSlidersEnabled (bool enabled, std::initializer_list<SxSliderBase*> sliders);
void refreshSliders (std::initializer_list<SxSliderBase*> sliders);

// A chip's report to its row: the colour goes through the binding, the receiver
// is told with the source, then the row shows the model again. Without a binding
// there is nothing to write or tell.
void storeChipColour (SxComponent& row, juce::uint32* binding, juce::uint32 colour, SxControlChangedCallback* receiver, juce::Component* source);

// Shows the bound colour on the chip (when bound) and repaints it.
void showBoundColour (SxColorPicker& chip, const juce::uint32* binding);

} // namespace corvane
