#pragma once

#include <juce_core/juce_core.h>

namespace corvane::platform
{
// The folders the program keeps its files in. Always built with getChildFile, never
// by joining text with separators.
juce::File getUserApplicationDataFolder(); // ~/.config (XDG_CONFIG_HOME)
juce::File getLocalApplicationDataFolder(); // ~/.local/share (XDG_DATA_HOME)
juce::File getUserPicturesFolder();
juce::File getGlobalProgramsFolder(); // /opt

// "<user application data>/<product name>"
juce::File getProductFolder (const juce::String& productName);
// "<user application data>/ZendriWorksCommon"
juce::File getMakerCommonFolder();
// "<maker common>/CrashDumps"
juce::File getCrashDumpFolder();

} // namespace corvane::platform
