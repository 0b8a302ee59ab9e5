#include "effects/UnsharpMasks.h"

#include "effects/BlurWorkspace.h"
#include "effects/BoxBlurs.h"
#include "effects/PixelMath.h"
#include "image/PixelLanes.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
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

    // A pixel's four bytes as four integers.
    __attribute__ ((target ("avx2"))) inline __m128i pixelInts (const SxRgbaPixel* p) noexcept
    {
        std::int32_t v;
        std::memcpy (&v, static_cast<const void*> (p), 4);
        return _mm_cvtepu8_epi32 (_mm_cvtsi32_si128 (v));
    }

    // Steps of a running box sum over whole boxes, the four bytes of a pixel side by side:
    // each output is floor ((sum + coverage / 2) / coverage), the quotient taken in
    // double precision (exact for these sums: the margin added lies below the distance
    // of any inexact quotient from the next integer).
    __attribute__ ((target ("avx2"))) void wholeBoxSteps (const SxRgbaPixel* lead, const SxRgbaPixel* trail, std::size_t inStride, SxRgbaPixel* out, std::size_t outStride, int steps, int coverage, std::int32_t sum[4]) noexcept
    {
        __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sum));
        const __m128i half = _mm_set1_epi32 (coverage / 2);
        const __m256d reciprocal = _mm256_set1_pd (1.0 / (double) coverage), margin = _mm256_set1_pd (1.0e-9);

        for (int i = 0; i < steps; ++i)
        {
            s = _mm_sub_epi32 (_mm_add_epi32 (s, pixelInts (lead + (std::size_t) i * inStride)), pixelInts (trail + (std::size_t) i * inStride));
            const __m256d q = _mm256_add_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm_add_epi32 (s, half)), reciprocal), margin);
            const __m128i words = _mm_packus_epi32 (_mm256_cvttpd_epi32 (q), _mm_setzero_si128());
            const std::int32_t packed = _mm_cvtsi128_si32 (_mm_packus_epi16 (words, words));
            std::memcpy (static_cast<void*> (out + (std::size_t) i * outStride), &packed, 4);
        }

        _mm_storeu_si128 (reinterpret_cast<__m128i*> (sum), s);
    }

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

            const auto step = [&]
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

                ++lead, ++output, ++trail;
            };

            while (output < n && trail < 0)
                step();

            // Whole boxes inside the line: each step adds a pixel and drops one.
            if (lanes::hasAvx2() && trail >= 0 && lead < n)
            {
                const int whole = n - lead;
                wholeBoxSteps (in + (std::size_t) lead * inStride, in + (std::size_t) trail * inStride, inStride, out + (std::size_t) output * outStride, outStride, whole, w, sum);
                lead += whole, output += whole, trail += whole;
            }

            while (output < n)
                step();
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
    // Rounded means of box sums by a multiplication: ceil (2^40 / coverage) divides every
    // sum of a box exactly, for the coverages up to the box width.
    class BoxDivider
    {
    public:
        explicit BoxDivider (int boxWidth) : reciprocals ((size_t) std::min (boxWidth + 2, 4096))
        {
            for (int cov = 1; cov < (int) reciprocals.size(); ++cov)
                reciprocals[(size_t) cov] = ((std::uint64_t (1) << 40) + (std::uint64_t) cov - 1) / (std::uint64_t) cov;
        }

        std::uint8_t divide (std::int32_t x, int coverage) const noexcept
        {
            if (coverage < (int) reciprocals.size())
                return (std::uint8_t) (((std::uint64_t) x * reciprocals[(size_t) coverage]) >> 40);

            return (std::uint8_t) (x / coverage);
        }

    private:
        std::vector<std::uint64_t> reciprocals;
    };

    // The three running box passes of the box blur along a line of n positions: the
    // width of each and how far its output lags the position entering its box (an even
    // width places its first box left, its second right, its third one wider).
    struct BoxPasses
    {
        int width[3] = {}, behind[3] = {};

        BoxPasses (int boxWidth, int n) noexcept
        {
            // Past twice the line every box holds the whole line, whatever its width.
            const int w = boxWidth >= 2 * n + 2 ? 2 * n + 1 : boxWidth;
            const bool odd = (w & 1) != 0;

            for (int i = 0; i < 3; ++i)
            {
                width[i] = odd || i < 2 ? w : w + 1;
                behind[i] = odd ? (w - 1) / 2 : (i == 1 ? w / 2 - 1 : w / 2);
            }
        }

        int reach() const noexcept { return behind[0] + behind[1] + behind[2]; }
    };

    __attribute__ ((target ("avx2"))) inline __m256i eightInts (const std::uint8_t* p) noexcept
    {
        std::int64_t v;
        std::memcpy (&v, p, 8);
        return _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 (v));
    }

    // One step of a box pass over lanes from .. lanes - 1 side by side: the entering row
    // added, the leaving row taken away (either may be absent) and, where out is given, each
    // rounded mean floor ((sum + coverage / 2) / coverage).
    inline void boxStepScalar (const std::uint8_t* entering, const std::uint8_t* leaving, std::int32_t* sum, std::uint8_t* out, std::size_t from, std::size_t lanes, int coverage, const BoxDivider& divider) noexcept
    {
        for (auto i = from; i < lanes; ++i)
        {
            if (entering != nullptr)
                sum[i] += entering[i];
            if (leaving != nullptr)
                sum[i] -= leaving[i];
            if (out != nullptr)
                out[i] = divider.divide (sum[i] + coverage / 2, coverage);
        }
    }

    // The same step eight lanes at a time, each mean taken in double precision, which is
    // exact for these sums (see wholeBoxSteps), so the bytes are the divider's.
    __attribute__ ((target ("avx2"))) void boxStepLanes (const std::uint8_t* entering, const std::uint8_t* leaving, std::int32_t* sum, std::uint8_t* out, std::size_t lanes, int coverage, const BoxDivider& divider) noexcept
    {
        const __m256i half = _mm256_set1_epi32 (coverage / 2);
        const __m256d reciprocal = _mm256_set1_pd (1.0 / (double) coverage), margin = _mm256_set1_pd (1.0e-9);
        std::size_t i = 0;

        for (; i + 8 <= lanes; i += 8)
        {
            auto* at = reinterpret_cast<__m256i*> (sum + i);
            __m256i s = _mm256_loadu_si256 (at);

            if (entering != nullptr)
                s = _mm256_add_epi32 (s, eightInts (entering + i));
            if (leaving != nullptr)
                s = _mm256_sub_epi32 (s, eightInts (leaving + i));

            _mm256_storeu_si256 (at, s);

            if (out != nullptr)
            {
                const __m256i x = _mm256_add_epi32 (s, half);
                const __m128i low = _mm256_cvttpd_epi32 (_mm256_add_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm256_castsi256_si128 (x)), reciprocal), margin));
                const __m128i high = _mm256_cvttpd_epi32 (_mm256_add_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm256_extracti128_si256 (x, 1)), reciprocal), margin));
                const __m128i words = _mm_packus_epi32 (low, high);
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (words, words));
            }
        }

        boxStepScalar (entering, leaving, sum, out, i, lanes, coverage, divider);
    }

    // Steps leadFrom .. leadTo - 1 of one box pass over lanes side by side: at each step
    // position lead enters the box, lead - width leaves it and position lead - behind, once
    // inside the line, gets the rounded mean over the positions of the line the box holds.
    // in (p) and out (p) give position p's lanes.
    template <typename In, typename Out>
    void boxPassSteps (const BoxDivider& divider, int n, int width, int behind, int leadFrom, int leadTo, std::int32_t* sum, std::size_t lanes, const In& in, const Out& out)
    {
        const bool vectors = lanes::hasAvx2();

        for (int lead = leadFrom; lead < leadTo; ++lead)
        {
            const int trail = lead - width, output = lead - behind;
            const int coverage = std::min (lead, n - 1) - std::max (trail, -1);
            const std::uint8_t* entering = lead < n ? in (lead) : nullptr;
            const std::uint8_t* leaving = trail >= 0 ? in (trail) : nullptr;
            std::uint8_t* row = output >= 0 ? out (output) : nullptr;

            if (vectors)
                boxStepLanes (entering, leaving, sum, row, lanes, coverage, divider);
            else
                boxStepScalar (entering, leaving, sum, row, 0, lanes, coverage, divider);
        }
    }

    // Blurs many lines side by side: lane i of position p is in[p * lanes + i]. The
    // arithmetic of each lane is that of LineBlur, only the loops run across the lanes.
    class LaneBlur
    {
    public:
        LaneBlur (const std::vector<double>& kernelToUse, int boxWidthToUse)
            : kernel (kernelToUse), boxWidth (boxWidthToUse), divider (boxWidthToUse)
        {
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
                kernelPositions ([in, lanes] (int p)
                                 { return in + (std::size_t) p * lanes; },
                                 lanes,
                                 n,
                                 0,
                                 n,
                                 emit);
        }

        // The kernel's blurred bytes of positions p0 .. p1 - 1 of lines of n positions, in (p)
        // giving position p's lanes, to emit (p, bytes) in turn.
        template <typename In, typename Emit>
        void kernelPositions (const In& in, std::size_t lanes, int n, int p0, int p1, Emit& emit)
        {
            const int length = (int) kernel.size();
            const int m = length / 2;
            const auto* w = kernel.data();
            sums.resize (lanes);
            bytes.resize (lanes);

            for (int p = p0; p < p1; ++p)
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
                    const std::uint8_t* row = in (p - m + j);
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

        const BoxDivider& getDivider() const noexcept { return divider; }

    private:
        const std::vector<double>& kernel;
        const int boxWidth;
        const BoxDivider divider;
        std::vector<double> sums;
        std::vector<std::int32_t> running;
        std::vector<std::uint8_t> bytes, lineA, lineB;

        template <typename Emit>
        void blurWithBoxes (const std::uint8_t* in, std::size_t lanes, int n, Emit& emit)
        {
            const auto size = (std::size_t) n * lanes;
            lineA.resize (size);
            lineB.resize (size);
            const BoxPasses passes (boxWidth, n);
            const std::uint8_t* from[3] = { in, lineA.data(), lineB.data() };
            std::uint8_t* to[3] = { lineA.data(), lineB.data(), lineA.data() };

            for (int k = 0; k < 3; ++k)
            {
                running.assign (lanes, 0);
                boxPassSteps (
                    divider,
                    n,
                    passes.width[k],
                    passes.behind[k],
                    0,
                    n + passes.behind[k],
                    running.data(),
                    lanes,
                    [&] (int p)
                    { return from[k] + (std::size_t) p * lanes; },
                    [&] (int p)
                    { return to[k] + (std::size_t) p * lanes; });
            }

            for (int p = 0; p < n; ++p)
                emit (p, lineA.data() + (std::size_t) p * lanes);
        }
    };

    //==============================================================================
    // The Gaussian kernel with the four bytes of a pixel in one vector of doubles. Every sum
    // is built weight by weight in kernel order, as the plain loops above build it, so the
    // bytes are theirs; only the loops run four channels and eight pixels at a time.
    namespace kernelavx
    {
        struct alignas (32) Pixel
        {
            double v[4];
        };

        constexpr int block = 8; // pixels summed side by side (enough sums in flight)
        constexpr int stripWidth = 16; // columns per strip of the column pass: a cache line
        constexpr int maxLength = 64; // kernel indices (radius below 10 gives at most 45)

        __attribute__ ((target ("avx2"))) inline __m256d toDoubles (SxRgbaPixel p) noexcept
        {
            return _mm256_cvtepi32_pd (_mm_cvtepu8_epi32 (_mm_cvtsi32_si128 ((int) p.toWord())));
        }

        // truncDoubleToByte on each lane: not above 0 (NaN included) gives 0.
        __attribute__ ((target ("avx2"))) inline __m256d truncatedBytes (__m256d v) noexcept
        {
            const __m256d clamped = _mm256_min_pd (_mm256_max_pd (v, _mm256_setzero_pd()), _mm256_set1_pd (255.0));
            return _mm256_round_pd (clamped, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        }

        __attribute__ ((target ("avx2"))) inline SxRgbaPixel toPixel (__m256d wholeBytes) noexcept
        {
            __m128i i = _mm256_cvttpd_epi32 (wholeBytes);
            i = _mm_packus_epi16 (_mm_packus_epi32 (i, i), i);
            return SxRgbaPixel::fromWord ((std::uint32_t) _mm_cvtsi128_si32 (i));
        }

        // The blurred bytes of a sum: divided by the weights used where the kernel was cut.
        __attribute__ ((target ("avx2"))) inline __m256d blurredBytes (__m256d sum, bool whole, double used) noexcept
        {
            if (! whole)
                sum = _mm256_div_pd (sum, _mm256_set1_pd (used));

            return truncatedBytes (_mm256_add_pd (sum, _mm256_set1_pd (0.5)));
        }

        // s + (s - b) x amount per byte, truncated and clamped: what MergeTable holds.
        __attribute__ ((target ("avx2"))) inline SxRgbaPixel merged (SxRgbaPixel source, __m256d blurred, __m256d amount) noexcept
        {
            const __m256d s = toDoubles (source);
            return toPixel (truncatedBytes (_mm256_add_pd (s, _mm256_mul_pd (_mm256_sub_pd (s, blurred), amount))));
        }

        double usedWeights (const double* w, int j0, int j1) noexcept
        {
            double used = 0.0;

            for (int j = j0; j < j1; ++j)
                used += w[j];

            return used;
        }

        // Pixel p of a line of n converted pixels: kernel indices [j0, j1) reach pixels
        // p - m + j0 onward.
        __attribute__ ((target ("avx2"))) SxRgbaPixel blurPixel (const double* w, int length, const double* line, int n, int p) noexcept
        {
            const int m = length / 2;
            const int j0 = std::max (0, m - p), j1 = std::min (length, n - p + m);
            __m256d sum = _mm256_setzero_pd();

            for (int j = j0; j < j1; ++j)
                sum = _mm256_add_pd (sum, _mm256_mul_pd (_mm256_set1_pd (w[j]), _mm256_load_pd (line + 4 * (p - m + j))));

            return toPixel (blurredBytes (sum, j0 == 0 && j1 == length, usedWeights (w, j0, j1)));
        }

        // One row of n pixels blurred from in to out (which may be in): converted first.
        __attribute__ ((target ("avx2"))) void blurRow (const std::vector<double>& kernel, const SxRgbaPixel* in, SxRgbaPixel* out, int n, std::vector<Pixel>& line)
        {
            const int length = (int) kernel.size(), m = length / 2;
            const double* w = kernel.data();
            line.resize ((size_t) n);
            auto* d = reinterpret_cast<double*> (line.data());

            for (int x = 0; x < n; ++x)
                _mm256_store_pd (d + 4 * x, toDoubles (in[x]));

            // Whole kernels for pixels [m, n - m).
            const int innerEnd = n - m;
            int p = 0;

            for (; p < std::min (m, n); ++p)
                out[p] = blurPixel (w, length, d, n, p);

            for (; p + block <= innerEnd; p += block)
            {
                __m256d sums[block];

                for (auto& v : sums)
                    v = _mm256_setzero_pd();

                const double* first = d + 4 * (p - m);

                for (int j = 0; j < length; ++j)
                {
                    const __m256d wj = _mm256_set1_pd (w[j]);
                    const double* source = first + 4 * j;

                    for (int k = 0; k < block; ++k)
                        sums[k] = _mm256_add_pd (sums[k], _mm256_mul_pd (wj, _mm256_load_pd (source + 4 * k)));
                }

                for (int k = 0; k < block; ++k)
                    out[p + k] = toPixel (truncatedBytes (_mm256_add_pd (sums[k], _mm256_set1_pd (0.5))));
            }

            for (; p < n; ++p)
                out[p] = blurPixel (w, length, d, n, p);
        }

        // Rows p0 .. p1 - 1 of the columns [x0, x0 + k) of lines of n rows already blurred
        // along (blurredRow (y) gives row y of them) blurred down, each result merged with
        // the row of src into dst (which may be src or the blurred rows). Rows enter a ring of
        // `length` rows as the kernel reaches them, before any of them is overwritten.
        template <typename BlurredRow>
        __attribute__ ((target ("avx2"))) void blurStripAndMerge (const std::vector<double>& kernel, const BlurredRow& blurredRow, int n, const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, int x0, int k, int p0, int p1, double amount, std::vector<Pixel>& ring)
        {
            const int length = (int) kernel.size(), m = length / 2;
            const double* w = kernel.data();
            ring.resize ((size_t) length * stripWidth);
            auto* r = reinterpret_cast<double*> (ring.data());

            const __m256d amounts = _mm256_set1_pd (amount);
            int entered = std::max (0, p0 - m);
            const double* taps[maxLength];

            for (int p = p0; p < p1; ++p)
            {
                for (const int last = std::min (n - 1, p + m); entered <= last; ++entered)
                {
                    const SxRgbaPixel* line = blurredRow (entered) + x0;
                    auto* to = r + (std::size_t) (entered % length) * stripWidth * 4;

                    for (int i = 0; i < k; ++i)
                        _mm256_store_pd (to + 4 * i, toDoubles (line[i]));
                }

                const int j0 = std::max (0, m - p), j1 = std::min (length, n - p + m);
                const bool whole = j0 == 0 && j1 == length;
                const double used = whole ? 1.0 : usedWeights (w, j0, j1);

                for (int j = j0; j < j1; ++j)
                    taps[j] = r + (std::size_t) ((p - m + j) % length) * stripWidth * 4;

                const auto* s = src.getLinePointer (p) + x0;
                auto* out = dst.getLinePointer (p) + x0;

                for (int i0 = 0; i0 < k; i0 += block)
                {
                    const int count = std::min (block, k - i0);
                    __m256d sums[block];

                    for (auto& v : sums)
                        v = _mm256_setzero_pd();

                    for (int j = j0; j < j1; ++j)
                    {
                        const __m256d wj = _mm256_set1_pd (w[j]);
                        const double* source = taps[j] + 4 * i0;

                        if (count == block)
                            for (int i = 0; i < block; ++i)
                                sums[i] = _mm256_add_pd (sums[i], _mm256_mul_pd (wj, _mm256_load_pd (source + 4 * i)));
                        else
                            for (int i = 0; i < count; ++i)
                                sums[i] = _mm256_add_pd (sums[i], _mm256_mul_pd (wj, _mm256_load_pd (source + 4 * i)));
                    }

                    for (int i = 0; i < count; ++i)
                        out[i0 + i] = merged (s[i0 + i], blurredBytes (sums[i], whole, used), amounts);
                }
            }
        }

        // d := s + (s - d) x amount, pixel by pixel.
        __attribute__ ((target ("avx2"))) void mergeRow (const SxRgbaPixel* s, SxRgbaPixel* d, int n, double amount) noexcept
        {
            const __m256d amounts = _mm256_set1_pd (amount);

            for (int x = 0; x < n; ++x)
                d[x] = merged (s[x], toDoubles (d[x]), amounts);
        }

        // Eight merged bytes as whole numbers, before the clamp.
        __attribute__ ((target ("avx2"))) inline __m256i mergedEight (const std::uint8_t* source, const std::uint8_t* blurred, __m256 amounts) noexcept
        {
            const __m256i s = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source)));
            const __m256i b = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (blurred)));
            const __m256 product = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_sub_epi32 (s, b)), amounts);
            return _mm256_add_epi32 (s, _mm256_cvtps_epi32 (_mm256_floor_ps (product)));
        }

        // The same merge as s + floor ((s - d) x amount), the product in single precision,
        // eight pixels at a time: for the amounts that give mergeRow's bytes (see RowMerge).
        __attribute__ ((target ("avx2"))) void mergeRowSingle (const SxRgbaPixel* s, SxRgbaPixel* d, int n, float amount) noexcept
        {
            const __m256 amounts = _mm256_set1_ps (amount);
            const __m256i order = _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7);
            const auto* from = reinterpret_cast<const std::uint8_t*> (s);
            auto* to = reinterpret_cast<std::uint8_t*> (d);
            int x = 0;

            for (; x + 8 <= n; x += 8)
            {
                const auto at = (std::size_t) x * 4;
                const __m256i a = mergedEight (from + at, to + at, amounts), b = mergedEight (from + at + 8, to + at + 8, amounts);
                const __m256i c = mergedEight (from + at + 16, to + at + 16, amounts), e = mergedEight (from + at + 24, to + at + 24, amounts);
                const __m256i bytes = _mm256_packus_epi16 (_mm256_packs_epi32 (a, b), _mm256_packs_epi32 (c, e));
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (to + at), _mm256_permutevar8x32_epi32 (bytes, order));
            }

            for (auto i = (std::size_t) x * 4; i < (std::size_t) n * 4; ++i)
            {
                const int source = from[i];
                const auto product = (float) (source - to[i]) * amount;
                to[i] = (std::uint8_t) std::clamp (source + (int) std::floor (product), 0, 255);
            }
        }

        // Rows from src into dst, then the columns of dst merged with src in place. src is
        // not dst.
        void sharpen (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, const std::vector<double>& kernel, double amount)
        {
            const int width = src->getWidth(), height = src->getHeight();

            parallelRows (height, width, [&] (int begin, int end)
                          {
                              std::vector<Pixel> line;

                              for (int y = begin; y < end; ++y)
                                  blurRow (kernel, src->getLinePointer (y), dst->getLinePointer (y), width, line); });

            // One band per strip: about ten strips per thread at the preview size even out.
            const int strips = (width + stripWidth - 1) / stripWidth;
            const bool small = (std::int64_t) width * height < parallelRowsMinPixels;

            forEachRowBand (
                strips,
                1,
                [&] (int begin, int end)
                {
                    std::vector<Pixel> ring;
                    const auto outputRow = [dst] (int y)
                    { return dst->getLinePointer (y); };

                    for (int strip = begin; strip < end; ++strip)
                    {
                        const int x0 = strip * stripWidth;
                        blurStripAndMerge (kernel, outputRow, height, *src, *dst, x0, std::min (stripWidth, width - x0), 0, height, amount, ring);
                    } },
                small ? 1 : strips);
        }

    } // namespace kernelavx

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

    // d := s + (s - d) x amount over rows of pixels. The vector rows compute what the
    // table holds; the table is for machines without.
    class RowMerge
    {
    public:
        explicit RowMerge (double amountToUse)
            : amount (amountToUse),
              vectors (lanes::hasAvx2()),
              single (vectors && singleGivesTheSameBytes (amountToUse)),
              table (vectors ? nullptr : std::make_unique<MergeTable> (amountToUse))
        {
        }

        void operator() (const SxRgbaPixel* s, SxRgbaPixel* d, int n) const noexcept
        {
            if (single)
            {
                kernelavx::mergeRowSingle (s, d, n, (float) amount);
                return;
            }

            if (vectors)
            {
                kernelavx::mergeRow (s, d, n, amount);
                return;
            }

            for (int x = 0; x < n; ++x)
                d[x] = (*table) (s[x], d[x]);
        }

    private:
        const double amount;
        const bool vectors, single;
        const std::unique_ptr<MergeTable> table;

        // The merge in double precision is s + p truncated, p = (s - d) x amount, and s is
        // whole: that is s + floor (p) unless the sum rounds up to the next whole number,
        // which needs p within 2^-34 below it (|s + p| < 2^18 here; the check keeps 2^-30
        // away). So where no difference of two bytes gives such a p, and the product in
        // single precision has p's floor, the single form gives the same bytes.
        static bool singleGivesTheSameBytes (double amount) noexcept
        {
            if (! (std::abs (amount) <= 1000.0))
                return false;

            const auto singleAmount = (float) amount;

            for (int difference = -255; difference <= 255; ++difference)
            {
                const double p = (double) difference * amount;
                const double whole = std::floor (p);
                const float singleProduct = (float) difference * singleAmount;

                if (p - whole > 1.0 - 0x1p-30 || (double) std::floor (singleProduct) != whole)
                    return false;
            }

            return true;
        }
    };

    // row := original merged with a blurred row, for the box masks whose blur hands over
    // one row at a time (row is not original; it may be blurred).
    void mergeWithBlurred (const RowMerge& merge, const SxRgbaPixel* original, const std::uint8_t* blurred, std::uint8_t* row, int width) noexcept
    {
        if (row != blurred)
            std::memcpy (row, blurred, (std::size_t) width * sizeof (SxRgbaPixel));

        merge (original, reinterpret_cast<SxRgbaPixel*> (row), width);
    }

    void mergeRows (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, double amount)
    {
        const RowMerge merge (amount);

        forEachAreaRow (unclampedArea (nullptr, overlapOf (dst, src)), [&] (int y)
                        { merge (src->getLinePointer (y), dst->getLinePointer (y), dst->getWidth()); });
    }

    //==============================================================================
    // sharpenGaussian of a picture onto itself, top down in chunks of rows: rows blurred
    // along go into a ring ahead of the chunk, as far as the blur down reaches, split over
    // the threads; strips of columns are blurred down from the ring, each keeping its
    // running box sums from chunk to chunk, and merged with the rows they replace, which
    // nothing reads afterwards. The next chunk's rows are blurred along while the strips
    // run: they lie below every row the strips write. Arithmetic and order per byte are
    // those of sharpenGaussian, so the bytes are its.
    class OverwritingSharpen
    {
    public:
        OverwritingSharpen (SxImageRgbaBytes& pictureToUse, double radius, double amountToUse, BlurWorkspace& workspace)
            : picture (pictureToUse), width (pictureToUse.getWidth()), height (pictureToUse.getHeight()), boxWidth (gaussianBoxWidth (radius)), kernel (boxWidth > 0 ? std::vector<double>() : makeGaussianKernel (radius)), kernelVectors (boxWidth == 0 && (int) kernel.size() <= kernelavx::maxLength && lanes::hasAvx2()), passes (std::max (1, boxWidth), height), amount (amountToUse), merge (amountToUse), rowBytes ((std::size_t) width * 4), chunkRows (std::clamp (128, 16, std::max (16, height))), reach (boxWidth > 0 ? passes.reach() : (int) kernel.size() / 2),
              // Two chunks made ahead of the rows the strips read, and the box's width
              // (or the kernel's reach) behind them.
              ringRows (std::min (height, 2 * chunkRows + reach + (boxWidth > 0 ? passes.width[2] : reach) + 2)),
              strips ((width + stripPixels - 1) / stripPixels),
              // All the rows in one buffer, which the box blurs of a render share.
              allRows (workspace.get (0, alongBytes() + passBytes (0) + passBytes (1) + passBytes (2))),
              alongRows (allRows, rowBytes, ringRows),
              passRings { allRows + alongBytes(), allRows + alongBytes() + passBytes (0), allRows + alongBytes() + passBytes (0) + passBytes (1) }
        {
            if (boxWidth > 0)
                for (auto& s : sums)
                    s.assign (rowBytes, 0);
        }

        void run()
        {
            int madeAlong = 0;

            const auto alongTasks = [&] (int from, int end)
            {
                runTasks (end - from, width, [&] (int t)
                          { blurAlong (from + t); });
            };

            alongTasks (0, alongNeeded (chunkEnd (0)));
            madeAlong = alongNeeded (chunkEnd (0));

            // The box passes leave a chunk's blurred rows aside; they are merged into the
            // picture's rows in whole rows while the next chunk is blurred.
            int mergeFrom = 0, mergeTo = 0;

            for (int y0 = 0; y0 < height; y0 = chunkEnd (y0))
            {
                const int y1 = chunkEnd (y0);
                const int alongTo = y1 < height ? alongNeeded (chunkEnd (y1)) : madeAlong;
                const int alongCount = alongTo - madeAlong;
                int leadTo[3] = {};

                if (boxWidth > 0)
                    leadsFor (y1, leadTo);

                runTasks (strips + alongCount + (mergeTo - mergeFrom), (std::int64_t) stripPixels * chunkRows, [&] (int t)
                          {
                              if (t >= strips + alongCount)
                                  mergeBlurredRow (mergeFrom + t - strips - alongCount);
                              else if (t >= strips)
                                  blurAlong (madeAlong + t - strips);
                              else if (boxWidth > 0)
                                  blurDownWithBoxes (t, leadTo);
                              else
                                  blurDownWithKernel (t, y0, y1); });

                madeAlong = alongTo;
                std::copy (leadTo, leadTo + 3, leads);

                if (boxWidth > 0)
                {
                    mergeFrom = y0;
                    mergeTo = y1;
                }
            }

            runTasks (mergeTo - mergeFrom, width, [&] (int t)
                      { mergeBlurredRow (mergeFrom + t); });
        }

    private:
        SxImageRgbaBytes& picture;
        const int width, height, boxWidth;
        const std::vector<double> kernel;
        const bool kernelVectors;
        const BoxPasses passes;
        const double amount;
        const RowMerge merge;
        const std::size_t rowBytes;
        const int chunkRows, reach, ringRows, strips;
        std::uint8_t* const allRows;
        // Rows blurred along: whole rows for the kernel, strip by strip for the boxes,
        // so that a strip's box passes read its rows one after the other.
        const RowRing alongRows;
        // The box passes' rows strip by strip: each strip's rows side by side.
        std::uint8_t* const passRings[3];
        std::vector<std::int32_t> sums[3];
        int leads[3] = {};

        static constexpr int stripPixels = 64;

        static constexpr std::size_t stripBytes = stripPixels * 4;

        // A pass's rows alive in a strip: those it writes in a chunk and, for the third, those
        // of the chunk before, which are merged meanwhile; for the others also those the next
        // pass's box still reaches.
        int passRingRows (int pass) const noexcept
        {
            return std::min (height, pass == 2 ? 2 * chunkRows + 2 : chunkRows + reach + passes.width[2] + 2);
        }

        std::size_t alongBytes() const noexcept
        {
            return boxWidth > 0 ? (std::size_t) strips * (std::size_t) ringRows * stripBytes : rowBytes * (std::size_t) ringRows;
        }

        std::uint8_t* alongPiece (int strip, int y) const noexcept
        {
            return allRows + ((std::size_t) strip * (std::size_t) ringRows + (std::size_t) (y % ringRows)) * stripBytes;
        }

        std::size_t passBytes (int pass) const noexcept
        {
            return boxWidth > 0 ? (std::size_t) strips * (std::size_t) passRingRows (pass) * stripBytes : 0;
        }

        std::uint8_t* passRow (int pass, int strip, int y) const noexcept
        {
            const int alive = passRingRows (pass);
            return passRings[pass] + ((std::size_t) strip * (std::size_t) alive + (std::size_t) (y % alive)) * stripBytes;
        }

        int chunkEnd (int y0) const noexcept { return std::min (height, y0 + chunkRows); }
        SxRgbaPixel* ringPixels (const RowRing& ring, int y) const noexcept { return reinterpret_cast<SxRgbaPixel*> (ring.row (y)); }

        template <typename Task>
        void runTasks (int count, std::int64_t pixelsPerTask, const Task& task) const
        {
            parallelRows (count, pixelsPerTask, [&] (int begin, int end)
                          {
                              for (int t = begin; t < end; ++t)
                                  task (t); });
        }

        // The last position each box pass steps to for rows up to y1, from the last up.
        void leadsFor (int y1, int (&leadTo)[3]) const noexcept
        {
            leadTo[2] = y1 + passes.behind[2];
            leadTo[1] = std::min (height, leadTo[2]) + passes.behind[1];
            leadTo[0] = std::min (height, leadTo[1]) + passes.behind[0];
        }

        // The rows blurred along that the rows up to y1 need.
        int alongNeeded (int y1) const noexcept
        {
            if (boxWidth == 0)
                return std::min (height, y1 + reach);

            int leadTo[3];
            leadsFor (y1, leadTo);
            return std::min (height, leadTo[0]);
        }

        // Row y blurred along, from the picture's row, which no strip has written yet.
        void blurAlong (int y) const
        {
            thread_local std::vector<kernelavx::Pixel> doubles;

            if (kernelVectors)
            {
                kernelavx::blurRow (kernel, picture.getLinePointer (y), ringPixels (alongRows, y), width, doubles);
                return;
            }

            LineBlur line (kernel, boxWidth);

            if (boxWidth == 0)
            {
                line.blur (picture.getLinePointer (y), 1, ringPixels (alongRows, y), 1, width);
                return;
            }

            auto* blurred = rowAside();
            line.blur (picture.getLinePointer (y), 1, blurred, 1, width);

            for (int strip = 0; strip < strips; ++strip)
                std::memcpy (alongPiece (strip, y), static_cast<const void*> (blurred + strip * stripPixels), stripRowBytes (strip));
        }

        void blurDownWithKernel (int strip, int y0, int y1)
        {
            const int x0 = strip * stripPixels, k = std::min (stripPixels, width - x0);

            if (kernelVectors)
            {
                thread_local std::vector<kernelavx::Pixel> ring;
                for (int s0 = x0; s0 < x0 + k; s0 += kernelavx::stripWidth)
                    kernelavx::blurStripAndMerge (
                        kernel,
                        [this] (int y) -> const SxRgbaPixel*
                        { return ringPixels (alongRows, y); },
                        height,
                        picture,
                        picture,
                        s0,
                        std::min (kernelavx::stripWidth, x0 + k - s0),
                        y0,
                        y1,
                        amount,
                        ring);
                return;
            }

            LaneBlur columns (kernel, boxWidth);
            const auto lanes = (std::size_t) k * 4;
            SxRgbaPixel blurred[stripPixels];
            auto emit = [&] (int y, const std::uint8_t* bytes)
            {
                std::memcpy (blurred, bytes, lanes);
                auto* row = picture.getLinePointer (y) + x0;
                merge (row, blurred, k);
                std::memcpy (row, blurred, lanes);
            };
            columns.kernelPositions ([&] (int y) -> const std::uint8_t*
                                     { return alongRows.row (y) + (std::size_t) x0 * 4; },
                                     lanes,
                                     height,
                                     y0,
                                     y1,
                                     emit);
        }

        void blurDownWithBoxes (int strip, const int (&leadTo)[3])
        {
            const int x0 = strip * stripPixels, k = std::min (stripPixels, width - x0);
            const BoxDivider divider (boxWidth);
            const auto e0 = (std::size_t) x0 * 4, lanes = (std::size_t) k * 4;

            for (int i = 0; i < 3; ++i)
                boxPassSteps (
                    divider,
                    height,
                    passes.width[i],
                    passes.behind[i],
                    leads[i],
                    leadTo[i],
                    sums[i].data() + e0,
                    lanes,
                    [&] (int y) -> const std::uint8_t*
                    { return i == 0 ? alongPiece (strip, y) : passRow (i - 1, strip, y); },
                    [&] (int y)
                    { return passRow (i, strip, y); });
        }

        // Row y merged with its blurred row, which the strips have left in pieces.
        void mergeBlurredRow (int y) const
        {
            auto* blurred = rowAside();

            for (int strip = 0; strip < strips; ++strip)
                std::memcpy (static_cast<void*> (blurred + strip * stripPixels), passRow (2, strip, y), stripRowBytes (strip));

            auto* row = picture.getLinePointer (y);
            merge (row, blurred, width);
            std::memcpy (static_cast<void*> (row), blurred, rowBytes);
        }

        // The bytes of a strip's piece of a row: the last strip may be narrower.
        std::size_t stripRowBytes (int strip) const noexcept { return (std::size_t) std::min (stripPixels, width - strip * stripPixels) * 4; }

        // A row of the picture's width, the calling thread's own.
        SxRgbaPixel* rowAside() const
        {
            thread_local std::vector<SxRgbaPixel> row;
            row.resize ((std::size_t) width);
            return row.data();
        }
    };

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

