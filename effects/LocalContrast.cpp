#include "effects/LocalContrast.h"

#include "effects/ColourRestoration.h"
#include "image/ParallelRows.h"
#include "image/PixelBuffer.h"
#if defined(__GNUC__) && defined(__x86_64__)
#include "image/PixelLanes.h"
#endif

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvane
{
namespace
{
    // The series' pi is the single-precision one.
    constexpr double pi = 3.1415927410125732;
    constexpr double machineEpsilon = 2.220446049250313e-15;

    // Gamma(1 + x) for 0 <= x <= 1 (Abramowitz and Stegun 6.1.36).
    double gammaOnePlus (double x) noexcept
    {
        constexpr double b[] = { -0.577191652, 0.988205891, -0.897056937, 0.918206857, -0.756704078, 0.482199394, -0.193527818, 0.035868343 };
        double sum = 0.0;

        for (int i = 7; i >= 0; --i)
            sum = (sum + b[i]) * x;

        return 1.0 + sum;
    }

    // Integral from 0 to 1 of x^alpha sin((pi / 2) x) dx as a power series.
    double firstIntegral (double alpha) noexcept
    {
        double term = 1.0 / (alpha + 1.0);
        double sum = term;

        for (int j = 1; j < 500; ++j)
        {
            term *= (-pi * pi / 4.0) / ((alpha + 2.0 * j) * (alpha + 2.0 * j + 1.0));
            sum += term;

            if (std::abs (term) < machineEpsilon * std::abs (sum))
                break;
        }

        return sum;
    }

    // The continued fraction F of the incomplete gamma function Gamma(a, z) = e^-z z^a F at
    // z = -i beta (modified Lentz). Integral from 1 to infinity of x^alpha e^(i beta x) dx is
    // e^(i beta) F.
    std::complex<double> incompleteGammaFraction (double a, double beta, double tolerance) noexcept
    {
        using C = std::complex<double>;
        constexpr double tiny = 1.0e-300;
        const C z (0.0, -beta);
        C b = z + 1.0 - a;
        C c = 1.0 / tiny;
        C d = 1.0 / b;
        C h = d;

        for (int i = 1; i < 300; ++i)
        {
            const double an = -i * (i - a);
            b += 2.0;
            d = an * d + b;
            if (std::abs (d) < tiny)
                d = tiny;
            c = b + an / c;
            if (std::abs (c) < tiny)
                c = tiny;
            d = 1.0 / d;
            const C next = h * d * c;
            const bool settled = std::abs (next - h) <= tolerance;
            h = next;

            if (settled)
                break;
        }

        return h;
    }

    template <typename T>
    void ensurePlane (std::unique_ptr<T[]>& p, std::size_t& held, std::size_t need)
    {
        if (need > held || (double) need < 0.9 * (double) held)
        {
            p.reset();
            held = 0;
            p.reset (new T[need]);
            held = need;
        }
    }

    // The luminance plane is as large as a picture's alpha plane: large ones come from a
    // mapping of their own, like the picture buffers, zero without a clearing pass. Every
    // byte of it is written before it is read.
    struct BytePlaneDeleter
    {
        void operator() (std::uint8_t* p) const noexcept { corvane::pixelbuffer::release (p); }
    };

    using BytePlane = std::unique_ptr<std::uint8_t[], BytePlaneDeleter>;

    void ensurePlane (BytePlane& p, std::size_t& held, std::size_t need)
    {
        if (need > held || (double) need < 0.9 * (double) held)
        {
            p.reset();
            held = 0;
            void* fresh = need >= corvane::pixelbuffer::largeBufferBytes ? corvane::platform::mapZeroedBuffer (need, corvane::platform::pictureHugePages) : nullptr;
            if (fresh == nullptr && need < corvane::pixelbuffer::largeBufferBytes && ! corvane::platform::isBufferRefused())
                fresh = std::malloc (need);
            if (fresh == nullptr)
                throw std::bad_alloc();
            p.reset (static_cast<std::uint8_t*> (fresh));
            held = need;
        }
    }

    struct Component
    {
        bool active = false;
        int hw = 0, hh = 0;
        int horizontalShift = 0;
        int shift = 0;
        std::int32_t rounding = 0;
        float amplitude = 0.0f; // of the filter table
        float multiplier = 0.0f, addback = 0.0f; // C and D
        std::int32_t filterTable[256] = {};
        std::int32_t multiplierTable[256] = {};
        // Two-byte precision: cos and sin of the high byte's angle and of the low byte's share.
        double cosHigh[256] = {}, sinHigh[256] = {}, cosLow[256] = {}, sinLow[256] = {};
    };

    void printReport (const HeSeriesOptions& o, const HeSeriesPlan& plan, double tolerance)
    {
        if (o.coefficientSource == 2)
            std::fprintf (stderr, "HE factor: %f.\n", (double) o.heFactor);

        std::fprintf (stderr, "%s", o.inputKind != 2 ? "Colour input; " : (o.twoBytePrecision ? "Two-byte gray input; " : "Gray input; "));
        std::fprintf (stderr, "%s", o.inputKind == 0 ? "colour output.\n" : (o.twoByteGrayOutput ? "two-byte gray output.\n" : "gray output.\n"));
        std::fprintf (stderr, "%s", o.twoBytePrecision ? "Two-byte precision process.\n" : "Standard precision process.\n");

        if (o.gaussianSmoothing)
            std::fprintf (stderr, "Gaussian smoother width: %f.\n", (double) o.smootherWidth);
        if (o.hammingWindowing)
            std::fprintf (stderr, "Hamming windowing of HE series.\n");
        if (o.separateHistogramReference != 0)
            std::fprintf (stderr, "Using separate histogram reference image.\n");
        if (o.windowSource == 1)
            std::fprintf (stderr, "Filter dimensions from listfile.\n");
        if (o.coefficientSource == 1)
            std::fprintf (stderr, "HE series coefficients from listfile.\n");

        std::fprintf (stderr, "Prescale: %f\tInput offset: %f.\n", (double) plan.prescale, (double) o.inputOffset);

        if (plan.passThruFactor > 0.0f)
            std::fprintf (stderr, "Pass-thru, factor %f.\n", (double) plan.passThruFactor);

        if (plan.addbackMode != 0)
        {
            std::fprintf (stderr, plan.addbackMode == 1 ? "Addback: zero-input, factor %f, " : "Addback: local-mean, factor %f, ", (double) plan.addbackFactor);
            std::fprintf (stderr, "%s", o.windowAddback ? "coefficients windowed/blurred.\n" : "coefficients NOT windowed/blurred.\n");
        }

        std::fprintf (stderr, "Coefficient tolerance %f; active terms %d.\n", tolerance, plan.activeTerms);

        static const char* const diagnostics[] = { "", "DIAGNOSTIC OUTPUT: Raw cosine field.\n", "DIAGNOSTIC OUTPUT: Filtered cosine field.\n", "DIAGNOSTIC OUTPUT: Raw sine field.\n", "DIAGNOSTIC OUTPUT: Filtered sine field.\n" };

        if (o.diagnosticOutput != 0)
            std::fprintf (stderr, "%s", diagnostics[o.diagnosticOutput]);
        else if (o.clippingField)
            std::fprintf (stderr, "DIAGNOSTIC OUTPUT: Clipping field.\n");

        const bool diffusion = o.filterMode == 1;
        std::fprintf (stderr, "%s", diffusion ? "Biased diffusion filtering.\nTerm:  cos-d sin-d; series; addback.\n" : "Window filtering.\nTerm:  cos-w cos-h sin-w sin-h; series; addback.\n");

        // The per-term lines belong to a diagnostic run and stay in this text.
        if (o.diagnosticOutput != 0)
        {
            std::string lines;
            char line[128];

            for (int k = plan.firstTerm; k <= o.termCount; ++k)
            {
                const auto i = (size_t) k - 1;
                const auto& h = plan.halfSizes[i];

                if (diffusion)
                    std::snprintf (line, sizeof (line), "%5u: %5d %5d  %12.6g %12.6g", (unsigned) k, h[0], h[2], plan.coefficients[i], plan.addbackCoefficients[i]);
                else
                    std::snprintf (line, sizeof (line), "%5u: %5d %5d %5d %5d  %12.6g %12.6g", (unsigned) k, h[0], h[1], h[2], h[3], plan.coefficients[i], plan.addbackCoefficients[i]);

                lines += line;
            }
        }
    }

    // The requested half-sizes of term k (index k - 1): cosine width, cosine height, sine
    // width, sine height.
    std::array<int, 4> requestedHalfSizes (const HeSeriesOptions& o, int k)
    {
        if (o.windowSource == 1)
            return o.halfSizeList[(size_t) k - 1];

        return { o.windowWidth / 2, o.windowHeight / 2, o.windowWidth / 2, o.windowHeight / 2 };
    }

} // namespace

//==============================================================================
double heSeriesCoefficient (int k, double alpha)
{
    const double first = firstIntegral (alpha);
    double integral = first;

    if (k >= 2)
    {
        const double beta = (k - 0.5) * pi;
        const double toInfinity = gammaOnePlus (alpha) * std::sin ((alpha + 1.0) * pi / 2.0) * std::pow (beta, -(alpha + 1.0));
        const auto beyondOne = incompleteGammaFraction (alpha + 1.0, beta, machineEpsilon * std::abs (first));
        integral = toInfinity + ((k % 2) == 0 ? 1.0 : -1.0) * beyondOne.real();
    }

    return std::pow (2.0, alpha + 1.0) * integral;
}

void setHeSeriesBaseDefaults (HeSeriesOptions& o) noexcept
{
    o.verbose = true;
    o.windowAddback = true;
    o.termCount = 240;
    o.inputOffset = 127.5f;
}

namespace
{
    // The second stage of the defaults, over the base set.
    void setHeSeriesDefaults (HeSeriesOptions& o) noexcept
    {
        o.termCount = 10;
        o.windowWidth = o.windowHeight = 25;
        o.coefficientSource = 2;
        o.windowSource = 2;
        o.heFactor = 0.0f;
        o.prescale = 1.0f;
        o.smootherWidth = 0.0f;
        o.hammingWindowing = true;
        o.gaussianSmoothing = true;
        o.inputKind = 2;
        o.passThruFactor = 1.0f;
        o.inputOffset = 127.5f;
        o.coefficientTolerance = 0.0f;
    }
} // namespace

HeSeriesOptions makeHeSeriesOptions (int width, int height, float windowScale, float amount, float termScale, float smoothing, float baseToGrey)
{
    HeSeriesOptions o;
    setHeSeriesBaseDefaults (o);
    setHeSeriesDefaults (o);
    o.verbose = false;

    // Colour in and out, box filtering, standard precision.
    o.inputKind = 0;
    o.filterMode = 0;
    o.twoBytePrecision = false;

    const float s = (float) std::max (width, height) * (1.0f / 1024.0f);
    const float windowF = (windowScale * 100.0f + 10.0f) * s;
    int window = std::isfinite (windowF) ? (int) std::clamp (windowF, -1.0e9f, 1.0e9f) : 0;
    window = std::min (window, width - 1);

    o.windowWidth = o.windowHeight = window;
    o.termCount = std::isfinite (termScale) ? (int) std::clamp (termScale * 15.0f, 0.0f, 1000.0f) : 0;
    o.smootherWidth = smoothing * 100.0f;
    o.heFactor = 1.0f - amount;
    o.passThruFactor = 1.0f - baseToGrey;
    return o;
}

bool HeSeriesPlan::allocateArrays (int termCount)
{
    releaseArrays();

    if (termCount < 1 || termCount > 1000)
        return false;

    const auto n = (std::size_t) termCount;
    const auto capacity = n / 10 * 10 + 10;

    for (auto* array : { &coefficients, &addbackCoefficients, &windows })
    {
        array->reserve (capacity);
        array->assign (n, 0.0);
    }

    halfSizes.reserve (capacity);
    halfSizes.assign (n, {});
    return true;
}

void HeSeriesPlan::releaseArrays() noexcept
{
    // Swapping with empty vectors frees the memory too.
    std::vector<double>().swap (coefficients);
    std::vector<double>().swap (addbackCoefficients);
    std::vector<double>().swap (windows);
    std::vector<std::array<int, 4>>().swap (halfSizes);
}

bool configureHeSeries (const HeSeriesOptions& o, int width, int height, HeSeriesPlan& plan)
{
    if (o.diagnosticOutput < 0 || o.diagnosticOutput > 4 || o.filterMode < 0 || o.filterMode > 1 || width <= 0 || height <= 0)
        return false;

    const int n = o.termCount;

    if (n < 1 || n > 1000)
        return false;

    if (o.coefficientSource == 1 && (int) o.coefficientList.size() < n)
        return false;

    if (o.windowSource == 1 && (int) o.halfSizeList.size() < n)
        return false;

    plan = {};
    plan.prescale = o.prescale;
    plan.passThruFactor = o.passThruFactor;
    plan.addbackFactor = o.addbackFactor;
    plan.addbackMode = o.addbackMode;
    plan.firstTerm = o.diagnosticOutput != 0 ? n : o.firstTerm;
    plan.heFactor = o.heFactor;

    if (o.prescaleRule == 0)
        plan.prescale = o.coefficientSource != 0 ? 1.0f : 1.7f;

    if (o.passThruRule == 0)
    {
        plan.passThruFactor = o.heFactor;
        plan.addbackMode = 0;
    }

    const double alpha = o.heFactor;
    const double pt = plan.passThruFactor;
    const double p = plan.prescale;
    const double sigma = o.smootherWidth;
    const double g = -1.8972712322919827e-05 * p * p * sigma * sigma;

    // Boxes are kept inside the picture: a row needs 2 hw + 2 pixels, a column 2 hh + 1.
    const int maxHalfWidth = std::max (0, (width - 2) / 2);
    const int maxHalfHeight = std::max (0, (height - 1) / 2);

    plan.allocateArrays (n);

    for (int k = 1; k <= n; ++k)
    {
        const auto i = (size_t) k - 1;
        const double oddK = 2.0 * k - 1.0;
        const double sign = (k % 2) != 0 ? 1.0 : -1.0;

        double c;
        if (o.coefficientSource == 0)
            c = 1.2732395 / oddK;
        else if (o.coefficientSource == 1)
            c = o.coefficientList[i];
        else
            c = heSeriesCoefficient (k, alpha);

        const double triangle = sign * 16.0 / pi / pi / oddK / oddK;
        c -= pt * triangle;

        double window = 1.0;

        if (o.hammingWindowing)
        {
            const float t = (float) (pi / (2.0 * n)) * (float) oddK;
            window *= 0.54 + 0.46 * (double) (float) std::cos ((double) t);
        }

        if (o.gaussianSmoothing)
            window *= std::exp (g * oddK * oddK);

        double a = 0.0;
        if (plan.addbackMode == 1)
            a = plan.addbackFactor * c;
        else if (plan.addbackMode == 2)
            a = plan.addbackFactor * triangle;

        c *= window;
        if (o.windowAddback)
            a *= window;

        plan.coefficients[i] = 1.0 - (double) (float) (1.0 - c);
        plan.addbackCoefficients[i] = 1.0 - (double) (float) (1.0 - a);
        plan.windows[i] = window;

        auto sizes = requestedHalfSizes (o, k);

        sizes[0] = std::clamp (sizes[0], 0, maxHalfWidth);
        sizes[2] = std::clamp (sizes[2], 0, maxHalfWidth);
        sizes[1] = std::clamp (sizes[1], 0, maxHalfHeight);
        sizes[3] = std::clamp (sizes[3], 0, maxHalfHeight);
        plan.halfSizes[i] = sizes;
    }

    const double tolerance = o.coefficientTolerance != 0.0f ? (double) o.coefficientTolerance
                                                            : (o.twoBytePrecision ? 1.0e-5 : 0.0025);
    plan.activeTerms = 1;
    float sum = 0.0f;

    for (int k = n; k >= 1; --k)
    {
        const auto i = (size_t) k - 1;
        sum += (float) std::max (std::abs (plan.coefficients[i]), std::abs (plan.addbackCoefficients[i]));

        if ((double) sum >= tolerance)
        {
            plan.activeTerms = k;
            break;
        }
    }

    if (o.verbose)
        printReport (o, plan, tolerance);

    if (o.tablePrint)
    {
        std::string table;
        formatHeSeriesTable (o, plan, table);
    }

    return true;
}

std::string heSeriesWindowCheck (const HeSeriesOptions& o, int width, int height)
{
    if (o.windowSource == 1 && (int) o.halfSizeList.size() < o.termCount)
        return {};

    // Sine width, cosine height, sine height, cosine width: index into the half-sizes and
    // the dimension each is tested against.
    struct Test
    {
        int index;
        bool vertical;
        const char* large;
        const char* small;
    };

    static constexpr Test tests[] = {
        { 2, false, "Sine window width (%3d:%5d) too large for image.", "Sine window width (%3d:%5d) too small." },
        { 1, true, "Cosine window height (%3d:%5d) too large for image.", "Cosine window height (%3d:%5d) too small." },
        { 3, true, "Sine window height (%3d:%5d) too large for image.", "Sine window height (%3d:%5d) too small." },
        { 0, false, "Cosine window width (%3d:%5d) too large for image.", "Cosine window width (%3d:%5d) too small." },
    };

    const int first = std::max (1, o.diagnosticOutput != 0 ? o.termCount : o.firstTerm);
    char text[128];

    for (int k = first; k <= o.termCount; ++k)
    {
        const auto sizes = requestedHalfSizes (o, k);

        for (const auto& t : tests)
        {
            const int half = sizes[(size_t) t.index];

            if (2LL * half >= (t.vertical ? height : width))
            {
                std::snprintf (text, sizeof (text), t.large, k, half);
                return text;
            }
        }

        for (const auto& t : tests)
        {
            const int half = sizes[(size_t) t.index];

            if (2LL * half < 3)
            {
                std::snprintf (text, sizeof (text), t.small, k, half);
                return text;
            }
        }
    }

    return {};
}

int formatHeSeriesTable (const HeSeriesOptions& o, const HeSeriesPlan& plan, std::string& text)
{
    text.clear();
    const auto n = (size_t) std::max (0, o.termCount);

    if (n == 0 || plan.coefficients.size() != n || plan.addbackCoefficients.size() != n)
        return 99;

    const int steps = std::clamp (o.tableSteps, 1, 100000);
    const double alpha = plan.heFactor;
    const double pt = plan.passThruFactor;
    const double p = plan.prescale;
    char line[64];

    for (int i = 0; i <= steps; ++i)
    {
        const double x = (double) o.tableFrom + ((double) o.tableTo - (double) o.tableFrom) * i / steps;
        const double q = (x < 0.0 ? -1.0 : (x > 0.0 ? 1.0 : 0.0)) * std::pow (std::abs (2.0 * x), alpha) - pt * 2.0 * x;
        double series = 0.0;

        for (int k = 1; k <= plan.activeTerms; ++k)
            series += plan.coefficients[(size_t) k - 1] * std::sin ((k - 0.5) * pi * p * x);

        std::snprintf (line, sizeof (line), "%4g", x);
        text += line;
        std::snprintf (line, sizeof (line), " %6g", q);
        text += line;
        std::snprintf (line, sizeof (line), " %6g\n", series);
        text += line;
    }

    return 0;
}

HeSeriesPoint evaluateHeSeries (const HeSeriesPlan& plan, double x) noexcept
{
    HeSeriesPoint point;
    const double sign = x < 0.0 ? -1.0 : (x > 0.0 ? 1.0 : 0.0);
    point.target = sign * std::pow (std::abs (2.0 * x), plan.heFactor) - (double) plan.passThruFactor * 2.0 * x;

    const auto terms = std::min ((std::size_t) std::max (0, plan.activeTerms), plan.coefficients.size());

    for (std::size_t i = 0; i < terms; ++i)
        point.series += plan.coefficients[i] * std::sin (((double) i + 0.5) * pi * (double) plan.prescale * x);

    return point;
}

void mapRowThroughTable (const std::uint8_t* in, const std::int32_t (&table)[256], std::int32_t* out, int count) noexcept
{
    if (in == nullptr || out == nullptr)
        return;

    for (int x = 0; x < count; ++x)
        out[x] = table[in[x]];
}

int formatHeSeriesArgumentError (const char* message, unsigned argumentNumber, std::string& text)
{
    text.clear();

    // Up to 100 characters, never cutting one of UTF-8's multi-byte sequences.
    if (message != nullptr)
    {
        std::size_t end = 0;

        for (int characters = 0; message[end] != 0; ++end)
            if ((static_cast<unsigned char> (message[end]) & 0xc0) != 0x80 && ++characters > 100)
                break;

        text.assign (message, end);
    }

    char tail[64];
    std::snprintf (tail, sizeof (tail), "\nargument number: %u\n\t\"", argumentNumber);
    text += tail;
    return 99;
}

HeSeriesImageRows::HeSeriesImageRows (SxImageRgbaBytes* picture) noexcept
{
    if (picture != nullptr && ! picture->isEmpty())
    {
        first = picture->getLinePointer (0);
        rowLength = (std::size_t) picture->getWidth();
        rows = picture->getHeight();
    }
}

//==============================================================================
struct LocalContrastWorkspace::Planes
{
    BytePlane luminance;
    std::unique_ptr<std::uint8_t[]> lowByte, referenceHigh, referenceLow;
    std::unique_ptr<std::int32_t[]> accumulator, cosineField, sineField;
    std::size_t luminanceHeld = 0, accumulatorHeld = 0, cosineHeld = 0, sineHeld = 0;
    // All terms at once: the lanes' tables, and per tile its column sums and one row.
    std::unique_ptr<std::int32_t[]> laneTables;
    std::unique_ptr<std::uint32_t[]> tileScratch;
    std::size_t laneTablesHeld = 0, tileScratchHeld = 0;
    std::size_t lowByteHeld = 0, referenceHighHeld = 0, referenceLowHeld = 0;
    std::uint8_t* lent = nullptr;
    std::size_t lentSize = 0;
};

LocalContrastWorkspace::LocalContrastWorkspace() : planes (std::make_unique<Planes>()) {}
LocalContrastWorkspace::~LocalContrastWorkspace() = default;

void LocalContrastWorkspace::release() noexcept
{
    // Emptied in place: a release must not need memory itself.
    *planes = Planes {};
}

void LocalContrastWorkspace::lendLuminanceBytes (std::uint8_t* bytes, std::size_t size) noexcept
{
    planes->lent = bytes;
    planes->lentSize = bytes != nullptr ? size : 0;
}

std::size_t LocalContrastWorkspace::getAllocatedBytes() const noexcept
{
    return planes->luminanceHeld + planes->lowByteHeld + planes->referenceHighHeld + planes->referenceLowHeld
           + 4 * (planes->accumulatorHeld + planes->cosineHeld + planes->sineHeld + planes->laneTablesHeld + planes->tileScratchHeld);
}

//==============================================================================
namespace
{
    const std::int32_t zeroTable[256] = {};

    // One row of one component: table values summed over the box along the row.
    // Prefix sums of the table values of one row, wrapping in 32 bits: a difference of two
    // of them is the exact box sum, which always fits (it stays within 255 x 2^23).
    void prefixSums (const Component& comp, const std::uint8_t* l, std::uint32_t* prefix, int width) noexcept
    {
        const auto* table = comp.filterTable;
        std::uint32_t sum = 0;
        prefix[0] = 0;

        for (int x = 0; x < width; ++x)
        {
            sum += (std::uint32_t) table[l[x]];
            prefix[x + 1] = sum;
        }
    }

    // One row of one component: table values summed over the box along the row, shifted;
    // the box stays inside the row, so the hw columns at each end repeat their neighbour's.
    void filterRow (const Component& comp, const std::uint32_t* prefix, std::int32_t* out, int width) noexcept
    {
        const int hw = comp.hw, shift = comp.horizontalShift, last = width - hw - 1;
        const std::uint32_t* high = prefix + 2 * hw + 1;

        for (int x = hw; x <= last; ++x)
            out[x] = (std::int32_t) (high[x - hw] - prefix[x - hw]) >> shift;

        std::fill (out, out + hw, out[hw]);
        std::fill (out + width - hw, out + width, out[last]);
    }

    struct ColumnStrip
    {
        struct Part
        {
            const std::int32_t* field = nullptr; // the strip's first column
            int halfHeight = 0;
            const std::int32_t* table = nullptr;
            int shift = 1;
            std::int32_t rounding = 0;
            // Column sums; they stay within 255 x 2^23, so 32 bits hold them, and the
            // updates wrap without harm.
            std::uint32_t* sums = nullptr;
        };

        const std::uint8_t* luminance = nullptr;
        std::int32_t* accumulator = nullptr;
        std::size_t stride = 0;
        int columns = 0, height = 0;
        int firstRow = 0, endRow = 0; // the rows written
        Part parts[2];
        // Scratch of the strip's width for the table values of one row.
        std::int32_t* tableValues[2] = {};
    };

    // The centre row of the box of output row y: the box stays inside the picture.
    int boxCentre (const ColumnStrip::Part& part, const ColumnStrip& job, int y) noexcept
    {
        return std::clamp (y, part.halfHeight, job.height - part.halfHeight - 1);
    }

    // The rows a column sum adds and drops when it moves down to row y; the same row
    // twice (no change) where the box does not move.
    void rowsToUpdate (const ColumnStrip::Part& part, const ColumnStrip& job, int y, const std::int32_t*& in, const std::int32_t*& out) noexcept
    {
        const int centre = boxCentre (part, job, y);

        if (y > job.firstRow && centre != boxCentre (part, job, y - 1))
        {
            in = part.field + (std::size_t) (centre + part.halfHeight) * job.stride;
            out = part.field + (std::size_t) (centre - part.halfHeight - 1) * job.stride;
        }
        else
        {
            in = out = part.field;
        }
    }

    // The column sums of the box of the first row.
    void primeColumnSums (const ColumnStrip& job) noexcept
    {
        for (const auto& part : job.parts)
        {
            std::fill (part.sums, part.sums + job.columns, 0u);
            const int centre = boxCentre (part, job, job.firstRow);

            for (int y = centre - part.halfHeight; y <= centre + part.halfHeight; ++y)
            {
                const auto* f = part.field + (std::size_t) y * job.stride;

                for (int i = 0; i < job.columns; ++i)
                    part.sums[i] += (std::uint32_t) f[i];
            }
        }
    }

    // Columns first .. end - 1 of one row: both column sums move down, and the
    // accumulator gets (hi16 (sum) x table[L] + rounding) >> shift of each part.
    inline void accumulateColumns (const ColumnStrip& job, const std::int32_t* inC, const std::int32_t* outC, const std::int32_t* inS, const std::int32_t* outS, const std::uint8_t* l, std::int32_t* a, int first, int end) noexcept
    {
        const auto& c = job.parts[0];
        const auto& s = job.parts[1];

        for (int i = first; i < end; ++i)
        {
            const std::uint32_t vc = c.sums[i] + (std::uint32_t) inC[i] - (std::uint32_t) outC[i];
            const std::uint32_t vs = s.sums[i] + (std::uint32_t) inS[i] - (std::uint32_t) outS[i];
            c.sums[i] = vc;
            s.sums[i] = vs;
            const auto v = l[i];
            a[i] += ((((std::int32_t) vc >> 16) * c.table[v] + c.rounding) >> c.shift)
                    + ((((std::int32_t) vs >> 16) * s.table[v] + s.rounding) >> s.shift);
        }
    }

    void accumulateColumnStripPlain (const ColumnStrip& job) noexcept
    {
        primeColumnSums (job);

        for (int y = job.firstRow; y < job.endRow; ++y)
        {
            const std::int32_t *inC, *outC, *inS, *outS;
            rowsToUpdate (job.parts[0], job, y, inC, outC);
            rowsToUpdate (job.parts[1], job, y, inS, outS);
            const auto row = (std::size_t) y * job.stride;
            accumulateColumns (job, inC, outC, inS, outS, job.luminance + row, job.accumulator + row, 0, job.columns);
        }
    }

#if defined(__GNUC__) && defined(__x86_64__)
    __attribute__ ((target ("avx2"))) inline __m256i load8 (const void* p, int i) noexcept
    {
        return _mm256_loadu_si256 ((const __m256i*) ((const std::int32_t*) p + i));
    }

    // The same with eight columns at a time; integer arithmetic, so the bytes are the
    // plain version's.
    __attribute__ ((target ("avx2"))) void accumulateColumnStripAvx2 (const ColumnStrip& job) noexcept
    {
        primeColumnSums (job);

        const auto& c = job.parts[0];
        const auto& s = job.parts[1];
        const __m256i roundC = _mm256_set1_epi32 (c.rounding), roundS = _mm256_set1_epi32 (s.rounding);
        const __m128i shiftC = _mm_cvtsi32_si128 (c.shift), shiftS = _mm_cvtsi32_si128 (s.shift);
        const int vectorEnd = job.columns & ~7;

        for (int y = job.firstRow; y < job.endRow; ++y)
        {
            const std::int32_t *inC, *outC, *inS, *outS;
            rowsToUpdate (c, job, y, inC, outC);
            rowsToUpdate (s, job, y, inS, outS);
            const auto row = (std::size_t) y * job.stride;
            const auto* l = job.luminance + row;
            auto* a = job.accumulator + row;

            // The table values first: scalar look-ups beat gathers on many cores.
            for (int i = 0; i < vectorEnd; ++i)
            {
                job.tableValues[0][i] = c.table[l[i]];
                job.tableValues[1][i] = s.table[l[i]];
            }

            for (int i = 0; i < vectorEnd; i += 8)
            {
                const __m256i vc = _mm256_sub_epi32 (_mm256_add_epi32 (load8 (c.sums, i), load8 (inC, i)), load8 (outC, i));
                const __m256i vs = _mm256_sub_epi32 (_mm256_add_epi32 (load8 (s.sums, i), load8 (inS, i)), load8 (outS, i));
                _mm256_storeu_si256 ((__m256i*) (c.sums + i), vc);
                _mm256_storeu_si256 ((__m256i*) (s.sums + i), vs);

                const __m256i tc = load8 (job.tableValues[0], i);
                const __m256i ts = load8 (job.tableValues[1], i);
                const __m256i pc = _mm256_sra_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (vc, 16), tc), roundC), shiftC);
                const __m256i ps = _mm256_sra_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (vs, 16), ts), roundS), shiftS);
                _mm256_storeu_si256 ((__m256i*) (a + i), _mm256_add_epi32 (load8 (a, i), _mm256_add_epi32 (pc, ps)));
            }

            accumulateColumns (job, inC, outC, inS, outS, l, a, vectorEnd, job.columns);
        }
    }
