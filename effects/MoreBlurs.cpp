/*
 * Blurs colour pictures, alpha masks and single-channel planes with box, triangle, Hann, Gaussian
 * and motion kernels. Apart from the motion blur, the kernels worked out here run as two
 * one-dimensional passes, and the line helpers take a stride so that one routine serves both rows
 * and columns. The box and Hann blurs meet in blurPlane, which picks its line helper by whether a
 * weight list was given; the triangle, Gaussian and motion blurs have their own loops. The two
 * blended blurs instead mix the results of two whole-radius blurs made elsewhere. Edges differ by
 * kernel: box, Hann and motion leave out positions beyond the picture, while triangle and Gaussian
 * repeat the edge value.
 */
#include "effects/MoreBlurs.h"

#include "effects/BoxBlurs.h"
#include "effects/FractionalBlurs.h"
#include "image/ParallelRows.h"
#include "image/PictureLoops.h"
#include "image/RowSpan.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
    // Callers test this before they ask for sizes or line pointers, so a null or empty picture
    // makes them return without touching the destination.
    bool present (const SxImageRgbaBytes* p) noexcept { return p != nullptr && ! p->isEmpty(); }

    // Weighted sums along one line of n values (stride apart) with weights w[-r .. r],
    // normalised by the weights inside the line.
    template <typename In, typename Out, typename Store>
    void weightedLine (const In* in, Out* out, int n, std::ptrdiff_t stride, const std::vector<double>& weights, int r, Store&& store)
    {
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0, total = 0.0;

            // The bounds keep i + k inside 0 .. n - 1, so the kernel is cut off at the ends and
            // total shrinks with it. With weights 0.5, 1, 0.5 the first value divides by 1.5 and
            // an inner one by 2, so a constant line stays constant.
            for (int k = std::max (-r, -i); k <= std::min (r, n - 1 - i); ++k)
            {
                const double w = weights[(size_t) (k + r)];
                sum += w * (double) in[(i + k) * stride];
                total += w;
            }

            store (out[i * stride], total > 0.0 ? sum / total : 0.0);
        }
    }

    // The clipped box mean along one line: a running sum, constant cost per value.
    template <typename In, typename Out, typename Store>
    void boxLine (const In* in, Out* out, int n, std::ptrdiff_t stride, int r, Store&& store)
    {
        // Starts as the window of position 0, which has no left half. For 1 2 3 4 5 and r = 1 the
        // sum is 3 and the first mean 3 / 2; the step adds 3, giving 6 / 3 = 2, and the next adds
        // 4 and drops 1, giving 9 / 3 = 3.
        double sum = 0.0;
        for (int k = 0; k <= std::min (r, n - 1); ++k)
            sum += (double) in[k * stride];

        for (int i = 0; i < n; ++i)
        {
            const int first = std::max (0, i - r), last = std::min (n - 1, i + r);
            store (out[i * stride], sum / (double) (last - first + 1));

            // The sum moves on to the window of i + 1 only after the mean for i is stored. Values
            // up to r places back are read again here, so out must not overlap in.
            if (i + r + 1 < n)
                sum += (double) in[(i + r + 1) * stride];
            if (i - r >= 0)
                sum -= (double) in[(i - r) * stride];
        }
    }

    // The triangle kernel along one line with incoming and outgoing sums, positions
    // clamped to the line: constant cost per value.
    void stackLine (const int* in, int* out, int n, std::ptrdiff_t stride, int r, int divisor)
    {
        // Clamping the index lets the sums below run past both ends without special cases, also
        // when r is larger than the line.
        const auto at = [&] (int i)
        { return in[std::clamp (i, 0, n - 1) * stride]; };

        // The weights rise from 1 to r + 1 and fall again, so they add up to (r + 1) squared: 1,
        // 2, 1 and 4 for r = 1. The 64-bit sums leave room for large radii.
        long long sum = 0, sumIn = 0, sumOut = 0;
        for (int k = -r; k <= r; ++k)
            sum += (long long) (r + 1 - std::abs (k)) * at (k);
        // sumOut holds the values whose weight falls by one when the centre moves right, from i -
        // r to i; sumIn holds those whose weight rises by one, from i + 1 to i + r + 1.
        for (int k = -r; k <= 0; ++k)
            sumOut += at (k);
        for (int k = 1; k <= r + 1; ++k)
            sumIn += at (k);

        for (int i = 0; i < n; ++i)
        {
            out[i * stride] = (int) (sum / divisor);
            // The order matters: sum needs both side sums as they stand for i, before they are
            // moved to i + 1. For 0 0 4 0 0 with r = 1 the sum runs 0, 4, 8, 4, 0 and the output
            // is 0 1 2 1 0.
            sum += sumIn - sumOut;
            sumOut += at (i + 1) - at (i - r);
            sumIn += at (i + r + 2) - at (i + 1);
        }
    }

    // A clipped box or weighted blur of a plane, rows then columns, written inside the region.
    // An empty weight list means the plain box.
    template <typename T, typename Store>
    void blurPlane (const T* src, T* dst, int width, int height, const std::vector<double>& weights, int r, const SxPixelRect* region, Store&& store)
    {
        // The passes work in doubles, so nothing is rounded until store turns the final value into
        // the plane's type. The source is read only in the row pass, before the first write to
        // dst.
        std::vector<double> horizontal ((size_t) width * (size_t) height);
        const auto keep = [] (double& o, double v)
        { o = v; };

        for (int y = 0; y < height; ++y)
        {
            const auto* in = src + (size_t) y * (size_t) width;
            auto* out = horizontal.data() + (size_t) y * (size_t) width;

            if (weights.empty())
                boxLine (in, out, width, 1, r, keep);
            else
                weightedLine (in, out, width, 1, weights, r, keep);
        }

        // The column pass reads the finished rows with a stride of width. Each pass divides by its
        // own clipped weight, so near a corner the box result is the plain mean of the part of the
        // square inside the plane.
        std::vector<double> vertical (horizontal.size());
        for (int x = 0; x < width; ++x)
        {
            if (weights.empty())
                boxLine (horizontal.data() + x, vertical.data() + x, height, width, r, keep);
            else
                weightedLine (horizontal.data() + x, vertical.data() + x, height, width, weights, r, keep);
        }

        // The region limits only what is written: both passes cover the whole plane, so values
        // outside the region still flow into it, and dst keeps its old values there. The row and
        // column bounds are inclusive.
        const auto area = span::visit (region, width, height);

        for (int y = area.rows.first; y <= area.rows.last; ++y)
            for (int x = area.columns.first; x <= area.columns.last; ++x)
                store (dst[(size_t) y * (size_t) width + (size_t) x], vertical[(size_t) y * (size_t) width + (size_t) x]);
    }

    // The plain box (see blurPlane).
    std::vector<double> boxWeights (int)
    {
        // The list is empty for any radius, which sends blurPlane to boxLine; the radius itself
        // reaches it as a separate argument.
        return {};
    }

} // namespace

