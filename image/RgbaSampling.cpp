/*
 * Reads from a picture without changing it. sample gives the colour at a fractional position by
 * one of four methods, getDirectionAngle turns the channels of one pixel into an angle, and
 * getAlphaBoundsAbove scans for the extent of the pixels whose alpha passes a threshold.
 */
#include "image/SamplingKernels.h"
#include "image/SxImageRgbaBytes.h"

#include <cmath>

namespace sampling = corvane::sampling;

// Mode 0 takes the pixel at the truncated position, 1 interpolates between two rows and two
// columns, 2 applies cubic weights to a 4 x 4 neighbourhood, and any other value runs smoothCubic
// over the same neighbourhood. An empty picture gives a zero pixel.
void SxImageRgbaBytes::sample (SxRgbaPixel& out, float x, float y, int mode) const noexcept
{
    if (isEmpty())
    {
        out = {};
        return;
    }

    if (mode == 0)
    {
        out = getLinePointer ((int) sampling::clampCoordinate (y, height))[(int) sampling::clampCoordinate (x, width)];
        return;
    }

    if (mode == 1)
    {
        const auto ax = sampling::bilinearAxis (x, width);
        const auto ay = sampling::bilinearAxis (y, height);
        out = sampling::bilinear (getLinePointer (ay.i0), getLinePointer (ay.i1), ax, ay.f);
        return;
    }

    // Clamping comes before the split into whole and fractional parts, so x0 and fx describe the
    // same clamped position.
    x = sampling::clampCoordinate (x, width);
    y = sampling::clampCoordinate (y, height);
    const int x0 = (int) x, y0 = (int) y;
    const float fx = x - (float) x0, fy = y - (float) y0;

    int cols[4], rows[4];
    sampling::neighbourIndices (x0, width, cols);
    sampling::neighbourIndices (y0, height, rows);

    std::uint8_t result[4];

    if (mode == 2)
    {
        float wx[4], wy[4];
        sampling::cubicWeights (fx, wx);
        sampling::cubicWeights (fy, wy);

        // Each channel is a weighted sum of 16 bytes: four columns are combined by wx within a
        // row, then the four rows by wy.
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;

            for (int j = 0; j < 4; ++j)
            {
                const auto* row = reinterpret_cast<const std::uint8_t*> (getLinePointer (rows[j]));
                float rowSum = 0.0f;

                for (int i = 0; i < 4; ++i)
                    rowSum += wx[i] * (float) row[cols[i] * 4 + c];

                sum += wy[j] * rowSum;
            }

            result[c] = sampling::roundToByte (sum);
        }
    }
    else
    {
        for (int c = 0; c < 4; ++c)
        {
            float across[4];

            for (int j = 0; j < 4; ++j)
            {
                const auto* row = reinterpret_cast<const std::uint8_t*> (getLinePointer (rows[j]));
                across[j] = sampling::smoothCubic (row[cols[0] * 4 + c], row[cols[1] * 4 + c], row[cols[2] * 4 + c], row[cols[3] * 4 + c], fx);
            }

            result[c] = sampling::roundToByte (sampling::smoothCubic (across[0], across[1], across[2], across[3], fy));
        }
    }

    // result is indexed by byte position within the pixel, so its order must match the pixel's
    // member order.
    out = { result[0], result[1], result[2], result[3] };
}

float SxImageRgbaBytes::getDirectionAngle (float x, float y) const noexcept
{
    const auto fx = std::trunc (x), fy = std::trunc (y);
    // The range is tested on floats, before the conversion to int, so NaN and huge values end up
    // as the zero pixel and angle 0. Truncation makes -0.5 count as position 0.
    const auto p = (fx >= 0.0f && fy >= 0.0f && fx < (float) width && fy < (float) height) ? getPixel ((int) fx, (int) fy) : SxRgbaPixel();

    // The angle of the vector (R - B, G - A); a grey pixel has none and gives 0.
    return std::atan2 ((float) (p.g - p.a), (float) (p.r - p.b));
}

// The bounds are inclusive and the comparison strict, so threshold 255 finds nothing. In that case
// the starting values are returned, with each minimum at the picture's size and each maximum at 0,
// which marks the result as empty.
SxIntBounds SxImageRgbaBytes::getAlphaBoundsAbove (std::uint8_t threshold) const noexcept
{
    SxIntBounds b { width, height, 0, 0 };

    for (int y = 0; y < height && data != nullptr; ++y)
    {
        const auto* row = getLinePointer (y);

        for (int x = 0, xEnd = width; x < xEnd; ++x)
        {
            if (row[x].a > threshold)
            {
                b.minX = juce::jmin (b.minX, x);
                b.maxX = juce::jmax (b.maxX, x);
                b.minY = juce::jmin (b.minY, y);
                b.maxY = juce::jmax (b.maxY, y);
            }
        }
    }

    return b;
}
