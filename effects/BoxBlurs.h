#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>
#include <functional>

// Box blurs whose box is clipped at the picture's border: every output is the mean of the
// pixels of its box that lie inside the picture. Source and destination may be the same
// picture; the blur works over the overlap of the two.
namespace corvane
{
class BlurWorkspace;

// Radius r = trunc(radius + 0.5); a radius below 1 copies. All four bytes are averaged.
void boxBlurRgba (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius);

// The same for masks; with a region only the destination bytes inside it are written,
// while the boxes read the whole source around them.
void boxBlurAlpha (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, const SxPixelRect* region = nullptr);

// What becomes of a row written over by its blur: row is picture row y and holds either its
// original bytes (row == original) or its blurred ones (row == blurred), and takes the
// result; original holds the row's bytes from before any blur, blurred its blur.
using BoxRowCombine = std::function<void (int y, const std::uint8_t* original, const std::uint8_t* blurred, std::uint8_t* row)>;

// boxBlurRgba of the picture onto itself (passes 1), or two of them in a row (passes 2),
// with the same bytes; each row then goes through combine when one is given. Instead of a
// copy of the picture the rows are overwritten in order, and only the rows a box still
// reaches are kept aside: about 1.5 x radius rows for one blur; for two, stripes of
// max (512, 8 x radius) rows go through two buffers of about that height. A radius below 1
// does nothing. The rows aside come from the workspace when one is given (it keeps them
// for the next blur), else from buffers of the call's own.
void boxBlurRgbaInPlace (SxImageRgbaBytes& picture, float radius, int passes, const BoxRowCombine& combine = {}, BlurWorkspace* workspace = nullptr);
// boxBlurRgba of src (not dst) whose rows go through combine into dst: combine (y, dst row,
// blurred row, dst row) writes dst's row y from what it held and the blur. A radius below 1
// does nothing.
void boxBlurRgbaCombined (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, const BoxRowCombine& combine);
void boxBlurAlphaInPlace (SxImageAlphaByte& mask, float radius, int passes, const BoxRowCombine& combine = {}, BlurWorkspace* workspace = nullptr);

// The box mean floor (sum / count) of count bytes by a multiplication: with
// m = 2^55 / count + 1, m * count = 2^55 + e with 0 < e <= count, so sum * m / 2^55 exceeds
// sum / count by sum * e / (count * 2^55) <= 255 * count^2 / (count * 2^55), less than
// 1 / count while 255 * count^2 < 2^55; and sum * m <= 255 * 2^55 + 255 * count < 2^64.
// Larger counts get 0: divide instead.
namespace boxmean
{
    constexpr int shift = 55;
    constexpr std::int64_t largestCount = 11000000;
    static_assert (255 * largestCount * largestCount < (std::int64_t (1) << shift));

    constexpr std::uint64_t reciprocal (std::int64_t count) noexcept
    {
        return count >= 1 && count <= largestCount ? (std::uint64_t (1) << shift) / (std::uint64_t) count + 1 : 0;
    }

    constexpr std::uint8_t divide (std::uint64_t sum, std::uint64_t reciprocalOfCount) noexcept
    {
        return (std::uint8_t) ((sum * reciprocalOfCount) >> shift);
    }
} // namespace boxmean

} // namespace corvane