void stackBlurRgba (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius)
{
    if (! present (src) || ! present (dst))
        return;

    // Written as a negated comparison so that a NaN radius also takes the copy path instead of
    // reaching the integer conversion.
    if (! (radius >= 1.0f))
    {
        if (src != dst)
            dst->copyFrom (src);
        return;
    }

    // Only the top left area that both pictures share is blurred and written.
    const int width = std::min (src->getWidth(), dst->getWidth()), height = std::min (src->getHeight(), dst->getHeight());
    // The fraction is dropped, so 2.9 blurs like 2. The limit is applied before the conversion
    // because a float beyond the int range has no defined integer value.
    const int r = (int) std::min (radius, 1.0e6f);
    const int divisor = (r + 1) * (r + 1);

    // Four integer planes along the rows, then along the columns back into bytes.
    std::vector<int> input ((size_t) width * (size_t) height * 4), rows (input.size()), columns (input.size());

    for (int y = 0; y < height; ++y)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (src->getLinePointer (y));
        std::copy (bytes, bytes + (size_t) width * 4, input.begin() + (std::ptrdiff_t) ((size_t) y * (size_t) width * 4));
    }

    // The four channels lie interleaved, so a stride of 4 from offset c follows one channel along
    // the row. Each row writes only its own part of the vector, so bands share no output.
    forEachRowBand (height, 1, [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                            for (int c = 0; c < 4; ++c)
                            {
                                const auto start = (size_t) y * (size_t) width * 4 + (size_t) c;
                                stackLine (input.data() + start, rows.data() + start, width, 4, r, divisor);
                            } });

    // This pass needs the complete row result, since each column reads from every row. One step
    // down a channel is width * 4 values.
    forEachRowBand (width, 1, [&] (int begin, int end)
                    {
                        for (int x = begin; x < end; ++x)
                            for (int c = 0; c < 4; ++c)
                            {
                                const auto start = (size_t) x * 4 + (size_t) c;
                                stackLine (rows.data() + start, columns.data() + start, height, (std::ptrdiff_t) width * 4, r, divisor);
                            } });

    for (int y = 0; y < height; ++y)
    {
        auto* bytes = reinterpret_cast<std::uint8_t*> (dst->getLinePointer (y));
        for (size_t i = 0; i < (size_t) width * 4; ++i)
            bytes[i] = (std::uint8_t) columns[(size_t) y * (size_t) width * 4 + i];
    }
}

