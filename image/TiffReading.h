#pragma once

#include "image/PictureLoading.h"

namespace corvane
{
// A TIFF file's picture through libtiff, its resolution put into info; null with the
// reason noted (noteDecodeFailure) when there is none. The caller has checked that the
// file is a regular one.
SxImageRgbaBytes* loadTiff (const juce::File& file, LoadedPictureInfo* info);

} // namespace corvane
