#pragma once

#include "effects/MoreBlurs.h"
#include "image/SxImageAlphaByte.h"
#include "library/filters/BevelProfiles.h"

#include <cstdint>

// Mask-shaping building blocks: a cone-shaped ramp around the boundary of a mask, a
// blur-based soft edge, an integer Gaussian kernel, run lengths along a line, and the
// copy of a 16-bit plane. A mask pixel counts as set from 128 on.
namespace corvane
{
// Boundary flags of one row: 255 where the pixel is set and one of its eight neighbours
// is not; neighbours beyond the row's ends are not considered.
void markBoundaryRow (std::uint8_t* out, const std::uint8_t* previous, const std::uint8_t* current, const std::uint8_t* next, int length) noexcept;

// The larger of the source and a ramp falling from 255 at the boundary to 0 at radius
// pixels (cone entries with half-pixel offsets). Outward grows the mask; inward (false)
// gives 0 outside and a ramp rising to 255 at depth radius inside. With a profile each
// byte v of that result becomes the profile of v / 255 at its pixel (scale 1) as a byte,
// before the inward map's inversion. Source and target may be the same mask and must
// have one size; the source is never written. A radius of 0 or less copies; a radius
// beyond the picture's sides needs no larger table than the picture itself.
void distanceMap (const SxImageAlphaByte* source, SxImageAlphaByte* target, int radius, bool outward, const SxBevelCallback* profile = nullptr);

// The same ramp (profile included) restricted to one side of the boundary: outward keeps
// only the ramp outside the mask (inside 0); inward gives the inward ramp, highest at the
// boundary and 0 from depth radius on, with 0 outside the mask.
void distanceMapMasked (const SxImageAlphaByte* source, SxImageAlphaByte* target, int radius, bool outward, const SxBevelCallback* profile = nullptr);

// The source blurred by radius; then every byte strictly between 0 and 255 goes through
// the profile, or without one every non-zero byte becomes 255.
void softEdgeMask (const SxImageAlphaByte* source, SxImageAlphaByte* target, int radius, const SxBevelCallback* profile = nullptr);

// A new array of 2 half + 1 entries (255 at the centre, exp(-i^2 / 2 sigma^2) x 255
// truncated) returned by its centre; the caller deletes [] (result - half). Half is at
// most maxGaussianKernelHalf, wider than any side the mask blurs need (an infinite sigma
// gives that many entries of 255 each side); a NaN sigma gives half 0.
constexpr int maxGaussianKernelHalf = 65536;
int* makeGaussianKernel255 (double sigma, int& half);

struct RunLengthPair
{
    std::int32_t remaining = 0;
    std::int32_t value = 0;
};

// For count bytes step apart, each position's remaining run length (itself included)
// and value. Returns the position after the last pair written.
RunLengthPair* runLengthsAlongLine (const std::uint8_t* first, RunLengthPair* out, int step, int count) noexcept;

// The whole plane when the sizes match, otherwise the overlap of both.
void copyShortPlane (ShortPlane& target, const ShortPlane& source) noexcept;

// The same ramp on band rows [firstRow, endRow) only; used to check that the bands give
// the whole-picture result. The reach is the radius cut to width - 1 and height - 1; the
// cone table holds reach.x + 1 entries a row and reach.y + 1 rows.
namespace detail
{
    struct ConeReach
    {
        int x, y;
    };

    void distanceRampRows (const std::uint8_t* source, const std::uint8_t* boundary, std::uint8_t* target, int width, int height, ConeReach reach, const std::uint8_t* cone, int firstRow, int endRow);
} // namespace detail

} // namespace corvane
