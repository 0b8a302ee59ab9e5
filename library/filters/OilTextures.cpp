/*
 * Draws two tiling grey textures in memory and hands them to a content pack as encoded pictures.
 * Each generator owns a random engine with a fixed seed and uses its numbers in one sequence, so
 * an added, removed or moved draw shifts the values that follow. The two share no state, and
 * addOilTexturesToPack runs them one after the other.
 */
#include "library/filters/OilTextures.h"

#include "effects/GrainTextures.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace corvane
{
std::unique_ptr<SxImageAlphaByte> generateCanvasTexture()
{
    constexpr int size = 256, thread = 4;
    auto texture = std::make_unique<SxImageAlphaByte> (size, size);
    std::mt19937 random (1301);
    std::uniform_int_distribution<int> jitter (-12, 12);

    // One brightness per thread, so the weave is uneven as real canvas is.
    std::vector<int> rowShade (size / thread), columnShade (size / thread);
    for (auto& v : rowShade)
        v = jitter (random);
    for (auto& v : columnShade)
        v = jitter (random);

    for (int y = 0; y < size; ++y)
    {
        std::uint8_t* row = texture->getLinePointer (y);

        for (int x = 0; x < size; ++x)
        {
            // The thread on top changes from cell to cell like a chessboard. 256 / 4 gives 64
            // cells a side, an even number, so the pattern carries on when the tile repeats.
            const int cx = x / thread, cy = y / thread;
            const bool horizontalOnTop = ((cx + cy) & 1) == 0;
            // Across a thread the light falls off toward its edges.
            const float across = horizontalOnTop ? (float) (y % thread) : (float) (x % thread);
            // The half-pixel offset makes the profile symmetric: pixels 0 to 3 across a thread
            // give sines of about 0.38, 0.92, 0.92 and 0.38, so before shade and jitter the values
            // are 119, 190, 190 and 119.
            const float profile = std::sin ((across + 0.5f) / (float) thread * 3.14159265f);
            const int shade = horizontalOnTop ? rowShade[(std::size_t) cy] : columnShade[(std::size_t) cx];
            const int value = 70 + (int) (profile * 130.0f) + shade + jitter (random) / 3;
            row[x] = (std::uint8_t) std::clamp (value, 0, 255);
        }
    }

    return texture;
}

std::unique_ptr<SxImageAlphaByte> generateFibersTexture()
{
    constexpr int size = 512, fibres = 1800;
    auto texture = std::make_unique<SxImageAlphaByte> (size, size);
    std::mt19937 random (2207);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (std::size_t i = 0; i < texture->getNumPixels(); ++i)
        texture->getData()[i] = (std::uint8_t) (200 + (int) (unit (random) * 16.0f));

    // Each fibre is a short bending walk, wrapped at the edges so the texture tiles.
    for (int f = 0; f < fibres; ++f)
    {
        float x = unit (random) * size, y = unit (random) * size;
        float angle = unit (random) * 6.2831853f;
        const int length = 20 + (int) (unit (random) * 60.0f);
        // About seven fibres in ten darken by 20 to 69 and the rest lighten by 25. A darkening
        // fibre draws one random number more than a lightening one.
        const int delta = unit (random) < 0.7f ? -(20 + (int) (unit (random) * 50.0f)) : 25;

        for (int s = 0; s < length; ++s)
        {
            angle += (unit (random) - 0.5f) * 0.3f;
            x += std::cos (angle);
            y += std::sin (angle);
            // The floor puts -0.3 in pixel -1 rather than 0, and adding size after the remainder
            // turns -1 into 511.
            const int px = ((int) std::floor (x) % size + size) % size;
            const int py = ((int) std::floor (y) % size + size) % size;
            std::uint8_t& v = texture->getLinePointer (py)[px];
            v = (std::uint8_t) std::clamp ((int) v + delta, 60, 255);
        }
    }

    return texture;
}

void addOilTexturesToPack (ContentPackBuilder& builder)
{
    builder.addItem (oilTexturePackName, "Canvas", encodeGreyPng (*generateCanvasTexture()));
    builder.addItem (oilTexturePackName, "Fibers", encodeGreyPng (*generateFibersTexture()));
}

} // namespace corvane
