#pragma once

#include <juce_core/juce_core.h>

namespace corvane::platform
{
// Starts a program with separate arguments (no shell in between) and does not wait.
// False when it could not be started.
bool launchProgram (const juce::File& program, const juce::StringArray& arguments);

// Opens a web page or a mail link in the user's default browser or mail client
// (xdg-open). Only http, https and mailto links are handed on.
bool openUrl (const juce::String& url);

} // namespace corvane::platform
