#pragma once

#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

namespace corvane
{
// The picture chooser: the full path, or an empty text when cancelled.
juce::String chooseImageFile();

SxImageRgbaBytes* chooseAndLoadImageFile();

} // namespace corvane