#endif

    void accumulateColumnStrip (const ColumnStrip& job) noexcept
    {
#if defined(__GNUC__) && defined(__x86_64__)
        if (lanes::hasAvx2())
        {
            accumulateColumnStripAvx2 (job);
            return;
        }
#endif
        accumulateColumnStripPlain (job);
    }

    //==============================================================================
    // Every active component of every term at once, one lane each. A luminance value picks
    // one row of all lanes' table values, so the terms share their loads and loops, and the
    // row boxes are made only for the rows that enter and leave the vertical box of a tile
    // of columns: no picture-sized field is written and read back. Used when all lanes have
    // the same box; the integer steps are the per-term ones, so the bytes are the same.
    struct Lanes
    {
        static constexpr int maxLanes = 32;
        int count = 0, padded = 0; // padded to whole vectors of eight
        int hw = 0, hh = 0;
        // Per luminance value, `padded` entries each.
        std::int32_t* filter = nullptr;
        std::int32_t* multiplier = nullptr;
        // The multipliers in the upper halves, when all of them fit in 16 bits: then the
        // product of a sum's upper half and the multiplier is one word multiply-add.
        std::int32_t* highMultiplier = nullptr;
        std::int32_t start[256] = {}; // the accumulator's start value
        alignas (32) std::int32_t boxShift[maxLanes] = {};
        alignas (32) std::int32_t shift[maxLanes] = {};
        alignas (32) std::int32_t rounding[maxLanes] = {};
    };

    struct RestorationCache;

    // A block of columns x0 .. x1 - 1 and output rows y0 .. y1 - 1 with its column sums
    // (padded per column) and one row of accumulator values.
    struct LaneTile
    {
        const Lanes* lanes = nullptr;
        int width = 0;
        int x0 = 0, x1 = 0;
        std::uint32_t* sums = nullptr;
        std::int32_t* values = nullptr;
        RestorationCache* restoration = nullptr;
    };

    // The row box at x of the lane's table over a row, for the tile's columns: boxes stay
    // inside the row, so columns before hw and after width - hw - 1 repeat their neighbour's.
    // Sums wrap in 32 bits; the true box sum fits, so the wrapped one is exact.
    //
    // Adds the shifted row boxes of row `in` to the column sums and, with `out`, drops those
    // of row `out`.
    void slideRowsPlain (const LaneTile& tile, const std::uint8_t* in, const std::uint8_t* out) noexcept
    {
        const auto& lanes = *tile.lanes;
        const int hw = lanes.hw, last = tile.width - hw - 1;
        const auto stride = (std::size_t) lanes.padded;
        const int first = std::clamp (tile.x0, hw, last);

        for (int j = 0; j < lanes.count; ++j)
        {
            const auto* table = lanes.filter + j;
            const auto value = [table, stride] (const std::uint8_t* row, int i)
            { return (std::uint32_t) table[row[i] * stride]; };
            const int shift = lanes.boxShift[j];
            std::uint32_t boxIn = 0, boxOut = 0;

            for (int i = first - hw; i <= first + hw; ++i)
            {
                boxIn += value (in, i);
                boxOut += out != nullptr ? value (out, i) : 0u;
            }

            auto* sum = tile.sums + j;

            for (int x = tile.x0, centre = first; x < tile.x1; ++x, sum += stride)
            {
                if (x > centre && centre < last)
                {
                    boxIn += value (in, centre + hw + 1) - value (in, centre - hw);

                    if (out != nullptr)
                        boxOut += value (out, centre + hw + 1) - value (out, centre - hw);

                    ++centre;
                }

                *sum += (std::uint32_t) ((std::int32_t) boxIn >> shift);

                if (out != nullptr)
                    *sum -= (std::uint32_t) ((std::int32_t) boxOut >> shift);
            }
        }
    }

    // One output row: the start value plus, per lane, (hi16 (column sum) x multiplier + rounding)
    // >> shift, in wrapping 32-bit steps.
    void accumulateRowPlain (const LaneTile& tile, const std::uint8_t* l) noexcept
    {
        const auto& lanes = *tile.lanes;
        const auto stride = (std::size_t) lanes.padded;

        for (int i = 0, n = tile.x1 - tile.x0; i < n; ++i)
        {
            const auto* m = lanes.multiplier + l[i] * stride;
            const auto* s = tile.sums + (std::size_t) i * stride;
            auto a = (std::uint32_t) lanes.start[l[i]];

            for (int j = 0; j < lanes.count; ++j)
            {
                const auto product = (std::uint32_t) ((std::int32_t) s[j] >> 16) * (std::uint32_t) m[j];
                a += (std::uint32_t) ((std::int32_t) (product + (std::uint32_t) lanes.rounding[j]) >> lanes.shift[j]);
            }

            tile.values[i] = (std::int32_t) a;
        }
    }

    struct LaneKernels
    {
        void (*slideRows) (const LaneTile&, const std::uint8_t*, const std::uint8_t*) noexcept = slideRowsPlain;
        void (*accumulateRow) (const LaneTile&, const std::uint8_t*) noexcept = accumulateRowPlain;
    };

