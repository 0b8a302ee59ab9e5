#pragma once

// What the pieces of a local contrast run share; LocalContrast.h is the way in. A run
// configures the series (LocalContrastSeries.cpp), takes the luminance in
// (LocalContrastLuminance.cpp), then either makes every term at once over tiles of the
// picture shared out to the threads (LocalContrastTiles.cpp) or one term at a time in
// passes over picture-sized fields (LocalContrastTerms.cpp); both write the colours out
// with LocalContrastColoursOut.h. LocalContrast.cpp holds the run itself and the workspace.

#include "effects/ColourRestoration.h"
#include "effects/LocalContrast.h"
#include "image/PixelBuffer.h"
#if defined(__GNUC__) && defined(__x86_64__)
#include "image/PixelLanes.h"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvane
{
namespace localcontrast
{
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

    // One of a term's two components (0 cosine, 1 sine): its boxes and integer tables.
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

    inline const LuminanceTables& luminanceTables()
    {
        static const LuminanceTables tables;
        return tables;
    }

    inline bool hasAvx2() noexcept
    {
#if defined(__GNUC__) && defined(__x86_64__)
        return lanes::hasAvx2();
#else
        return false;
#endif
    }

#if defined(__GNUC__) && defined(__x86_64__)
    __attribute__ ((target ("avx2"))) inline __m256i load8 (const void* p, int i) noexcept
    {
        return _mm256_loadu_si256 ((const __m256i*) ((const std::int32_t*) p + i));
    }
#endif

    struct LaneTile;
    struct LaneKernels;

} // namespace localcontrast

//==============================================================================
struct LocalContrastWorkspace::Planes
{
    localcontrast::BytePlane luminance;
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

//==============================================================================
// One run over one picture: the planes of the caller's workspace and the steps that fill
// them. Every step is a pass of row bands on all threads.
struct LocalContrastRun
{
    using Component = localcontrast::Component;
    using LaneTile = localcontrast::LaneTile;
    using LaneKernels = localcontrast::LaneKernels;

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

    // Picks the road (LocalContrast.cpp); the integer tables of term k, for both roads.
    void run();
    void setUpComponents (int k, Component (&components)[2]) const;

    // All terms at once (LocalContrastTiles.cpp).
    bool runLanes();
    void runLaneTile (const LaneTile& tile, const LaneKernels& kernels, int y0, int y1) const;

    // One term at a time (LocalContrastTerms.cpp).
    void runTerms();
    std::int32_t* fieldPlane (int c);
    void startAccumulator();
    void filterRows (const Component (&components)[2]);
    void filterColumnsAndAccumulate (const Component (&components)[2]);
    static void angleOf (const Component& comp, std::uint8_t high, std::uint8_t lowByte, double& cu, double& su) noexcept;
    void mapField (const Component& comp, int c, std::int32_t* field) const;
    void filterField (const Component& comp, std::int32_t* field) const;
    void boxFilterField (const Component& comp, std::int32_t* field) const;
    void diffuseField (const Component& comp, std::int32_t* field) const;
    void accumulateField (const Component& comp, int c, const std::int32_t* field) const;
    void writeDiagnostic (Component (&components)[2]);
    void writeOutput();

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

    // The luminance in (LocalContrastLuminance.cpp); the colours go out through
    // LocalContrastColoursOut.h.
    void extractLuminance (const SxImageRgbaBytes* picture, std::uint8_t* high, std::uint8_t* lowBytes) const;
};

} // namespace corvane