void boxBlurRgbaWeighted (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius)
{
    if (! present (src) || ! present (dst))
        return;

    if (! (radius >= 1.0f))
    {
        if (src != dst)
            dst->copyFrom (src);
        return;
    }

    const int width = std::min (src->getWidth(), dst->getWidth()), height = std::min (src->getHeight(), dst->getHeight());
    // Rounds to the nearest whole radius, unlike the stack blur: 1.4 gives 1 and 1.5 gives 2.
    const int r = (int) std::min (radius + 0.5f, 1.0e6f);
    const auto weights = boxWeights (r);

    // Alpha-weighted colour planes and the alpha plane, blurred alike.
    std::vector<double> planes[4];
    for (auto& p : planes)
        p.resize ((size_t) width * (size_t) height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto p = src->getLinePointer (y)[x];
            const auto i = (size_t) y * (size_t) width + (size_t) x;
            // Weighting by alpha keeps the colour of transparent pixels out of the mean. An opaque
            // red of 200 beside a fully transparent pixel averages to alpha 127.5 and weighted red
            // 100; dividing by 127.5 / 255 later gives 200 again, not 100.
            const double a = p.a / 255.0;
            planes[0][i] = p.a;
            planes[1][i] = p.r * a;
            planes[2][i] = p.g * a;
            planes[3][i] = p.b * a;
        }

    std::vector<double> blurred[4];
    for (int c = 0; c < 4; ++c)
    {
        blurred[c].resize (planes[c].size());
        blurPlane (planes[c].data(), blurred[c].data(), width, height, weights, r, nullptr, [] (double& o, double v)
                   { o = v; });
    }

    SxImageRgbaBytes result (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto i = (size_t) y * (size_t) width + (size_t) x;
            // Undoes the weighting with the blurred alpha. Where that is zero there is no colour
            // to recover, and the channels become 0 instead of being divided by zero.
            const double a = blurred[0][i], weight = a / 255.0;
            const auto colour = [&] (int c)
            { return (std::uint8_t) std::clamp ((int) (weight > 0.0 ? blurred[c][i] / weight : 0.0), 0, 255); };
            result.setPixel ({ (std::uint8_t) std::clamp ((int) a, 0, 255), colour (1), colour (2), colour (3) }, x, y);
        }

    for (int y = 0; y < height; ++y)
        std::copy (result.getLinePointer (y), result.getLinePointer (y) + width, dst->getLinePointer (y));
}

