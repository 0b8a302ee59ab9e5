#pragma once

#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

namespace corvane
{
// The raw picture layout: width and height as unsigned little-endian 16-bit values,
// then width x height pixels A, R, G, B.

// Writes through a platform::ReplacingFile: the target is replaced only when every write
// and the sync succeeded. Sides above 65535 cannot be stored and give false.
bool writeRawPictureFile (const SxImageRgbaBytes& picture, const juce::File& file);

// Reads the whole layout back, or null for a missing, empty, short or damaged file
// (also for a zero side). Nothing is allocated before the file is known to hold the pixels.
SxImageRgbaBytes* readRawPictureFile (const juce::File& file);

// The product folder, where the raw files and the swap files of pictures live.
juce::File getPictureFilesFolder();

} // namespace corvane
