/*
 * Copies pictures and masks between interleaved pixel rows and CImg's separate colour planes, and
 * runs CImg's algorithms on the planes. The filters that use planes work on a copy and write the
 * picture back as their last step, so an exception on the way leaves it as it was. The two
 * watersheds chain the helpers: a gradient is taken, its quiet minima become seeds, and the seeds'
 * smoothed values flood the regions between them. Sizes are checked before a copy from CImg writes
 * its first pixel.
 */
#include "library/filters/CImgBridge.h"

#include "effects/LocalContrast.h"

// Both macros must be set before CImg.h is included: they drop its window code and keep its
// exceptions from printing messages.
#define cimg_display 0
#define cimg_verbosity 0
#include <CImg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace corvane
{
using namespace cimg_library;

namespace
{
    void requireSize (const int cimgWidth, const int cimgHeight, const int spectrum, const int wantedSpectrum, const int width, const int height)
    {
        // The CImg image's width is the row stride: it may be wider, never smaller.
        if (cimgWidth < width || cimgHeight < height || spectrum < wantedSpectrum)
            throw std::invalid_argument ("CImg image smaller than the target picture");
    }

    // Extra channels in the source are accepted and ignored; only too few of them throw.
    template <typename T>
    void requireFits (const CImg<T>& source, const int channels, const int width, const int height)
    {
        requireSize (source.width(), source.height(), source.spectrum(), channels, width, height);
    }

    // Three float planes of byte / 255.
    void cimgFloatFromRgba (CImgFloats& target, const SxImageRgbaBytes* image)
    {
        const int w = image->getWidth(), h = image->getHeight();
        target.assign ((unsigned) w, (unsigned) h, 1, 3);

        for (int y = 0; y < h; ++y)
        {
            const auto* src = image->getLinePointer (y);
            // CImg stores x fastest, then y, z and channel, so one row of one plane is contiguous
            // and can be indexed by x from these pointers.
            float* r = target.data (0, y, 0, 0);
            float* g = target.data (0, y, 0, 1);
            float* b = target.data (0, y, 0, 2);

            for (int x = 0; x < w; ++x)
            {
                r[x] = (float) src[x].r / 255.0f;
                g[x] = (float) src[x].g / 255.0f;
                b[x] = (float) src[x].b / 255.0f;
            }
        }
    }

    // With opaque false the target's own alpha survives, since the three planes carry none.
    void writeFloatPlanes (const CImgFloats& source, SxImageRgbaBytes* image, const bool opaque)
    {
        const int w = image->getWidth(), h = image->getHeight();
        requireFits (source, 3, w, h);

        for (int y = 0; y < h; ++y)
        {
            auto* dst = image->getLinePointer (y);
            const float* r = source.data (0, y, 0, 0);
            const float* g = source.data (0, y, 0, 1);
            const float* b = source.data (0, y, 0, 2);

            for (int x = 0; x < w; ++x)
            {
                dst[x].r = byteFromScaledFloat (r[x] * 255.0f);
                dst[x].g = byteFromScaledFloat (g[x] * 255.0f);
                dst[x].b = byteFromScaledFloat (b[x] * 255.0f);

                if (opaque)
                    dst[x].a = 255;
            }
        }
    }

    float percentOfLargestSide (const float sigma, const int width, const int height)
    {
        // A sigma of -2 on an 800 x 600 picture becomes 2 x 800 / 100 = 16 pixels.
        return sigma >= 0.0f ? sigma : -sigma * (float) std::max (width, height) / 100.0f;
    }

    // Sampling step of one axis for a grid given as 1.5 gave it: cells, or a percentage
    // of the axis when negative. A grid finer than one cell a pixel samples every pixel.
    float bilateralSampling (const float grid, const int axis)
    {
        // The sign is flipped before the choice. A grid of -20 gives 20 cells, so an axis of 640
        // is sampled every 32 pixels; a grid of 5 gives floor (640 x 5 / 100) = 32 cells, a step
        // of 20. A grid of 0 ends as one cell across the axis. The inner clamp bounds the value,
        // the outer one keeps the step at 1 or more.
        const double g = std::trunc (std::clamp (-(double) grid, -1.0e9, 1.0e9));
        const double cells = std::clamp (g >= 0.0 ? g : std::floor ((double) axis * -g / 100.0), 1.0, (double) axis);
        return (float) axis / (float) cells;
    }

    // The bilateral grid CImg builds for these settings, in cells (sampling z is 1 and
    // sigma z the spatial sigma, as blur_bilateral is called below): settings whose grid
    // outgrows both a floor and a multiple of the picture's pixels are refused.
    bool bilateralGridFits (const int w, const int h, const float sigma, const float sigmaRange, const float sx, const float sy, const float delta, const float sr)
    {
        const auto padding = [] (double derived)
        { return 2.0 * derived + 1.0; };
        // A negative range sigma is a percentage of the guide's value range, so it has to be
        // resolved with this pass's delta before it can be compared with the sampling step.
        const double range = sigmaRange >= 0.0f ? sigmaRange : -(double) sigmaRange * delta / 100.0;
        const double px = padding (sigma / sx), py = padding (sigma / sy), pz = padding (sigma), pr = padding (range / sr);

        // The spatial z padding is tested here although the cell count below leaves it out.
        if (std::max ({ px, py, pz, pr }) > 1.0e9)
            return false;

        // Computed in double so that large settings cannot overflow an integer. The floor of
        // 16,777,216 cells decides for pictures up to 512 x 512 = 262,144 pixels; above that, 64
        // cells a pixel is the larger limit.
        const double cells = ((w - 1) / sx + 1.0 + 2.0 * px) * ((h - 1) / sy + 1.0 + 2.0 * py) * (delta / sr + 1.0 + 2.0 * pr) * 2.0;
        return cells <= std::max (double (1 << 24), 64.0 * (double) w * (double) h);
    }

    // Replaces the image with its gradient magnitude, working on each channel separately. The
    // number in scheme goes straight to CImg's get_gradient.
    void gradientMagnitude (CImgFloats& image, const float sigma, const float power, const bool normalise, const int scheme)
    {
        if (image.is_empty())
            return;

        if (sigma > 0.0f)
            image.blur (sigma, sigma, 0.0f, 1, false);

        // The derivatives land in new images, which is why the loop below can overwrite the input
        // while it reads them.
        const CImgList<float> g = image.get_gradient ("xy", scheme);
        const float* gx = g[0].data();
        const float* gy = g[1].data();
        float* out = image.data();
        const std::size_t n = image.size();

        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::sqrt (gx[i] * gx[i] + gy[i] * gy[i]);

        if (power != 1.0f)
            image.pow (power);

        // Comes after the power so that the final values span 0..1. The minimum and maximum are
        // taken over all channels together, which keeps the channels' relative strengths.
        if (normalise)
            image.normalize (0.0f, 1.0f);
    }

    // Every pixel takes the values of the seed whose region floods it, regions growing
    // into the lowest gradient first. CImg floods non-zero values, so flooding the values
    // themselves would drop every seed whose value is 0 (a black region, or a channel a
    // colour lacks) and let each channel of a picture choose its regions apart: the
    // seeds' numbers are flooded instead, once for all channels.
    template <typename T>
    void floodFromSeeds (CImg<T>& values, const CImgFloats& seeds, CImgFloats& gradient)
    {
        // Seeds, gradient and values must share one width and height: a single index i addresses
        // all three.
        const std::size_t n = seeds.size();
        CImg<unsigned int> labels (seeds.width(), seeds.height(), 1, 1, 0u);
        std::vector<std::size_t> seedAt;

        for (std::size_t i = 0; i < n; ++i)
            if (seeds[i] != 0.0f)
            {
                // Numbers start at 1 because CImg treats 0 as a pixel still to be flooded. Two
                // touching seeds get two numbers and so keep separate values.
                seedAt.push_back (i);
                labels[i] = (unsigned int) seedAt.size();
            }

        // CImg floods the highest priority first, so the sign is turned to let low gradients go
        // first. The caller's gradient is left negated and must not be read as a magnitude
        // afterwards.
        gradient *= -1.0f;
        labels.watershed (gradient, false);

        std::vector<T> seedValues (seedAt.size());

        for (int c = 0; c < values.spectrum(); ++c)
        {
            T* plane = values.data (0, 0, 0, c);

            // The seeds' values are gathered before the plane is overwritten, so the fill below
            // does not depend on the order in which pixels are visited.
            for (std::size_t k = 0; k < seedAt.size(); ++k)
                seedValues[k] = plane[seedAt[k]];

            for (std::size_t i = 0; i < n; ++i)
            {
                const unsigned int label = labels[i];
                // A label k reads entry k - 1. A pixel that no flood reached still has label 0 and
                // becomes 0; without a single seed that is the whole plane.
                plane[i] = label != 0 && label <= seedValues.size() ? seedValues[label - 1] : (T) 0;
            }
        }
    }

} // namespace

void cimgFromAlpha (CImgBytes& target, const SxImageAlphaByte* mask)
{
    const int w = mask->getWidth(), h = mask->getHeight();
    target.assign ((unsigned) w, (unsigned) h, 1, 1);

    // An empty target has no storage, so the copy is skipped. Otherwise one block copy suffices,
    // relying on the mask's rows being packed without padding.
    if (! target.is_empty())
        std::memcpy (target.data(), mask->getData(), mask->getNumPixels());
}

void alphaFromCimg (const CImgBytes& source, SxImageAlphaByte* mask)
{
    const int w = mask->getWidth(), h = mask->getHeight();
    requireFits (source, 1, w, h);

    // Copied row by row because the source may be wider than the mask, in which case its rows do
    // not follow one another at the mask's width.
    for (int y = 0; y < h; ++y)
        std::memcpy (mask->getLinePointer (y), source.data (0, y), (std::size_t) w);
}

void cimgFloatFromAlpha (CImgFloats& target, const SxImageAlphaByte* mask)
{
    const int w = mask->getWidth(), h = mask->getHeight();
    target.assign ((unsigned) w, (unsigned) h, 1, 1);
    const std::uint8_t* src = mask->getData();
    float* dst = target.data();

    for (std::size_t i = 0, n = mask->getNumPixels(); i < n; ++i)
        dst[i] = (float) src[i] / 255.0f;
}

void alphaFromCimgFloat (const CImgFloats& source, SxImageAlphaByte* mask)
{
    const int w = mask->getWidth(), h = mask->getHeight();
    requireFits (source, 1, w, h);

    for (int y = 0; y < h; ++y)
    {
        const float* src = source.data (0, y);
        std::uint8_t* dst = mask->getLinePointer (y);

        for (int x = 0; x < w; ++x)
            dst[x] = byteFromScaledFloat (src[x] * 255.0f);
    }
}

// Alpha is left out, and rgbaFromCimg does not write it, so a picture that goes out and back
// through this pair keeps its own alpha.
void cimgFromRgba (CImgBytes& target, const SxImageRgbaBytes* image)
{
    const int w = image->getWidth(), h = image->getHeight();
    target.assign ((unsigned) w, (unsigned) h, 1, 3);

    for (int y = 0; y < h; ++y)
    {
        const auto* src = image->getLinePointer (y);
        auto* r = target.data (0, y, 0, 0);
        auto* g = target.data (0, y, 0, 1);
        auto* b = target.data (0, y, 0, 2);

        for (int x = 0; x < w; ++x)
        {
            r[x] = src[x].r;
            g[x] = src[x].g;
            b[x] = src[x].b;
        }
    }
}

void rgbaFromCimg (const CImgBytes& source, SxImageRgbaBytes* image)
{
    const int w = image->getWidth(), h = image->getHeight();
    requireFits (source, 3, w, h);

    for (int y = 0; y < h; ++y)
    {
        auto* dst = image->getLinePointer (y);
        const auto* r = source.data (0, y, 0, 0);
        const auto* g = source.data (0, y, 0, 1);
        const auto* b = source.data (0, y, 0, 2);

        for (int x = 0; x < w; ++x)
        {
            dst[x].r = r[x];
            dst[x].g = g[x];
            dst[x].b = b[x];
        }
    }
}

void rgbaFromCimgFloat (const CImgFloats& source, SxImageRgbaBytes* image)
{
    writeFloatPlanes (source, image, false);
}

void rgbaFromCimgFloatOpaque (const CImgFloats& source, SxImageRgbaBytes* image)
{
    writeFloatPlanes (source, image, true);
}

void cimgBytesFromRgbaUnit (CImgBytes& target, const SxImageRgbaBytes* image)
{
    cimgFromRgba (target, image);
    unsigned char* p = target.data();

    for (std::size_t i = 0, n = target.size(); i < n; ++i)
        p[i] = p[i] == 255 ? 1 : 0;
}

//==============================================================================
void blurRgbaCimg (SxImageRgbaBytes* image, const float sigma)
{
    if (image == nullptr || image->isEmpty())
        return;

    CImgBytes planes;
    cimgFromRgba (planes, image);
    // Boundary 1 repeats the edge pixels, so borders are not darkened by zeros from outside; false
    // selects CImg's recursive approximation instead of the true Gaussian.
    planes.blur (sigma, 1, false);
    rgbaFromCimg (planes, image);
}

void quantizeRgbaCimg (SxImageRgbaBytes* image, const int levels)
{
    if (image == nullptr || image->isEmpty())
        return;

    CImgBytes planes;
    cimgFromRgba (planes, image);
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // number of levels. The true argument keeps the results in the original value range rather
    // than returning level numbers.
    planes.quantize ((unsigned) std::max (0, levels), true);
    rgbaFromCimg (planes, image);
}

void bilateralRgbaCimg (SxImageRgbaBytes* image, const float sigmaSpatial, const float sigmaRange, const float grid, const int passes)
{
    if (image == nullptr || image->isEmpty())
        return;

    // NaN or infinite settings would reach CImg's integer conversions.
    if (! std::isfinite (sigmaSpatial) || ! std::isfinite (sigmaRange) || ! std::isfinite (grid))
        return;

    const int w = image->getWidth(), h = image->getHeight();
    // Resolved to pixels here, since the grid estimate needs the real sigma and not a percentage.
    const float sigma = percentOfLargestSide (sigmaSpatial, w, h);
    const float sx = bilateralSampling (grid, w), sy = bilateralSampling (grid, h);

    CImgBytes planes;
    cimgFromRgba (planes, image);

    for (int pass = 0; pass < passes; ++pass)
    {
        // The guide must be a separate copy because the planes are rewritten while it is read. It
        // is taken anew in each pass, so a later pass is steered by the already smoothed picture
        // and its own value range.
        const CImgBytes guide (planes);
        unsigned char lo = 0;
        // max_min returns the maximum and stores the minimum in lo. Values from 20 to 180 give a
        // range of 160 and a step of 5; a flat guide falls back to 1 / 32.
        const unsigned char hi = guide.max_min (lo);
        // 32 range cells; CImg must never see a zero or negative step.
        const float sr = std::max (1.0f / 32.0f, (float) (hi - lo) / 32.0f);

        // Leaving here also drops the passes already done, because the planes reach the picture
        // only after the loop.
        if (! bilateralGridFits (w, h, sigma, sigmaRange, sx, sy, (float) (hi - lo), sr))
            return;

        planes.blur_bilateral (guide, sigma, sigma, sigma, sigmaRange, sx, sy, 1.0f, sr);
    }

    rgbaFromCimg (planes, image);
}

void resizeRgbaLanczos (SxImageRgbaBytes* image, const int width, const int height)
{
    // Tested before the picture, so a bad size throws even when the picture is null or empty.
    if (width < 1 || height < 1)
        throw std::invalid_argument ("resizeRgbaLanczos needs a size of at least 1 x 1");

    if (image == nullptr || image->isEmpty())
        return;

    const int w = image->getWidth(), h = image->getHeight();
    CImgBytes planes ((unsigned) w, (unsigned) h, 1, 4);

    for (int y = 0; y < h; ++y)
    {
        const auto* src = image->getLinePointer (y);
        auto* r = planes.data (0, y, 0, 0);
        auto* g = planes.data (0, y, 0, 1);
        auto* b = planes.data (0, y, 0, 2);
        auto* a = planes.data (0, y, 0, 3);

        for (int x = 0; x < w; ++x)
        {
            r[x] = src[x].r;
            g[x] = src[x].g;
            b[x] = src[x].b;
            a[x] = src[x].a;
        }
    }

    // Sizes of -100 mean 100 percent, which keeps the depth and the four channels; 6 selects
    // Lanczos. Alpha is resampled like a colour, and the colours are not weighted by it.
    planes.resize (width, height, -100, -100, 6, 0);
    SxImageRgbaBytes resized (width, height);

    for (int y = 0; y < height; ++y)
    {
        auto* dst = resized.getLinePointer (y);
        const auto* r = planes.data (0, y, 0, 0);
        const auto* g = planes.data (0, y, 0, 1);
        const auto* b = planes.data (0, y, 0, 2);
        const auto* a = planes.data (0, y, 0, 3);

        // The constructor takes alpha first, unlike the plane order red, green, blue, alpha used
        // above.
        for (int x = 0; x < width; ++x)
            dst[x] = SxRgbaPixel (a[x], r[x], g[x], b[x]);
    }

    // The result is built apart and swapped in at the end, so a failed allocation or resize leaves
    // the old picture and size.
    image->swapContentsWith (resized);
}

void localContrastPreset (SxImageRgbaBytes* image)
{
    if (image != nullptr)
        localContrastSeries (image, image, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
}

//==============================================================================
void gradientMagnitudeCimg (CImgFloats& image, const float sigma, const float power, const bool normalise)
{
    gradientMagnitude (image, sigma, power, normalise, 3);
}

void gradientMagnitudeRgba (SxImageRgbaBytes* image, const float sigma, const float power, const bool normalise)
{
    if (image == nullptr || image->isEmpty())
        return;

    CImgFloats planes;
    cimgFloatFromRgba (planes, image);
    gradientMagnitude (planes, sigma, power, normalise, 3);
    const int w = image->getWidth(), h = image->getHeight();

    for (int y = 0; y < h; ++y)
    {
        auto* dst = image->getLinePointer (y);
        const float* r = planes.data (0, y, 0, 0);
        const float* g = planes.data (0, y, 0, 1);
        const float* b = planes.data (0, y, 0, 2);

        for (int x = 0; x < w; ++x)
        {
            // 85 is 255 / 3, so this is the mean of the three magnitudes on the byte scale: 0.2 in
            // each channel gives 0.6 x 85 = 51. Larger sums are capped at 255.
            const auto v = byteFromScaledFloat ((r[x] + g[x] + b[x]) * 85.0f);
            dst[x].r = dst[x].g = dst[x].b = v;
        }
    }
}

void gradientMagnitudeAlpha (SxImageAlphaByte* mask, const float sigma, const float power, const bool normalise)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    CImgFloats plane;
    cimgFloatFromAlpha (plane, mask);
    // Masks use scheme 2 where the picture and CImg forms use 3, so equal grey values may give
    // different magnitudes.
    gradientMagnitude (plane, sigma, power, normalise, 2);
    alphaFromCimgFloat (plane, mask);
}

void gradientMinimumSeeds (CImgFloats& seeds, const CImgFloats& g, const float threshold)
{
    const int w = g.width(), h = g.height();
    seeds.assign ((unsigned) w, (unsigned) h, 1, 1, 0.0f);

    // With a side below 3 the clamps below would have an upper bound under their lower one, which
    // std::clamp does not allow. The seeds stay all zero.
    if (w < 3 || h < 3)
        return;

    for (int y = 0; y < h; ++y)
    {
        const int cy = std::clamp (y, 1, h - 2);

        for (int x = 0; x < w; ++x)
        {
            const int cx = std::clamp (x, 1, w - 2);
            const float v = g (x, y);

            // At (0, 5) the clamped centre is (1, 5), whose left neighbour is the pixel itself,
            // and no value is below itself. The corner (0, 0) is compared with the neighbours of
            // (1, 1), none of which is itself, so it can pass. Strict comparisons also keep a flat
            // plateau from producing seeds.
            if (v < threshold && v < g (cx - 1, cy) && v < g (cx + 1, cy) && v < g (cx, cy - 1) && v < g (cx, cy + 1))
                seeds (x, y) = 1.0f;
        }
    }
}

void watershedAlpha (SxImageAlphaByte* mask, const float sigma, const float threshold)
{
    if (mask == nullptr || mask->getWidth() < 3 || mask->getHeight() < 3)
        return;

    CImgFloats g;
    cimgFloatFromAlpha (g, mask);
    // Not normalised, so the threshold means the same gradient strength in every mask.
    gradientMagnitude (g, sigma, 1.0f, false, 3);
    CImgFloats seeds;
    gradientMinimumSeeds (seeds, g, threshold / 255.0f);

    CImgFloats q;
    // Loaded again because g now holds the gradient. The flood needs the mask's own values,
    // smoothed when sigma is not 0, whereas the gradient's blur runs only for a sigma above 0.
    cimgFloatFromAlpha (q, mask);

    if (sigma != 0.0f)
        q.blur (sigma, sigma, 0.0f, 1, false);

    floodFromSeeds (q, seeds, g);
    alphaFromCimgFloat (q, mask);
}

void watershedRgba (SxImageRgbaBytes* image, const float sigma, const float threshold)
{
    if (image == nullptr || image->getWidth() < 3 || image->getHeight() < 3)
        return;

    // One grey gradient decides the regions for all three colours, so their borders coincide.
    const SxImageAlphaByte grey (image);
    CImgFloats g;
    cimgFloatFromAlpha (g, &grey);
    gradientMagnitude (g, sigma, 1.0f, false, 3);
    CImgFloats seeds;
    // The gradient is on the byte / 255 scale and the threshold is used as given, without the
    // division made for masks.
    gradientMinimumSeeds (seeds, g, threshold);

    CImgBytes q;
    cimgFromRgba (q, image);

    if (sigma != 0.0f)
        q.blur (sigma, sigma, 0.0f, 1, false);

    floodFromSeeds (q, seeds, g);
    rgbaFromCimg (q, image);
}

} // namespace corvane
