#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
// The file of that name in the running application's folder of the user's
// application-data folder (the executable's name stands in without an application
// object). An invalid file for anything but a plain file name.
juce::File getApplicationDataFile (const juce::String& fileName);

// Writes the image there as a JPEG of quality 0.8, replacing a file of that name
// through a platform::ReplacingFile; false, the old file kept, when it could not be written.
bool saveAsJpegInAppData (const juce::Image& image, const juce::String& fileName);

} // namespace corvane
