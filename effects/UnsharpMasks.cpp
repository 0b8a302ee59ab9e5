#include "effects/UnsharpMasks.h"

#include "effects/BoxBlurs.h"
#include "effects/PixelMath.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace corvane
{
using namespace pixelmath;

namespace
{
    constexpr double boxRadiusFrom = 10.0;

    //==============================================================================
    // s + (s - b) x amount for every pair of bytes, truncated toward zero and clamped.
    class MergeTable
    {
    public:
        explicit MergeTable (double amount) : table (65536)
        {
            for (int s = 0; s < 256; ++s)
                for (int b = 0; b < 256; ++b)
                    table[(size_t) (s << 8 | b)] = truncDoubleToByte ((double) s + (double) (s - b) * amount);
        }

        std::uint8_t operator() (int s, int b) const noexcept { return table[(size_t) (s << 8 | b)]; }

        SxRgbaPixel operator() (SxRgbaPixel s, SxRgbaPixel b) const noexcept
        {
            return { (*this) (s.a, b.a), (*this) (s.r, b.r), (*this) (s.g, b.g), (*this) (s.b, b.b) };
        }

    private:
        std::vector<std::uint8_t> table;
    };

    //==============================================================================
    // Blurs lines of pixels, every byte on its own. One per thread: it keeps the scratch
    // buffers between lines.
    class LineBlur
    {
    public:
        LineBlur (const std::vector<double>& kernelToUse, int boxWidthToUse)
            : kernel (kernelToUse), boxWidth (boxWidthToUse), reciprocals ((size_t) std::min (boxWidthToUse + 2, 4096))
        {
            for (int cov = 1; cov < (int) reciprocals.size(); ++cov)
                reciprocals[(size_t) cov] = ((std::uint64_t (1) << 40) + (std::uint64_t) cov - 1) / (std::uint64_t) cov;
        }

        // A line of n pixels read every inStride pixels and written every outStride; in may
        // be out, since every input is read before the first output is written.
        void blur (const SxRgbaPixel* in, std::size_t inStride, SxRgbaPixel* out, std::size_t outStride, int n)
        {
            if (n <= 0)
                return;

            if (boxWidth > 0)
                blurWithBoxes (in, inStride, out, outStride, n);
            else
                blurWithKernel (in, inStride, out, outStride, n);
        }

    private:
        const std::vector<double>& kernel;
        const int boxWidth;
        std::vector<double> planes, sums;
        std::vector<SxRgbaPixel> lineA, lineB;
        // ceil (2^40 / coverage): exact division of any sum of a box by multiplication.
        std::vector<std::uint64_t> reciprocals;

        static std::uint8_t rounded (double v) noexcept { return truncDoubleToByte (v + 0.5); }

        void blurWithKernel (const SxRgbaPixel* in, std::size_t inStride, SxRgbaPixel* out, std::size_t outStride, int n)
        {
            const int length = (int) kernel.size();
            const int m = length / 2;
            const auto* w = kernel.data();
            const auto un = (size_t) n;

            planes.resize (4 * un);
            sums.resize (4 * un);
            auto* outBytes = reinterpret_cast<std::uint8_t*> (out);
            const auto outStep = outStride * 4;

            for (size_t i = 0; i < un; ++i)
            {
                const auto p = in[i * inStride];
                planes[i] = p.a;
                planes[un + i] = p.r;
                planes[2 * un + i] = p.g;
                planes[3 * un + i] = p.b;
            }

            // Weighted mean over the kernel indices [j0, j1) applied from pixel first on.
            const auto partial = [&] (int p, int j0, int j1, int first)
            {
                double used = 0.0;

                for (int j = j0; j < j1; ++j)
                    used += w[j];

                for (size_t c = 0; c < 4; ++c)
                {
                    double s = 0.0;

                    for (int j = j0; j < j1; ++j)
                        s += w[j] * planes[c * un + (size_t) (first + j - j0)];

                    outBytes[(size_t) p * outStep + c] = rounded (s / used);
                }
            };

            if (n < length)
            {
                // Shorter than the kernel: every pixel of the line that the kernel reaches.
                for (int p = 0; p < n; ++p)
                {
                    const int j0 = std::max (0, m - p);
                    const int j1 = std::min (length, n - p + m);
                    partial (p, j0, j1, p - m + j0);
                }

                return;
            }

            for (int p = 0; p < m; ++p)
                partial (p, m - p, length, 0);

            for (int p = n - m; p < n; ++p)
                partial (p, 0, n - p + m, p - m);

            // The full kernel, index by index over all inner positions, so that each sum is
            // built in kernel order while the loop over positions stays vectorisable.
            const int inner = n - 2 * m;

            for (size_t c = 0; c < 4; ++c)
            {
                auto* s = sums.data() + c * un;
                const auto* plane = planes.data() + c * un;
                std::fill (s, s + inner, 0.0);

                for (int j = 0; j < length; ++j)
                {
                    const double wj = w[j];
                    const double* source = plane + j;

                    for (int i = 0; i < inner; ++i)
                        s[i] += wj * source[i];
                }

                for (int i = 0; i < inner; ++i)
                    outBytes[(size_t) (i + m) * outStep + c] = rounded (s[i]);
            }
        }

        std::uint8_t divide (std::int32_t x, int coverage) const noexcept
        {
            if (coverage < (int) reciprocals.size())
                return (std::uint8_t) (((std::uint64_t) x * reciprocals[(size_t) coverage]) >> 40);

            return (std::uint8_t) (x / coverage);
        }

        // One running-sum pass of width w; offset -1 / 1 places an even box left / right.
        void boxPass (const SxRgbaPixel* in, std::size_t inStride, SxRgbaPixel* out, std::size_t outStride, int n, int w, int offset) const noexcept
        {
            int lead = 0;
            int output = (w & 1) != 0 ? -(w - 1) / 2 : (offset == 1 ? 1 - w / 2 : -w / 2);
            int trail = -w;
            std::int32_t sum[4] = {};

            for (; output < n; ++lead, ++output, ++trail)
            {
                const int coverage = std::min (lead, n - 1) - std::max (trail, -1);

                if (lead < n)
                {
                    const auto p = in[(std::size_t) lead * inStride];
                    sum[0] += p.a, sum[1] += p.r, sum[2] += p.g, sum[3] += p.b;
                }

                if (trail >= 0)
                {
                    const auto p = in[(std::size_t) trail * inStride];
                    sum[0] -= p.a, sum[1] -= p.r, sum[2] -= p.g, sum[3] -= p.b;
                }

                if (output >= 0)
                {
                    const int half = coverage / 2;
                    out[(std::size_t) output * outStride] = { divide (sum[0] + half, coverage),
                                                              divide (sum[1] + half, coverage),
                                                              divide (sum[2] + half, coverage),
                                                              divide (sum[3] + half, coverage) };
                }
            }
        }

        void blurWithBoxes (const SxRgbaPixel* in, std::size_t inStride, SxRgbaPixel* out, std::size_t outStride, int n)
        {
            lineA.resize ((size_t) n);
            lineB.resize ((size_t) n);
            // Past twice the line every box holds the whole line, whatever its width.
            const int w = boxWidth >= 2 * n + 2 ? 2 * n + 1 : boxWidth;

            if ((w & 1) != 0)
            {
                boxPass (in, inStride, lineA.data(), 1, n, w, 0);
                boxPass (lineA.data(), 1, lineB.data(), 1, n, w, 0);
                boxPass (lineB.data(), 1, out, outStride, n, w, 0);
            }
            else
            {
                boxPass (in, inStride, lineA.data(), 1, n, w, -1);
                boxPass (lineA.data(), 1, lineB.data(), 1, n, w, 1);
                boxPass (lineB.data(), 1, out, outStride, n, w + 1, 0);
            }
        }
    };

    //==============================================================================
    // Blurs many lines side by side: lane i of position p is in[p * lanes + i]. The
    // arithmetic of each lane is that of LineBlur, only the loops run across the lanes.
    class LaneBlur
    {
    public:
        LaneBlur (const std::vector<double>& kernelToUse, int boxWidthToUse)
            : kernel (kernelToUse), boxWidth (boxWidthToUse), reciprocals ((size_t) std::min (boxWidthToUse + 2, 4096))
        {
            for (int cov = 1; cov < (int) reciprocals.size(); ++cov)
                reciprocals[(size_t) cov] = ((std::uint64_t (1) << 40) + (std::uint64_t) cov - 1) / (std::uint64_t) cov;
        }

        // Calls emit (p, bytes) with the lanes' blurred bytes for every position p in turn.
        template <typename Emit>
        void blur (const std::uint8_t* in, std::size_t lanes, int n, Emit&& emit)
        {
            if (n <= 0 || lanes == 0)
                return;

            if (boxWidth > 0)
                blurWithBoxes (in, lanes, n, emit);
            else
                blurWithKernel (in, lanes, n, emit);
        }

    private:
        const std::vector<double>& kernel;
        const int boxWidth;
        std::vector<std::uint64_t> reciprocals;
        std::vector<double> sums;
        std::vector<std::int32_t> running;
        std::vector<std::uint8_t> bytes, lineA, lineB;

        template <typename Emit>
        void blurWithKernel (const std::uint8_t* in, std::size_t lanes, int n, Emit& emit)
        {
            const int length = (int) kernel.size();
            const int m = length / 2;
            const auto* w = kernel.data();
            sums.resize (lanes);
            bytes.resize (lanes);

            for (int p = 0; p < n; ++p)
            {
                // Kernel indices [j0, j1) reach pixels p - m + j0 onward.
                const int j0 = std::max (0, m - p);
                const int j1 = std::min (length, n - p + m);
                const bool whole = j0 == 0 && j1 == length;
                std::fill (sums.begin(), sums.end(), 0.0);
                double used = 0.0;

                for (int j = j0; j < j1; ++j)
                {
                    const double wj = w[j];
                    const auto* row = in + (std::size_t) (p - m + j) * lanes;
                    used += wj;

                    for (std::size_t i = 0; i < lanes; ++i)
                        sums[i] += wj * row[i];
                }

                if (whole)
                    for (std::size_t i = 0; i < lanes; ++i)
                        bytes[i] = truncDoubleToByte (sums[i] + 0.5);
                else
                    for (std::size_t i = 0; i < lanes; ++i)
                        bytes[i] = truncDoubleToByte (sums[i] / used + 0.5);

                emit (p, bytes.data());
            }
        }

        std::uint8_t divide (std::int32_t x, int coverage) const noexcept
        {
            if (coverage < (int) reciprocals.size())
                return (std::uint8_t) (((std::uint64_t) x * reciprocals[(size_t) coverage]) >> 40);

            return (std::uint8_t) (x / coverage);
        }

        void boxPass (const std::uint8_t* in, std::uint8_t* out, std::size_t lanes, int n, int w, int offset)
        {
            int lead = 0;
            int output = (w & 1) != 0 ? -(w - 1) / 2 : (offset == 1 ? 1 - w / 2 : -w / 2);
            int trail = -w;
            running.assign (lanes, 0);
            auto* sum = running.data();

            for (; output < n; ++lead, ++output, ++trail)
            {
                const int coverage = std::min (lead, n - 1) - std::max (trail, -1);

                if (lead < n)
                {
                    const auto* row = in + (std::size_t) lead * lanes;

                    for (std::size_t i = 0; i < lanes; ++i)
                        sum[i] += row[i];
                }

                if (trail >= 0)
                {
                    const auto* row = in + (std::size_t) trail * lanes;

                    for (std::size_t i = 0; i < lanes; ++i)
                        sum[i] -= row[i];
                }

                if (output >= 0)
                {
                    auto* row = out + (std::size_t) output * lanes;
                    const int half = coverage / 2;

                    for (std::size_t i = 0; i < lanes; ++i)
                        row[i] = divide (sum[i] + half, coverage);
                }
            }
        }

        template <typename Emit>
        void blurWithBoxes (const std::uint8_t* in, std::size_t lanes, int n, Emit& emit)
        {
            const auto size = (std::size_t) n * lanes;
            lineA.resize (size);
            lineB.resize (size);
            const int w = boxWidth >= 2 * n + 2 ? 2 * n + 1 : boxWidth;

            if ((w & 1) != 0)
            {
                boxPass (in, lineA.data(), lanes, n, w, 0);
                boxPass (lineA.data(), lineB.data(), lanes, n, w, 0);
                boxPass (lineB.data(), lineA.data(), lanes, n, w, 0);
            }
            else
            {
                boxPass (in, lineA.data(), lanes, n, w, -1);
                boxPass (lineA.data(), lineB.data(), lanes, n, w, 1);
                boxPass (lineB.data(), lineA.data(), lanes, n, w + 1, 0);
            }

            for (int p = 0; p < n; ++p)
                emit (p, lineA.data() + (std::size_t) p * lanes);
        }
    };

    // A copy of the source when it is also the destination (it is read after the blur has
    // overwritten the destination), made in row bands on all cores: the first touch of a
    // fresh buffer costs more than the copy.
    template <typename Picture>
    std::unique_ptr<Picture> copyIfSame (const Picture*& src, const Picture* dst)
    {
        if (src != dst)
            return {};

        auto copy = std::make_unique<Picture> (src->getWidth(), src->getHeight());
        const auto rowBytes = (std::size_t) src->getWidth() * sizeof (*src->getData());
        const auto* from = reinterpret_cast<const std::uint8_t*> (src->getData());
        auto* to = reinterpret_cast<std::uint8_t*> (copy->getData());

        parallelRows (src->getHeight(), src->getWidth(), [&] (int begin, int end)
                      { std::memcpy (to + (std::size_t) begin * rowBytes, from + (std::size_t) begin * rowBytes, (std::size_t) (end - begin) * rowBytes); });

        src = copy.get();
        return copy;
    }

    bool sameSize (const SxImageRgbaBytes* a, const SxImageRgbaBytes* b) noexcept
    {
        return a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight();
    }

    void mergeRows (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, const MergeTable& merge)
    {
        forEachAreaRow (unclampedArea (nullptr, overlapOf (dst, src)), [&] (int y)
                        {
                        const auto* s = src->getLinePointer (y);
                        auto* d = dst->getLinePointer (y);

                        for (int x = 0, w = dst->getWidth(); x < w; ++x)
                            d[x] = merge (s[x], d[x]); });
    }

} // namespace

//==============================================================================
std::vector<double> makeGaussianKernel (double radius)
{
    if (! (radius < boxRadiusFrom))
        return {};

    const double sigma = std::abs (radius) + 1.0;
    const double reach = 2.0 * sigma;
    const int length = std::max (1, 2 * (int) std::ceil (reach - 0.5) + 1);
    const int m = length / 2;
    const auto gauss = [sigma] (double x)
    { return std::exp (-(x * x) / (2.0 * sigma * sigma)); };

    std::vector<double> weights ((size_t) length);

    for (int i = m + 1; i < length; ++i)
    {
        const double x0 = i - m - 0.5;
        double s = 0.0;

        for (int k = 1; k <= 50; ++k)
        {
            const double x = x0 + 0.02 * k;
            s += x > reach ? 0.0 : gauss (x);
        }

        weights[(size_t) i] = s / 50.0;
    }

    for (int i = 0; i < m; ++i)
        weights[(size_t) i] = weights[(size_t) (length - 1 - i)];

    double centre = 0.0;

    for (int k = 0; k <= 50; ++k)
        centre += gauss (-0.5 + 0.02 * k);

    weights[(size_t) m] = centre / 51.0;

    double total = 0.0;

    for (auto v : weights)
        total += v;

    for (auto& v : weights)
        v /= total;

    return weights;
}

int gaussianBoxWidth (double radius)
{
    if (! (radius >= boxRadiusFrom))
        return 0;

    const double s = (double) (float) std::sqrt (2.0 * 3.14159265358979323846);
    const double w = s * (radius * 3.0) * 0.25 + 0.5;

    // Any box past twice the longest line averages the whole line.
    constexpr double widest = (double) ((1 << 30) | 1);
    return w >= widest ? (int) widest : (int) w;
}

void sharpenGaussian (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, double radius, double amount)
{
    if (! allPresent (dst, src) || ! sameSize (dst, src) || ! std::isfinite (radius))
        return;

    const auto copy = copyIfSame (src, dst);
    const int width = src->getWidth(), height = src->getHeight();
    const int boxWidth = gaussianBoxWidth (radius);
    const auto kernel = boxWidth > 0 ? std::vector<double>() : makeGaussianKernel (radius);

    // Rows: source into destination.
    parallelRows (height, width, [&] (int begin, int end)
                  {
                        LineBlur line (kernel, boxWidth);

                        for (int y = begin; y < end; ++y)
line.blur (src->getLinePointer (y), 1, dst->getLinePointer (y), 1, width); });

    // Columns of the destination, in chunks of neighbouring columns blurred row by row
    // across the chunk; then the merge with the source, row by row.
    constexpr int chunkWidth = 32;
    const int chunks = (width + chunkWidth - 1) / chunkWidth;
    const MergeTable merge (amount);

    parallelRows (chunks, (std::int64_t) chunkWidth * height, [&] (int begin, int end)
                  {
                        LaneBlur columns (kernel, boxWidth);
                        std::vector<SxRgbaPixel> chunk ((size_t) chunkWidth * (size_t) height);

                        for (int index = begin; index < end; ++index)
                        {
                            const int x0 = index * chunkWidth;
                            const auto k = (size_t) std::min (chunkWidth, width - x0);

                            for (int y = 0; y < height; ++y)
                                std::memcpy (chunk.data() + (size_t) y * k, dst->getLinePointer (y) + x0, k * sizeof (SxRgbaPixel));

                            columns.blur (reinterpret_cast<const std::uint8_t*> (chunk.data()), k * 4, height, [&] (int y, const std::uint8_t* blurred)
                                          { std::memcpy (dst->getLinePointer (y) + x0, blurred, k * sizeof (SxRgbaPixel)); });
                        } });

    mergeRows (dst, src, merge);
}

void unsharpMaskBox (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, double radius, double amount)
{
    if (! allPresent (dst, src) || ! sameSize (dst, src))
        return;

    const auto copy = copyIfSame (src, dst);
    boxBlurRgba (src, dst, (float) (radius * 1.75));
    mergeRows (dst, src, MergeTable (amount));
}

void unsharpMaskBoxAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* src, double radius, double amount)
{
    if (! allPresent (dst, src) || dst->getWidth() != src->getWidth() || dst->getHeight() != src->getHeight())
        return;

    const auto copy = copyIfSame (src, dst);
    boxBlurAlpha (src, dst, (float) (radius * 1.75), nullptr);

    const MergeTable merge (amount);
    forEachAreaRow (unclampedArea (nullptr, overlapOf (dst, src)), [&] (int y)
                    {
                        const auto* s = src->getLinePointer (y);
                        auto* d = dst->getLinePointer (y);

                        for (int x = 0, w = dst->getWidth(); x < w; ++x)
                            d[x] = merge (s[x], d[x]); });
}

