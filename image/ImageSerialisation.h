#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Deletes a raw picture file of the product folder; nothing when it is absent.
void deleteAppDataImageFile (const juce::String& fileName);

// A picture (SxImageRgbaBytes or SxImageAlphaByte) from the text of a compressed
// property-set entry (the value under prefix + "_data"): null for empty or
// undecodable text, an empty picture for a zero side.
template <typename Picture>
Picture* pictureFromCompressedText (const juce::String& text);

// The largest side the 16-bit fields of the stored picture forms can carry.
constexpr int maxStoredPictureSide = 65535;

} // namespace corvane
