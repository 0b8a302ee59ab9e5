#pragma once

#include "library/filters/CImgBridge.h"

#define cimg_display 0
#define cimg_verbosity 0
#include <CImg.h>

namespace corvane::test
{
// A tensor field of one tensor (a, b, c) everywhere.
inline CImgFloats constantField (int w, int h, float a, float b, float c)
{
    CImgFloats f ((unsigned) w, (unsigned) h, 1, 3);
    f.get_shared_channel (0).fill (a);
    f.get_shared_channel (1).fill (b);
    f.get_shared_channel (2).fill (c);
    return f;
}

} // namespace corvane::test