namespace
{
    // sharpenGaussian's boxes (and its kernel where the vectors cannot take it): the rows
    // of source blurred along into along, then the columns of along blurred down in
    // chunks of neighbouring columns, each blurred row of a chunk merged with source into
    // to at once. along is not source; to may be either: a chunk is read whole before its
    // rows are written, and a row of source is read just before the same row of to is
    // written over it.
    void sharpenAlongThenDown (const SxImageRgbaBytes& source, SxImageRgbaBytes& along, SxImageRgbaBytes& to, const std::vector<double>& kernel, int boxWidth, double amount)
    {
        const int width = source.getWidth(), height = source.getHeight();

        parallelRows (height, width, [&] (int begin, int end)
                      {
                          LineBlur line (kernel, boxWidth);

                          for (int y = begin; y < end; ++y)
                              line.blur (source.getLinePointer (y), 1, along.getLinePointer (y), 1, width); });

        constexpr int chunkWidth = 32;
        const int chunks = (width + chunkWidth - 1) / chunkWidth;
        const RowMerge merge (amount);

        parallelRows (chunks, (std::int64_t) chunkWidth * height, [&] (int begin, int end)
                      {
                          LaneBlur columns (kernel, boxWidth);
                          std::vector<SxRgbaPixel> chunk ((size_t) chunkWidth * (size_t) height);
                          std::array<SxRgbaPixel, chunkWidth> merged;

                          for (int index = begin; index < end; ++index)
                          {
                              const int x0 = index * chunkWidth;
                              const auto k = (size_t) std::min (chunkWidth, width - x0);

                              for (int y = 0; y < height; ++y)
                                  std::memcpy (chunk.data() + (size_t) y * k, along.getLinePointer (y) + x0, k * sizeof (SxRgbaPixel));

                              columns.blur (reinterpret_cast<const std::uint8_t*> (chunk.data()), k * 4, height, [&] (int y, const std::uint8_t* blurred)
                                            {
                                                std::memcpy (merged.data(), blurred, k * sizeof (SxRgbaPixel));
                                                merge (source.getLinePointer (y) + x0, merged.data(), (int) k);
                                                std::memcpy (to.getLinePointer (y) + x0, merged.data(), k * sizeof (SxRgbaPixel)); });
                          } });
    }

