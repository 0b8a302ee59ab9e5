#pragma once

#include <juce_core/juce_core.h>

// The crash-report offer: dumps the crash handler left that were never offered, and
// the system description sent with one.
namespace corvane::crashreports
{
// The maker-wide record of offered dumps: "Crashes.plist" in the maker's folder.
juce::File getRecordFile();
inline constexpr const char* offeredNamesKey = "crashDumpNames";

// The files below the dump folder (searched recursively, in name order) whose names
// do not occur in offeredNames; their names are appended to it, one after another.
juce::Array<juce::File> takeNewDumps (const juce::File& dumpFolder, juce::String& offeredNames);

// "App Architecture : ...", CPU, memory and system lines, joined by "\r\n".
juce::String describeSystem();

inline constexpr const char* questionTitle = "Send Crash Report?";
inline constexpr const char* questionText = "We detected that a Zendriworks App crashed the last time it ran. Would you like to send the crash report?";

} // namespace corvane::crashreports
