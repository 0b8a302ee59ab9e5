#pragma once

#include "image/SxImageAlphaByte.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Film-grain masks from fractal value noise. A row depends only on its own y plus the y
// offset, so a mask can be filled in bands of rows that join without a seam.
namespace corvane
{
// Fills every byte of the mask; grainSize / 15 x scale is the grain's size in pixels.
// A size of 0 or less gives the flat mask 127.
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

// Fills the whole mask, its rows spread over the cores; the result equals one
// generateGrainRows call with offsets 0.
void generateGrain (SxImageAlphaByte* mask, float grainSize, float scale, int seed);

// Fills rows firstRow .. firstRow + rowCount - 1 of the target (all rows from firstRow
// when rowCount is negative) on a thread of its own. Rows count from 0 at firstRow, plus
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
