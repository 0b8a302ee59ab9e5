#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace corvane
{
// A key of the main settings file with its default, so every reader agrees on it.
template <typename T>
struct SettingKey
{
    const char* name;
    T defaultValue;

    T read (const juce::PropertiesFile& file) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return file.getBoolValue (name, defaultValue);
        else if constexpr (std::is_same_v<T, int>)
            return file.getIntValue (name, defaultValue);
        else if constexpr (std::is_same_v<T, double>)
            return file.getDoubleValue (name, defaultValue);
        else
            return file.getValue (name, defaultValue);
    }

    void write (juce::PropertiesFile& file, const T& value) const { file.setValue (name, value); }
};

// Every key of the main settings file, with the default a missing key reads as.
namespace settings
{
    inline const SettingKey<bool> useImageLocation { "useImageLocation", true };
    inline const SettingKey<int> lastVersionNumber { "lastVersionNumber", 0 };
    inline const SettingKey<bool> hasRebuilt21Presets { "hasRebuilt21Presets", false };
    inline const SettingKey<juce::String> windowSavedState { "windowSavedState", {} };
    inline const SettingKey<bool> freshProject { "freshProject", true };
    inline const SettingKey<int> freshProjectUndoCount { "freshProjectUndoCount", 0 };
    inline const SettingKey<juce::String> needsToLoadImagePath { "NeedsToLoadImagePath", {} };
    inline const SettingKey<juce::String> imagePath { "ImagePath", {} };
    inline const SettingKey<juce::String> startupLayerSettings { "startupLayerSettings", {} };
    inline const SettingKey<int> currentSaveCount { "currentSaveCount_v2", 0 };
    inline const SettingKey<int> lastNotifyValue { "lastNotifyValue", 0 };
    inline const SettingKey<bool> presetManagerOpened { "PresetManagerOpened", true };
    inline const SettingKey<bool> effectControlComponentOpened { "effectControlComponentOpened", true };
    inline const SettingKey<bool> manualRedraw { "manualRedraw", false };
    inline const SettingKey<bool> showToolTips { "showToolTips", true };
    inline const SettingKey<bool> useDirectXCheckbox { "useDirectXCheckbox", false };
    inline const SettingKey<int> backgroundColorRed { "backgroundColor.red", 255 };
    inline const SettingKey<int> backgroundColorGreen { "backgroundColor.green", 255 };
    inline const SettingKey<int> backgroundColorBlue { "backgroundColor.blue", 255 };
    inline const SettingKey<int> backgroundColorAlpha { "backgroundColor.alpha", 0 };
    inline const SettingKey<double> layerSplitterBarSize { "layerSplitterBarSize", -0.25 };
    inline const SettingKey<double> controlSplitterBarSize { "controlSplitterBarSize", -0.75 };
    inline const SettingKey<int> lastCategory { "LastCategory", 0 };
    inline const SettingKey<juce::String> currentEffectName { "currentEffectName", {} };
    inline const SettingKey<int> activeUndoLayer { "ActiveUndoLayer", 0 };
    inline const SettingKey<juce::String> presetFavString { "presetFavString", {} };
    inline const SettingKey<int> lastPresetCategory { "LastPresetCategory", 0 };
    inline const SettingKey<bool> shouldCloseImageList { "shouldCloseImageList", true };
} // namespace settings

// The version this build writes to "lastVersionNumber" (2.6.5 as 0x020605).
constexpr int currentVersionNumber = 0x020605;

// The main settings file, "<product folder>/<product name>.plist" in JUCE's XML form,
// saved 3 s after a change. The owner must save it at shut-down.
std::unique_ptr<juce::PropertiesFile> openMainSettingsFile (const juce::String& productName);

// Another properties file of the same kind in the product folder ("Color History").
std::unique_ptr<juce::PropertiesFile> openProductPropertiesFile (const juce::String& productName,
                                                                 const juce::String& fileName);

} // namespace corvane
