#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Deletes a raw picture file of the product folder; nothing when it is absent.
void deleteAppDataImageFile (const juce::String& fileName);

// The largest side the 16-bit fields of the stored picture forms can carry.
constexpr int maxStoredPictureSide = 65535;

} // namespace corvane
