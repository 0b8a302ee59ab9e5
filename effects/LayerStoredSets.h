#pragma once

#include "image/SxPropertySet.h"

#include <optional>

namespace corvane
{
// Counts read from stored stacks are capped, so that a damaged file cannot keep a
// load (on the preview thread, too) busy for ever.
constexpr int maxStoredLayerCount = 1000;

// The integer under key (0 when missing), limited to 0 .. maxStoredLayerCount.
int readStoredCount (const SxPropertySet& set, const juce::String& key);

// The set stored as XML document text under key; nothing when the key is missing or
// its text is not acceptable XML.
std::optional<SxPropertySet> readXmlTextSet (const SxPropertySet& set, const juce::String& key);

// The same, an empty set when there is nothing to read.
SxPropertySet readNestedSetFromXmlText (const SxPropertySet& set, const juce::String& key);
void writeNestedSetAsXmlText (const SxPropertySet& nested, SxPropertySet& set, const juce::String& key);

} // namespace corvane