    bool takesTheVectorKernel (int boxWidth, const std::vector<double>& kernel) noexcept
    {
        return boxWidth == 0 && (int) kernel.size() <= kernelavx::maxLength && lanes::hasAvx2();
    }
} // namespace

void sharpenGaussian (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, double radius, double amount)
{
    if (! allPresent (dst, src) || ! sameSize (dst, src) || ! std::isfinite (radius))
        return;

    const auto copy = copyIfSame (src, dst);
    const int boxWidth = gaussianBoxWidth (radius);
    const auto kernel = boxWidth > 0 ? std::vector<double>() : makeGaussianKernel (radius);

    if (takesTheVectorKernel (boxWidth, kernel))
        kernelavx::sharpen (dst, src, kernel, amount);
    else
        sharpenAlongThenDown (*src, *dst, *dst, kernel, boxWidth, amount);
}

void sharpenGaussianThrough (SxImageRgbaBytes& picture, SxImageRgbaBytes& spare, double radius, double amount)
{
    if (picture.isEmpty() || &picture == &spare || ! sameSize (&picture, &spare) || ! std::isfinite (radius))
        return;

    const int boxWidth = gaussianBoxWidth (radius);
    const auto kernel = boxWidth > 0 ? std::vector<double>() : makeGaussianKernel (radius);

    if (takesTheVectorKernel (boxWidth, kernel))
    {
        spare.copyFrom (&picture);
        kernelavx::sharpen (&picture, &spare, kernel, amount);
    }
    else
    {
        sharpenAlongThenDown (picture, spare, picture, kernel, boxWidth, amount);
    }
}

