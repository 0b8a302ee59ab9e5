#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxComponent.h"

// Paints an alert's message: 17 px near-white text, left-aligned, fitted into at
// most eight lines without squeezing.
class SxAlertPaintComponent : public SxComponent
{
public:
    SxAlertPaintComponent() : SxComponent ({}) {}
    void paint (juce::Graphics&) override;

    juce::String message;
};

// A modal alert that slides down from the top of the main component with an
// icon, a title, a message and "OK", which Return and Escape press too. The receiver
// hears of the dismissal with the alert as source; the alert then deletes itself.
class SxAlertComponent : public SxComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public SxControlChangedCallback
{
public:
    SxAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message, SxControlChangedCallback* receiver);
    ~SxAlertComponent() override;

    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback (int timerID) override;

    EaseComponentAnimator animator;
    SxControlChangedCallback* receiver;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxAlertComponent)
};

// The alert shown when quitting in host mode: "Apply", "Quit" and "Cancel". The
// receiver hears the chosen button (the alert itself for Cancel).
class SxPluginAlertComponent : public SxComponent,
                               public juce::Button::Listener,
                               public juce::MultiTimer,
                               public SxControlChangedCallback
{
public:
    SxPluginAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message, SxControlChangedCallback* receiver);
    ~SxPluginAlertComponent() override;

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerID) override;

    EaseComponentAnimator animator;
    juce::ImageButton* applyButton = nullptr;
    juce::ImageButton* quitButton = nullptr;
    juce::ImageButton* cancelButton = nullptr;
    SxControlChangedCallback* receiver;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPluginAlertComponent)
};

namespace corvane
{
// The dialogs' blue, blue-pressed and black button pictures (194 x 62).
juce::Image blueDialogButtonImage();
juce::Image blueDialogButtonDownImage();
juce::Image blackDialogButtonImage();

// The application icon ("icon_png", 512 x 512): the main window's icon and the one
// shown in alerts.
juce::Image applicationIconImage();
juce::Image alertIconImage();

} // namespace corvane
