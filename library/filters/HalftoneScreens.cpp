/*
 * Turns continuous tones into dots by comparing colour bytes with thresholds, taken either from a
 * generated dot cell or from a supplied mask. For generated cells, a spot function gives each cell
 * position a value, buildThresholdMatrix turns those values into bytes, and halftoneScreen tiles
 * the matrix over the picture at each channel's angle, averaging several comparisons per pixel.
 * The matrix is finished before the row bands start and is only read by them, and each band writes
 * its own rows.
 */
#include "library/filters/HalftoneScreens.h"

#include "image/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace corvane
{
namespace
{
    // The value function receives x and y from -1 to 1 with the cell's centre at 0. Balanced means
    // its values serve directly as thresholds; otherwise only their order counts.
    struct SpotFunction
    {
        const char* name;
        double (*value) (double x, double y);
        bool balanced;
    };

    // Rows are picked by index, so their order must follow HalftoneSpot and their number
    // halftoneSpotCount.
    const SpotFunction spotFunctions[halftoneSpotCount] = {
        { "Round", [] (double x, double y)
          { return 1.0 - (x * x + y * y); },
          false },
        { "Line", [] (double, double y)
          { return std::abs (y); },
          false },
        { "Diamond", [] (double x, double y)
          {
              // The result is the share of the cell lying closer to the centre in |x| + |y|: 0 at
              // the centre, 0.5 where both branches meet at s = 1, and 1 in the corner at s = 2.
              // That even spread is why this spot needs no ranking.
              const double s = std::abs (x) + std::abs (y);
              return s <= 1.0 ? s * s / 2.0 : (2.0 * s * s - 4.0 * (s - 1.0) * (s - 1.0)) / 4.0;
          },
          true },
        { "PS Square (Euclidean Dot)", [] (double x, double y)
          {
              // Inside the diamond the value falls from 1 at the centre and never goes below 0;
              // outside it never exceeds 0 and reaches -1 in the corners. Dots thus grow from the
              // centre first and then close in on the corners.
              const double a = std::abs (x), b = std::abs (y);
              return a + b <= 1.0 ? 1.0 - (a * a + b * b) : (a - 1.0) * (a - 1.0) + (b - 1.0) * (b - 1.0) - 1.0;
          },
          false },
        { "PS Diamond", [] (double x, double y)
          {
              const double a = std::abs (x), b = std::abs (y);

              // Round contours near the centre, where the value is 1.
              if (a + b <= 0.75)
                  return 1.0 - (a * a + b * b);

              // In this middle band b counts for only 0.76 of a, so the contours reach further
              // along y than along x.
              if (a + b <= 1.23)
                  return 1.0 - (0.76 * b + a);

              // Near the corners the value depends on the distance to the corner, where it is -1.
              return (a - 1.0) * (a - 1.0) + (b - 1.0) * (b - 1.0) - 1.0;
          },
          false },
    };

    // The % operator keeps the sign of v, so -1 with w = 8 gives -1, which is moved to 7. Needs w
    // above 0.
    inline int wrap (int v, int w) noexcept
    {
        const int m = v % w;
        return m < 0 ? m + w : m;
    }

    // Sine and cosine of one angle, worked out once per channel rather than per pixel.
    struct Screen
    {
        float sine, cosine;
    };

    Screen screenAt (float degrees) noexcept
    {
        const float radians = (float) (degrees * 3.14159265358979323846 / 180.0);
        return { std::sin (radians), std::cos (radians) };
    }

    // Rotates the oversampled position and rounds it to the nearest cell. Floor is needed because
    // coordinates turn negative: at 45 degrees, bigX 10, bigY 0 and w 8, u is 7 and v is -7, which
    // wraps to 1.
    inline void screenPosition (const Screen& s, int bigX, int bigY, int w, int& u, int& v) noexcept
    {
        u = wrap ((int) std::floor (s.sine * (float) bigY + s.cosine * (float) bigX + 0.5f), w);
        v = wrap ((int) std::floor (s.cosine * (float) bigY - s.sine * (float) bigX + 0.5f), w);
    }

} // namespace

const char* getHalftoneSpotName (int spotIndex) noexcept
{
    // Any index gives a valid name; the string is a literal, so the caller must not free it.
    return spotFunctions[std::clamp (spotIndex, 0, halftoneSpotCount - 1)].name;
}

std::unique_ptr<std::uint8_t[]> buildThresholdMatrix (int spotIndex, int w)
{
    const auto& spot = spotFunctions[std::clamp (spotIndex, 0, halftoneSpotCount - 1)];
    w = std::clamp (w, 1, halftoneMaxMatrixSide);
    const std::size_t cells = (std::size_t) w * (std::size_t) w;
    auto matrix = std::make_unique<std::uint8_t[]> (cells);
    // Each value carries its cell index, because sorting would otherwise lose the position.
    std::vector<std::pair<double, std::size_t>> values (cells);

    // Columns and rows map to -1 .. 1 with both ends included: a side of 5 samples -1, -0.5, 0,
    // 0.5 and 1.
    for (int y = 0; y < w; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // A one-cell matrix samples the cell centre.
            const double sx = w > 1 ? ((double) x / (double) (w - 1) - 0.5) * 2.0 : 0.0;
            const double sy = w > 1 ? ((double) y / (double) (w - 1) - 0.5) * 2.0 : 0.0;
            const std::size_t index = (std::size_t) y * (std::size_t) w + (std::size_t) x;
            values[index] = { std::clamp (spot.value (sx, sy), -1.0, 1.0), index };
        }
    }

    if (spot.balanced)
    {
        // Scaling by 254 rather than 255 keeps every threshold below 255, so a full byte passes
        // everywhere; 0.5 becomes 127.
        for (const auto& [value, index] : values)
            matrix[index] = (std::uint8_t) (int) (value * 254.0);

        return matrix;
    }

    // Symmetric spots yield many equal values; a stable sort leaves those in row order, so the
    // matrix is fully determined.
    std::stable_sort (values.begin(), values.end(), [] (const auto& a, const auto& b)
                      { return a.first < b.first; });

    // Ranks spread the thresholds evenly, so the share of cells passed follows the tone. With 256
    // cells the last rank gives 255 x 255 / 256 = 254. Even at the largest side, the product stays
    // below 2^32.
    for (std::size_t i = 0; i < cells; ++i)
        matrix[values[i].second] = (std::uint8_t) (i * 255 / cells);

    return matrix;
}

