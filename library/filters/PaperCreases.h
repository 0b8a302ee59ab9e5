#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPixelRect.h"
#include "library/filters/SxCreaseData.h"
#include "library/filters/geometry/SxSegment.h"
#include "library/filters/lighting/SxHeightField.h"

#include <juce_core/juce_core.h>

#include <vector>

// Paper creases and folds drawn into height fields that a lighting step turns into
// shading: each segment raises or lowers a ridge, a one-sided fold or a groove along its
// line, roughened by value noise and an optional paper texture.
namespace corvane
{
// The heights the renderers write: width x height floats, row by row, owned by the
// caller. Null data (an absent second field) is skipped.
struct CreaseHeights
{
    float* data = nullptr;
    int width = 0, height = 0;

    CreaseHeights() noexcept = default;
    CreaseHeights (float* heights, int w, int h) noexcept : data (heights), width (w), height (h) {}
    // A height field's own heights; a null field is an absent one.
    CreaseHeights (SxHeightField* field) noexcept
        : data (field != nullptr ? field->getData() : nullptr), width (field != nullptr ? field->getWidth() : 0), height (field != nullptr ? field->getHeight() : 0)
    {
    }

    bool isEmpty() const noexcept { return data == nullptr || width <= 0 || height <= 0; }
};

using SxSegmentList = std::vector<SxSegment>;
using SxCreaseStyleList = std::vector<SxCreaseData>;

// Every crease (segment i with style i) added to heights and, where the type says, to the
// second field (same size, or empty). Rows are split into one disjoint band per
// processor (getCpuCount); the result does not depend on the count.
void renderCreases (CreaseHeights heights, CreaseHeights second, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture);

// The same, limited to the inclusive band rectangle.
void renderCreasesRows (CreaseHeights heights, CreaseHeights second, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture, SxPixelRect band);

// One ridge with the style's raw values: reach max(W, H) x width, strength depth.
void renderCreaseRidge (const SxSegment& segment, CreaseHeights heights, SxCreaseData style, const SxImageAlphaByte* paperTexture);

// The corner-fold styles (type 3) of the lists: each line is extended to the picture's
// border, the smaller side is cleared to transparent black in picture, the flap is marked
// red in flap (same size as picture) and the fold raised in heights (picture's size).
void renderCreaseFolds (SxImageRgbaBytes* picture, SxImageRgbaBytes* flap, CreaseHeights heights, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture, float foldFraction);

// Draws one band of renderCreases with its own copies of the lists.
class PaperCreaseThread : public juce::Thread
{
public:
    PaperCreaseThread (CreaseHeights heights, CreaseHeights second, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture, SxPixelRect band);
    void run() override;

private:
    CreaseHeights heightsValue, secondValue;
    SxSegmentList segmentList;
    SxCreaseStyleList styleList;
    const SxImageAlphaByte* texture;
    SxPixelRect bandRect;
};

} // namespace corvane
