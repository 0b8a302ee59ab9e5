/*
 * Works out a sine series for the curve sign(x) |2x|^alpha less a linear pass-through share, with
 * the weight and box sizes of each term. makeHeSeriesOptions lays two sets of defaults and the
 * caller's settings into the options; configureHeSeries checks them, then fills the plan, calling
 * heSeriesCoefficient for its integrals when the coefficients are to be computed. The plan has to
 * be configured before evaluateHeSeries or formatHeSeriesTable can sum its terms.
 * heSeriesWindowCheck judges the box sizes as requested, whereas the plan holds them clamped to
 * the picture.
 */
#include "effects/LocalContrast.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

// The series plan: its coefficients, the defaults, the configuration with its report
// and its checks, and the table and messages a command line prints.
namespace corvane
{
namespace
{
    // The series' pi is the single-precision one.
    constexpr double pi = 3.1415927410125732;
    // Ten times the gap between 1 and the next double; used as a relative limit below which a
    // further term no longer matters.
    constexpr double machineEpsilon = 2.220446049250313e-15;

    // Gamma(1 + x) for 0 <= x <= 1 (Abramowitz and Stegun 6.1.36).
    double gammaOnePlus (double x) noexcept
    {
        constexpr double b[] = { -0.577191652, 0.988205891, -0.897056937, 0.918206857, -0.756704078, 0.482199394, -0.193527818, 0.035868343 };
        double sum = 0.0;

        // Horner's scheme with the factor x taken in at every step, so x = 0 gives exactly 1. At x
        // = 1 the coefficients cancel and the result is 1 again, as Gamma(2) is.
        for (int i = 7; i >= 0; --i)
            sum = (sum + b[i]) * x;

        return 1.0 + sum;
    }

    // Integral from 0 to 1 of x^alpha sin((pi / 2) x) dx as a power series.
    double firstIntegral (double alpha) noexcept
    {
        // Integrating by parts twice turns the integral for alpha into 1 / (alpha + 1) less a
        // multiple of the one for alpha + 2; the cosine boundary term vanishes at pi / 2.
        // Repeating that gives the ratio in the loop. For alpha = 0 the terms run 1, -0.411, ...
        // toward 2 / pi. The first divisor requires alpha > -1.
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
            // A vanishing d or c would make the next division infinite, so tiny takes its place.
            if (std::abs (d) < tiny)
                d = tiny;
            c = b + an / c;
            if (std::abs (c) < tiny)
                c = tiny;
            d = 1.0 / d;
            const C next = h * d * c;
            // The tolerance is absolute, so the caller has to scale it to the size of its result.
            // If nothing settles within 299 passes, the last value is returned as it is.
            const bool settled = std::abs (next - h) <= tolerance;
            h = next;

            if (settled)
                break;
        }

        return h;
    }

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

        // Prescale, pass-through and add-back come from the plan, not the options, since the rules
        // in configureHeSeries may have replaced them.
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

        // Indexes the five texts directly; configureHeSeries has already turned away values
        // outside 0..4.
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
        // No bounds check here: both callers first make sure that the list holds termCount
        // entries.
        if (o.windowSource == 1)
            return o.halfSizeList[(size_t) k - 1];

        // Whole-number halves: a window of 25 gives 12, and so does one of 24.
        return { o.windowWidth / 2, o.windowHeight / 2, o.windowWidth / 2, o.windowHeight / 2 };
    }

} // namespace

