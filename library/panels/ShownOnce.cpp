/*
 * Keeps one flag per hint in the user settings, under prefix + name, so that a hint marked as
 * shown stays away unless it is forced.
 */
#include "ShownOnce.h"

#include "framework_changes/SettingsFile.h"
#include "widgets/ToolkitHost.h"

namespace corvane::shownonce
{
bool shouldShow (const juce::String& prefix, const juce::String& name, bool force)
{
    if (force)
        return true;

    auto* settings = getUserSettings();
    return settings == nullptr || settings->getBoolValue (prefix + name, true);
}

void markShown (const juce::String& prefix, const juce::String& name)
{
    if (auto* settings = getUserSettings())
        settings->setValue (prefix + name, juce::String());
}

} // namespace corvane::shownonce
