/*
 * Builds a grid of points row by row, each displaced at random by up to half a cell, from a
 * generator seeded afresh on each call so that equal arguments repeat the same points.
 */
#include "library/filters/JitteredGrid.h"

#include <juce_core/juce_core.h>

namespace corvane
{
std::vector<SxPathPoint> jitteredGridPoints (int width, int height, int cellSize, int seed)
{
    if (cellSize <= 0)
        return {};

    // A generator of our own: another thread reseeding the shared one would change the
    // sequence under us.
    juce::Random random ((juce::int64) seed);

    const float e = (float) cellSize;
    // The spare cells carry the grid past the far edge: width 100 with cell 30 gives 5 columns,
    // based at 0 to 120.
    const int columns = (int) ((float) width / e + 2.0f);
    const int rows = (int) ((float) height / e + 2.0f);
    std::vector<SxPathPoint> points;

    if (columns <= 0 || rows <= 0)
        return points;

    points.reserve ((std::size_t) columns * (std::size_t) rows);

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const float x = (float) (int) (random.nextFloat() * e - 0.5f * e + (float) (c * cellSize));
            const float y = (float) (int) (random.nextFloat() * e - 0.5f * e + (float) (r * cellSize));
            points.emplace_back (x, y);
        }

    return points;
}

} // namespace corvane
