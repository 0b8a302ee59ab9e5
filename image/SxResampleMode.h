#pragma once

// Resampling modes shared by the picture and mask operations (passed as int).
namespace SxResampleMode
{
constexpr int nearest = 0;
constexpr int bilinear = 1;
constexpr int bicubic = 2;
constexpr int boxAverage = 3;
constexpr int boxOrBilinear = 4; // box average when shrinking, bilinear when enlarging
constexpr int none = 50; // leaves the new buffer zero-filled
} // namespace SxResampleMode
