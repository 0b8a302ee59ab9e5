#pragma once

#include <juce_core/juce_core.h>

namespace corvane::test
{
// The name/value pairs of a JUCE properties file in XML form; empty when the file
// is missing or not of that form.
inline juce::StringPairArray readPropertiesXml (const juce::File& file)
{
    juce::StringPairArray values;

    if (auto xml = juce::parseXML (file); xml != nullptr && xml->hasTagName ("PROPERTIES"))
        for (auto* v : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (v->getStringAttribute ("name"), v->getStringAttribute ("val"));

    return values;
}
} // namespace corvane::test
