/*
 * Helpers that build inputs for the segmentation tests and judge the labellings that come back.
 * LabelMap wraps one flat label array with row pointers, pictureFrom evaluates a function at each
 * pixel, and countConnectedPieces flood-fills a flat row-by-row labelling to count its regions.
 */
#pragma once

#include "../FilterTestSupport.h"

#include <queue>
#include <vector>

namespace corvane::test
{
// A label map with its row pointers, as the label operations take it.
struct LabelMap
{
    int width = 0, height = 0;
    std::vector<int> cells;
    std::vector<int*> rows;

    LabelMap (int w, int h, std::vector<int> values = {})
        : width (w), height (h), cells (std::move (values))
    {
        // Pads a short list with label 0, or cuts a long one, to exactly w * h cells. This must
        // come before the row pointers are taken: they point into cells, so resizing it later
        // would leave them dangling.
        cells.resize ((std::size_t) w * (std::size_t) h, 0);
        for (int y = 0; y < h; ++y)
            rows.push_back (cells.data() + (std::size_t) y * (std::size_t) w);
    }

    int* const* get() noexcept { return rows.data(); }
    int& at (int x, int y) noexcept { return cells[(std::size_t) y * (std::size_t) width + (std::size_t) x]; }
};

// Fills every pixel with fn (x, y), alpha 255.
template <typename Fn>
Picture pictureFrom (int width, int height, Fn&& fn)
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p->setPixel (fn (x, y), x, y);
    return p;
}

// The number of 4-connected pieces of equal labels; labels below 0 are skipped.
inline int countConnectedPieces (const int* labels, int width, int height)
{
    std::vector<char> seen ((std::size_t) width * (std::size_t) height, 0);
    int pieces = 0;

    for (int start = 0; start < width * height; ++start)
    {
        if (seen[(std::size_t) start] || labels[start] < 0)
            continue;

        ++pieces;
        std::queue<int> todo;
        todo.push (start);
        // Pixels are marked when queued, not when taken out, so each enters the queue once even if
        // several neighbours reach it.
        seen[(std::size_t) start] = 1;

        while (! todo.empty())
        {
            const int i = todo.front();
            todo.pop();
            const int x = i % width, y = i / width;
            const int next[4][2] = { { x - 1, y }, { x + 1, y }, { x, y - 1 }, { x, y + 1 } };

            for (const auto& n : next)
            {
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height)
                    continue;
                const int j = n[1] * width + n[0];
                // Only equal labels are queued, so labels[i] is still the label of the starting
                // pixel.
                if (! seen[(std::size_t) j] && labels[j] == labels[i])
                {
                    seen[(std::size_t) j] = 1;
                    todo.push (j);
                }
            }
        }
    }

    return pieces;
}

} // namespace corvane::test
