#pragma once

#include "image/SxImageRgbaBytes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Graph-based segmentation: pixels are vertices, neighbours are joined by edges weighted
// with their colour difference, and a union-find forest merges them in order of weight.
namespace corvane
{
// width x height floats, row by row; grid[y] is row y. Rows are found from the width,
// so a copied grid stays whole.
struct FloatGrid
{
    FloatGrid (int width, int height, bool zeroFill);

    float* operator[] (int y) noexcept { return cells.data() + (std::size_t) y * (std::size_t) width; }
    const float* operator[] (int y) const noexcept { return cells.data() + (std::size_t) y * (std::size_t) width; }

    int width, height;
    std::vector<float> cells;
};

// width x height cells of three bytes, red, green, blue.
struct RgbGrid
{
    RgbGrid (int width, int height, bool zeroFill);

    std::uint8_t* operator[] (int y) noexcept { return cells.data() + (std::size_t) y * (std::size_t) width * 3; }
    const std::uint8_t* operator[] (int y) const noexcept { return cells.data() + (std::size_t) y * (std::size_t) width * 3; }

    int width, height;
    std::vector<std::uint8_t> cells;
};

// An edge between vertices row x width + column.
struct GraphEdge
{
    float weight;
    int a, b;
};

struct DisjointSetElement
{
    int rank = 0, parent = 0, size = 1;
    SxRgbaPixel colour;
};

class DisjointSetForest
{
public:
    explicit DisjointSetForest (int elementCount);

    // The root of x; x's own link is set to the root.
    int find (int x) noexcept;
    // Joins two roots by rank.
    void join (int x, int y) noexcept;

    int size (int root) const noexcept { return elements[(std::size_t) root].size; }
    int getElementCount() const noexcept { return elementCount; }
    int getSetCount() const noexcept { return setCount; }

    DisjointSetElement& element (int i) noexcept { return elements[(std::size_t) i]; }
    const DisjointSetElement& element (int i) const noexcept { return elements[(std::size_t) i]; }

private:
    std::vector<DisjointSetElement> elements;
    int elementCount, setCount;
};

using SegmentPalette = std::vector<SxRgbaPixel>;

// Smoothing. The mask has ceil(4 sigma) + 1 entries, sigma at least 0.01 (NaN counts as
// 0) and at most 1e18; with a reach, entries past it are summed into entry reach: every
// one of them meets the edge pixels of a picture whose sides are at most reach.
std::vector<float> makeGaussianMask (float sigma, int reach = std::numeric_limits<int>::max());
void normalizeMask (std::vector<float>& mask);
// Convolves the rows with the even mask and writes them transposed: destination is
// height wide and width high. Edges repeat.
void convolveEvenTransposed (const FloatGrid& source, FloatGrid& destination, const std::vector<float>& mask);
std::unique_ptr<FloatGrid> smoothGrid (const FloatGrid& grid, float sigma);

// Segments the graph; sorts the edges in place by weight (stable).
std::unique_ptr<DisjointSetForest> segmentEdgeGraph (int vertexCount, std::size_t edgeCount, GraphEdge* edges, float k);

// The forest of the grid; every root carries a random colour (alpha 0) or its mean colour
// (alpha 255).
std::unique_ptr<DisjointSetForest> segmentGraph (const RgbGrid& grid, float sigma, float k, int minSize, bool randomColours, int& componentCount);

// The grid painted with one colour per component.
std::unique_ptr<RgbGrid> paintGraphSegments (const RgbGrid& grid, float sigma, float k, int minSize, int& componentCount, bool randomColours);
// The grid painted with one random palette colour per component (shared generator). An
// empty palette gives a copy of the grid.
std::unique_ptr<RgbGrid> paintGraphSegmentsFromPalette (const RgbGrid& grid, float sigma, float k, int minSize, int& componentCount, const SegmentPalette& palette);

// Picture level; minSize is truncated. The picture's alpha is never changed. A NaN
// setting leaves the picture unchanged and gives a forest without elements.
std::unique_ptr<DisjointSetForest> segmentGraphComponents (const SxImageRgbaBytes& picture, float sigma, float k, float minSize);
void segmentPictureByGraph (SxImageRgbaBytes& picture, float sigma, float k, float minSize);
// An empty palette leaves the picture unchanged.
void segmentPictureByGraphWithPalette (SxImageRgbaBytes& picture, float sigma, float k, float minSize, const SegmentPalette& palette);

} // namespace corvane