#if defined(__GNUC__) && defined(__x86_64__)
    // The same with the lanes in NV vectors of eight; integer arithmetic, so the bytes are
    // the plain version's.
    template <int NV, bool withOut>
    __attribute__ ((target ("avx2"))) void slideRowsLanes (const LaneTile& tile, const std::uint8_t* in, const std::uint8_t* out) noexcept
    {
        constexpr int stride = NV * 8;
        const auto& lanes = *tile.lanes;
        const int hw = lanes.hw, last = tile.width - hw - 1;
        const int first = std::clamp (tile.x0, hw, last);
        const auto* table = lanes.filter;
        __m256i boxIn[NV], boxOut[NV], shift[NV];

        for (int j = 0; j < NV; ++j)
        {
            boxIn[j] = boxOut[j] = _mm256_setzero_si256();
            shift[j] = load8 (lanes.boxShift, 8 * j);
        }

        for (int i = first - hw; i <= first + hw; ++i)
        {
            const auto* tIn = table + (std::size_t) in[i] * stride;
            const auto* tOut = withOut ? table + (std::size_t) out[i] * stride : nullptr;

            for (int j = 0; j < NV; ++j)
            {
                boxIn[j] = _mm256_add_epi32 (boxIn[j], load8 (tIn, 8 * j));

                if constexpr (withOut)
                    boxOut[j] = _mm256_add_epi32 (boxOut[j], load8 (tOut, 8 * j));
            }
        }

        auto* sum = tile.sums;

        for (int x = tile.x0, centre = first; x < tile.x1; ++x, sum += stride)
        {
            if (x > centre && centre < last)
            {
                const auto* addIn = table + (std::size_t) in[centre + hw + 1] * stride;
                const auto* dropIn = table + (std::size_t) in[centre - hw] * stride;

                for (int j = 0; j < NV; ++j)
                    boxIn[j] = _mm256_sub_epi32 (_mm256_add_epi32 (boxIn[j], load8 (addIn, 8 * j)), load8 (dropIn, 8 * j));

                if constexpr (withOut)
                {
                    const auto* addOut = table + (std::size_t) out[centre + hw + 1] * stride;
                    const auto* dropOut = table + (std::size_t) out[centre - hw] * stride;

                    for (int j = 0; j < NV; ++j)
                        boxOut[j] = _mm256_sub_epi32 (_mm256_add_epi32 (boxOut[j], load8 (addOut, 8 * j)), load8 (dropOut, 8 * j));
                }

                ++centre;
            }

            for (int j = 0; j < NV; ++j)
            {
                __m256i d = _mm256_srav_epi32 (boxIn[j], shift[j]);

                if constexpr (withOut)
                    d = _mm256_sub_epi32 (d, _mm256_srav_epi32 (boxOut[j], shift[j]));

                _mm256_storeu_si256 ((__m256i*) (sum + 8 * j), _mm256_add_epi32 (load8 (sum, 8 * j), d));
            }
        }
    }

    template <int NV>
    __attribute__ ((target ("avx2"))) void slideRowsAvx2 (const LaneTile& tile, const std::uint8_t* in, const std::uint8_t* out) noexcept
    {
        if (out != nullptr)
            slideRowsLanes<NV, true> (tile, in, out);
        else
            slideRowsLanes<NV, false> (tile, in, nullptr);
    }

    // With word products the upper half of each sum meets the multiplier in the upper half
    // of its table entry, and the lower half meets zero: the same exact product, since
    // both factors are 16-bit numbers.
    template <int NV, bool wordProducts>
    __attribute__ ((target ("avx2"))) inline __m256i laneTerms (const LaneTile& tile, const __m256i (&rounding)[NV], const __m256i (&shift)[NV], int i, const std::uint8_t* l) noexcept
    {
        constexpr int stride = NV * 8;
        const auto* sum = tile.sums + (std::size_t) i * stride;
        const auto* m = (wordProducts ? tile.lanes->highMultiplier : tile.lanes->multiplier) + (std::size_t) l[i] * stride;
        __m256i a = _mm256_setzero_si256();

        for (int j = 0; j < NV; ++j)
        {
            const __m256i product = wordProducts ? _mm256_madd_epi16 (load8 (sum, 8 * j), load8 (m, 8 * j))
                                                 : _mm256_mullo_epi32 (_mm256_srai_epi32 (load8 (sum, 8 * j), 16), load8 (m, 8 * j));
            a = _mm256_add_epi32 (a, _mm256_srav_epi32 (_mm256_add_epi32 (product, rounding[j]), shift[j]));
        }

        return a;
    }

    template <int NV, bool wordProducts>
    __attribute__ ((target ("avx2"))) void accumulateRowAvx2 (const LaneTile& tile, const std::uint8_t* l) noexcept
    {
        const auto& lanes = *tile.lanes;
        __m256i rounding[NV], shift[NV];

        for (int j = 0; j < NV; ++j)
        {
            rounding[j] = load8 (lanes.rounding, 8 * j);
            shift[j] = load8 (lanes.shift, 8 * j);
        }

        const int n = tile.x1 - tile.x0;
        int i = 0;

        // Eight pixels at a time: their lane vectors are added across in one transposition.
        for (; i + 8 <= n; i += 8)
        {
            __m256i t[8];

            for (int k = 0; k < 8; ++k)
                t[k] = laneTerms<NV, wordProducts> (tile, rounding, shift, i + k, l);

            const __m256i t01 = _mm256_hadd_epi32 (t[0], t[1]), t23 = _mm256_hadd_epi32 (t[2], t[3]);
            const __m256i t45 = _mm256_hadd_epi32 (t[4], t[5]), t67 = _mm256_hadd_epi32 (t[6], t[7]);
            const __m256i t0123 = _mm256_hadd_epi32 (t01, t23), t4567 = _mm256_hadd_epi32 (t45, t67);
            const __m256i sums = _mm256_add_epi32 (_mm256_permute2x128_si256 (t0123, t4567, 0x20), _mm256_permute2x128_si256 (t0123, t4567, 0x31));
            const __m256i start = _mm256_setr_epi32 (lanes.start[l[i]], lanes.start[l[i + 1]], lanes.start[l[i + 2]], lanes.start[l[i + 3]], lanes.start[l[i + 4]], lanes.start[l[i + 5]], lanes.start[l[i + 6]], lanes.start[l[i + 7]]);
            _mm256_storeu_si256 ((__m256i*) (tile.values + i), _mm256_add_epi32 (start, sums));
        }

        for (; i < n; ++i)
        {
            const __m256i a = laneTerms<NV, wordProducts> (tile, rounding, shift, i, l);
            __m128i q = _mm_add_epi32 (_mm256_castsi256_si128 (a), _mm256_extracti128_si256 (a, 1));
            q = _mm_add_epi32 (q, _mm_shuffle_epi32 (q, 0x4e));
            q = _mm_add_epi32 (q, _mm_shuffle_epi32 (q, 0xb1));
            tile.values[i] = (std::int32_t) ((std::uint32_t) lanes.start[l[i]] + (std::uint32_t) _mm_cvtsi128_si32 (q));
        }
    }