void blurRgbaBlended (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius)
{
    if (! present (src) || ! present (dst))
        return;

    // The copy allows src and dst to be the same picture: the second blur below must start from
    // the unblurred pixels after dst has already been written.
    const SxImageRgbaBytes source (src);
    const int whole = (int) radius;
    const float fraction = radius - (float) whole;

    if (whole <= 0)
        dst->copyFrom (&source);
    else
        blurRgbaFractional (&source, dst, (float) whole);

    // A radius of 2.25 blurs at 2, then blends with a blur at 3 by 0.25, so the result changes
    // gradually between whole radii. Below 1 the first picture is the plain copy. A whole radius
    // skips the second blur.
    if (fraction > 0.0f)
    {
        SxImageRgbaBytes wider (source.getWidth(), source.getHeight());
        blurRgbaFractional (&source, &wider, std::ceil (radius));
        dst->blendImageToward (&wider, fraction);
    }
}

void blurAlphaBlended (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius)
{
    if (src == nullptr || dst == nullptr || src->isEmpty() || dst->isEmpty())
        return;

    // Same scheme as blurRgbaBlended, and the copy is needed for the same reason when the mask is
    // blurred in place.
    const SxImageAlphaByte source (src);
    const int whole = (int) radius;
    const float fraction = radius - (float) whole;

    if (whole <= 0)
        dst->copyFrom (&source);
    else
        blurFractional (&source, dst, (float) whole);

    if (fraction > 0.0f)
    {
        SxImageAlphaByte wider (source.getWidth(), source.getHeight());
        blurFractional (&source, &wider, std::ceil (radius));
        dst->blendWith (&wider, fraction);
    }
}

void boxBlurFloatPlane (const FloatPlane& src, FloatPlane& dst, float radius, const SxPixelRect* region)
{
    if (src.width != dst.width || src.height != dst.height || src.values.empty())
        return;

    // The radius is at least 1, so even a radius of 0 gives a box three values wide; there is no
    // copy path here.
    const int r = std::max (1, (int) std::min (radius + 0.5f, 1.0e6f));
    const FloatPlane source (src);
    blurPlane (source.values.data(), dst.values.data(), src.width, src.height, boxWeights (r), r, region, [] (float& o, double v)
               { o = (float) v; });
}

void boxBlurShortPlane (const ShortPlane& src, ShortPlane& dst, float radius, const SxPixelRect* region)
{
    if (src.width != dst.width || src.height != dst.height || src.values.empty())
        return;

    const int r = std::max (1, (int) std::min (radius + 0.5f, 1.0e6f));
    const ShortPlane source (src);
    // The conversion cuts off the fraction, so the tiny addition keeps a mean that came out a hair
    // below a whole number, through division and running sums, from dropping to the next lower
    // value.
    blurPlane (source.values.data(), dst.values.data(), src.width, src.height, boxWeights (r), r, region, [] (std::uint16_t& o, double v)
               { o = (std::uint16_t) std::clamp ((int) (v + 1.0e-9), 0, 65535); });
}

void hannBlurFloatPlane (const FloatPlane& src, FloatPlane& dst, float radius, const SxPixelRect* region)
{
    if (src.width != dst.width || src.height != dst.height || src.values.empty())
        return;

    const int r = std::max (1, (int) std::min (radius, 1.0e6f));
    std::vector<double> weights;

    // Dividing by r + 1 puts the zeros of the curve just outside the list, so both end weights
    // still count: r = 1 gives 0.5, 1, 0.5. The weights need no scaling, as weightedLine divides
    // by their sum.
    for (int i = -r; i <= r; ++i)
        weights.push_back ((std::cos ((double) (3.141592f * (float) i / (float) (r + 1))) + 1.0) / 2.0);

    const FloatPlane source (src);
    blurPlane (source.values.data(), dst.values.data(), src.width, src.height, weights, r, region, [] (float& o, double v)
               { o = (float) v; });
}

