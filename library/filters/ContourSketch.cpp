#include "library/filters/ContourSketch.h"

#include "effects/ColourListsAndRegions.h"
#include "image/ParallelRows.h"
#include "library/filters/ColourSpaceConversions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane
{
namespace
{
    // One Gaussian's recursion: y+[i] = sum n[k] x[i - k] - sum d[k] y+[i - k - 1] and
    // y-[i] = sum m[k] x[i + k + 1] - sum d[k] y-[i + k + 1], the gain folded into the
    // numerators. A line continuing its first (last) value v settles at v x causalEdge
    // (v x antiEdge), which stands for the terms before (after) the line.
    struct Recursion
    {
        double n[4] {}, m[4] {}, d[4] {};
        double causalEdge = 0.0, antiEdge = 0.0;
    };

    Recursion makeRecursion (double sigma)
    {
        DericheCoefficients c;
        dericheCoefficients (c, sigma);

        Recursion r;
        double sumN = 0.0, sumM = 0.0, sumD = 0.0;

        for (int k = 0; k < 4; ++k)
        {
            r.n[k] = c.n[k] * c.gain;
            r.m[k] = c.m[k] * c.gain;
            r.d[k] = c.d[k];
            sumN += r.n[k];
            sumM += r.m[k];
            sumD += r.d[k];
        }

        r.causalEdge = sumN / (1.0 + sumD);
        r.antiEdge = sumM / (1.0 + sumD);
        return r;
    }

    // Clamped and truncated; not a number (from absurd radii) gives 0.
    inline std::uint8_t toByte (double v) noexcept
    {
        if (! (v > 0.0))
            return 0;
        return v >= 255.0 ? (std::uint8_t) 255 : (std::uint8_t) (int) v;
    }

    // A line of one value v sums to v only up to rounding; without this slack the
    // truncation would often turn it into v - 1, and flat areas would darken per pass.
    constexpr double wholeValueSlack = 1.0e-6;

    // Columns are filtered this many at a time, the same arithmetic in every lane.
    constexpr int lanes = 16;

    // Filters `count` lines of `length` samples side by side. Sample i of line l is at
    // in[i * step + l * across]; the result goes to out at the same place (out may be in:
    // each sample is read before its result is written). causal holds length x Lanes
    // doubles. Every line gets the same arithmetic, whichever lane it runs in.
    template <int Lanes>
    void filterLines (const Recursion& r, const std::uint8_t* in, std::uint8_t* out, std::size_t step, std::size_t across, int length, int count, double* causal) noexcept
    {
        double x1[Lanes], x2[Lanes], x3[Lanes], y1[Lanes], y2[Lanes], y3[Lanes], y4[Lanes];

        for (int l = 0; l < count; ++l)
        {
            const double first = in[(std::size_t) l * across];
            x1[l] = x2[l] = x3[l] = first;
            y1[l] = y2[l] = y3[l] = y4[l] = first * r.causalEdge;
        }

        for (int i = 0; i < length; ++i)
        {
            const std::uint8_t* src = in + (std::size_t) i * step;
            double* dst = causal + (std::size_t) i * Lanes;

            for (int l = 0; l < count; ++l)
            {
                const double x0 = src[(std::size_t) l * across];
                const double y = r.n[0] * x0 + r.n[1] * x1[l] + r.n[2] * x2[l] + r.n[3] * x3[l]
                                 - (r.d[0] * y1[l] + r.d[1] * y2[l] + r.d[2] * y3[l] + r.d[3] * y4[l]);
                dst[l] = y;
                x3[l] = x2[l];
                x2[l] = x1[l];
                x1[l] = x0;
                y4[l] = y3[l];
                y3[l] = y2[l];
                y2[l] = y1[l];
                y1[l] = y;
            }
        }

        double x4[Lanes];
        const std::size_t lastOffset = (std::size_t) (length - 1) * step;

        for (int l = 0; l < count; ++l)
        {
            const double last = in[lastOffset + (std::size_t) l * across];
            x1[l] = x2[l] = x3[l] = x4[l] = last;
            y1[l] = y2[l] = y3[l] = y4[l] = last * r.antiEdge;
        }

        for (int i = length - 1; i >= 0; --i)
        {
            const std::uint8_t* src = in + (std::size_t) i * step;
            std::uint8_t* res = out + (std::size_t) i * step;
            const double* before = causal + (std::size_t) i * Lanes;

            for (int l = 0; l < count; ++l)
            {
                const double x0 = src[(std::size_t) l * across];
                const double y = r.m[0] * x1[l] + r.m[1] * x2[l] + r.m[2] * x3[l] + r.m[3] * x4[l]
                                 - (r.d[0] * y1[l] + r.d[1] * y2[l] + r.d[2] * y3[l] + r.d[3] * y4[l]);
                res[(std::size_t) l * across] = toByte (before[l] + y + wholeValueSlack);
                x4[l] = x3[l];
                x3[l] = x2[l];
                x2[l] = x1[l];
                x1[l] = x0;
                y4[l] = y3[l];
                y3[l] = y2[l];
                y2[l] = y1[l];
                y1[l] = y;
            }
        }
    }

    float absf (float v) noexcept { return v < 0.0f ? -v : v; }

    // The per-pixel step of the ratio against the two percentiles.
    struct Normalisers
    {
        double below = 1.0, above = 0.0;

        std::uint8_t valueOf (int n, int d) const noexcept
        {
            if (d < 3)
                return 0;

            const double q = (double) n / (double) d;
            double v;

            if (q >= 0.75)
            {
                const double t = above == 0.0 ? 1.0 : std::min (above, q - 0.75) / above;
                v = 255.0 - (255.0 - n) * (1.0 - t);
            }
            else
            {
                const double w = below == 0.0 ? 0.0 : (below - std::min (below, 0.75 - q)) / below;
                v = n * w;
            }

            return toByte (v);
        }
    };

    // Blurs grey (replaced by the fine result) and returns the normalisers; coarse is
    // resized to the plane.
    Normalisers blurAndMeasure (std::vector<std::uint8_t>& grey, std::vector<std::uint8_t>& coarse, int width, int height, float radius, float detail, float contrast)
    {
        coarse.resize (grey.size());
        const double fineSigma = contourSketchSigma (contourSketchFineRadius (detail));
        const double coarseSigma = contourSketchSigma (absf (radius) + 1.0f);
        recursiveGaussianTwoScales (grey.data(), grey.data(), coarse.data(), width, height, fineSigma, coarseSigma);

        const int count = (int) std::min (grey.size(), (std::size_t) 0x7fffffff);
        Normalisers norm;
        norm.below = ratioPercentile (grey.data(), coarse.data(), count, 0.25, true);
        norm.above = ratioPercentile (grey.data(), coarse.data(), count, 1.0 - (double) contrast, false);
        return norm;
    }

    bool usable (int width, int height) noexcept
    {
        return width > 0 && height > 0;
    }

    // fn (y) over the rows of a plane, on all cores.
    template <typename Fn>
    void eachRow (int width, int height, Fn&& fn)
    {
        parallelRows (height, width, [&] (int begin, int end)
                      {
            for (int y = begin; y < end; ++y)
                fn (y); });
    }

    std::vector<std::uint8_t> lightnessOf (const SxImageRgbaBytes* source)
    {
        const int w = source->getWidth(), h = source->getHeight();
        std::vector<std::uint8_t> grey ((std::size_t) w * (std::size_t) h);

        eachRow (w, h, [&] (int y)
                 {
            const SxRgbaPixel* p = source->getLinePointer (y);
            std::uint8_t* g = grey.data() + (std::size_t) y * (std::size_t) w;
            for (int x = 0; x < w; ++x)
                g[x] = (std::uint8_t) hslLightnessInt (p[x].r, p[x].g, p[x].b); });

        return grey;
    }
} // namespace

float contourSketchFineRadius (float detail) noexcept
{
    return absf (std::max (1.0f, 10.0f * (1.0f - detail))) + 1.0f;
}

double contourSketchSigma (float radius) noexcept
{
    return std::sqrt ((double) radius * (double) radius / (2.0 * std::log (255.0)));
}

void recursiveGaussianTwoScales (const std::uint8_t* grey, std::uint8_t* fine, std::uint8_t* coarse, int width, int height, double fineSigma, double coarseSigma)
{
    if (grey == nullptr || fine == nullptr || coarse == nullptr || ! usable (width, height))
        return;

    const Recursion rf = makeRecursion (fineSigma), rc = makeRecursion (coarseSigma);
    const std::size_t w = (std::size_t) width;

    // Columns, a block of lanes at a time; the coarse pass goes first as it must read grey
    // before the fine pass may overwrite it.
    const int blocks = (width + lanes - 1) / lanes;
    parallelRows (blocks, (std::int64_t) height * lanes, [&] (int begin, int end)
                  {
        std::vector<double> causal ((std::size_t) height * lanes);
        for (int b = begin; b < end; ++b)
        {
            const std::size_t x0 = (std::size_t) b * lanes;
            const int count = std::min (lanes, width - (int) x0);
            filterLines<lanes> (rc, grey + x0, coarse + x0, w, 1, height, count, causal.data());
            filterLines<lanes> (rf, grey + x0, fine + x0, w, 1, height, count, causal.data());
        } });

    // Rows in place, a block of rows side by side so that their recursions overlap.
    const int rowBlocks = (height + lanes - 1) / lanes;
    parallelRows (rowBlocks, (std::int64_t) width * lanes, [&] (int begin, int end)
                  {
        std::vector<double> causal (w * lanes);
        for (int b = begin; b < end; ++b)
        {
            const std::size_t y0 = (std::size_t) b * lanes;
            const int count = std::min (lanes, height - (int) y0);
            filterLines<lanes> (rf, fine + y0 * w, fine + y0 * w, 1, w, width, count, causal.data());
            filterLines<lanes> (rc, coarse + y0 * w, coarse + y0 * w, 1, w, width, count, causal.data());
        } });
}

void contourSketchRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float radius, float detail, float contrast)
{
    if (source == nullptr || destination == nullptr || ! usable (source->getWidth(), source->getHeight()))
        return;

    const int w = source->getWidth(), h = source->getHeight();
    auto fine = lightnessOf (source);
    std::vector<std::uint8_t> coarse;
    const auto norm = blurAndMeasure (fine, coarse, w, h, radius, detail, contrast);

    // Each pixel reads only its own source alpha, so source and destination may coincide.
    const int outW = std::min (w, destination->getWidth()), outH = std::min (h, destination->getHeight());
    eachRow (outW, outH, [&] (int y)
             {
        const SxRgbaPixel* src = source->getLinePointer (y);
        SxRgbaPixel* dst = destination->getLinePointer (y);
        const std::size_t row = (std::size_t) y * (std::size_t) w;
        for (int x = 0; x < outW; ++x)
        {
            const std::uint8_t v = norm.valueOf (fine[row + (std::size_t) x], coarse[row + (std::size_t) x]);
            dst[x] = SxRgbaPixel (src[x].a, v, v, v);
        } });
}