void unsharpMaskBoxFractional (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, const SxImageRgbaBytes*, float amount, float radius)
{
    if (! allPresent (dst, src) || ! sameSize (dst, src) || ! std::isfinite (radius))
        return;

    const auto copy = copyIfSame (src, dst);
    const float wholeRadius = std::max (1.0f, std::ceil (radius));

    SxImageRgbaBytes wider (src->getWidth(), src->getHeight());
    boxBlurRgba (src, &wider, wholeRadius);
    boxBlurRgba (src, dst, radius);

    // The blur at radius moved toward the one at the whole radius above it by the
    // fraction, then the colour bytes sharpened against it.
    const float t = 1.0f - (wholeRadius - radius);
    const auto sharpen = [amount] (int s, int b)
    { return truncToByte ((float) (s - b) * amount + (float) s); };

    forEachAreaRow (unclampedArea (nullptr, overlapOf (dst, src)), [&] (int y)
                    {
                        const auto* s = src->getLinePointer (y);
                        const auto* wide = wider.getLinePointer (y);
                        auto* d = dst->getLinePointer (y);

                        for (int x = 0, w = dst->getWidth(); x < w; ++x)
                        {
                            const auto blurred = lerp (d[x], wide[x], t);
                            const auto p = s[x];
                            d[x] = { p.a, sharpen (p.r, blurred.r), sharpen (p.g, blurred.g), sharpen (p.b, blurred.b) };
                        } });
}