#endif

#if defined(__GNUC__) && defined(__x86_64__)
    // All bits set in the lanes of the pixels whose red, green and blue are equal.
    __attribute__ ((target ("avx2"))) inline __m256i greyLanes (__m256i p) noexcept
    {
        return _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (p, 8), _mm256_set1_epi32 (0xffff)), _mm256_srli_epi32 (p, 16));
    }

    // The new luminance (a + 16320) / 128 of eight pixels, rounded toward zero as the
    // division is.
    __attribute__ ((target ("avx2"))) inline __m256i newLuminanceEight (const std::int32_t* a) noexcept
    {
        const __m256i t = _mm256_add_epi32 (load8 (a, 0), _mm256_set1_epi32 (16320));
        return _mm256_srai_epi32 (_mm256_add_epi32 (t, _mm256_and_si256 (_mm256_srai_epi32 (t, 31), _mm256_set1_epi32 (127))), 7);
    }

    // A grey of luminance h, kept within 0..255, in the red, green and blue bytes.
    __attribute__ ((target ("avx2"))) inline __m256i greyChannels (__m256i h) noexcept
    {
        const __m256i v = _mm256_min_epi32 (_mm256_max_epi32 (h, _mm256_setzero_si256()), _mm256_set1_epi32 (255));
        return _mm256_mullo_epi32 (v, _mm256_set1_epi32 (0x01010100));
    }

    // Colour output of eight pixels when all their sources are grey: the new luminance in
    // every channel; the target's alpha stays. False, and nothing written, when one of them
    // has a colour.
    __attribute__ ((target ("avx2"))) bool writeGreyEight (const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst) noexcept
    {
        if (_mm256_movemask_epi8 (greyLanes (load8 (src, 0))) != -1)
            return false;

        const __m256i alpha = _mm256_and_si256 (load8 (dst, 0), _mm256_set1_epi32 (0xff));
        _mm256_storeu_si256 ((__m256i*) dst, _mm256_or_si256 (alpha, greyChannels (newLuminanceEight (a))));
        return true;
    }

    // luminanceOf four pixels' channels given as whole numbers.
    __attribute__ ((target ("avx2"))) inline __m128i luminanceFour (__m128i r, __m128i g, __m128i b) noexcept
    {
        return _mm256_cvttpd_epi32 (luminanceSums (_mm256_cvtepi32_pd (r), _mm256_cvtepi32_pd (g), _mm256_cvtepi32_pd (b)));
    }

    // The luminance bytes of a row eight pixels at a time, as luminanceTables gives them:
    // the same products added in the same order (a grey's entry is the same sum). Answers
    // the pixels done.
    __attribute__ ((target ("avx2"))) int luminanceRowEight (const SxRgbaPixel* src, std::uint8_t* h, int count) noexcept
    {
        const __m256i byte = _mm256_set1_epi32 (0xff);
        int x = 0;

        for (; x + 8 <= count; x += 8)
        {
            const __m256i p = load8 (src + x, 0);
            const __m256i r = _mm256_and_si256 (_mm256_srli_epi32 (p, 8), byte), g = _mm256_and_si256 (_mm256_srli_epi32 (p, 16), byte), b = _mm256_srli_epi32 (p, 24);
            const __m128i low = luminanceFour (_mm256_castsi256_si128 (r), _mm256_castsi256_si128 (g), _mm256_castsi256_si128 (b));
            const __m128i high = luminanceFour (_mm256_extracti128_si256 (r, 1), _mm256_extracti128_si256 (g, 1), _mm256_extracti128_si256 (b, 1));
            const __m128i words = _mm_packus_epi32 (low, high);
            _mm_storel_epi64 ((__m128i*) (h + x), _mm_packus_epi16 (words, words));
        }

        return x;
    }
