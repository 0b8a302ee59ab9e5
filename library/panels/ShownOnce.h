#pragma once

#include <juce_core/juce_core.h>

// The hints and wizards that show once per name: each keeps a bool in the main
// settings file under a prefix followed by its name. A missing key reads true; once
// the hint has shown, the key is written empty, which reads false from then on.
namespace corvane::shownonce
{
// Whether the hint should show now: forced, or its key still reads true. True as well
// while there is no settings file.
bool shouldShow (const juce::String& prefix, const juce::String& name, bool force);

// Writes the key empty; a forced hint clears it again.
void markShown (const juce::String& prefix, const juce::String& name);

} // namespace corvane::shownonce
