/*
 * Builds small pictures and masks for image tests, from listed values, a position formula or one
 * fill value. Each builder hands its new image straight to a Retained pointer and returns that, so
 * callers never delete it.
 */
#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <initializer_list>
#include <vector>

namespace corvane::test
{
using PicturePtr = Retained<SxImageRgbaBytes>;
using MaskPtr = Retained<SxImageAlphaByte>;

// A picture from its pixels in reading order.
inline PicturePtr makePicture (int width, int height, std::initializer_list<SxRgbaPixel> pixels)
{
    PicturePtr picture (new SxImageRgbaBytes (width, height));
    int i = 0;
    // Pixels go in through a running index with no bounds check, so the list must not exceed width
    // * height entries.
    for (auto p : pixels)
        picture->getData()[i++] = p;
    return picture;
}

// A picture whose every byte differs from its neighbours', so misplaced pixels show.
inline PicturePtr makePattern (int width, int height)
{
    PicturePtr picture (new SxImageRgbaBytes (width, height));
    // Channels are in A, R, G, B order: x = 1, y = 0 gives 8, 31, 55, 111.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->setPixel ({ (std::uint8_t) (x * 7 + y * 13 + 1),
                                 (std::uint8_t) (x * 31 + y * 3),
                                 (std::uint8_t) (x * 5 + y * 17 + 50),
                                 (std::uint8_t) (x * 11 + y * 29 + 100) },
                               x,
                               y);
    return picture;
}

inline MaskPtr makeMask (int width, int height, std::initializer_list<int> values)
{
    MaskPtr mask (new SxImageAlphaByte (width, height));
    int i = 0;
    // Row by row like makePicture and equally unchecked; the cast keeps the low 8 bits, so 256
    // becomes 0.
    for (auto v : values)
        mask->getData()[i++] = (std::uint8_t) v;
    return mask;
}

inline MaskPtr makeMaskPattern (int width, int height)
{
    MaskPtr mask (new SxImageAlphaByte (width, height));
    // Values wrap at 256: x = 7, y = 0 gives 259, stored as 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask->setValue ((std::uint8_t) (x * 37 + y * 11), x, y);
    return mask;
}

inline PicturePtr filled (int width, int height, SxRgbaPixel value)
{
    PicturePtr picture (new SxImageRgbaBytes (width, height));
    picture->fill (value);
    return picture;
}

} // namespace corvane::test

// GoogleTest calls this to show pixels in failed comparisons; the int casts make channels print as
// numbers, not characters.
inline void PrintTo (const SxRgbaPixel& p, std::ostream* os)
{
    *os << "(A" << (int) p.a << " R" << (int) p.r << " G" << (int) p.g << " B" << (int) p.b << ")";
}