#endif

    // Colour restoration is a pure function of a pixel's bytes and its new luminance, and
    // neighbouring pixels often ask the same: a small direct-mapped table of recent answers.
    struct RestorationCache
    {
        static constexpr int size = 4096;

        struct Entry
        {
            std::uint32_t rgb;
            std::int32_t h;
            RestoredColour colour;
        };

        Entry entries[size];

        // No real pixel has these bits set.
        void clear() noexcept
        {
            for (auto& e : entries)
                e.rgb = ~0u;
        }

        static std::uint32_t keyOf (SxRgbaPixel p) noexcept { return (std::uint32_t) p.r << 16 | (std::uint32_t) p.g << 8 | p.b; }

        Entry& slotFor (std::uint32_t rgb, int h) noexcept { return entries[((rgb * 0x9e3779b1u) ^ ((std::uint32_t) h * 0x85ebca6bu)) >> 20]; }

        RestoredColour restore (SxRgbaPixel p, int h, int mode) noexcept
        {
            const auto rgb = keyOf (p);
            auto& e = slotFor (rgb, h);

            if (e.rgb != rgb || e.h != h)
                e = { rgb, h, restoreColourLuminance (p.r, p.g, p.b, h, mode) };

            return e.colour;
        }
    };

#if defined(__GNUC__) && defined(__x86_64__)
    // The first look of writeColourEight, eight pixels at once: each one's new luminance
    // into h, greys and the colours the table knows written (the targets' alpha stays).
    // Answers a bit per colour pixel the table did not know; those are left as they were.
    __attribute__ ((target ("avx2"))) int writeKnownEight (const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, const RestorationCache& cache, int* h) noexcept
    {
        using Entry = RestorationCache::Entry;
        static_assert (sizeof (Entry) == 12 && offsetof (Entry, h) == 4 && offsetof (Entry, colour) == 8);

        const __m256i p = load8 (src, 0);
        const __m256i hv = newLuminanceEight (a);
        _mm256_storeu_si256 ((__m256i*) h, hv);

        const __m256i grey = greyLanes (p);
        __m256i known = _mm256_setzero_si256(), colour = _mm256_setzero_si256();

        if (_mm256_movemask_ps (_mm256_castsi256_ps (grey)) != 0xff)
        {
            // keyOf: bytes a r g b become r << 16 | g << 8 | b.
            const __m256i key = _mm256_shuffle_epi8 (p, _mm256_setr_epi8 (3, 2, 1, -1, 7, 6, 5, -1, 11, 10, 9, -1, 15, 14, 13, -1, 3, 2, 1, -1, 7, 6, 5, -1, 11, 10, 9, -1, 15, 14, 13, -1));
            const __m256i slot = _mm256_srli_epi32 (_mm256_xor_si256 (_mm256_mullo_epi32 (key, _mm256_set1_epi32 ((int) 0x9e3779b1u)), _mm256_mullo_epi32 (hv, _mm256_set1_epi32 ((int) 0x85ebca6bu))), 20);
            const __m256i word = _mm256_add_epi32 (slot, _mm256_add_epi32 (slot, slot));
            const auto* words = reinterpret_cast<const int*> (cache.entries);

            known = _mm256_andnot_si256 (grey,
                                         _mm256_and_si256 (_mm256_cmpeq_epi32 (_mm256_i32gather_epi32 (words, word, 4), key),
                                                           _mm256_cmpeq_epi32 (_mm256_i32gather_epi32 (words + 1, word, 4), hv)));
            // A colour's bytes r g b sit in the low three bytes of its word.
            colour = _mm256_slli_epi32 (_mm256_mask_i32gather_epi32 (_mm256_setzero_si256(), words + 2, word, known, 4), 8);
        }
        const __m256i channels = _mm256_blendv_epi8 (colour, greyChannels (hv), grey);

        const __m256i done = _mm256_or_si256 (grey, known);
        const __m256i old = load8 (dst, 0);
        const __m256i written = _mm256_or_si256 (_mm256_and_si256 (old, _mm256_set1_epi32 (0xff)), channels);
        _mm256_storeu_si256 ((__m256i*) dst, _mm256_blendv_epi8 (old, written, done));
        return ~_mm256_movemask_ps (_mm256_castsi256_ps (done)) & 0xff;
    }
#endif

    bool hasAvx2() noexcept
    {
#if defined(__GNUC__) && defined(__x86_64__)
        return lanes::hasAvx2();
#else
        return false;
#endif
    }

    LaneKernels chooseLaneKernels (const Lanes& lanes) noexcept
    {
        LaneKernels kernels;
#if defined(__GNUC__) && defined(__x86_64__)
        if (hasAvx2() && lanes.count > 0)
        {
            const bool words = lanes.highMultiplier != nullptr;
            switch (lanes.padded / 8)
            {
                case 1:
                    return { slideRowsAvx2<1>, words ? accumulateRowAvx2<1, true> : accumulateRowAvx2<1, false> };
                case 2:
                    return { slideRowsAvx2<2>, words ? accumulateRowAvx2<2, true> : accumulateRowAvx2<2, false> };
                case 3:
                    return { slideRowsAvx2<3>, words ? accumulateRowAvx2<3, true> : accumulateRowAvx2<3, false> };
                case 4:
                    return { slideRowsAvx2<4>, words ? accumulateRowAvx2<4, true> : accumulateRowAvx2<4, false> };
                default:
                    break;
            }
        }
#endif
        return kernels;
    }

    // The luminance of a pixel from tables of the three products: the same doubles added
    // in the same order as luminanceOf, so the same truncated value.
    struct LuminanceTables
    {
        double r[256], g[256], b[256];
        std::uint8_t grey[256];

        LuminanceTables() noexcept
        {
            for (int v = 0; v < 256; ++v)
            {
                r[v] = 0.212671 * v;
                g[v] = 0.71516 * v;
                b[v] = 0.072169 * v;
                grey[v] = (std::uint8_t) luminanceOf ((std::uint8_t) v, (std::uint8_t) v, (std::uint8_t) v);
            }
        }

        std::uint8_t operator() (const SxRgbaPixel& p) const noexcept
        {
            if (p.r == p.g && p.g == p.b)
                return grey[p.r];

            return (std::uint8_t) (int) (g[p.g] + r[p.r] + b[p.b]);
        }
    };

    const LuminanceTables& luminanceTables()
    {
        static const LuminanceTables tables;
        return tables;
    }

} // namespace

//==============================================================================
struct LocalContrastRun
{
    SxImageRgbaBytes* target;
    const SxImageRgbaBytes* source;
    const HeSeriesOptions& options;
    const HeSeriesPlan& plan;
    LocalContrastWorkspace::Planes& planes;
    int width, height;
    std::uint8_t* L = nullptr;
    std::uint8_t* low = nullptr; // two-byte precision: the luminance's low byte
    // The luminance the box fields are made of: the source's, or the reference picture's.
    const std::uint8_t* fieldHigh = nullptr;
    const std::uint8_t* fieldLow = nullptr;
    std::int32_t* A = nullptr;
    std::int32_t* fields[2] = {};
    // The window check's message; it informs only.
    std::string windowMessage = {};

    std::size_t index (int x, int y) const noexcept { return (std::size_t) y * (std::size_t) width + (std::size_t) x; }

    bool twoBytes() const noexcept { return options.twoBytePrecision; }
    bool diffusion() const noexcept { return options.filterMode == 1; }

