#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane
{
// A key of the main settings file with its default, so every reader agrees on it.
template <typename T>
struct SettingKey
{
    const char* name;
    T defaultValue;

    T read (const juce::PropertySet& file) const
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

    void write (juce::PropertySet& file, const T& value) const { file.setValue (name, value); }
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

// A settings file in the framework's properties form: the root "PROPERTIES" with one
// "VALUE" element per key, its "name" and either a "val" attribute or the value's
// XML as its child. The framework's own reader recurses once per nesting level, so
// a deeply nested file would crash every start: this one is read with our
// depth-limited parser instead, and written through a platform::ReplacingFile, so a
// failed save leaves the old file as it was.
class SettingsFile : public juce::PropertySet,
                     private juce::Timer
{
public:
    // Reads the file when it exists. One that was read and found damaged, or one larger
    // than maxFileSize, is moved aside (kept for the user, see getSetAsideFile and
    // SetAsideNotice); one that could not be read is left as it
    // is and never saved over (ReadFailureNotice). Either way the settings start empty.
    // Only a regular file is read: a character device there (/dev/null) holds no settings
    // and takes the saves, a pipe, socket or block device is refused by the save.
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // Where an unreadable file was moved on opening; a null File when none was.
    const juce::File& getSetAsideFile() const noexcept { return setAside; }

    // False, with the file as it was and the settings still to be saved, when it could
    // not be written; the user hears of the first failure of a streak (SaveFailureNotice).
    bool save();
    bool saveIfNeeded();
    bool needsToBeSaved() const;
    // The errno of the last save when it failed, 0 when it succeeded; for a file that could
    // not be read, why it could not.
    int getSaveError() const;

    // The pairs of a settings document, or nothing when the bytes are not one.
    static std::optional<juce::StringPairArray> parse (const void* data, size_t size);

    // The document text of the pairs, as save() writes it.
    static juce::String createText (const juce::StringPairArray& pairs);

    // Larger files are not settings files.
    static constexpr juce::int64 maxFileSize = 16 * 1024 * 1024;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    void read();

    juce::File file, setAside;
    int saveDelayMs;
    bool needsWriting = false;
    int saveError = 0;
    // Why the file could not be read, 0 when it could or nothing was there.
    int readError = 0;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

// Moves a damaged file aside to "<name>.damaged" (numbered when that is taken); the new
// place, or a null File when it could not be moved or is no regular file. Of a link, the
// file it leads to is moved, in its own folder, and the link stays.
juce::File setDamagedFileAside (const juce::File& file);

// Why a settings file was moved aside: it was read and did not parse, or it is larger
// than SettingsFile::maxFileSize, which no settings file is.
enum class SetAsideReason
{
    damaged,
    tooLarge
};

// Tells the user that a settings file could not be used (why says why) and was moved
// aside (to keptAs; a null File when it could not be moved). By default the text on
// stderr and in a message box that does not wait, so start-up goes on; replaceable (an
// empty function restores the default).
using SetAsideNotice = std::function<void (const juce::File& file, const juce::File& keptAs, SetAsideReason why)>;
void setSetAsideNotice (SetAsideNotice notice);

// "The settings file "<path>" is damaged. It was kept as "<name>" ..."
juce::String describeSetAside (const juce::File& file, const juce::File& keptAs, SetAsideReason why);

// Tells the user that a settings file could not be saved (errorNumber says why): once
// for a file whose saves keep failing, again only after one of them succeeded, so a
// full disk does not raise it at every save. By default the text on stderr and in a
// message box that does not wait; replaceable (an empty function restores the default).
using SaveFailureNotice = std::function<void (const juce::File& file, int errorNumber)>;
void setSaveFailureNotice (SaveFailureNotice notice);

// Tells the user that a settings file could not be read (errorNumber says why): it is
// left as it is and never saved over. Once a run for a file, however often it is opened.
// By default the text on stderr and in a message box that does not wait; replaceable (an
// empty function restores the default).
using ReadFailureNotice = std::function<void (const juce::File& file, int errorNumber)>;
void setReadFailureNotice (ReadFailureNotice notice);

// "The settings file "<path>" could not be read: <why>. It is left as it is ..."
juce::String describeReadFailure (const juce::File& file, int errorNumber);

// "The settings could not be saved to "<path>": <why>."
juce::String describeSaveFailure (const juce::File& file, int errorNumber);

// The main settings file, "<product folder>/<product name>.plist", saved 3 s after
// a change. The owner must save it at shut-down.
std::unique_ptr<SettingsFile> openMainSettingsFile (const juce::String& productName);

// Another settings file of the same kind in the product folder ("Color History").
std::unique_ptr<SettingsFile> openProductPropertiesFile (const juce::String& productName,
                                                         const juce::String& fileName);

} // namespace corvane