void halftoneScreen (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float cellWidth, int oversample, int screenType, int spotIndex)
{
    if (source == nullptr || destination == nullptr || source->isEmpty() || destination->isEmpty())
        return;

    // The settings live in this call, so render and thumbnail threads may screen at once.
    oversample = std::clamp (oversample, 1, halftoneMaxOversample);
    // The argument order matters: std::max returns its first argument when the second is NaN, so a
    // NaN width becomes 1.
    const float cell = std::min (std::max (1.0f, std::abs (cellWidth)), (float) halftoneMaxMatrixSide);
    // The matrix side counts oversampled steps: a cell of 6.5 with an oversample of 4 gives 26.
    const int w = std::clamp ((int) std::lround (cell * (float) oversample), 1, halftoneMaxMatrixSide);

    float angles[3] = { 15.0f, 75.0f, 0.0f };

    if (screenType == 0)
        angles[1] = angles[2] = 15.0f;
    else if (screenType == 3)
        angles[0] = angles[1] = angles[2] = 45.0f;

    const Screen screens[3] = { screenAt (angles[0]), screenAt (angles[1]), screenAt (angles[2]) };
    const bool oneScreen = angles[0] == angles[1] && angles[1] == angles[2];
    const auto matrixOwner = buildThresholdMatrix (spotIndex, w);
    const std::uint8_t* matrix = matrixOwner.get();

    const int width = std::min (source->getWidth(), destination->getWidth());
    const int height = std::min (source->getHeight(), destination->getHeight());
    // An oversample of 4 gives h = 2 and weights 1 2 3 2 1, which add up to 9 = (h + 1)^2 per axis
    // and 81 over both. An oversample of 1 leaves a single comparison, hence plain 0 or 255.
    const int h = oversample / 2;
    const unsigned divisor = (unsigned) ((h + 1) * (h + 1) * (h + 1) * (h + 1));

    // Tent weights per offset, and the wrapped matrix columns and rows of each offset.
    std::vector<unsigned> tent ((std::size_t) (2 * h + 1));

    for (int d = -h; d <= h; ++d)
        tent[(std::size_t) (d + h)] = (unsigned) (h + 1 - std::abs (d));

    forEachRowBand (height, 1, [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const SxRgbaPixel* in = source->getLinePointer (y);
                            SxRgbaPixel* out = destination->getLinePointer (y);
                            const int bigY = y * oversample;

                            for (int x = 0; x < width; ++x)
                            {
                                const int bigX = x * oversample;
                                const std::uint8_t channels[3] = { in[x].r, in[x].g, in[x].b };
                                std::uint8_t results[3];
                                int u = 0, v = 0;

                                for (int c = 0; c < 3; ++c)
                                {
                                    // With equal angles, the position found for red is reused,
                                    // which is why u and v live outside the channel loop.
                                    if (c == 0 || ! oneScreen)
                                        screenPosition (screens[c], bigX, bigY, w, u, v);

                                    const std::uint8_t value = channels[c];
                                    unsigned sum = 0;

                                    for (int dy = -h; dy <= h; ++dy)
                                    {
                                        // Wrapping lets the tent cross the matrix edge and go on
                                        // at the opposite side, so tiles join without a seam.
                                        const std::uint8_t* matrixRow = matrix + (std::size_t) wrap (v + dy, w) * (std::size_t) w;
                                        // Folding 255 in here leaves one division at the end:
                                        // passing weights of 40 out of 81 give 125.
                                        const unsigned rowWeight = 255u * tent[(std::size_t) (dy + h)];

                                        for (int dx = -h; dx <= h; ++dx)
                                            if (value > matrixRow[wrap (u + dx, w)])
                                                sum += rowWeight * tent[(std::size_t) (dx + h)];
                                    }

                                    results[c] = (std::uint8_t) (sum / divisor);
                                }

                                out[x] = { in[x].a, results[0], results[1], results[2] };
                            }
                        } });
}

void thresholdByMask (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, const SxImageAlphaByte* thresholdMask)
{
    if (source == nullptr || destination == nullptr || thresholdMask == nullptr || source->isEmpty() || destination->isEmpty() || thresholdMask->isEmpty())
        return;

    const int width = std::min (source->getWidth(), destination->getWidth());
    const int height = std::min (source->getHeight(), destination->getHeight());

    forEachRowBand (height, 1, [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const SxRgbaPixel* in = source->getLinePointer (y);
                            SxRgbaPixel* out = destination->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                            {
                                // Where sample leaves t unwritten, the threshold is 0 and every
                                // non-zero byte becomes 255.
                                std::uint8_t t = 0;
                                thresholdMask->sample (t, (float) x, (float) y, 3);
                                // The comparison is strict, so a byte of 0 stays 0 under any
                                // threshold and a threshold of 255 lets nothing pass.
                                const auto level = [t] (std::uint8_t v) { return v > t ? (std::uint8_t) 255 : (std::uint8_t) 0; };
                                out[x] = { in[x].a, level (in[x].r), level (in[x].g), level (in[x].b) };
                            }
                        } });
}

} // namespace corvane
