#pragma once

#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

// A small "Settings" panel: the image quality ("Low", "Medium", "High"), stored as
// soon as it changes, a button that rebuilds the factory presets and "Done". It
// tells its owner when it is finished; the owner removes it.
class SxPreferenceController : public SxComponent,
                               public SxControlChangedCallback,
                               public juce::Button::Listener
{
public:
    SxPreferenceController();
    ~SxPreferenceController() override;

    // Builds the children for the current size; the creator sizes the panel first.
    virtual void buildInterface();
    // Stores the choice at once and tells the owner, with the clicked button (or the
    // close button for Escape) as source.
    virtual void finish (juce::Component* source);

    void controlChanged (juce::Component* source) override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr const char* qualityKey = "sxPreferenceControllerImageQuality";

    // 0 "Low", 1 "Medium", 2 "High"; the segment control writes it.
    int quality = 2;
    juce::ImageButton* closeButton = nullptr;
    SxControlChangedCallback* owner = nullptr;

private:
    void storeQuality();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPreferenceController)
};
