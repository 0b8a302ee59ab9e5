/*
 * Reads and writes the counts and nested sets of a stored layer stack, giving callers a usable
 * default where a value is missing.
 */
#include "effects/LayerStoredSets.h"

#include <algorithm>

namespace corvane
{
int readStoredCount (const SxPropertySet& set, const juce::String& key)
{
    // A stored -5 becomes 0 and 5000 becomes 1000, so callers can loop up to the result.
    return std::clamp (set.getIntValue (key, 0), 0, maxStoredLayerCount);
}

std::optional<SxPropertySet> readXmlTextSet (const SxPropertySet& set, const juce::String& key)
{
    const auto xml = set.getXmlValue (key);
    if (xml == nullptr)
        return std::nullopt;

    SxPropertySet result;
    result.fromXml (xml.get());
    return result;
}

SxPropertySet readNestedSetFromXmlText (const SxPropertySet& set, const juce::String& key)
{
    return readXmlTextSet (set, key).value_or (SxPropertySet());
}

void writeNestedSetAsXmlText (const SxPropertySet& nested, SxPropertySet& set, const juce::String& key)
{
    set.setPropertySet (key, nested);
}

} // namespace corvane