    void run()
    {
        const auto count = (std::size_t) width * (std::size_t) height;

        if (planes.lent != nullptr && planes.lentSize >= count)
        {
            // A plane of its own would only be in the way.
            planes.luminance.reset();
            planes.luminanceHeld = 0;
            L = planes.lent;
        }
        else
        {
            ensurePlane (planes.luminance, planes.luminanceHeld, count);
            L = planes.luminance.get();
        }

        fieldHigh = L;

        if (twoBytes())
        {
            ensurePlane (planes.lowByte, planes.lowByteHeld, count);
            low = planes.lowByte.get();
            fieldLow = low;
            extractLuminance (source, L, low);
        }

        if (options.separateHistogramReference != 0)
        {
            ensurePlane (planes.referenceHigh, planes.referenceHighHeld, count);
            std::uint8_t* referenceLow = nullptr;

            if (twoBytes())
            {
                ensurePlane (planes.referenceLow, planes.referenceLowHeld, count);
                referenceLow = planes.referenceLow.get();
            }

            extractLuminance (options.histogramReference, planes.referenceHigh.get(), referenceLow);
            fieldHigh = planes.referenceHigh.get();
            fieldLow = referenceLow;
        }

        Component components[2];

        if (options.diagnosticOutput != 0)
        {
            if (! twoBytes())
                extractLuminance (source, L, nullptr);

            writeDiagnostic (components);
            return;
        }

        if (! diffusion())
            windowMessage = heSeriesWindowCheck (options, width, height);

        if (runLanes())
            return;

        ensurePlane (planes.accumulator, planes.accumulatorHeld, count);
        A = planes.accumulator.get();
        startAccumulator();

        for (int k = plan.firstTerm; k <= options.termCount; ++k)
        {
            if (k > plan.activeTerms || k < 1)
                continue;

            setUpComponents (k, components);

            if (! components[0].active && ! components[1].active)
                continue;

            for (int c = 0; c < 2; ++c)
                if (components[c].active)
                    fields[c] = fieldPlane (c);

            if (! diffusion() && ! twoBytes())
            {
                filterRows (components);
                filterColumnsAndAccumulate (components);
                continue;
            }

            for (int c = 0; c < 2; ++c)
            {
                if (components[c].active)
                {
                    mapField (components[c], c, fields[c]);
                    filterField (components[c], fields[c]);
                    accumulateField (components[c], c, fields[c]);
                }
            }
        }

        writeOutput();
    }

    // Every term at once over tiles of columns (see Lanes); false when the terms need their
    // own passes: diffusion, two-byte precision, boxes that differ between terms, too many
    // lanes.
    bool runLanes()
    {
        if (diffusion() || twoBytes())
            return false;

        constexpr int maxLanes = Lanes::maxLanes;
        ensurePlane (planes.laneTables, planes.laneTablesHeld, (std::size_t) 3 * 256 * maxLanes);
        auto lanes = std::make_unique<Lanes>();
        auto* filter = planes.laneTables.get();
        auto* multiplier = filter + 256 * maxLanes;
        std::fill (filter, filter + 2 * 256 * maxLanes, 0);

        Component components[2];
        int count = 0;

        for (int k = std::max (1, plan.firstTerm); k <= std::min (options.termCount, plan.activeTerms); ++k)
        {
            setUpComponents (k, components);

            for (const auto& comp : components)
            {
                if (! comp.active)
                    continue;

                if (count == 0)
                {
                    lanes->hw = comp.hw;
                    lanes->hh = comp.hh;
                }

                if (count == maxLanes || comp.hw != lanes->hw || comp.hh != lanes->hh)
                    return false;

                for (int v = 0; v < 256; ++v)
                {
                    filter[v * maxLanes + count] = comp.filterTable[v];
                    multiplier[v * maxLanes + count] = comp.multiplierTable[v];
                }

                lanes->boxShift[count] = comp.horizontalShift;
                lanes->shift[count] = comp.shift;
                lanes->rounding[count] = comp.rounding;
                ++count;
            }
        }

        // Whole vectors of eight lanes; the extra lanes have zero tables and add nothing.
        const int padded = (count + 7) / 8 * 8;

        for (int i = 0; i < 256 * padded; ++i)
        {
            filter[i] = filter[i / padded * maxLanes + i % padded];
            multiplier[i] = multiplier[i / padded * maxLanes + i % padded];
        }

        lanes->count = count;
        lanes->padded = padded;
        lanes->filter = filter;
        lanes->multiplier = multiplier;

        auto* highMultiplier = multiplier + 256 * maxLanes;
        bool words = true;

        for (int i = 0; i < 256 * padded; ++i)
        {
            words = words && multiplier[i] >= INT16_MIN && multiplier[i] <= INT16_MAX;
            highMultiplier[i] = (std::int32_t) ((std::uint32_t) multiplier[i] << 16);
        }

        lanes->highMultiplier = words ? highMultiplier : nullptr;

        // The per-term planes are not used here; a large picture should not keep them.
        planes.accumulator.reset();
        planes.cosineField.reset();
        planes.sineField.reset();
        planes.accumulatorHeld = planes.cosineHeld = planes.sineHeld = 0;

        if (options.inputKind != 0 && options.clippingField)
            return true; // grey output that writes nothing

        const auto start = startValue();

        for (int v = 0; v < 256; ++v)
            lanes->start[v] = start (v * 256);

        extractLuminance (source, L, nullptr);

        // Tiles: strips of columns at least a box wide (each strip row makes its row boxes over
        // 2 hw columns more, cheap beside the strip's own columns), then bands of rows for about
        // four tiles per thread, each at least two boxes tall (a band makes its first box
        // afresh). Each thread keeps one tile's column sums and takes the next tile when it is
        // done: a thread the system holds up delays one small tile, and the last tiles leave
        // the threads about evenly (fewer, larger tiles left some idle for most of a tile).
        const int threads = std::max (1, getRowBandThreadCount());
        const bool small = (std::int64_t) width * height < parallelRowsMinPixels;
        const int strips = small ? 1 : std::clamp (width / std::max (64, 2 * lanes->hw + 1), 1, 2 * threads);
        const int bands = small ? 1 : std::clamp ((4 * threads + strips - 1) / strips, 1, std::max (1, height / (2 * (2 * lanes->hh + 1))));
        const int tiles = strips * bands, workers = std::min (tiles, threads);
        const auto tileColumns = (std::size_t) ((width + strips - 1) / strips);
        constexpr auto cacheWords = (sizeof (RestorationCache) + 3) / 4;
        const auto tileScratch = tileColumns * (std::size_t) (padded + 1) + cacheWords;
        ensurePlane (planes.tileScratch, planes.tileScratchHeld, tileScratch * (std::size_t) workers);
        const auto kernels = chooseLaneKernels (*lanes);
        std::atomic<int> nextTile { 0 };

        forEachRowBand (
            workers,
            1,
            [&] (int begin, int end)
            {
                            for (int w = begin; w < end; ++w)
                            {
                                auto* sums = planes.tileScratch.get() + tileScratch * (std::size_t) w;
                                // The colours a thread made stay good for all its tiles.
                                auto* restoration = new (sums + tileScratch - cacheWords) RestorationCache;
                                restoration->clear();

                                for (int t; (t = nextTile.fetch_add (1)) < tiles;)
                                {
                                    const int strip = t % strips, band = t / strips;
                                    LaneTile tile;
                                    tile.lanes = lanes.get();
                                    tile.width = width;
                                    tile.x0 = (int) ((std::int64_t) width * strip / strips);
                                    tile.x1 = (int) ((std::int64_t) width * (strip + 1) / strips);
                                    tile.sums = sums;
                                    tile.values = reinterpret_cast<std::int32_t*> (tile.sums + (std::size_t) (tile.x1 - tile.x0) * (std::size_t) padded);
                                    tile.restoration = restoration;
                                    runLaneTile (tile, kernels, (int) ((std::int64_t) height * band / bands), (int) ((std::int64_t) height * (band + 1) / bands));
                                }
                            } },
            workers);
        return true;
    }

    // Output rows y0 .. y1 - 1 of one tile: the column sums of the first row's box, then
    // per row the entering and leaving rows, the accumulator and the new pixels.
    void runLaneTile (const LaneTile& tile, const LaneKernels& kernels, int y0, int y1) const
    {
        const auto& lanes = *tile.lanes;
        const int hh = lanes.hh;
        const auto centre = [this, hh] (int y)
        { return std::clamp (y, hh, height - hh - 1); };
        const auto fieldRow = [this] (int y)
        { return fieldHigh + index (0, y); };

        if (lanes.count > 0)
        {
            std::fill (tile.sums, tile.sums + (std::size_t) (tile.x1 - tile.x0) * (std::size_t) lanes.padded, 0u);

            for (int y = centre (y0) - hh; y <= centre (y0) + hh; ++y)
                kernels.slideRows (tile, fieldRow (y), nullptr);
        }

        for (int y = y0; y < y1; ++y)
        {
            const int c = centre (y);

            if (lanes.count > 0 && y > y0 && c != centre (y - 1))
                kernels.slideRows (tile, fieldRow (c + hh), fieldRow (c - hh - 1));

            kernels.accumulateRow (tile, L + index (tile.x0, y));
            writeOutputPixels (tile.values, source->getLinePointer (y) + tile.x0, target->getLinePointer (y) + tile.x0, tile.x1 - tile.x0, tile.restoration);
        }
    }

    std::int32_t* fieldPlane (int c)
    {
        const auto count = (std::size_t) width * (std::size_t) height;
        auto& plane = c == 0 ? planes.cosineField : planes.sineField;
        auto& held = c == 0 ? planes.cosineHeld : planes.sineHeld;
        ensurePlane (plane, held, count);
        return plane.get();
    }