//==============================================================================
double heSeriesCoefficient (int k, double alpha)
{
    // Needed for every k: it is the whole integral for k = 1, and for higher terms it sets the
    // scale of the fraction's tolerance.
    const double first = firstIntegral (alpha);
    double integral = first;

    if (k >= 2)
    {
        // For k >= 2 the integral from 0 to 1 is the closed form from 0 to infinity less the part
        // beyond 1. The closed form uses gammaOnePlus, so alpha has to lie within 0..1.
        const double beta = (k - 0.5) * pi;
        const double toInfinity = gammaOnePlus (alpha) * std::sin ((alpha + 1.0) * pi / 2.0) * std::pow (beta, -(alpha + 1.0));
        const auto beyondOne = incompleteGammaFraction (alpha + 1.0, beta, machineEpsilon * std::abs (first));
        // At beta = (k - 0.5) pi the cosine is 0 and the sine is 1 for odd k, -1 for even k. The
        // imaginary part of e^(i beta) F is therefore plus or minus F's real part, and subtracting
        // it adds for even k and takes away for odd k.
        integral = toInfinity + ((k % 2) == 0 ? 1.0 : -1.0) * beyondOne.real();
    }

    // Twice the integral of (2x)^alpha times the term's sine. For alpha = 0 and k = 1 that is 2 *
    // 2 / pi = 1.27324, the constant configureHeSeries uses for coefficient source 0.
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
        // Replaces the 240 terms of the base set, so this stage has to run second; the base set's
        // windowAddback stays in force.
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
    // Keeps configureHeSeries from writing its report to stderr.
    o.verbose = false;

    // Colour in and out, box filtering, standard precision.
    o.inputKind = 0;
    o.filterMode = 0;
    o.twoBytePrecision = false;

    // Sizes follow the longer side in units of 1024 pixels. A 2048 by 1024 picture with a window
    // scale of 0.5 has s = 2 and a window of (50 + 10) * 2 = 120, so half-sizes of 60.
    const float s = (float) std::max (width, height) * (1.0f / 1024.0f);
    const float windowF = (windowScale * 100.0f + 10.0f) * s;
    // Converting a NaN or an out-of-range float to int is undefined, hence the finite test and the
    // clamp before the cast.
    int window = std::isfinite (windowF) ? (int) std::clamp (windowF, -1.0e9f, 1.0e9f) : 0;
    // Only the width limits the window here; configureHeSeries clamps the half-heights, and raises
    // negative half-sizes to 0.
    window = std::min (window, width - 1);

    o.windowWidth = o.windowHeight = window;
    // Can come out as 0, which configureHeSeries refuses.
    o.termCount = std::isfinite (termScale) ? (int) std::clamp (termScale * 15.0f, 0.0f, 1000.0f) : 0;
    o.smootherWidth = smoothing * 100.0f;
    o.heFactor = 1.0f - amount;
    o.passThruFactor = 1.0f - baseToGrey;
    return o;
}

