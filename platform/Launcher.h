#pragma once

#include <juce_core/juce_core.h>

namespace corvane::platform
{
// Starts a program with separate arguments (no shell in between) and does not wait.
// False when it could not be started.
bool launchProgram (const juce::File& program, const juce::StringArray& arguments);

// Opens a web page or a mail link in the user's default browser or mail client
// (xdg-open). Only http, https and mailto links are handed on; false for any other
// and when xdg-open could not be started.
bool openUrl (const juce::String& url);

// True for the links openUrl hands on: http, https and mailto.
bool isWebOrMailLink (const juce::String& url);

// Shows a folder in the desktop's file browser (xdg-open with the path as its one
// argument). False when the folder does not exist or nothing could be started.
bool revealFolder (const juce::File& folder);

} // namespace corvane::platform