    // The luminance of a picture into high bytes and, for two-byte precision, low bytes:
    // grey input keeps its 16-bit value in the red (high) and green (low) bytes, colour
    // input gives the luminance in 1/256 grey levels.
    void extractLuminance (const SxImageRgbaBytes* picture, std::uint8_t* high, std::uint8_t* lowBytes) const
    {
        const bool greyInput = options.inputKind == 2;

        forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                const auto* src = picture->getLinePointer (y);
                                auto* h = high + index (0, y);

                                if (lowBytes == nullptr)
                                {
                                    const auto& luminance = luminanceTables();
                                    int x = 0;
#if defined(__GNUC__) && defined(__x86_64__)
                                    if (hasAvx2())
                                        x = luminanceRowEight (src, h, width);
#endif
                                    for (; x < width; ++x)
                                        h[x] = luminance (src[x]);

                                    continue;
                                }

                                auto* l = lowBytes + index (0, y);

                                for (int x = 0; x < width; ++x)
                                {
                                    int v;
                                    if (greyInput)
                                        v = (src[x].r << 8) | src[x].g;
                                    else
                                        v = std::clamp ((int) ((0.71516 * src[x].g + 0.212671 * src[x].r + 0.072169 * src[x].b) * 256.0), 0, 65535);

                                    h[x] = (std::uint8_t) (v >> 8);
                                    l[x] = (std::uint8_t) v;
                                }
                            } });
    }

    // The accumulator's start value of a 16-bit luminance: the pass-through share and the
    // add-back offset.
    struct StartValue
    {
        float halfPassThru = 0.0f, offset = 0.0f;

        std::int32_t operator() (int luminance16) const noexcept { return (std::int32_t) ((float) luminance16 * halfPassThru + offset); }
    };

    StartValue startValue() const noexcept
    {
        const float c0 = options.inputOffset;
        const auto b = (std::int16_t) (int) std::clamp (64.0f * (-(255.0f - 2.0f * c0) * plan.addbackFactor - 255.0f * plan.passThruFactor), -1.0e9f, 1.0e9f);
        return { plan.passThruFactor / 2.0f, (float) b };
    }

    // Luminance and the accumulator's start value, with the pass-through share.
    void startAccumulator()
    {
        const auto start = startValue();

        if (twoBytes())
        {
            // The luminance planes are filled already; the start uses the 16-bit value.
            forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                            {
                                for (int y = begin; y < end; ++y)
                                {
                                    const auto* h = L + index (0, y);
                                    const auto* l = low + index (0, y);
                                    auto* a = A + index (0, y);

                                    for (int x = 0; x < width; ++x)
                                        a[x] = start (h[x] * 256 + l[x]);
                                } });
            return;
        }

        forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                const auto* src = source->getLinePointer (y);
                                auto* l = L + index (0, y);
                                auto* a = A + index (0, y);
                                const auto& luminance = luminanceTables();

                                for (int x = 0; x < width; ++x)
                                {
                                    const int v = luminance (src[x]);
                                    l[x] = (std::uint8_t) v;
                                    a[x] = start (v * 256);
                                }
                            } });
    }

    void setUpComponents (int k, Component (&components)[2]) const
    {
        const auto i = (size_t) k - 1;
        const float p = plan.prescale;
        const double omega = (double) ((float) ((float) ((float) (2 * k - 1) * 3.14159274f) / 255.0f) * p * 0.5f);
        const auto& sizes = plan.halfSizes[i];

        int e2 = 0, e3 = 0;
        const double m2 = std::frexp (plan.coefficients[i] * std::ldexp (1.0, -23) / 16320.0 + 1.1754943508222875e-38, &e2);
        const double m3 = std::frexp (plan.addbackCoefficients[i] * std::ldexp (1.0, -23) / 16320.0 + 1.1754943508222875e-38, &e3);

        for (int c = 0; c < 2; ++c)
        {
            auto& comp = components[c];
            comp = {};
            comp.hw = sizes[(size_t) (c * 2)];
            comp.hh = sizes[(size_t) (c * 2 + 1)];

            float C = (float) (16320.0 * m2);
            float D = 0.0f;
            int e = e2;

            if (c == 1)
            {
                D = (float) (16320.0 * m3);

                if (e2 >= e3)
                {
                    D = (float) std::ldexp ((double) D, e3 - e2);
                }
                else
                {
                    C = (float) std::ldexp ((double) C, e2 - e3);
                    e = e3;
                }
            }

            comp.shift = -22 - e;
            comp.multiplier = C;
            comp.addback = D;

            // A one-pixel extent has nothing to filter; tiny coefficients add nothing. A
            // diagnostic run shows the field all the same.
            comp.active = comp.shift < 32 && comp.shift >= 1 && comp.hw >= 1 && comp.hh >= 1;

            if (! comp.active && options.diagnosticOutput == 0)
                continue;

            if (comp.active)
                comp.rounding = (std::int32_t) 1 << (comp.shift - 1);

            int e1 = 0;
            const float n = (float) ((2 * comp.hw + 1) * (2 * comp.hh + 1));
            const double m1 = std::frexp (1.0 / (double) n, &e1);
            const float s1 = (float) (m1 * 255.0 * 8388608.0);
            int f = 0;
            std::frexp ((double) (2 * comp.hw + 1) * (double) s1 / (255.0 * 8388608.0), &f);
            const float a1 = (float) std::ldexp ((double) s1, -f);
            comp.horizontalShift = std::max (0, -e1 - f);
            // Diffusion works on 16-bit fields scaled like the upper half of a box field.
            comp.amplitude = diffusion() ? 32640.0f : a1;
            const double amplitude = comp.amplitude;

            for (int v = 0; v < 256; ++v)
            {
                const double u = (double) ((float) v - options.inputOffset) * omega;
                const double cu = std::cos (u), su = std::sin (u);

                if (c == 0)
                {
                    comp.filterTable[v] = (std::int32_t) (amplitude * cu + 0.5);
                    comp.multiplierTable[v] = (std::int32_t) ((double) C * su + 0.5);
                }
                else
                {
                    comp.filterTable[v] = (std::int32_t) (amplitude * su + 0.5);
                    comp.multiplierTable[v] = (std::int32_t) (0.5 - ((double) C * cu - (double) D));
                }

                if (twoBytes())
                {
                    comp.cosHigh[v] = cu;
                    comp.sinHigh[v] = su;
                    const double ul = (double) v / 256.0 * omega;
                    comp.cosLow[v] = std::cos (ul);
                    comp.sinLow[v] = std::sin (ul);
                }
            }
        }
    }

    // Running sums along each row over 2 hw + 1 samples, shifted; the box stays inside
    // the row, so the hw columns at each end repeat their neighbour's value.
    void filterRows (const Component (&components)[2])
    {
        forEachRowBand (height, std::max (1, 8192 / width), [&] (int begin, int end)
                        {
                            std::vector<std::uint32_t> prefix ((size_t) width + 1);

                            for (int y = begin; y < end; ++y)
                                for (int c = 0; c < 2; ++c)
                                    if (components[c].active)
                                    {
                                        prefixSums (components[c], fieldHigh + index (0, y), prefix.data(), width);
                                        filterRow (components[c], prefix.data(), fields[c] + index (0, y), width);
                                    } });
    }

    // Running sums down each column over 2 hh + 1 rows (the rows at each end repeat
    // their neighbour's), multiplied by the pixel's table value and added to the
    // accumulator. Bands of rows run on all cores; each band starts its column sums
    // afresh, so every band gives what one pass over all rows gives.
    void filterColumnsAndAccumulate (const Component (&components)[2])
    {
        const int maxHalfHeight = std::max (components[0].hh, components[1].hh);
        const int minRows = std::max (1, std::max (maxHalfHeight * 2, 65536 / width));

        forEachRowBand (height, minRows, [&] (int begin, int end)
                        {
                            std::vector<std::uint32_t> sums ((size_t) width * 2);
                            std::vector<std::int32_t> tableValues ((size_t) width * 2);

                            ColumnStrip job;
                            job.luminance = L;
                            job.accumulator = A;
                            job.stride = (std::size_t) width;
                            job.columns = width;
                            job.height = height;
                            job.firstRow = begin;
                            job.endRow = end;
                            job.tableValues[0] = tableValues.data();
                            job.tableValues[1] = tableValues.data() + width;

                            for (int c = 0; c < 2; ++c)
                            {
                                auto& part = job.parts[c];
                                const auto& comp = components[c];
                                // An inactive part runs with a zero table over the other part's
                                // field, which adds nothing: (0 + 0) >> 1 = 0.
                                const int from = comp.active ? c : 1 - c;
                                part.field = fields[from];
                                part.halfHeight = components[from].hh;
                                part.table = comp.active ? comp.multiplierTable : zeroTable;
                                part.shift = comp.active ? comp.shift : 1;
                                part.rounding = comp.active ? comp.rounding : 0;
                                part.sums = sums.data() + (size_t) c * (size_t) width;
                            }

                            accumulateColumnStrip (job); });
    }

    // cos u and sin u of a 16-bit luminance from the tables of its two bytes.
    static void angleOf (const Component& comp, std::uint8_t high, std::uint8_t lowByte, double& cu, double& su) noexcept
    {
        cu = comp.cosHigh[high] * comp.cosLow[lowByte] - comp.sinHigh[high] * comp.sinLow[lowByte];
        su = comp.sinHigh[high] * comp.cosLow[lowByte] + comp.cosHigh[high] * comp.sinLow[lowByte];
    }

    // The field of component c before filtering: the luminance mapped through its table.
    void mapField (const Component& comp, int c, std::int32_t* field) const
    {
        forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                const auto* h = fieldHigh + index (0, y);
                                auto* out = field + index (0, y);

                                if (fieldLow == nullptr)
                                {
                                    mapRowThroughTable (h, comp.filterTable, out, width);
                                    continue;
                                }

                                const auto* l = fieldLow + index (0, y);
                                const double amplitude = comp.amplitude;

                                for (int x = 0; x < width; ++x)
                                {
                                    double cu, su;
                                    angleOf (comp, h[x], l[x], cu, su);
                                    out[x] = (std::int32_t) (amplitude * (c == 0 ? cu : su) + 0.5);
                                }
                            } });
    }

    void filterField (const Component& comp, std::int32_t* field) const
    {
        if (diffusion())
            diffuseField (comp, field);
        else
            boxFilterField (comp, field);
    }

    // The box filter of a mapped field, in place: shifted running sums along the rows, then
    // plain running sums down the columns (bands of columns, each with a ring of the
    // original rows its sums still have to drop).
    void boxFilterField (const Component& comp, std::int32_t* field) const
    {
        if (comp.hw >= 1)
        {
            forEachRowBand (height, std::max (1, 8192 / width), [&] (int begin, int end)
                            {
                                std::vector<std::uint32_t> prefix ((size_t) width + 1);

                                for (int y = begin; y < end; ++y)
                                {
                                    auto* row = field + index (0, y);
                                    prefix[0] = 0;

                                    for (int x = 0; x < width; ++x)
                                        prefix[(size_t) x + 1] = prefix[(size_t) x] + (std::uint32_t) row[x];

                                    filterRow (comp, prefix.data(), row, width);
                                } });
        }
        else
        {
            for (std::size_t i = 0, n = (std::size_t) width * (std::size_t) height; i < n; ++i)
                field[i] >>= comp.horizontalShift;
        }

        const int hh = comp.hh;

        if (hh < 1)
            return;

        forEachRowBand (width, 64, [&] (int x0, int x1)
                        {
                            const auto columns = (std::size_t) (x1 - x0);
                            const auto ringRows = (std::size_t) hh + 1;
                            std::vector<std::int32_t> ring (ringRows * columns);
                            std::vector<std::uint32_t> sums (columns, 0u);

                            for (int y = 0; y <= 2 * hh; ++y)
                                for (std::size_t i = 0; i < columns; ++i)
                                    sums[i] += (std::uint32_t) field[index (x0, y) + i];

                            for (int y = 0; y < height; ++y)
                            {
                                const int centre = std::clamp (y, hh, height - hh - 1);
                                auto* row = field + index (x0, y);

                                if (y > 0 && centre != std::clamp (y - 1, hh, height - hh - 1))
                                {
                                    const auto* in = field + index (x0, centre + hh);
                                    const auto* out = ring.data() + (std::size_t) ((centre - hh - 1) % (int) ringRows) * columns;

                                    for (std::size_t i = 0; i < columns; ++i)
                                        sums[i] += (std::uint32_t) in[i] - (std::uint32_t) out[i];
                                }

                                std::copy (row, row + columns, ring.data() + (std::size_t) (y % (int) ringRows) * columns);

                                for (std::size_t i = 0; i < columns; ++i)
                                    row[i] = (std::int32_t) sums[i];
                            } });
    }

    // Biased diffusion of a mapped field, in place: as many rounds as the component's width
    // half-size, sweeping down and up in turn; each inner value becomes a weighted mean of
    // itself and its four neighbours, the weights taken from the bias planes. Every value
    // depends on the ones before it, so this runs on one thread.
    void diffuseField (const Component& comp, std::int32_t* field) const
    {
        if (width < 3 || height < 3)
            return;

        const auto* horizontal = options.horizontalBias->getData();
        const auto* vertical = options.verticalBias->getData();

        for (int round = 0; round < comp.hw; ++round)
        {
            const bool downward = (round % 2) == 0;

            for (int i = 1; i < height - 1; ++i)
            {
                const int y = downward ? i : height - 1 - i;
                auto* row = field + index (0, y);
                const auto* up = row - width;
                const auto* down = row + width;
                const auto* o = horizontal + index (0, y);
                const auto* b = vertical + index (0, y);

                for (int x = 1; x < width - 1; ++x)
                {
                    const int o2 = 2 * o[x];
                    const int t = 2 * b[x] + 1;
                    row[x] = (row[x - 1] * (511 - o2) + row[x + 1] * (o2 + 1) + row[x] * 1024 + up[x] * (512 - t) + down[x] * t) >> 11;
                }
            }
        }
    }

    // The accumulation of one filtered component; box fields give their upper 16 bits,
    // diffused fields are 16-bit already.
    void accumulateField (const Component& comp, int c, const std::int32_t* field) const
    {
        const int fieldShift = diffusion() ? 0 : 16;

        forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                const auto* f = field + index (0, y);
                                const auto* h = L + index (0, y);
                                auto* a = A + index (0, y);

                                if (low == nullptr)
                                {
                                    for (int x = 0; x < width; ++x)
                                        a[x] += ((f[x] >> fieldShift) * comp.multiplierTable[h[x]] + comp.rounding) >> comp.shift;

                                    continue;
                                }

                                const auto* l = low + index (0, y);
                                const double C = comp.multiplier, D = comp.addback;

                                for (int x = 0; x < width; ++x)
                                {
                                    double cu, su;
                                    angleOf (comp, h[x], l[x], cu, su);
                                    const auto t = c == 0 ? (std::int32_t) (C * su + 0.5) : (std::int32_t) (0.5 - (C * cu - D));
                                    a[x] += ((f[x] >> fieldShift) * t + comp.rounding) >> comp.shift;
                                }
                            } });
    }

    // One field of the first term instead of the result, as grey bytes around 127.5.
    void writeDiagnostic (Component (&components)[2])
    {
        setUpComponents (plan.firstTerm, components);
        const int c = options.diagnosticOutput <= 2 ? 0 : 1;
        const bool filtered = (options.diagnosticOutput % 2) == 0;
        auto& comp = components[c];
        auto* field = fieldPlane (c);

        mapField (comp, c, field);
        double scale = comp.amplitude;

        if (filtered)
        {
            filterField (comp, field);

            if (! diffusion())
                scale = std::ldexp (255.0, 23);
        }

        if (options.clippingField)
            return;

        forEachRowBand (height, std::max (1, 4096 / width), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                const auto* f = field + index (0, y);
                                auto* dst = target->getLinePointer (y);

                                for (int x = 0; x < width; ++x)
                                {
                                    const auto v = (std::uint8_t) std::clamp ((int) (127.5 + 127.5 * (double) f[x] / scale), 0, 255);
                                    dst[x].r = dst[x].g = dst[x].b = v;
                                }
                            } });
    }

    void writeOutput()
    {
        if (options.inputKind != 0 && options.clippingField)
            return;

        forEachRowBand (height, std::max (1, 4096 / width), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                                writeOutputPixels (A + index (0, y), source->getLinePointer (y), target->getLinePointer (y), width); });
    }

    // The new luminance of count pixels from their accumulator values; src may be dst.
    void writeOutputPixels (const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, int count, RestorationCache* cache = nullptr) const noexcept
    {
#if defined(__GNUC__) && defined(__x86_64__)
        // Eight at a time: grey sources (the usual input) alone, or with the table all
        // sources in writeColourEight.
        if (options.inputKind == 0 && hasAvx2())
        {
            int x = 0;

            for (; x + 8 <= count; x += 8)
                if (cache != nullptr || ! writeGreyEight (a + x, src + x, dst + x))
                    writeColourEight (a + x, src + x, dst + x, cache);

            writeOutputPixelsPlain (a + x, src + x, dst + x, count - x, cache);
            return;
        }
#endif
        writeOutputPixelsPlain (a, src, dst, count, cache);
    }

    // Eight pixels of which one at least has a colour (reached with AVX2 only): what
    // writeOutputPixelsPlain writes.
    // Colours the table knows come from it; the others that need no pull toward white are
    // made four at a time (and kept in the table), the rest one by one.
    void writeColourEight (const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, RestorationCache* cache) const noexcept
    {
        int h[8];

#if defined(__GNUC__) && defined(__x86_64__)
        if (cache != nullptr)
        {
            if (const int unknown = writeKnownEight (a, src, dst, *cache, h); unknown != 0)
                writeUnknownColours (src, dst, h, unknown, cache);
            return;
        }
#endif

        RestoredColour known[8];
        int unknown = 0;

        for (int i = 0; i < 8; ++i)
        {
            h[i] = (a[i] + 16320) / 128;
            const auto p = src[i];

            if (p.r == p.g && p.g == p.b)
                continue;

            if (cache != nullptr)
            {
                const auto rgb = RestorationCache::keyOf (p);
                const auto& e = cache->slotFor (rgb, h[i]);

                if (e.rgb == rgb && e.h == h[i])
                {
                    known[i] = e.colour;
                    continue;
                }
            }

            unknown |= 1 << i;
        }

        // The pixels to make read their sources before any of the eight is written over.
        writeUnknownColours (src, dst, h, unknown, cache);

        for (int i = 0; i < 8; ++i)
        {
            if ((unknown >> i & 1) != 0)
                continue;

            const auto p = src[i];

            if (p.r == p.g && p.g == p.b)
            {
                const auto v = (std::uint8_t) std::clamp (h[i], 0, 255);
                dst[i].r = dst[i].g = dst[i].b = v;
                continue;
            }

            dst[i].r = known[i].r;
            dst[i].g = known[i].g;
            dst[i].b = known[i].b;
        }
    }

    // The colour pixels of eight that the table did not know (a bit each in unknown), made
    // and written; their sources are still unwritten. Four at a time reads all four
    // sources, but answers only from each pixel's own.
    void writeUnknownColours (const SxRgbaPixel* src, SxRgbaPixel* dst, const int* h, int unknown, RestorationCache* cache) const noexcept
    {
        const int mode = options.colourMode;
        RestoredColour made[8];
        int taken = 0;
        if ((unknown & 0x0f) != 0)
            taken |= restoreColoursFour (src, h, mode, made);
        if ((unknown & 0xf0) != 0)
            taken |= restoreColoursFour (src + 4, h + 4, mode, made + 4) << 4;

        for (int i = 0; i < 8; ++i)
        {
            if ((unknown >> i & 1) == 0)
                continue;

            const auto p = src[i];
            RestoredColour c;

            if ((taken >> i & 1) == 0)
                c = cache != nullptr ? cache->restore (p, h[i], mode) : restoreColourLuminance (p.r, p.g, p.b, h[i], mode);
            else
            {
                c = made[i];
                if (cache != nullptr)
                {
                    const auto rgb = RestorationCache::keyOf (p);
                    cache->slotFor (rgb, h[i]) = { rgb, h[i], c };
                }
            }

            dst[i].r = c.r;
            dst[i].g = c.g;
            dst[i].b = c.b;
        }
    }

    void writeOutputPixelsPlain (const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, int count, RestorationCache* cache) const noexcept
    {
        const bool greyOutput = options.inputKind != 0;
        const int mode = options.colourMode;

        for (int x = 0; x < count; ++x)
        {
            if (greyOutput)
            {
                if (options.twoByteGrayOutput)
                {
                    const int v = std::clamp (2 * a[x] + 32640, 0, 65535);
                    dst[x].a = dst[x].r = (std::uint8_t) (v >> 8);
                    dst[x].g = (std::uint8_t) v;
                }
                else
                {
                    const auto v = (std::uint8_t) std::clamp ((a[x] + 16320) >> 7, 0, 255);
                    dst[x].r = dst[x].g = dst[x].b = v;
                }

                continue;
            }

            const int h = (a[x] + 16320) / 128;
            const auto p = src[x];

            // Grey stays grey: the new luminance in every channel.
            if (p.r == p.g && p.g == p.b)
            {
                const auto v = (std::uint8_t) std::clamp (h, 0, 255);
                dst[x].r = dst[x].g = dst[x].b = v;
                continue;
            }

            const auto c = cache != nullptr ? cache->restore (p, h, mode) : restoreColourLuminance (p.r, p.g, p.b, h, mode);
            dst[x].r = c.r;
            dst[x].g = c.g;
            dst[x].b = c.b;
        }
    }
};

