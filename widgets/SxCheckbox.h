#pragma once

#include "widgets/SxComponent.h"

// The image button of a check box: drawn like a framework image button, but a
// picture scaled to fit sits at the left edge.
class SxCheckboxImageButton : public juce::ImageButton
{
public:
    explicit SxCheckboxImageButton (const juce::String& name) : juce::ImageButton (name) {}
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
};

// A box picture and a caption on one 190 x 31 row. A click anywhere on the row
// toggles it and tells the listener; setChecked never does.
class SxCheckbox : public SxComponent,
                   public juce::Button::Listener
{
public:
    SxCheckbox (const juce::String& name, const juce::String& caption, SxControlChangedCallback* listener);
    ~SxCheckbox() override;

    bool isChecked() const;
    void setChecked (bool checked);
    void fitToCaption();

    void buttonClicked (juce::Button*) override;

    juce::Image uncheckedImage;
    juce::Image checkedImage;
    SxCheckboxImageButton* button;
    SxControlChangedCallback* listener;
    juce::Label* label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCheckbox)
};