void blurAlphaGaussian (SxImageAlphaByte* mask, float sigma)
{
    if (mask == nullptr || mask->isEmpty() || ! (sigma > 0.0f))
        return;

    // The kernel is wider than sigma itself: sigma 2 gives s = 3.7, and three times that, 11.1, is
    // rounded up to r = 12, or 25 weights.
    const double s = std::abs (1.35 * sigma) + 1.0;
    const int r = (int) std::min (std::ceil (3.0 * s), 1.0e6);
    std::vector<double> weights;

    // Integer weights, as the kernel is stored.
    for (int i = -r; i <= r; ++i)
        weights.push_back (std::floor (65536.0 * std::exp (-(double) i * i / (2.0 * s * s)) + 0.5));

    const int width = mask->getWidth(), height = mask->getHeight();
    std::vector<double> columns ((size_t) width * (size_t) height);

    // Columns, then rows; edge values repeat.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            double sum = 0.0, total = 0.0;
            for (int k = -r; k <= r; ++k)
            {
                const double w = weights[(size_t) (k + r)];
                sum += w * mask->getValue (x, std::clamp (y + k, 0, height - 1));
                total += w;
            }
            // The centre weight is 65536, so total cannot be zero. The column result stays
            // unrounded, and the mask is not written until every column has been read, which makes
            // working in place possible.
            columns[(size_t) y * (size_t) width + (size_t) x] = sum / total;
        }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double sum = 0.0, total = 0.0;
            for (int k = -r; k <= r; ++k)
            {
                const double w = weights[(size_t) (k + r)];
                sum += w * columns[(size_t) y * (size_t) width + (size_t) std::clamp (x + k, 0, width - 1)];
                total += w;
            }
            mask->setValue ((std::uint8_t) std::clamp ((int) (sum / total + 0.5), 0, 255), x, y);
        }
}

void motionBlurRgba (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float length, float angle, bool bothDirections)
{
    // The same picture for both is refused because the loop reads neighbours from src while it
    // writes dst.
    if (! present (src) || ! present (dst) || src == dst)
        return;

    const int steps = (int) std::clamp (length, 0.0f, 1.0e5f);
    const int width = std::min (src->getWidth(), dst->getWidth()), height = std::min (src->getHeight(), dst->getHeight());

    if (steps < 1)
    {
        dst->copyFrom (src);
        return;
    }

    // The line's pixels as a Bresenham walk from the origin.
    const int ex = (int) std::lround (std::cos (angle) * (float) steps), ey = (int) std::lround (std::sin (angle) * (float) steps);
    std::vector<std::pair<int, int>> offsets;
    loops::bresenhamLine (0, 0, ex, ey, [&offsets] (int x, int y)
                          {
        offsets.emplace_back (x, y);
        return true; });

    if (bothDirections)
    {
        // The copy is needed because the loop appends to offsets. It starts at 1 since the origin
        // is its own mirror image and would otherwise count twice.
        const auto forward = offsets;
        for (size_t i = 1; i < forward.size(); ++i)
            offsets.emplace_back (-forward[i].first, -forward[i].second);
    }

    forEachRowBand (height, 1, [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                            for (int x = 0; x < width; ++x)
                            {
                                double a = 0.0, r = 0.0, g = 0.0, b = 0.0;
                                int count = 0;

                                for (const auto& [ox, oy] : offsets)
                                {
                                    // Samples beyond the shared area are skipped and not counted,
                                    // so the picture does not fade towards its borders.
                                    const int px = x + ox, py = y + oy;
                                    if (px < 0 || py < 0 || px >= width || py >= height)
                                        continue;

                                    const auto p = src->getLinePointer (py)[px];
                                    a += p.a;
                                    r += p.r * p.a;
                                    g += p.g * p.a;
                                    b += p.b * p.a;
                                    ++count;
                                }

                                const auto colour = [a] (double v)
                                { return (std::uint8_t) std::clamp ((int) (a > 0.0 ? v / a : 0.0), 0, 255); };
                                // Alpha is the mean over the counted samples, while colour is
                                // divided by the alpha sum. One opaque red of 200 and one
                                // transparent sample give 51000 / 255 = 200 for red and 255 / 2,
                                // cut to 127, for alpha.
                                dst->getLinePointer (y)[x] = { (std::uint8_t) std::clamp ((int) (a / std::max (1, count)), 0, 255), colour (r), colour (g), colour (b) };
                            } });
}

} // namespace corvane
