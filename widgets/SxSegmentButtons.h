#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One segment of a segmented control, drawn from a three-slice image strip
// (left cap, stretched middle, right cap). The kinds differ only in the caps.
class SxSegmentButton : public juce::Button
{
public:
    enum class Kind
    {
        left,
        centre,
        right
    };

    ~SxSegmentButton() override;

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    // The three image names for this kind at a given height and state.
    static juce::StringArray imageNames (Kind kind, int height, bool active);

    bool selected = false;
    juce::Component* owner = nullptr;

protected:
    SxSegmentButton (const juce::String& name, Kind kind);

private:
    Kind kind;
};

class SxSegmentLeftButton : public SxSegmentButton
{
public:
    explicit SxSegmentLeftButton (const juce::String& name) : SxSegmentButton (name, Kind::left) {}
};

class SxSegmentCenterButton : public SxSegmentButton
{
public:
    explicit SxSegmentCenterButton (const juce::String& name) : SxSegmentButton (name, Kind::centre) {}
};

class SxSegmentRightButton : public SxSegmentButton
{
public:
    explicit SxSegmentRightButton (const juce::String& name) : SxSegmentButton (name, Kind::right) {}
};
