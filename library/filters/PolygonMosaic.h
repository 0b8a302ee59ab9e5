#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"

#include <array>
#include <memory>
#include <vector>

// A mosaic of polygon tiles whose corners snap to nearby edges: tiles crossed by a strong
// edge near their centre are split along it, every tile is shrunk toward its centre to
// leave grout and filled with its average colour.
namespace corvane
{
// The whole filter, in place. A tile size below 4 acts as 4. The mask, when given, is
// cleared and receives every filled tile. With silhouette on the tiles are opaque black.
// Calls are serialised: the settings and the random counter are process-wide.
void mosaicTiles (SxImageRgbaBytes* picture, SxImageAlphaByte* tileMask, float tileSize, float tileSpacing, float neatness, bool silhouette);

//==============================================================================
// The steps of the filter.
struct MosaicSettings
{
    float tileSize = 15.0f;
    float tileHeight = 4.0f; // width of the edge highlight, in pixels
    float tileSpacing = 1.0f;
    float tileNeatness = 0.65f;
    bool allowSplit = true;
    float lightDirection = 135.0f; // degrees
    float colourVariation = 0.2f;
    bool antialiasing = true; // a coverage per pixel in the fills; mosaicTiles turns it off
    bool colourAveraging = true;
    int tileType = 1; // 0 squares, 1 hexagons, 2 octagons with squares, 3 triangles; mosaicTiles sets 0
    bool roughSurface = false;
    bool silhouette = true;
};

// Half-open pixel bounds.
struct MosaicRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct MosaicPoint
{
    float x = 0.0f, y = 0.0f;
};

// Up to 12 points; a split four-point tile gives at most six a half.
struct TilePolygon
{
    std::array<MosaicPoint, 12> points {};
    int count = 0;

    void add (MosaicPoint p) noexcept
    {
        if (count < (int) points.size())
            points[(std::size_t) count++] = p;
    }
};

struct TileEdge
{
    int baseX = 0, baseY = 0;
    float nx = 0.0f, ny = 0.0f, light = 0.0f;
};

struct MosaicState
{
    MosaicSettings settings;
    float lightX = 0.0f, lightY = 0.0f;
    float tileScale = 1.0f;

    // Horizontal and vertical derivatives (128 = no change) and the gradient magnitude.
    std::unique_ptr<SxImageAlphaByte> h, v, m;

    // Vertices of the cells of rows -1 .. rows and columns -1 .. columns, row-major, a
    // cell's vertices together; the stride is in vertices.
    int rows = 0, columns = 0, stride = 0, verticesPerCell = 1;
    std::vector<MosaicPoint> vertices;

    SxRgbaPixel dark { 0, 0, 0, 0 }, light { 255, 255, 255, 255 };
    std::array<TileEdge, 12> edges {};
    int edgeCount = 0;

    // Row spans of the polygon at hand: rows spanTop .. spanTop + size - 1.
    std::vector<int> spanMin, spanMax;
    int spanTop = 0;
};

// The settings as mosaicTiles writes them: the process-wide ones with the arguments
// (a tile size below 4 raised to 4, above a million lowered to it), squares, no colour variation, no antialiasing. Read
// the process-wide ones under the mosaic's lock.
MosaicSettings mosaicSettingsFor (float tileSize, float tileSpacing, float neatness, bool silhouette);
// A state for the settings: the light vector and the tile scale (0.5 when the spacing
// exceeds half the tile size, else 1 - spacing / size).
MosaicState mosaicStateFor (const MosaicSettings& settings);

// Seven taps -3 .. 3 of curve (index i + 3), their running sums and the normaliser.
struct MosaicCurve
{
    std::array<int, 7> taps {}, sums {};
    int normaliser = 0;
};
MosaicCurve makeGaussianCurve (float sigma);
MosaicCurve makeGaussianDerivativeCurve (float sigma);

// Direction 0 is the horizontal derivative, 1 the vertical one: a column pass then a row
// pass over the four bytes, ends replicated.
void gaussianDerivativePass (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, int direction, float sigma, MosaicRect rect);
// Per pixel the byte (A, R, G, B) farthest from 128, the first of equal ones.
void maxChannelDeviation (const SxImageRgbaBytes* picture, SxImageAlphaByte* plane);
// The H, V and M planes of the state; M is 5 on the outermost rows and columns.
void computeTileGradients (const SxImageRgbaBytes* picture, float sigma, MosaicRect rect, MosaicState& state);

// The grids of the tile types, cells of a tile size e (the settings' size in whole pixels):
// - squares: one vertex per cell, at the corners of e x e squares;
// - hexagons: four per cell, e wide and two hexagon rows high, for two hexagons e across
//   with pointed tops;
// - octagons with squares: eight per cell, e sqrt 2 square, the corners of its two small
//   squares, for two octagons e across;
// - triangles: two per cell, e wide and two rows high, for four near-equilateral triangles
//   of side e.
// Every grid's tiles cover the rectangle with a margin, so vertices can move.
void makeSquareGrid (MosaicRect rect, MosaicState& state);
void makeHexagonGrid (MosaicRect rect, MosaicState& state);
void makeOctagonGrid (MosaicRect rect, MosaicState& state);
void makeTriangleGrid (MosaicRect rect, MosaicState& state);
// Each vertex moves to the strongest magnitude of a window around it, or to a random
// fallback when none beats the window's first pixel.
void localizeGrid (MosaicRect rect, MosaicState& state);
// Every tile of the settings' tile type; nothing for a grid the type does not fit.
void renderTileGrid (SxImageRgbaBytes* picture, SxImageAlphaByte* mask, MosaicRect rect, MosaicState& state);

void processTilePolygon (const TilePolygon& polygon, bool allowSplit, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, MosaicRect rect, MosaicState& state);
// Mean H and V of the strong pixels (M > 5.5) and their mean position when they are more
// than a tenth of the tile; else (128, 128) and (0, 0); both (0, 0) for an empty tile.
void findPolygonDirection (const TilePolygon& polygon, MosaicState& state, float direction[2], float location[2], MosaicRect rect);
bool polygonCentroid (const TilePolygon& polygon, float& x, float& y) noexcept;
// The part of the polygon on the non-negative side of the line through the point.
void clipPolygonHalfPlane (MosaicPoint direction, MosaicPoint point, const TilePolygon& polygon, TilePolygon& out) noexcept;
void scalePolygonAbout (TilePolygon& polygon, float cx, float cy, float factor) noexcept;
// Nothing is written when the polygon covers no pixel of the rectangle.
void averagePolygonColour (const TilePolygon& polygon, const SxImageRgbaBytes* picture, SxRgbaPixel& colour, float offset, MosaicRect rect, MosaicState& state);
float tileEdgeHighlight (const TileEdge* edges, int count, float x, float y, const MosaicSettings& settings) noexcept;
// With a colour buffer (row-major over the rectangle) the shaded colour goes there;
// otherwise the picture gets the fill colour, or opaque black with silhouette on.
void fillTileColour (const TilePolygon& polygon, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, SxRgbaPixel colour, MosaicRect rect, SxRgbaPixel* buffer, MosaicState& state);
void fillTileImage (const TilePolygon& polygon, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, float offset, MosaicRect rect, SxRgbaPixel* buffer, MosaicState& state);
// Scan-line fill of the closed polygon: a value up to 1 fills trunc (value x 255), a
// larger one trunc (value). Only pixels inside the mask are written.
void fillPolygonMaskScaled (SxImageAlphaByte* mask, const std::vector<SxPathPoint>& points, float value);

} // namespace corvane