void unsharpMaskBox (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, double radius, double amount)
{
    if (! allPresent (dst, src) || ! sameSize (dst, src))
        return;

    const auto copy = copyIfSame (src, dst);
    const auto box = (float) (radius * 1.75);

    // Below one pixel the blur is a copy, merged with the source.
    if (! (box >= 1.0f))
    {
        boxBlurRgba (src, dst, box);
        mergeRows (dst, src, amount);
        return;
    }

    // Each blurred row is merged while it is still in the cache, not in a pass of its own.
    const RowMerge merge (amount);
    const int width = dst->getWidth();
    boxBlurRgbaCombined (*src, *dst, box, [&] (int y, const std::uint8_t*, const std::uint8_t* blurred, std::uint8_t* row)
                         { mergeWithBlurred (merge, src->getLinePointer (y), blurred, row, width); });
}

void sharpenGaussianInPlace (SxImageRgbaBytes& picture, double radius, double amount, BlurWorkspace* workspace)
{
    if (picture.isEmpty() || ! std::isfinite (radius))
        return;

    BlurWorkspace own;
    OverwritingSharpen (picture, radius, amount, workspace != nullptr ? *workspace : own).run();
}

void unsharpMaskBoxInPlace (SxImageRgbaBytes& picture, double radius, double amount, BlurWorkspace* workspace)
{
    const auto box = (float) (radius * 1.75);

    // Below one pixel the blur is a copy, merged with the picture itself.
    if (! (box >= 1.0f))
    {
        unsharpMaskBox (&picture, &picture, radius, amount);
        return;
    }

    const RowMerge merge (amount);
    const int width = picture.getWidth();
    boxBlurRgbaInPlace (
        picture,
        box,
        1,
        [&] (int, const std::uint8_t* original, const std::uint8_t* blurred, std::uint8_t* row)
        { mergeWithBlurred (merge, reinterpret_cast<const SxRgbaPixel*> (original), blurred, row, width); },
        workspace);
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
