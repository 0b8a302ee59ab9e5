/*
 * Clones a byte mask and mixes another mask into it in 256ths, over the area both share from their
 * top left corners.
 */
#include "image/ParallelRows.h"
#include "image/SxImageAlphaByte.h"

#include <algorithm>

SxImageAlphaByte* SxImageAlphaByte::clone() const noexcept
{
    auto* copy = create (width, height);

    if (copy != nullptr)
        copy->copyFrom (this);

    return copy;
}

void SxImageAlphaByte::blendWith (const SxImageAlphaByte* other, float t)
{
    if (other == nullptr || isEmpty() || other->isEmpty())
        return;

    // Values of t outside 0 to 1 extrapolate, and the result is clamped to a byte; limiting e to
    // 65536 keeps the products within int. With t = 0.5, 200 and 100 give (200 * 128 + 100 * 128 +
    // 127) >> 8 = 150.
    const int e = (int) std::clamp (t * 256.0f, -65536.0f, 65536.0f);
    const int keep = 256 - e;
    const int w = std::min (width, other->width), h = std::min (height, other->height);

    corvane::parallelRows (h, w, [&] (int first, int end)
                           {
                               for (int y = first; y < end; ++y)
                               {
                                   auto* d = getLinePointer (y);
                                   const auto* s = other->getLinePointer (y);

                                   for (int x = 0; x < w; ++x)
                                       d[x] = (std::uint8_t) std::clamp ((d[x] * keep + s[x] * e + 127) >> 8, 0, 255);
                               } });
}
