/*
 * Scales a mask by another, pixel by pixel, within an optional rectangle whose right and bottom
 * edges are included.
 */
#include "image/PixelRules.h"
#include "image/SxImageAlphaByte.h"

#include <algorithm>
#include <cmath>

void SxImageAlphaByte::multiplyByMask (const SxImageAlphaByte* mask, const SxPixelRect* rect) noexcept
{
    if (isEmpty() || mask == nullptr || mask->isEmpty())
        return;

    // Clamped to both masks, so a rectangle reaching past either is safe.
    int left = 0, top = 0;
    int right = std::min (width, mask->width) - 1, bottom = std::min (height, mask->height) - 1;

    if (rect != nullptr)
    {
        // The negated comparison sends NaN to the low bound. A rectangle wholly outside leaves
        // left above right, so nothing is visited: at width 10, left = 20 becomes 10 and right
        // stays at 9.
        const auto clampEdge = [] (float v, int lo, int hi)
        { return ! (v > (float) lo) ? lo : (v >= (float) hi ? hi : (int) v); };
        left = clampEdge (rect->left, 0, right + 1);
        top = clampEdge (rect->top, 0, bottom + 1);
        right = clampEdge (rect->right, -1, right);
        bottom = clampEdge (rect->bottom, -1, bottom);
    }

    for (int y = top; y <= bottom; ++y)
    {
        std::uint8_t* d = getLinePointer (y);
        const std::uint8_t* m = mask->getLinePointer (y);

        // A mask value of 128 turns 200 into 100.39, stored as 100.
        for (int x = left; x <= right; ++x)
            d[x] = corvane::truncToByte ((float) m[x] / 255.0f * (float) d[x]);
    }
}
