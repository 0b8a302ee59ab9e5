#pragma once

#include "image/SxImageRgbaBytes.h"

namespace corvane
{
// The size of a width x height picture fitted into a box of those pixels, keeping its
// ratio: the limiting side fills the box, the other is truncated, each at least 1.
juce::Point<int> fitPictureSize (int width, int height, int boxWidth, int boxHeight) noexcept;

// The size of a width x height picture fitted into the box by aspectFitRect, inclusive
// corners (the 0..1300 box gives 1301 pixels): a picture 1 pixel wide or high keeps its
// own size, and one whose shape that fit grossly loses (fitKeepsShape) is fitted by its
// sides.
juce::Point<int> workingPictureSize (int width, int height, SxPixelRect box) noexcept;

// The preview-size copy of a picture at workingPictureSize (resampling mode 1, or 3 for
// box averaging). The caller's reference, or null when memory is short.
SxImageRgbaBytes* createWorkingPicture (const SxImageRgbaBytes& full, SxPixelRect box, int resampleMode);

// The scale the layers multiply their pixel sizes by: the picture's longer side / 1024.
float renderScaleFor (const SxImageRgbaBytes& picture) noexcept;

} // namespace corvane
