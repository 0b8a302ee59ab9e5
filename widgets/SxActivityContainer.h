#pragma once

#include "widgets/SxComponent.h"

// A busy indicator: a picture turned in sixteen steps of 22.5 degrees, one step
// every 50 ms while it runs.
class ActivityIndicator : public juce::Component,
                          private juce::Timer
{
public:
    ActivityIndicator();
    ~ActivityIndicator() override;

    void start();
    void stop();
    // The still picture instead of the turning one; the indicator keeps its angle.
    void setShowStill (bool shouldShowStill);

    bool isRunning() const { return isTimerRunning(); }
    int getStep() const noexcept { return step; }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::Image spinnerImage, stillImage;
    int step = 0;
    bool showStill = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActivityIndicator)
};

// The small card shown while the application works: a background picture, the
// turning indicator and a one-line status text. The owner places and deletes it.
class SxActivityContainer : public SxComponent
{
public:
    SxActivityContainer();
    ~SxActivityContainer() override;

    void setTitle (const juce::String& title);
    juce::String getTitle() const;

    void startIndicator();
    void stopIndicator();
    void setIndicatorImageVariant (bool still);
    void hideIndicator();
    void showIndicator();

    ActivityIndicator* getIndicator() const noexcept { return indicator; }
    // The card's own size, whatever bounds its owner gives it.
    juce::Rectangle<int> getCardBounds() const { return background->getBounds(); }

    void paint (juce::Graphics&) override;

private:
    juce::ImageComponent* background = nullptr;
    juce::Label* titleLabel = nullptr;
    ActivityIndicator* indicator = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxActivityContainer)
};
