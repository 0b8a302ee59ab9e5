/*
 * Runs the histogram-equalisation series on a picture. runHeSeries checks the pictures and
 * configures a plan, then hands both to a LocalContrastRun, which borrows its planes from the
 * caller's workspace. The run first settles where its luminance and field bytes live, then writes
 * a diagnostic picture or computes the result by one of two roads. setUpComponents turns one term
 * of the plan into integer tables and shifts. Since the planes belong to the workspace, one
 * workspace must not serve two runs at the same time.
 */
#include "effects/LocalContrast.h"

#include "effects/LocalContrastRun.h"
#include "image/PixelBuffer.h"

#include <cmath>
#include <cstdlib>
#include <new>

// The run: the workspace's planes, the road a run takes, and the integer tables of a term
// that both roads use.
namespace corvane
{
namespace
{
    using localcontrast::BytePlane;

    // Makes p hold at least need bytes; old contents are lost when it is replaced. With 1000 bytes
    // held, a need of 950 keeps the buffer, while 850 or 1001 replaces it.
    void ensurePlane (BytePlane& p, std::size_t& held, std::size_t need)
    {
        if (need > held || (double) need < 0.9 * (double) held)
        {
            // The old buffer goes first, so both never exist together, and held is zeroed so that
            // it stays true if the allocation below throws.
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
} // namespace

using localcontrast::ensurePlane;

LocalContrastWorkspace::LocalContrastWorkspace() : planes (std::make_unique<Planes>()) {}
// Defined here because unique_ptr needs the complete Planes type to destroy it, and the header
// only declares that type.
LocalContrastWorkspace::~LocalContrastWorkspace() = default;

void LocalContrastWorkspace::release() noexcept
{
    // Emptied in place: a release must not need memory itself.
    *planes = Planes {};
}

void LocalContrastWorkspace::lendLuminanceBytes (std::uint8_t* bytes, std::size_t size) noexcept
{
    // Only the pointer is kept, so the bytes must stay valid until they are taken back or the
    // workspace is released.
    planes->lent = bytes;
    planes->lentSize = bytes != nullptr ? size : 0;
}

std::size_t LocalContrastWorkspace::getAllocatedBytes() const noexcept
{
    // The second group is counted in four-byte elements, hence the factor. Lent bytes are not
    // included.
    return planes->luminanceHeld + planes->lowByteHeld + planes->referenceHighHeld + planes->referenceLowHeld
           + 4 * (planes->accumulatorHeld + planes->cosineHeld + planes->sineHeld + planes->laneTablesHeld + planes->tileScratchHeld);
}

//==============================================================================
void LocalContrastRun::run()
{
    // Widened before multiplying: 50000 x 50000 pixels would overflow an int.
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

    // The fields come from the source's own luminance unless a separate reference replaces these
    // pointers below.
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

    if (options.diagnosticOutput != 0)
    {
        Component components[2];

        // A one-byte run has not filled L up to this point; the two-byte case did so above.
        if (! twoBytes())
            extractLuminance (source, L, nullptr);

        writeDiagnostic (components);
        return;
    }

    if (! diffusion())
        windowMessage = heSeriesWindowCheck (options, width, height);

    // True means the lanes have done the whole run; otherwise the general road does it.
    if (runLanes())
        return;

    runTerms();
}

// Builds both components of term k, counted from 1. Component 0 pairs a cosine field with a sine
// multiplier, component 1 a sine field with a cosine multiplier. By sin(a - b) = sin a cos b - cos
// a sin b, the two products together depend on the difference between a pixel and its
// surroundings.
void LocalContrastRun::setUpComponents (int k, Component (&components)[2]) const
{
    const auto i = (size_t) k - 1;
    const float p = plan.prescale;
    const double omega = (double) ((float) ((float) ((float) (2 * k - 1) * 3.14159274f) / 255.0f) * p * 0.5f);
    const auto& sizes = plan.halfSizes[i];

    int e2 = 0, e3 = 0;
    // The tiny addend keeps a zero coefficient from getting exponent 0. A zero add-back would
    // otherwise have the larger exponent below and scale C away to almost nothing.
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

            // Both factors share one shift, so the one with the smaller exponent is scaled down:
            // with e2 = -36 and e3 = -38, D is divided by 4.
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

        // multiplier / 2^shift equals half the coefficient. A coefficient of 1 gives e = -36, C =
        // 8192 and shift 14, and 8192 / 16384 = 0.5.
        comp.shift = -22 - e;
        comp.multiplier = C;
        comp.addback = D;

        // A one-pixel extent has nothing to filter; tiny coefficients add nothing. A
        // diagnostic run shows the field all the same.
        comp.active = comp.shift < 32 && comp.shift >= 1 && comp.hw >= 1 && comp.hh >= 1;

        if (! comp.active && options.diagnosticOutput == 0)
            continue;

        // Only a shift of 1 to 31, which active guarantees, makes this a valid half unit for
        // rounding.
        if (comp.active)
            comp.rounding = (std::int32_t) 1 << (comp.shift - 1);

        int e1 = 0;
        const float n = (float) ((2 * comp.hw + 1) * (2 * comp.hh + 1));
        const double m1 = std::frexp (1.0 / (double) n, &e1);
        const float s1 = (float) (m1 * 255.0 * 8388608.0);
        int f = 0;
        // Picks the scale so that one row of the box fits 32 bits. For 25 x 25, 1/625 = 0.8192 x
        // 2^-9 and 25 x 0.8192 = 20.48 = 0.64 x 2^5, so f is 5. A row of 25 entries then sums to
        // about 0.64 x 255 x 2^23, and horizontalShift is 9 - 5 = 4.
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
                // The low byte counts 1/256 grey levels, so 128 adds half a level to the angle.
                // High and low parts combine by the angle-sum formulas.
                const double ul = (double) v / 256.0 * omega;
                comp.cosLow[v] = std::cos (ul);
                comp.sinLow[v] = std::sin (ul);
            }
        }
    }
}

//==============================================================================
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

    // Refused settings end here, before the workspace or the target is touched.
    if (! configureHeSeries (options, source->getWidth(), source->getHeight(), plan))
        return false;

    LocalContrastRun run { target, source, options, plan, *workspace.planes, source->getWidth(), source->getHeight() };
    // A plane that cannot be allocated leaves as std::bad_alloc, not as a false result.
    run.run();
    return true;
}

void localContrastSeries (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, float windowScale, float amount, float termScale, float smoothing, float baseToGrey, LocalContrastWorkspace& workspace)
{
    // Only what makeHeSeriesOptions needs is checked here; runHeSeries compares the sizes, and its
    // refusal is dropped silently.
    if (target == nullptr || source == nullptr || source->isEmpty())
        return;

    const auto options = makeHeSeriesOptions (source->getWidth(), source->getHeight(), windowScale, amount, termScale, smoothing, baseToGrey);
    runHeSeries (target, source, options, workspace);
}

void localContrastSeries (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, float windowScale, float amount, float termScale, float smoothing, float baseToGrey)
{
    // Lives for this call only, so every call allocates its planes anew; repeated renders should
    // pass a workspace of their own.
    LocalContrastWorkspace workspace;
    localContrastSeries (target, source, windowScale, amount, termScale, smoothing, baseToGrey, workspace);
}

} // namespace corvane