void contourSketchToMask (const SxImageRgbaBytes* source, SxImageAlphaByte* destination, float radius, float detail, float contrast)
{
    if (source == nullptr || destination == nullptr || ! usable (source->getWidth(), source->getHeight()))
        return;

    const int w = source->getWidth(), h = source->getHeight();
    auto fine = lightnessOf (source);
    std::vector<std::uint8_t> coarse;
    const auto norm = blurAndMeasure (fine, coarse, w, h, radius, detail, contrast);

    const int outW = std::min (w, destination->getWidth()), outH = std::min (h, destination->getHeight());
    eachRow (outW, outH, [&] (int y)
             {
        std::uint8_t* dst = destination->getLinePointer (y);
        const std::size_t row = (std::size_t) y * (std::size_t) w;
        for (int x = 0; x < outW; ++x)
            dst[x] = norm.valueOf (fine[row + (std::size_t) x], coarse[row + (std::size_t) x]); });
}

void contourSketchMask (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float detail, float contrast)
{
    if (source == nullptr || destination == nullptr || source->isEmpty())
        return;

    const int w = source->getWidth(), h = source->getHeight();
    std::vector<std::uint8_t> fine (source->getData(), source->getData() + source->getNumPixels());
    std::vector<std::uint8_t> coarse;
    const auto norm = blurAndMeasure (fine, coarse, w, h, radius, detail, contrast);

    const int outW = std::min (w, destination->getWidth()), outH = std::min (h, destination->getHeight());
    eachRow (outW, outH, [&] (int y)
             {
        std::uint8_t* dst = destination->getLinePointer (y);
        const std::size_t row = (std::size_t) y * (std::size_t) w;
        for (int x = 0; x < outW; ++x)
            dst[x] = norm.valueOf (fine[row + (std::size_t) x], coarse[row + (std::size_t) x]); });
}

void contourSketchMaskDefault (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius)
{
    contourSketchMask (source, destination, radius, 1.0f, 0.25f);
}

} // namespace corvane