//==============================================================================
void writeImageRow (SxImageRgbaBytes* image, const std::uint8_t* bytes, int row)
{
    if (image != nullptr && bytes != nullptr && ! image->isEmpty() && row >= 0 && row < image->getHeight())
        std::memcpy (image->getLinePointer (row), bytes, (size_t) image->getWidth() * 4);
}

void readImageRow (const SxImageRgbaBytes* image, std::uint8_t* bytes, int row)
{
    if (image != nullptr && bytes != nullptr && ! image->isEmpty() && row >= 0 && row < image->getHeight())
        std::memcpy (bytes, image->getLinePointer (row), (size_t) image->getWidth() * 4);
}

void writeAlphaRow (SxImageAlphaByte* image, const std::uint8_t* bytes, int row)
{
    if (image != nullptr && bytes != nullptr && ! image->isEmpty() && row >= 0 && row < image->getHeight())
        std::memcpy (image->getLinePointer (row), bytes, (size_t) image->getWidth());
}

void readAlphaRow (const SxImageAlphaByte* image, std::uint8_t* bytes, int row)
{
    if (image != nullptr && bytes != nullptr && ! image->isEmpty() && row >= 0 && row < image->getHeight())
        std::memcpy (bytes, image->getLinePointer (row), (size_t) image->getWidth());
}

void readImageColumn (const SxImageRgbaBytes* image, SxRgbaPixel* pixels, int column)
{
    if (image == nullptr || pixels == nullptr || image->isEmpty() || column < 0 || column >= image->getWidth())
        return;

    for (int y = 0; y < image->getHeight(); ++y)
        pixels[y] = image->getLinePointer (y)[column];
}

void writeImageColumn (SxImageRgbaBytes* image, const SxRgbaPixel* pixels, int column)
{
    if (image == nullptr || pixels == nullptr || image->isEmpty() || column < 0 || column >= image->getWidth())
        return;

    for (int y = 0; y < image->getHeight(); ++y)
        image->getLinePointer (y)[column] = pixels[y];
}

} // namespace corvane