bool runHeSeries (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, const HeSeriesOptions& options, LocalContrastWorkspace& workspace)
{
    if (target == nullptr || source == nullptr || target->isEmpty() || source->isEmpty()
        || target->getWidth() != source->getWidth() || target->getHeight() != source->getHeight())
        return false;

    const auto sameSize = [source] (const auto* picture)
    { return picture != nullptr && ! picture->isEmpty() && picture->getWidth() == source->getWidth() && picture->getHeight() == source->getHeight(); };

    if (options.separateHistogramReference != 0 && ! sameSize (options.histogramReference))
        return false;

    if (options.filterMode == 1 && ! (sameSize (options.horizontalBias) && sameSize (options.verticalBias)))
        return false;

    HeSeriesPlan plan;

    if (! configureHeSeries (options, source->getWidth(), source->getHeight(), plan))
        return false;

    LocalContrastRun run { target, source, options, plan, *workspace.planes, source->getWidth(), source->getHeight() };
    run.run();
    return true;
}

void localContrastSeries (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, float windowScale, float amount, float termScale, float smoothing, float baseToGrey, LocalContrastWorkspace& workspace)
{
    if (target == nullptr || source == nullptr || source->isEmpty())
        return;

    const auto options = makeHeSeriesOptions (source->getWidth(), source->getHeight(), windowScale, amount, termScale, smoothing, baseToGrey);
    runHeSeries (target, source, options, workspace);
}

void localContrastSeries (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, float windowScale, float amount, float termScale, float smoothing, float baseToGrey)
{
    LocalContrastWorkspace workspace;
    localContrastSeries (target, source, windowScale, amount, termScale, smoothing, baseToGrey, workspace);
}

} // namespace corvane
