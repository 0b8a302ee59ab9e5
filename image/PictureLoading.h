#pragma once

#include "image/ExifReader.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
// What opening a picture file found besides its pixels.
struct LoadedPictureInfo
{
    bool isTiff = false;

    // The framework image's properties ("resX", "resY", kept JPEG markers); empty
    // for TIFF. When the picture was turned by its EXIF orientation, the kept EXIF
    // segment says orientation 1, so a saved copy is not turned twice.
    juce::NamedValueSet properties;

    // TIFF XResolution and YResolution; 0 when the file has none.
    float tiffResolutionX = 0.0f, tiffResolutionY = 0.0f;

    // Filled for names ending in "jpg" or "jpeg": the metadata and the turn applied.
    bool exifRead = false;
    ExifImageInfo exif;
    int appliedOrientation = 0;
};

// TIFF through libtiff, everything else through the system's format list, JPEG
// names turned upright by their EXIF orientation. A new picture with the caller's
// reference, or null.
SxImageRgbaBytes* loadImageFile (const juce::File& file, LoadedPictureInfo* info = nullptr);

// A new picture showing the source as an EXIF orientation (1..8) says it should be
// seen: 2 mirrored, 3 half turn, 4 flipped, 5 transposed, 6 quarter turn clockwise,
// 7 transversed, 8 quarter turn counter-clockwise. Null when memory is short.
SxImageRgbaBytes* createOrientedImage (const SxImageRgbaBytes& source, int orientation);

// Writes orientation 1 into every kept EXIF segment ("Marker"+k = 225) of a
// framework image's properties; true when any was changed.
bool resetExifOrientationInMarkers (juce::NamedValueSet& properties);

// Fits an inclusive rectangle into a box keeping its top-left corner and aspect;
// it never grows.
SxPixelRect fitRectInRect (SxPixelRect source, SxPixelRect box);

} // namespace corvane