bool HeSeriesPlan::allocateArrays (int termCount)
{
    releaseArrays();

    // A refused count leaves the plan with empty arrays, because the old ones are already
    // released.
    if (termCount < 1 || termCount > 1000)
        return false;

    const auto n = (std::size_t) termCount;
    // Rounds up to the next multiple of ten, always leaving room to spare: 15 terms reserve 20,
    // and 20 reserve 30.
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
    // All refusals come before the plan is reset, so a call that returns false leaves the caller's
    // plan as it was.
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
    // A diagnostic run works on the last term alone.
    plan.firstTerm = o.diagnosticOutput != 0 ? n : o.firstTerm;
    plan.heFactor = o.heFactor;

    // Rule 0 overrides the prescale from the options. Likewise, pass-through rule 0 below takes
    // the factor from heFactor and turns add-back off.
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
    // The exponent per squared odd number, so the smoother damps high terms most. The prescale
    // enters squared because it multiplies the frequency of every term's sine.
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
            // Falls from nearly 1 at the first term to about 0.08 at the last: with n = 10, k = 1
            // gives 0.994 and k = 10 gives 0.086. The casts keep the angle and cosine in single
            // precision.
            const float t = (float) (pi / (2.0 * n)) * (float) oddK;
            window *= 0.54 + 0.46 * (double) (float) std::cos ((double) t);
        }

        if (o.gaussianSmoothing)
            window *= std::exp (g * oddK * oddK);

        // Has to come before c is windowed: mode 1 builds on the bare c, and windowAddback alone
        // decides whether the add-back is windowed.
        double a = 0.0;
        if (plan.addbackMode == 1)
            a = plan.addbackFactor * c;
        else if (plan.addbackMode == 2)
            a = plan.addbackFactor * triangle;

        c *= window;
        if (o.windowAddback)
            a *= window;

        // Rounds 1 - c to single precision, which gives small coefficients an absolute grain of
        // about 6e-8. A c of 1e-9 becomes exactly 0.
        plan.coefficients[i] = 1.0 - (double) (float) (1.0 - c);
        plan.addbackCoefficients[i] = 1.0 - (double) (float) (1.0 - a);
        plan.windows[i] = window;

        auto sizes = requestedHalfSizes (o, k);

        // A picture 100 wide allows a half-width of 49, as 2 * 49 + 2 = 100. Entries 0 and 2 are
        // widths, 1 and 3 heights.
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

    // Adds magnitudes from the last term back and stops where the tail reaches the tolerance, so
    // the terms dropped sum to less than it. With 0.5, 0.01, 0.002, 0.0004 and a tolerance of
    // 0.0025, the tail is 0.0024 at k = 3 and 0.0124 at k = 2, so two terms stay. If the tolerance
    // is never reached, one term remains.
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
    // A list too short to index gives an empty message, the same answer as when every window fits.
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

    // Reports just the first problem found: terms in rising order, and within a term every "too
    // large" test before any "too small" one.
    for (int k = first; k <= o.termCount; ++k)
    {
        const auto sizes = requestedHalfSizes (o, k);

        for (const auto& t : tests)
        {
            const int half = sizes[(size_t) t.index];

            // Computed in 64 bits so that a huge requested half-size cannot overflow. At a width
            // of 100, a half-size of 50 is too large and 49 passes.
            if (2LL * half >= (t.vertical ? height : width))
            {
                std::snprintf (text, sizeof (text), t.large, k, half);
                return text;
            }
        }

        for (const auto& t : tests)
        {
            const int half = sizes[(size_t) t.index];

            // A half-size of 1 is too small; 2 is the least that passes.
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

    // The plan must have been configured with this same termCount; otherwise the text stays empty
    // and 99 is returned.
    if (n == 0 || plan.coefficients.size() != n || plan.addbackCoefficients.size() != n)
        return 99;

    // At least one step, as the loop divides by it. The table has steps + 1 rows, both ends
    // included.
    const int steps = std::clamp (o.tableSteps, 1, 100000);
    const double alpha = plan.heFactor;
    const double pt = plan.passThruFactor;
    const double p = plan.prescale;
    char line[64];

    for (int i = 0; i <= steps; ++i)
    {
        const double x = (double) o.tableFrom + ((double) o.tableTo - (double) o.tableFrom) * i / steps;
        // The sign factor of 0 at x = 0 matters when alpha is 0, where pow (0, 0) is 1 and would
        // otherwise put a jump into the row.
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

    // Limited by the coefficients actually held, so a plan whose arrays were released sums no
    // terms.
    const auto terms = std::min ((std::size_t) std::max (0, plan.activeTerms), plan.coefficients.size());

    // i counts from 0, so i + 0.5 is the k - 0.5 of the other formulas.
    for (std::size_t i = 0; i < terms; ++i)
        point.series += plan.coefficients[i] * std::sin (((double) i + 0.5) * pi * (double) plan.prescale * x);

    return point;
}

int formatHeSeriesArgumentError (const char* message, unsigned argumentNumber, std::string& text)
{
    text.clear();

    // Up to 100 characters, never cutting one of UTF-8's multi-byte sequences.
    if (message != nullptr)
    {
        std::size_t end = 0;

        // Bytes of the form 10xxxxxx continue a character, and only the others are counted. The
        // loop stops on the first byte of character 101, so 101 two-byte characters keep 200
        // bytes.
        for (int characters = 0; message[end] != 0; ++end)
            if ((static_cast<unsigned char> (message[end]) & 0xc0) != 0x80 && ++characters > 100)
                break;

        text.assign (message, end);
    }

    char tail[64];
    // The text ends with an opening quote, so the caller can append the argument itself.
    std::snprintf (tail, sizeof (tail), "\nargument number: %u\n\t\"", argumentNumber);
    text += tail;
    return 99;
}

HeSeriesImageRows::HeSeriesImageRows (SxImageRgbaBytes* picture) noexcept
{
    // A null or empty picture has no row 0 to point at, so the members keep their initial values.
    // The row pointer is borrowed from the picture, which has to outlive this object.
    if (picture != nullptr && ! picture->isEmpty())
    {
        first = picture->getLinePointer (0);
        rowLength = (std::size_t) picture->getWidth();
        rows = picture->getHeight();
    }
}

} // namespace corvane
