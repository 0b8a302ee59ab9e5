#pragma once

#include "framework_changes/ImageFormats.h"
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

    // TIFF XResolution and YResolution in dots per inch (centimetres converted by
    // the ResolutionUnit); 0 when the file has none or gives no unit.
    float tiffResolutionX = 0.0f, tiffResolutionY = 0.0f;

    // Filled for names ending in "jpg" or "jpeg": the metadata and the turn applied.
    bool exifRead = false;
    ExifImageInfo exif;
    int appliedOrientation = 0;

    // Why no picture came, where the decoder could tell.
    DecodeFailure failure;
};

// The resolution in dots per inch that an opened picture carries: TIFF's tags,
// else the EXIF resolution by its unit, else the JFIF or PNG density; 72 where the
// file says nothing usable.
juce::Point<float> getPictureResolution (const LoadedPictureInfo& info);

// A resolution given per centimetre, as whole dots per inch: the figures stored per
// centimetre are roundings of inch resolutions (118 for 300, 28.35 for 72).
float dotsPerInchFromCentimetres (double perCentimetre);

// TIFF through libtiff, everything else through the system's format list, JPEG
// names turned upright by their EXIF orientation. A new picture with the caller's
// reference, or null.
SxImageRgbaBytes* loadImageFile (const juce::File& file, LoadedPictureInfo* info = nullptr);

// A picture shown small, such as a preset's thumbnail, decoded to fit a square of side
// pixels: a JPEG at the smallest of libjpeg's scales that still reaches the side, any
// form refused above maxThumbnailDecodePixels as decoded (ScopedThumbnailDecoding) or
// above maxThumbnailFileBytes of data, with the header checks of any picture; what is
// still larger than the square is shrunk (box average) to fit it. A null image for
// what is refused or broken. The stream form reads from its position on.
constexpr int64_t maxThumbnailFileBytes = int64_t (64) << 20;
juce::Image loadThumbnail (juce::InputStream& in, int side);
juce::Image loadThumbnail (const juce::File& file, int side);

// Whether the path ends, ignoring case, with "JPG", "PNG", "JPEG", "TIF" or "TIFF": a
// test of the name's last letters, so no dot is needed before them. The drop targets
// for pictures ask this of every dragged path.
bool hasPictureFileEnding (const juce::String& path);
bool anyHasPictureFileEnding (const juce::StringArray& paths);

// What a JPEG's frame header gives, read from the start of the file without
// decoding: the width and height ({0, 0} when the file is not a regular file holding a
// JPEG or the header is not within its first 256 KiB, or the bytes given) and, for Huffman coding, the
// fewest bytes a file of those sides can have (smallestHuffmanJpegBytes; 0 when
// there is no such floor). Only a hint: the decode checks the file on its own.
struct JpegFramePeek
{
    juce::Point<int> size;
    int64_t smallestFileBytes = 0;
};

JpegFramePeek peekJpegFrame (const juce::File& file);
JpegFramePeek peekJpegFrame (const void* data, size_t size);
juce::Point<int> peekJpegPictureSize (const juce::File& file);

// A new picture showing the source as an EXIF orientation (1..8) says it should be
// seen: 2 mirrored, 3 half turn, 4 flipped, 5 transposed, 6 quarter turn clockwise,
// 7 transversed, 8 quarter turn counter-clockwise. Null when memory is short.
SxImageRgbaBytes* createOrientedImage (const SxImageRgbaBytes& source, int orientation);

// Writes orientation 1 into every kept EXIF segment (APP1) of a JPEG's properties;
// true when any was changed.
bool resetExifOrientationInMarkers (juce::NamedValueSet& properties);

// Fits an inclusive rectangle into a box keeping its top-left corner and aspect;
// it never grows.
SxPixelRect fitRectInRect (SxPixelRect source, SxPixelRect box);

} // namespace corvane
