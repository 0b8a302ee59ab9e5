#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Film-grain masks from fractal value noise. A row depends only on its own y plus the y
// offset, so a mask can be filled in bands of rows that join without a seam.
namespace corvane
{
// Fills every byte of the mask, its rows spread over the cores; grainSize / 15 x scale is
// the grain's size in pixels. A size of 0 or less gives the flat mask 127.
void generateGrainRows (SxImageAlphaByte* mask, float grainSize, float scale, int seed, float offsetX, float offsetY);

// The same for rowCount rows of width bytes starting at rows (stride bytes apart), the
// first of them being row firstRow of the mask.
void generateGrainRowRange (std::uint8_t* rows,
                            std::size_t stride,
                            int width,
                            int firstRow,
                            int rowCount,
                            float grainSize,
                            float scale,
                            int seed,
                            float offsetX,
                            float offsetY);

// generateGrainRows with offsets 0.
void generateGrain (SxImageAlphaByte* mask, float grainSize, float scale, int seed);

// The effects' grain step in one pass: the whole texture stretched over the whole picture
// (bilinear, or the box average over each pixel's source span) and every R, G and B byte
// moved by (mask byte - 127) x strength, truncated and clamped; alpha stays. The same bytes
// as drawScaled into a mask of the picture's size (mode 1 or 3) and applyGrainMask with it,
// without the mask.
void applyGrainTexture (SxImageRgbaBytes* picture, const SxImageAlphaByte& texture, bool bilinear, float strength);

// The stretched texture itself, made into a mask of the picture's size (which
// applyGrainTexture then takes as it is); false, the mask unwritten, when the texture or
// the mask is empty.
bool stretchGrainTexture (const SxImageAlphaByte& texture, bool bilinear, SxImageAlphaByte& mask);

// Fills rows firstRow .. firstRow + rowCount - 1 of the target (all rows from firstRow
// when rowCount is negative) from a thread of its own, which spreads them over the
// cores like generateGrainRows. Rows count from 0 at firstRow, plus
// offsetY: with offsetY = firstRow the band joins the rest of the mask without a seam.
// The target must outlive the thread.
class GenerateGrainThread : public juce::Thread
{
public:
    GenerateGrainThread();
    ~GenerateGrainThread() override;

    void run() override;

    SxImageAlphaByte* target = nullptr;
    float grainSize = 0.0f;
    float scale = 1.0f;
    std::int32_t seed = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int firstRow = 0;
    int rowCount = -1;

    JUCE_DECLARE_NON_COPYABLE (GenerateGrainThread)
};

} // namespace corvane
