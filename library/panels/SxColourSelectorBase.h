#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The library's colour selector: a preview of the colour, a saturation and
// brightness square beside a hue strip, red, green, blue and alpha sliders, and
// a row of swatches, each section chosen by a flag. It keeps the colour with its
// hue, saturation and brightness, and broadcasts a change message at the end of
// a gesture (or when the caller asks); notifyOnEveryChange makes every change
// send one. Messages are asynchronous and several changes may merge into one.
class SxColourSelectorBase : public juce::Component,
                             public juce::ChangeBroadcaster,
                             public juce::Slider::Listener
{
public:
    enum SectionFlags
    {
        showAlphaChannel = 1,
        showColourAtTop = 2,
        showSliders = 4,
        showColourspace = 8
    };

    // gapAroundColourSpace is the margin inside the square and the hue strip.
    SxColourSelectorBase (int sectionFlags, int edgeGap, int gapAroundColourSpace);
    ~SxColourSelectorBase() override;

    // Alpha reads 255 unless the alpha section is shown.
    juce::Colour getCurrentColour() const;
    // The same colour again changes nothing and sends nothing.
    void setCurrentColour (juce::Colour colour, bool notify);
    void setHue (float hue, bool notify);
    void setSV (float saturation, float brightness, bool notify);
    // Brings every section in line with the colour; sends a message when notify
    // or notifyOnEveryChange is set.
    void updateControls (bool notify);

    virtual int getNumSwatches();
    virtual juce::Colour getSwatchColour (int index);
    virtual void setSwatchColour (int index, juce::Colour colour);

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    class ColourComponentSlider : public juce::Slider
    {
    public:
        explicit ColourComponentSlider (const juce::String& name);

        juce::String getTextFromValue (double value) override;
        double getValueFromText (const juce::String& text) override;
    };

    class ColourSpaceMarker : public juce::Component
    {
    public:
        ColourSpaceMarker();
        void paint (juce::Graphics&) override;
    };

    class HueSelectorMarker : public juce::Component
    {
    public:
        HueSelectorMarker();
        void paint (juce::Graphics&) override;
    };

    // The square: saturation rises to the right, brightness falls downwards. Its
    // picture is made at half size for one hue and kept until the hue changes.
    class ColourSpaceView : public juce::Component
    {
    public:
        ColourSpaceView (SxColourSelectorBase& owner, float& hue, float& saturation, float& brightness, int edge);

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        // Drops the picture when it was made for another hue; moves the marker.
        void updateIfNeeded();

        SxColourSelectorBase& owner;
        float& hue;
        float& saturation;
        float& brightness;
        const int edge;
        juce::Image picture;
        float pictureHue = -1.0f;
        // How often the picture has been made.
        int pictureBuilds = 0;
        ColourSpaceMarker marker;

    private:
        void moveMarker();
        void pick (juce::Point<float> at);
    };

    // The hue strip: a vertical gradient through every hue.
    class HueSelectorComp : public juce::Component
    {
    public:
        HueSelectorComp (SxColourSelectorBase& owner, float& hue, int edge);

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        void updateIfNeeded();

        SxColourSelectorBase& owner;
        float& hue;
        const int edge;
        HueSelectorMarker marker;
    };

    // One swatch; any click offers a menu to take its colour or to store the
    // current colour in it.
    class SwatchComponent : public juce::Component
    {
    public:
        SwatchComponent (SxColourSelectorBase& owner, int index);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        // What the menu's items do: 1 takes the swatch's colour, 2 stores the
        // current colour in the swatch.
        void menuItemChosen (int item);

        SxColourSelectorBase& owner;
        const int index;
    };

    bool notifyOnEveryChange = false;

private:
    juce::Colour colour { juce::Colours::white };
    float h = 0.0f, s = 0.0f, v = 1.0f;

public:
    // Red, green, blue and alpha; none without the slider section.
    std::unique_ptr<ColourComponentSlider> sliders[4];
    std::unique_ptr<ColourSpaceView> colourSpace;
    std::unique_ptr<HueSelectorComp> hueSelector;
    juce::OwnedArray<SwatchComponent> swatchComponents;
    const int flags;
    const int edgeGap;
    juce::Rectangle<int> previewArea;

    // The fixed place of the colour-space section.
    static constexpr int squareX = 35, squareWidth = 153, squareHeight = 158, hueStripWidth = 40;

private:
    juce::Colour withShownAlpha (juce::Colour c) const;
    int shownSliderCount() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColourSelectorBase)
};
