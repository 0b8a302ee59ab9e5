/*
 * Answers the shared main component's product questions and adds this product's effects and
 * settings step.
 */
#pragma once

#include "app/GenericAppComponent.h"

// The answers of "Corvane Black & White".
class CorvaneBWAppComponent : public GenericAppComponentLayers
{
public:
    CorvaneBWAppComponent() = default;

    juce::String getHashtag() const override { return "#CorvaneBlackAndWhite"; }
    // Compared with the last recorded version: a user coming from a version below 134400 gets the
    // factory presets written again.
    int getPresetRebuildVersion() const override { return 134400; }
    juce::String getProductId() const override { return "CorvaneBW"; }
    juce::String getProductName() const override { return "Corvane Black & White"; }
    juce::String getBundleIdentifier() const override { return "com.zendriworks.corvanebw"; }
    bool shouldShowBusyOverlay() override { return false; }
    // With false, timer 3005 would stop itself without starting any thumbnail work.
    bool rendersPresetThumbnails() const override { return true; }
    juce::String getProductInfoUrl() const override { return corvane::maker::getPageUrl ("/corvane/info-Desktop.html"); }

    void initialiseSettings() override;
    void createEffects() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneBWAppComponent)
};
