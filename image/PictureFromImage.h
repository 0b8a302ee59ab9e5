#pragma once

#include <juce_graphics/juce_graphics.h>

class SxImageAlphaByte;
class SxImageRgbaBytes;

namespace corvane
{
// The loaders' last step: a decoded framework image as a new picture (caller's
// reference), or null for a null image or when memory is short.
SxImageRgbaBytes* newPictureFrom (const juce::Image& image);

// Takes over the picture's reference and answers a new mask of its colour bytes' integer
// mean in its place; null for a null picture or when memory is short.
SxImageAlphaByte* newGreyMaskReplacing (SxImageRgbaBytes* picture);
} // namespace corvane
