#pragma once

#include <cstdint>

// Seeded multi-octave value noise. Lattice values are 16-bit hashes of integer positions
// through four fixed permutation tables.
namespace corvane
{
// A value in 0 .. 65535 that depends only on the low 16 bits of a XOR b.
int noiseHash16 (int a, int b) noexcept;

// noiseHash16 as a table of 65536 entries indexed by (a ^ b) & 0xffff, for loops that
// hash every pixel.
const std::uint16_t* getNoiseHashTable() noexcept;

struct ValueNoise
{
    static constexpr int maxOctaves = 8;

    float seed = 0.0f;
    float persistence = 0.5f; // amplitude factor from one octave to the next
    float scale = 10.0f; // feature size
    float lacunarity = 1.0f; // divides the scale for the first lattice size
    std::int32_t sizes[maxOctaves] = {};
    float amplitudes[maxOctaves] = {}; // normalised: they sum to 1
    float frequencies[maxOctaves] = {};
    std::int32_t octaves = 4;

    ValueNoise() noexcept { rebuild(); }

    // Stores the seed, restores the default settings and rebuilds.
    ValueNoise& init (int newSeed) noexcept;

    void setSeed (int newSeed) noexcept { seed = (float) newSeed; }
    void setScale (float newScale) noexcept;
    void setPersistence (float newPersistence) noexcept;
    void setLacunarity (float newLacunarity) noexcept;
    // Clamped to 1 .. maxOctaves.
    void setOctaves (int newOctaves) noexcept;

    // Recomputes sizes, amplitudes and frequencies from the settings.
    void rebuild() noexcept;

    // Values in 0 .. 1.
    float sample (float x, float y) const noexcept;
    // y repeats every sizes[i] lattice cells of each octave.
    float sampleWrapped (float x, float y) const noexcept;
    float sampleTurbulence (float x, float y) const noexcept;
    // Forms 1 and 5 shift both coordinates by the noise, form 2 only y; others give 0.
    float sampleWarped (float x, float y, int form) const noexcept;
    float sample1D (float x) const noexcept;
};

} // namespace corvane
