/*
 * Redraws a picture in place as tiles, flat coloured or shaded from their own pixels. mosaicTiles
 * fixes the settings, measures gradients, lays a grid of vertices, moves them towards strong edges
 * and paints tile by tile. Later steps read what earlier ones left in one MosaicState, so their
 * order is fixed. Each tile is looked up in the gradient planes, cut in two along a strong edge
 * near its centre where splitting is allowed, scaled about its centroid to open the gaps, and
 * filled. Painting overwrites the picture that colours are averaged from.
 */
#include "library/filters/PolygonMosaic.h"

#include "effects/RandomSources.h"
#include "image/ParallelRows.h"
#include "library/filters/FilterRows.h"
#include "library/filters/PolygonMosaicInternal.h"
#include "library/filters/geometry/PointLists.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace corvane
{
namespace
{
    // The settings and the counter belong to the process; one mosaic runs at a time.
    std::mutex mosaicLock;
    MosaicSettings mosaicSettings;
    std::atomic<int> mosaicCounter { 0 };

    // positionRandom (counter, 0) from a generator of our own, so that nobody else's draws
    // from the shared generator interleave.
    float nextDraw() noexcept
    {
        // Each draw depends on the counter alone, which goes on counting from one mosaic to the
        // next: the first draw of the process uses 1, and a second picture continues where the
        // first stopped. Adding or removing a draw therefore changes every later one.
        const int counter = ++mosaicCounter;
        juce::Random random ((juce::int64) positionRandomSeed (counter, 0));
        return random.nextFloat();
    }

    std::uint8_t clampByte (int v) noexcept
    {
        return (std::uint8_t) std::clamp (v, 0, 255);
    }

    // NaN fails the first comparison and becomes -1000000000, as do values below the range.
    // Fractions are dropped towards zero, so -0.5 gives 0 and not -1; where the pixel to the left
    // is wanted, floor has to come first.
    int truncToInt (float v) noexcept
    {
        // Coordinates stay near the picture; the clamp only keeps the conversion defined.
        if (! (v > -1.0e9f))
            return -1000000000;
        return v < 1.0e9f ? (int) v : 1000000000;
    }

    std::uint8_t channel (SxRgbaPixel p, int i) noexcept
    {
        return i == 0 ? p.a : i == 1 ? p.r
                          : i == 2   ? p.g
                                     : p.b;
    }

    void setChannel (SxRgbaPixel& p, int i, std::uint8_t v) noexcept
    {
        (i == 0 ? p.a : i == 1 ? p.r
                    : i == 2   ? p.g
                               : p.b) = v;
    }

    // Row spans of the polygon into the state: for an edge between rows y1 < y2 (integer
    // ends), row y in [y1, y2) crosses at x1 + (y - y1 + 0.5) (x2 - x1) / (y2 - y1).
    void computeSpans (const TilePolygon& polygon, MosaicState& state)
    {
        // Cleared before any return, so that a polygon without rows leaves empty spans and
        // forEachSpanPixel visits nothing rather than the previous polygon's rows.
        state.spanMin.clear();
        state.spanMax.clear();

        if (polygon.count == 0)
            return;

        float minY = polygon.points[0].y, maxY = minY;

        for (int i = 1; i < polygon.count; ++i)
        {
            minY = std::min (minY, polygon.points[(std::size_t) i].y);
            maxY = std::max (maxY, polygon.points[(std::size_t) i].y);
        }

        state.spanTop = truncToInt (minY);
        const int size = truncToInt (maxY) - state.spanTop + 1;

        if (size <= 0 || size > 1000000)
            return;

        // INT_MAX above INT_MIN marks a row that no edge crossed, which forEachSpanPixel skips.
        // The row of the lowest corner keeps these values, as edges stop before their lower end.
        state.spanMin.assign ((std::size_t) size, INT_MAX);
        state.spanMax.assign ((std::size_t) size, INT_MIN);

        for (int i = 0; i < polygon.count; ++i)
        {
            const auto& a = polygon.points[(std::size_t) i];
            const auto& b = polygon.points[(std::size_t) ((i + 1) % polygon.count)];
            int x1 = truncToInt (a.x), y1 = truncToInt (a.y), x2 = truncToInt (b.x), y2 = truncToInt (b.y);

            if (y1 == y2)
                continue;

            // Running every edge downwards gives two tiles that share it the same crossings,
            // whichever way each one walks it. For convex tiles, one then ends just before the
            // column where the other begins, with neither gap nor overlap.
            if (y1 > y2)
            {
                std::swap (x1, x2);
                std::swap (y1, y2);
            }

            for (int y = y1; y < y2; ++y)
            {
                // Edge (0, 0) to (10, 4): row 0 crosses at 0.5 x 10 / 4 = 1.25, column 1, and row
                // 3 at 3.5 x 10 / 4 = 8.75, column 8.
                const int x = truncToInt ((float) x1 + ((float) (y - y1) + 0.5f) * (float) (x2 - x1) / (float) (y2 - y1));
                const auto row = (std::size_t) (y - state.spanTop);
                state.spanMin[row] = std::min (state.spanMin[row], x);
                state.spanMax[row] = std::max (state.spanMax[row], x);
            }
        }
    }

    // fn (x, y) for the span pixels of the last computed spans inside the rectangle.
    template <typename Fn>
    void forEachSpanPixel (const MosaicState& state, MosaicRect rect, Fn&& fn)
    {
        for (std::size_t i = 0; i < state.spanMin.size(); ++i)
        {
            const int y = state.spanTop + (int) i;

            if (y < rect.top || y >= rect.bottom || state.spanMin[i] > state.spanMax[i])
                continue;

            // The right end is exclusive, like the rectangle's: a square with corners at 10 and 20
            // covers columns and rows 10 to 19, 100 pixels. Callers clip the rectangle to the
            // picture first, since fn indexes pixels directly.
            const int x0 = std::max (state.spanMin[i], rect.left), x1 = std::min (state.spanMax[i], rect.right);

            for (int x = x0; x < x1; ++x)
                fn (x, y);
        }
    }

    void computeEdges (const TilePolygon& polygon, MosaicState& state) noexcept
    {
        state.edgeCount = polygon.count;

        for (int i = 0; i < polygon.count; ++i)
        {
            const auto& a = polygon.points[(std::size_t) i];
            const auto& b = polygon.points[(std::size_t) ((i + 1) % polygon.count)];
            auto& edge = state.edges[(std::size_t) i];
            const float r = std::sqrt ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));

            edge.baseX = truncToInt (a.x);
            edge.baseY = truncToInt (a.y);
            // For corners that run clockwise on the screen the normal points into the tile: a top
            // edge from (0, 0) to (10, 0) gets (0, 1), which is down, and so its light is lightY.
            // An edge of no length, which clipping can produce, gets a zero normal and no light.
            edge.nx = r == 0.0f ? 0.0f : (a.y - b.y) / r;
            edge.ny = r == 0.0f ? 0.0f : (b.x - a.x) / r;
            edge.light = edge.nx * state.lightX + edge.ny * state.lightY;
        }
    }

    std::vector<SxPathPoint> toPointList (const TilePolygon& polygon)
    {
        std::vector<SxPathPoint> points;
        points.reserve ((std::size_t) polygon.count + 1);

        for (int i = 0; i < polygon.count; ++i)
            points.emplace_back (polygon.points[(std::size_t) i].x, polygon.points[(std::size_t) i].y);

        return points;
    }

    // Even-odd rule.
    bool insidePolygon (const TilePolygon& polygon, float x, float y) noexcept
    {
        bool inside = false;

        for (int i = 0, j = polygon.count - 1; i < polygon.count; j = i++)
        {
            const auto& a = polygon.points[(std::size_t) i];
            const auto& b = polygon.points[(std::size_t) j];

            // The half-open height test counts a corner that the sample's row passes through once,
            // not twice, and drops horizontal edges, so the division never meets equal heights.
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = ! inside;
        }

        return inside;
    }

    // Covered pixels of the polygon inside the rectangle, each with its coverage K: 255
    // for the pixels of the row spans, or with antialiasing 255 times the share of a 3 x 3
    // grid of samples in the pixel that fall inside.
    template <typename Fn>
    void forEachCoveredPixel (const TilePolygon& polygon, MosaicRect rect, MosaicState& state, Fn&& fn)
    {
        if (! state.settings.antialiasing)
        {
            computeSpans (polygon, state);
            forEachSpanPixel (state, rect, [&] (int x, int y)
                              { fn (x, y, 255); });
            return;
        }

        if (polygon.count < 3)
            return;

        float minX = polygon.points[0].x, maxX = minX, minY = polygon.points[0].y, maxY = minY;

        for (int i = 1; i < polygon.count; ++i)
        {
            const auto& p = polygon.points[(std::size_t) i];
            minX = std::min (minX, p.x);
            maxX = std::max (maxX, p.x);
            minY = std::min (minY, p.y);
            maxY = std::max (maxY, p.y);
        }

        const int left = std::max (truncToInt (std::floor (minX)), rect.left), right = std::min (truncToInt (maxX), rect.right - 1);
        const int top = std::max (truncToInt (std::floor (minY)), rect.top), bottom = std::min (truncToInt (maxY), rect.bottom - 1);
        constexpr float sample[3] = { 1.0f / 6.0f, 0.5f, 5.0f / 6.0f };

        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
            {
                int covered = 0;

                for (const float sy : sample)
                    for (const float sx : sample)
                        covered += insidePolygon (polygon, (float) x + sx, (float) y + sy) ? 1 : 0;

                // Four of nine samples inside give 255 x 4 / 9 = 113, and nine give 255. A pixel
                // missed by all nine is not visited, even if the polygon touches its corner.
                if (covered > 0)
                    fn (x, y, 255 * covered / 9);
            }
    }

    // The colour is averaged over the full tile and only then is the tile shrunk, so with a scale
    // below 1 the strip that becomes the gap still counts towards the colour.
    void renderTilePolygon (const TilePolygon& polygon, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, float offset, MosaicRect rect, MosaicState& state)
    {
        float cx = 0.0f, cy = 0.0f;
        polygonCentroid (polygon, cx, cy);

        SxRgbaPixel colour;
        if (state.settings.colourAveraging)
            averagePolygonColour (polygon, picture, colour, offset, rect, state);

        TilePolygon shrunk = polygon;
        scalePolygonAbout (shrunk, cx, cy, state.tileScale);

        if (state.settings.colourAveraging)
            fillTileColour (shrunk, picture, mask, colour, rect, nullptr, state);
        else
            fillTileImage (shrunk, picture, mask, offset, rect, nullptr, state);
    }

    void splitTilePolygon (const TilePolygon& polygon, float dx, float dy, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, float offset, MosaicRect rect, MosaicState& state)
    {
        float cx = 0.0f, cy = 0.0f;
        polygonCentroid (polygon, cx, cy);

        // The halves are clipped before they are shrunk, so the half gap is divided by the scale
        // that will later multiply it. Tile size 20 and spacing 2 give scale 0.9 and gap 2 / 1.8 =
        // 1.11; after scaling, each half stands 1 pixel from the cut, with 2 between them.
        const float gap = state.settings.tileSpacing / (2.0f * state.tileScale);
        TilePolygon centred = polygon;

        for (int i = 0; i < centred.count; ++i)
        {
            centred.points[(std::size_t) i].x -= cx;
            centred.points[(std::size_t) i].y -= cy;
        }

        // The direction values are byte averages around 128, so 128 is taken off to get the
        // gradient. Its length must not be 0: processTilePolygon comes here only when it exceeds
        // 5.5.
        const float length = std::sqrt ((dx - 128.0f) * (dx - 128.0f) + (dy - 128.0f) * (dy - 128.0f));
        const float nx = (dx - 128.0f) / length, ny = (dy - 128.0f) / length;

        // With n the unit gradient and q measured from the centroid, the first half keeps n.q <=
        // -gap and the second n.q >= gap. The cut therefore runs at right angles to the gradient,
        // along the edge in the picture, and through the centroid.
        const MosaicPoint directions[2] = { { -ny, nx }, { ny, -nx } };
        const MosaicPoint points[2] = { { -nx * gap, -ny * gap }, { nx * gap, ny * gap } };

        for (int half = 0; half < 2; ++half)
        {
            TilePolygon part;
            clipPolygonHalfPlane (directions[half], points[half], centred, part);

            if (part.count == 0)
                continue;

            for (int i = 0; i < part.count; ++i)
            {
                part.points[(std::size_t) i].x += cx;
                part.points[(std::size_t) i].y += cy;
            }

            SxRgbaPixel colour;
            if (state.settings.colourAveraging)
                averagePolygonColour (part, picture, colour, offset, rect, state);

            // Both halves are scaled about the whole tile's centroid, not their own, so that the
            // cut stays centred and the outer gaps match those of unsplit tiles.
            scalePolygonAbout (part, cx, cy, state.tileScale);

            if (state.settings.colourAveraging)
                fillTileColour (part, picture, mask, colour, rect, nullptr, state);
            else
                fillTileImage (part, picture, mask, offset, rect, nullptr, state);
        }
    }

} // namespace

namespace
{
    // A sigma of 0 or NaN gives no tap rather than an undefined conversion.
    int curveTap (float value) noexcept
    {
        return std::isfinite (value) ? (int) std::clamp (value, -1.0e6f, 1.0e6f) : 0;
    }
} // namespace

int mosaicinternal::randomCounter() noexcept
{
    return mosaicCounter.load();
}

//==============================================================================
MosaicCurve makeGaussianCurve (float sigma)
{
    MosaicCurve c;
    c.taps[3] = 255;

    for (int i = 1; i <= 3; ++i)
    {
        // Sigma 1 gives the taps 2, 34, 154, 255, 154, 34, 2 and a normaliser of 635. Because the
        // normaliser is the sum of the truncated taps, a flat area keeps its value exactly.
        const int v = curveTap (std::exp (-(float) (i * i) / (2.0f * sigma * sigma)) * 255.0f);
        c.taps[(std::size_t) (3 + i)] = c.taps[(std::size_t) (3 - i)] = v;
    }

    c.sums[0] = 0;
    for (int k = 1; k < 7; ++k)
        c.sums[(std::size_t) k] = c.sums[(std::size_t) k - 1] + c.taps[(std::size_t) k - 1];

    c.normaliser = c.sums[6] + c.taps[6];
    return c;
}

MosaicCurve makeGaussianDerivativeCurve (float sigma)
{
    MosaicCurve c;

    for (int i = 1; i <= 3; ++i)
    {
        // Sigma 1 gives 154, 69 and 8 after the middle and their negatives before it, so equal
        // values on the two sides cancel out.
        const int v = curveTap (std::exp (-(float) (i * i) / (2.0f * sigma * sigma)) * (float) i / (sigma * sigma) * 255.0f);
        c.taps[(std::size_t) (3 + i)] = v;
        c.taps[(std::size_t) (3 - i)] = -v;
    }

    // Each half sums from 0 on its own.
    c.sums[0] = 0;
    for (int k = 1; k <= 3; ++k)
        c.sums[(std::size_t) k] = c.sums[(std::size_t) k - 1] + c.taps[(std::size_t) k - 1];

    c.sums[4] = c.taps[3];
    for (int k = 5; k < 7; ++k)
        c.sums[(std::size_t) k] = c.sums[(std::size_t) k - 1] + c.taps[(std::size_t) k - 1];

    // The taps before the middle are negative, so this is twice the sum of one half: 2 x 231 = 462
    // for sigma 1. A step from 0 to 255 then gives 255 x 231 / 462, cut to 127, which still fits
    // above an offset of 128.
    c.normaliser = -2 * c.sums[3];
    return c;
}

namespace
{
    // The taps beyond a line's ends read its end values: the end terms of the running sums
    // are exactly the taps they stand for, so clamped indices give the same integer sums.
    std::uint8_t filteredByte (int sum, const MosaicCurve& c, int add) noexcept
    {
        return (std::uint8_t) std::clamp (sum / c.normaliser + add, 0, 255);
    }

} // namespace

// Separable filter: seven taps down the columns, then seven along the rows, with direction 1
// taking the derivative down the picture and any other value across it. Source and target have to
// be different pictures, since the first pass reads source rows up to three away from the one it
// writes. Pixels outside the rectangle keep what the target held.
void gaussianDerivativePass (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, int direction, float sigma, MosaicRect rect)
{
    const auto gaussian = makeGaussianCurve (sigma), derivative = makeGaussianDerivativeCurve (sigma);
    const bool columnDerivative = direction == 1;
    const auto& columnCurve = columnDerivative ? derivative : gaussian;
    const auto& rowCurve = columnDerivative ? gaussian : derivative;
    // The offset of 128 is added in the derivative's pass only. When that pass comes first, the
    // smoothing after it leaves the offset in place, because its taps add up to a weight of 1.
    const int columnAdd = columnDerivative ? 128 : 0, rowAdd = columnDerivative ? 0 : 128;

    rect.left = std::max (rect.left, 0);
    rect.top = std::max (rect.top, 0);
    rect.right = std::min ({ rect.right, source->getWidth(), target->getWidth() });
    rect.bottom = std::min ({ rect.bottom, source->getHeight(), target->getHeight() });

    const int width = rect.right - rect.left, height = rect.bottom - rect.top;

    // Sigma 0 makes all the derivative taps set from it 0, and the normaliser with them; the
    // target then stays as it was.
    if (width <= 0 || height <= 0 || gaussian.normaliser == 0 || derivative.normaliser == 0)
        return;

    const int bytes = 4 * width;

    // Down the columns, source into target: each target row reads seven source rows.
    parallelRows (height, width, [&] (int begin, int end)
                  {
        for (int p = begin; p < end; ++p)
        {
            const std::uint8_t* rows[7];
            // Rows beyond the rectangle repeat its first or last row: for p = 0, taps 0 to 3 all
            // read the rectangle's top row.
            for (int i = 0; i < 7; ++i)
                rows[i] = reinterpret_cast<const std::uint8_t*> (source->getLinePointer (rect.top + std::clamp (p + i - 3, 0, height - 1)) + rect.left);

            auto* out = reinterpret_cast<std::uint8_t*> (target->getLinePointer (rect.top + p) + rect.left);

            for (int j = 0; j < bytes; ++j)
            {
                int sum = 0;
                for (int i = 0; i < 7; ++i)
                    sum += rows[i][j] * columnCurve.taps[(std::size_t) i];
                out[j] = filteredByte (sum, columnCurve, columnAdd);
            }
        } });

    // Along the rows of the target, in place through a copy of each row.
    parallelRows (height, width, [&] (int begin, int end)
                  {
        std::vector<std::uint8_t> line ((std::size_t) bytes);

        for (int y = begin; y < end; ++y)
        {
            auto* row = reinterpret_cast<std::uint8_t*> (target->getLinePointer (rect.top + y) + rect.left);
            std::copy (row, row + bytes, line.begin());

            for (int x = 0; x < width; ++x)
            {
                const bool inner = x >= 3 && x + 3 < width;

                for (int ch = 0; ch < 4; ++ch)
                {
                    int sum = 0;
                    for (int i = 0; i < 7; ++i)
                    {
                        const int at = inner ? x + i - 3 : std::clamp (x + i - 3, 0, width - 1);
                        sum += line[(std::size_t) (4 * at + ch)] * rowCurve.taps[(std::size_t) i];
                    }
                    row[4 * x + ch] = filteredByte (sum, rowCurve, rowAdd);
                }
            }
        } });
}

// Keeps the sign of the strongest channel: deviations of 0, -28, 22 and 0 give -28, stored as 100.
// On a tie the earlier channel in the order alpha, red, green, blue stays, since only a strictly
// larger size replaces it.
void maxChannelDeviation (const SxImageRgbaBytes* picture, SxImageAlphaByte* plane)
{
    const auto extent = filterrows::overlapOf (picture, plane);

    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = picture->getLinePointer (y);
        auto* out = plane->getLinePointer (y);

        for (int x = 0; x < extent.width; ++x)
        {
            const int values[4] = { in[x].a - 128, in[x].r - 128, in[x].g - 128, in[x].b - 128 };
            int best = values[0];

            for (int i = 1; i < 4; ++i)
                if (std::abs (values[i]) > std::abs (best))
                    best = values[i];

            out[x] = (std::uint8_t) (best + 128);
        } });
}

// Fills the planes h (derivative across), v (derivative down) and m (the length of the two
// together). localizeGrid and findPolygonDirection read them without a null test, so this has to
// run before either.
void computeTileGradients (const SxImageRgbaBytes* picture, float sigma, MosaicRect rect, MosaicState& state)
{
    const int width = picture->getWidth(), height = picture->getHeight();
    state.h = std::make_unique<SxImageAlphaByte> (width, height);
    state.v = std::make_unique<SxImageAlphaByte> (width, height);
    state.m = std::make_unique<SxImageAlphaByte> (width, height);

    SxImageRgbaBytes filtered (picture);
    gaussianDerivativePass (picture, &filtered, 0, sigma, rect);
    maxChannelDeviation (&filtered, state.h.get());
    gaussianDerivativePass (picture, &filtered, 1, sigma, rect);
    maxChannelDeviation (&filtered, state.v.get());

    const auto* hPlane = state.h.get();
    const auto* vPlane = state.v.get();
    auto* mPlane = state.m.get();

    filterrows::forEachRow (width, height, [&] (int y)
                            {
        const auto* hr = hPlane->getLinePointer (y);
        const auto* vr = vPlane->getLinePointer (y);
        auto* mr = mPlane->getLinePointer (y);
        const bool edgeRow = y == 0 || y == height - 1;

        for (int x = 0; x < width; ++x)
        {
            const int dh = hr[x] - 128, dv = vr[x] - 128;
            // The outermost pixels get 5, which the test for more than 5 in findPolygonDirection
            // just rejects, so the picture's border does not count as an edge there. Elsewhere the
            // length is at most sqrt (128^2 + 128^2) = 181 and fits the byte.
            mr[x] = edgeRow || x == 0 || x == width - 1 ? (std::uint8_t) 5 : (std::uint8_t) std::sqrt ((float) (dv * dv + dh * dh));
        } });
}

//==============================================================================
namespace
{
    constexpr int squareVertices = 1, hexagonVertices = 4, octagonVertices = 8, triangleVertices = 2;

    // The tile size in whole pixels, bounded so that vertex sums stay in range.
    int gridTileSize (const MosaicSettings& settings, int minimum) noexcept
    {
        return std::clamp (truncToInt (settings.tileSize), minimum, 1000000);
    }

    int roundedAtLeast (float value, int minimum) noexcept
    {
        return std::max (minimum, (int) std::lround (value));
    }

    int cellsAcross (int extent, int pitch) noexcept
    {
        // Rounds up: an extent of 100 with pitch 30 gives 4 cells. An empty extent gives 0, and
        // the pitch must be at least 1.
        return (std::max (extent, 0) + pitch - 1) / pitch;
    }

    void startGrid (MosaicState& state, int rows, int columns, int perCell)
    {
        state.rows = rows;
        state.columns = columns;
        state.verticesPerCell = perCell;
        // There is one border cell on every side, hence the two extra columns and rows: cells run
        // from -1 to columns and from -1 to rows, so tiles at the sides can use their neighbours'
        // vertices.
        state.stride = (columns + 2) * perCell;
        state.vertices.clear();
        state.vertices.reserve ((std::size_t) state.stride * (std::size_t) (rows + 2));
    }

    struct CellOffset
    {
        int x = 0, y = 0;
    };

    // The vertices of every cell, border included: cell (r, c) starts at (x0 + c pitchX,
    // y0 + r pitchY) and has one vertex at each offset from there.
    void addCellVertices (MosaicState& state, int x0, int y0, int pitchX, int pitchY, std::initializer_list<CellOffset> offsets)
    {
        for (int r = -1; r <= state.rows; ++r)
            for (int c = -1; c <= state.columns; ++c)
                for (const auto& o : offsets)
                    state.vertices.push_back ({ (float) (x0 + c * pitchX + o.x), (float) (y0 + r * pitchY + o.y) });
    }
} // namespace

void makeSquareGrid (MosaicRect rect, MosaicState& state)
{
    const int e = std::max (1, (int) state.settings.tileSize);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;

    // Vertices sit at the cell centres, the border cells included. 100 pixels with e = 30 give 4
    // columns and vertices at -15, 15, 45, 75, 105 and 135, so the tiles between them cover both
    // ends.
    startGrid (state, (height + e - 1) / e, (width + e - 1) / e, squareVertices);
    addCellVertices (state, rect.left + e / 2, rect.top + e / 2, e, e, { { 0, 0 } });
}

void makeHexagonGrid (MosaicRect rect, MosaicState& state)
{
    // Pointed tops, e across the flats: the side is e / sqrt 3, its half q. A cell is e wide
    // and 6q high, two rows of hexagons; its vertices run down the levels 0, q, 3q and 4q,
    // the middle two half a cell to the right.
    const int e = gridTileSize (state.settings, 2);
    // For e = 20, q is 5.77 rounded to 6: cells are 20 x 36, with vertices at (0, 0), (10, 6),
    // (10, 18) and (0, 24).
    const int q = roundedAtLeast ((float) e * 0.28867513f, 1);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;

    // The ends of the rows alternate by half a cell: counting the columns over half a cell
    // more keeps half a cell of margin on the right; cell row 0 starting 3q down leaves 2q
    // at the top.
    startGrid (state, cellsAcross (height, 6 * q), cellsAcross (width + e / 2, e), hexagonVertices);
    addCellVertices (state, rect.left, rect.top + 3 * q, e, 6 * q, { { 0, 0 }, { e / 2, q }, { e / 2, 3 * q }, { 0, 4 * q } });
}

void makeOctagonGrid (MosaicRect rect, MosaicState& state)
{
    // Regular octagons e across on a square lattice of pitch p = e sqrt 2, with a second
    // octagon at each cell's centre, touching the first along the diagonals; the gaps are
    // small squares of half side u = e (sqrt 2 - 1) / 2, right of and below each lattice
    // octagon. Every vertex is a corner of one small square.
    const int e = gridTileSize (state.settings, 3);
    const int p = roundedAtLeast ((float) e * 1.4142135f, 4);
    const int half = p / 2;
    // For e = 20, p is 28 and u is 4, so the first small square spans 10 to 18 across and -4 to 4
    // down. The minimum of 4 for p keeps p / 4 at 1 or more, which clamp needs for its bounds to
    // be in order.
    const int u = std::clamp ((int) std::lround ((float) e * 0.20710678f), 1, p / 4);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;

    // Starting a quarter cell in gives every side a margin of a quarter cell and more.
    startGrid (state, cellsAcross (height, p), cellsAcross (width, p), octagonVertices);
    addCellVertices (state, rect.left + p / 4, rect.top + p / 4, p, p, { { half - u, -u }, { half + u, -u }, { half + u, u }, { half - u, u }, { -u, half - u }, { u, half - u }, { u, half + u }, { -u, half + u } });
}

void makeTriangleGrid (MosaicRect rect, MosaicState& state)
{
    // Rows of vertices e apart, every second row shifted by half of that; rows h = e sqrt 3 / 2
    // apart make the triangles nearly equilateral. A cell holds two rows.
    const int e = gridTileSize (state.settings, 2);
    // For e = 20, h is 17, so a slanted side measures sqrt (10^2 + 17^2) = 19.7 against 20 along
    // the row.
    const int h = roundedAtLeast ((float) e * 0.8660254f, 1);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;

    // The slanted row ends leave half a cell on the left: counting the columns over half a
    // cell more keeps as much on the right, and the rows start a row up.
    startGrid (state, cellsAcross (height, 2 * h), cellsAcross (width + e / 2, e), triangleVertices);
    addCellVertices (state, rect.left, rect.top + h, e, 2 * h, { { 0, 0 }, { e / 2, h } });
}

// Looks for the strongest gradient in a window around each vertex and moves the vertex there.
// Neatness 0.5 and tile size 20 give s = 10, a window from 5 pixels before the vertex to 4 after
// it; neatness 1 gives an empty window and leaves the vertex in place, less any fraction.
void localizeGrid (MosaicRect rect, MosaicState& state)
{
    const float s = (1.0f - state.settings.tileNeatness) * (float) (int) state.settings.tileSize;
    const int half = truncToInt (s / 2.0f), size = truncToInt (s);
    const auto* m = state.m.get();
    const int width = m->getWidth(), height = m->getHeight();
    const int left = std::max (rect.left, 0), top = std::max (rect.top, 0);
    const int right = std::min (rect.right, width), bottom = std::min (rect.bottom, height);

    for (auto& vertex : state.vertices)
    {
        const float r1 = nextDraw(), r2 = nextDraw();
        const int vx = truncToInt (vertex.x), vy = truncToInt (vertex.y);
        MosaicPoint result { (float) (vx + truncToInt (r1 - s / 2.0f)), (float) (vy + truncToInt (r2 - s / 2.0f)) };

        const int x0 = std::max (truncToInt (vertex.x - (float) half), left);
        const int y0 = std::max (truncToInt (vertex.y - (float) half), top);
        const int x1 = std::min (truncToInt (vertex.x - (float) half) + size, right);
        const int y1 = std::min (truncToInt (vertex.y - (float) half) + size, bottom);

        if (x0 < x1 && y0 < y1)
        {
            // Only a pixel stronger than the window's top left one replaces the position worked
            // out above, so a flat window keeps that position. Of equally strong pixels the first
            // in row order wins.
            int best = m->getLinePointer (y0)[x0];

            for (int y = y0; y < y1; ++y)
            {
                const auto* row = m->getLinePointer (y);

                for (int x = x0; x < x1; ++x)
                    if (row[x] > best)
                    {
                        best = row[x];
                        result = { (float) x, (float) y };
                    }
            }
        }

        vertex = result;
    }
}

void renderTileGrid (SxImageRgbaBytes* picture, SxImageAlphaByte* mask, MosaicRect rect, MosaicState& state)
{
    const bool allowSplit = state.settings.allowSplit;

    // The tiles run one after another, as they share the state's spans and edges and the draw
    // counter.
    mosaicinternal::forEachGridTile (state, [&] (const TilePolygon& tile)
                                     { processTilePolygon (tile, allowSplit, picture, mask, rect, state); });
}

namespace
{
    int verticesPerCellOf (int tileType) noexcept
    {
        switch (tileType)
        {
            case 0:
                return squareVertices;
            case 1:
                return hexagonVertices;
            case 2:
                return octagonVertices;
            case 3:
                return triangleVertices;
            default:
                return 0;
        }
    }

    // Guards the unchecked lookups of forEachGridTile: the grid must have been built for the
    // current tileType, border cells included. A square grid visited as type 1, for instance, has
    // 1 vertex per cell where 4 are expected, and is refused.
    bool gridFits (const MosaicState& state, int perCell) noexcept
    {
        return perCell > 0 && state.rows >= 0 && state.columns >= 0 && state.verticesPerCell == perCell
               && state.stride == (state.columns + 2) * perCell
               && state.vertices.size() == (std::size_t) state.stride * (std::size_t) (state.rows + 2);
    }
} // namespace

void mosaicinternal::forEachGridTile (const MosaicState& state, const std::function<void (const TilePolygon&)>& visit)
{
    const int type = state.settings.tileType;

    if (! gridFits (state, verticesPerCellOf (type)))
        return;

    // Vertex k of cell (r, c); r and c run from -1.
    const auto at = [&state] (int r, int c, int k)
    {
        return state.vertices[(std::size_t) (r + 1) * (std::size_t) state.stride
                              + (std::size_t) (c + 1) * (std::size_t) state.verticesPerCell + (std::size_t) k];
    };

    // Clockwise on the screen, as the squares run, so the edge normals agree.
    const auto emit = [&visit] (std::initializer_list<MosaicPoint> points)
    {
        TilePolygon tile;
        for (const auto& p : points)
            tile.add (p);
        visit (tile);
    };

    const int rows = state.rows, columns = state.columns;

    if (type == 2)
    {
        // Vertices 0 .. 3: the square right of the cell's octagon, 4 .. 7: the one below
        // it, each from its top left. The cell's first octagon takes its top and left
        // neighbours' squares, its second (down right) its right and bottom ones.
        for (int r = -1; r <= rows; ++r)
            for (int c = -1; c <= columns; ++c)
            {
                // This octagon looks up cells r - 1 and c - 1, which do not exist for the border
                // at -1; the second one below looks up r + 1 and c + 1, which do not exist past
                // the far border.
                if (r >= 0 && c >= 0)
                    emit ({ at (r - 1, c, 7), at (r - 1, c, 6), at (r, c, 0), at (r, c, 3), at (r, c, 5), at (r, c, 4), at (r, c - 1, 2), at (r, c - 1, 1) });

                emit ({ at (r, c, 0), at (r, c, 1), at (r, c, 2), at (r, c, 3) });
                emit ({ at (r, c, 4), at (r, c, 5), at (r, c, 6), at (r, c, 7) });

                if (r < rows && c < columns)
                    emit ({ at (r, c, 3), at (r, c, 2), at (r, c + 1, 4), at (r, c + 1, 7), at (r + 1, c, 1), at (r + 1, c, 0), at (r, c, 6), at (r, c, 5) });
            }

        return;
    }

    // Stops one short of the far border, because each cell reaches for r + 1 and c + 1. With 4
    // columns c runs from -1 to 3, which makes 5 squares across.
    for (int r = -1; r < rows; ++r)
        for (int c = -1; c < columns; ++c)
        {
            if (type == 0)
            {
                emit ({ at (r, c, 0), at (r, c + 1, 0), at (r + 1, c + 1, 0), at (r + 1, c, 0) });
            }
            else if (type == 1)
            {
                // The upper hexagon hangs from the right cell's vertex 0, the lower one
                // from the left cell's vertex 2.
                emit ({ at (r, c + 1, 0), at (r, c + 1, 1), at (r, c + 1, 2), at (r, c + 1, 3), at (r, c, 2), at (r, c, 1) });
                emit ({ at (r, c, 2), at (r, c + 1, 3), at (r + 1, c + 1, 0), at (r + 1, c, 1), at (r + 1, c, 0), at (r, c, 3) });
            }
            else
            {
                // Vertex 0 on a row of the cell's left edge, vertex 1 half a cell right and
                // a row down: two triangles between them, two down to the next cell row.
                emit ({ at (r, c, 0), at (r, c + 1, 0), at (r, c, 1) });
                emit ({ at (r, c, 1), at (r, c + 1, 0), at (r, c + 1, 1) });
                emit ({ at (r, c, 1), at (r + 1, c + 1, 0), at (r + 1, c, 0) });
                emit ({ at (r, c, 1), at (r, c + 1, 1), at (r + 1, c + 1, 0) });
            }
        }
}

//==============================================================================
void processTilePolygon (const TilePolygon& polygon, bool allowSplit, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, MosaicRect rect, MosaicState& state)
{
    // The result is dropped; the call still moves the counter on by one for each tile, and with it
    // every later draw.
    nextDraw();

    // The variation's own draw; its colour offset stays 0.
    if (state.settings.colourVariation != 0.0f)
        nextDraw();

    const float offset = 0.0f;
    float direction[2] = {}, location[2] = {};
    findPolygonDirection (polygon, state, direction, location, rect);

    float cx = 0.0f, cy = 0.0f;
    polygonCentroid (polygon, cx, cy);

    const float dx = direction[0] - 128.0f, dy = direction[1] - 128.0f;
    const float lx = location[0] - cx, ly = location[1] - cy;
    // Average directions of 132 and 131 give a length of 5 and no split; 133 and 131 give 5.83,
    // which counts as strong.
    const bool strongEdge = std::sqrt (dx * dx + dy * dy) > 5.5f;
    // The mean position of the edge pixels must lie less than a quarter of the tile size from the
    // centroid: below 5 pixels for size 20.
    const bool nearCentre = 2.0f * std::sqrt (lx * lx + ly * ly) / state.settings.tileSize < 0.5f;

    if (strongEdge && nearCentre && allowSplit)
        splitTilePolygon (polygon, direction[0], direction[1], picture, mask, offset, rect, state);
    else
        renderTilePolygon (polygon, picture, mask, offset, rect, state);
}

void findPolygonDirection (const TilePolygon& polygon, MosaicState& state, float direction[2], float location[2], MosaicRect rect)
{
    direction[0] = direction[1] = location[0] = location[1] = 0.0f;

    const auto* h = state.h.get();
    const auto* v = state.v.get();
    const auto* m = state.m.get();
    rect.left = std::max (rect.left, 0);
    rect.top = std::max (rect.top, 0);
    rect.right = std::min (rect.right, m->getWidth());
    rect.bottom = std::min (rect.bottom, m->getHeight());

    // 64 bits, as coordinate sums over a large tile can exceed an int.
    std::int64_t counted = 0, strong = 0, sumH = 0, sumV = 0, sumX = 0, sumY = 0;
    computeSpans (polygon, state);
    forEachSpanPixel (state, rect, [&] (int x, int y)
                      {
        ++counted;

        if (m->getLinePointer (y)[x] > 5)
        {
            ++strong;
            sumH += h->getLinePointer (y)[x];
            sumV += v->getLinePointer (y)[x];
            sumX += x;
            sumY += y;
        } });

    if (counted == 0)
        return;

    // More than a tenth of the pixels have to be strong: of 100, at least 11. This also keeps the
    // divisions below away from 0.
    if ((double) strong > 0.1 * (double) counted)
    {
        direction[0] = (float) sumH / (float) strong;
        direction[1] = (float) sumV / (float) strong;
        location[0] = (float) sumX / (float) strong;
        location[1] = (float) sumY / (float) strong;
    }
    else
    {
        // 128 in both means no gradient: the length in processTilePolygon comes to 0 and the tile
        // stays whole. The location stays 0 and has no meaning then.
        direction[0] = direction[1] = 128.0f;
    }
}

// Mean of the corners, not of the area. Without corners it returns false and leaves x and y alone;
// the callers here start them at 0.
bool polygonCentroid (const TilePolygon& polygon, float& x, float& y) noexcept
{
    if (polygon.count == 0)
        return false;

    float sx = 0.0f, sy = 0.0f;

    for (int i = 0; i < polygon.count; ++i)
    {
        sx += polygon.points[(std::size_t) i].x;
        sy += polygon.points[(std::size_t) i].y;
    }

    x = sx / (float) polygon.count;
    y = sy / (float) polygon.count;
    return true;
}

// Keeps the part of the polygon where side is 0 or more, taking each corner together with the one
// before it. The output is emptied first, so it must not be the input polygon. A polygon wholly on
// the other side gives count 0.
void clipPolygonHalfPlane (MosaicPoint direction, MosaicPoint point, const TilePolygon& polygon, TilePolygon& out) noexcept
{
    out.count = 0;

    const auto side = [&] (MosaicPoint q)
    { return direction.x * (q.y - point.y) - direction.y * (q.x - point.x); };

    for (int i = 0; i < polygon.count; ++i)
    {
        const auto& v = polygon.points[(std::size_t) i];
        const auto& u = polygon.points[(std::size_t) ((i + polygon.count - 1) % polygon.count)];
        const float su = side (u), sv = side (v);

        if (su < 0.0f && sv < 0.0f)
            continue;

        if ((su >= 0.0f && sv >= 0.0f) || su == sv)
        {
            out.add (v);
            continue;
        }

        // One value is negative and the other is not, so su - sv is not 0 and t lies between 0 and
        // 1: su = 3 and sv = -1 give t = 0.75.
        const float t = su / (su - sv);
        const MosaicPoint crossing { u.x + t * (v.x - u.x), u.y + t * (v.y - u.y) };
        out.add (crossing);

        // Entering the kept side needs the corner after the crossing; leaving it needs the
        // crossing alone. A corner exactly on the line can come out twice, as an edge of no length
        // that computeEdges copes with.
        if (su < 0.0f)
            out.add (v);
    }
}

void scalePolygonAbout (TilePolygon& polygon, float cx, float cy, float factor) noexcept
{
    for (int i = 0; i < polygon.count; ++i)
    {
        auto& p = polygon.points[(std::size_t) i];
        p.x = cx + (p.x - cx) * factor;
        p.y = cy + (p.y - cy) * factor;
    }
}

void averagePolygonColour (const TilePolygon& polygon, const SxImageRgbaBytes* picture, SxRgbaPixel& colour, float offset, MosaicRect rect, MosaicState& state)
{
    rect.left = std::max (rect.left, 0);
    rect.top = std::max (rect.top, 0);
    rect.right = std::min (rect.right, picture->getWidth());
    rect.bottom = std::min (rect.bottom, picture->getHeight());

    std::int64_t sums[4] = {}, count = 0;
    computeSpans (polygon, state);
    forEachSpanPixel (state, rect, [&] (int x, int y)
                      {
        const auto p = picture->getLinePointer (y)[x];
        sums[0] += p.a;
        sums[1] += p.r;
        sums[2] += p.g;
        sums[3] += p.b;
        ++count; });

    // Without a covered pixel the colour keeps the value the caller gave it.
    if (count == 0)
        return;

    for (int i = 0; i < 4; ++i)
        setChannel (colour, i, clampByte ((int) ((float) (sums[i] / count) + offset)));
}

// Adds up the light of the edges near the point and returns a quarter of the total. With
// tileHeight 4, an edge of light 1 adds 1 below distance 1, 0.25 at distance 3 and nothing from 4
// on. The distance is taken to the endless line through the edge, not to the piece between its
// corners.
float tileEdgeHighlight (const TileEdge* edges, int count, float x, float y, const MosaicSettings& settings) noexcept
{
    float total = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto& e = edges[i];
        float d = std::abs ((x - (float) e.baseX) * e.nx + (y - (float) e.baseY) * e.ny);

        if (settings.roughSurface)
            d -= d * randomFloat();

        // Tested first, so that the division below is reached only with a tileHeight of at least
        // 1.
        if (d < 1.0f)
            total += e.light;
        else if (d <= settings.tileHeight)
            total += e.light * (1.0f - d / settings.tileHeight);
    }

    return total * 0.25f;
}

void fillTileColour (const TilePolygon& polygon, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, SxRgbaPixel colour, MosaicRect rect, SxRgbaPixel* buffer, MosaicState& state)
{
    if (mask != nullptr)
        fillPolygonMaskScaled (mask, toPointList (polygon), 1.0f);

    computeEdges (polygon, state);

    rect.left = std::max (rect.left, 0);
    rect.top = std::max (rect.top, 0);
    rect.right = std::min (rect.right, picture->getWidth());
    rect.bottom = std::min (rect.bottom, picture->getHeight());

    const int rectWidth = rect.right - rect.left;
    // A silhouette changes only what goes straight into the picture; a buffer is filled from the
    // colour either way.
    const SxRgbaPixel written = state.settings.silhouette ? SxRgbaPixel (255, 0, 0, 0) : colour;

    forEachCoveredPixel (polygon, rect, state, [&] (int x, int y, int k)
                         {
        if (buffer == nullptr)
        {
            picture->getLinePointer (y)[x] = written;
            return;
        }

        // The shaded colour reaches only the buffer.
        const float l = tileEdgeHighlight (state.edges.data(), state.edgeCount, (float) x, (float) y, state.settings);
        SxRgbaPixel shaded;

        for (int i = 0; i < 4; ++i)
        {
            const int c = channel (colour, i), dark = channel (state.dark, i), light = channel (state.light, i);
            const float w = l < 0.0f ? (float) (c - dark) : (float) (light - c);
            // A positive l moves the colour towards light, a negative one towards dark: c = 100,
            // light = 200 and l = 0.25 give 125. The coverage k then mixes that with dark, and at
            // 255 leaves it unchanged.
            setChannel (shaded, i, clampByte ((dark * (255 - k) + (c + (int) (w * l)) * k) / 255));
        }

        // The buffer is laid out for the clipped rectangle, row after row with rectWidth pixels
        // each, and must hold that whole area.
        buffer[(std::size_t) (y - rect.top) * (std::size_t) rectWidth + (std::size_t) (x - rect.left)] = shaded; });
}

// Shades each pixel of the polygon from its own colour instead of an average. The edges have to be
// computed before the visit, because the highlight reads them at every pixel; the spans computed
// during the visit do not disturb them.
void fillTileImage (const TilePolygon& polygon, SxImageRgbaBytes* picture, SxImageAlphaByte* mask, float offset, MosaicRect rect, SxRgbaPixel* buffer, MosaicState& state)
{
    if (mask != nullptr)
        fillPolygonMaskScaled (mask, toPointList (polygon), 1.0f);

    computeEdges (polygon, state);

    rect.left = std::max (rect.left, 0);
    rect.top = std::max (rect.top, 0);
    rect.right = std::min (rect.right, picture->getWidth());
    rect.bottom = std::min (rect.bottom, picture->getHeight());

    const int rectWidth = rect.right - rect.left;

    forEachCoveredPixel (polygon, rect, state, [&] (int x, int y, int k)
                         {
        auto& pixel = picture->getLinePointer (y)[x];
        const float l = tileEdgeHighlight (state.edges.data(), state.edgeCount, (float) x, (float) y, state.settings);
        SxRgbaPixel shaded;

        for (int i = 0; i < 4; ++i)
        {
            const int c = channel (pixel, i), dark = channel (state.dark, i), light = channel (state.light, i);
            const int lifted = l < 0.0f ? c + (int) ((float) (c - dark) * l) : c + (int) ((float) (light - c) * l);
            const int value = clampByte ((int) ((float) lifted + offset));
            setChannel (shaded, i, clampByte (dark + ((k * (value - dark)) >> 8)));
        }

        if (buffer != nullptr)
            buffer[(std::size_t) (y - rect.top) * (std::size_t) rectWidth + (std::size_t) (x - rect.left)] = shaded;
        else
            pixel = shaded; });
}

//==============================================================================
void fillPolygonMaskScaled (SxImageAlphaByte* mask, const std::vector<SxPathPoint>& points, float value)
{
    if (mask == nullptr || mask->isEmpty() || points.empty())
        return;

    // Up to 1 the value is a share of 255, above that a byte: 0.5 gives 127, 1 gives 255 and 200
    // gives 200. The negated first test also sends NaN to 0.
    const int fill = ! (value > 0.0f) ? 0 : (value <= 1.0f ? (int) (value * 255.0f) : (value < 255.0f ? (int) value : 255));
    PointList closed (points);
    fillPolygonMask (closed, mask, (std::uint8_t) fill);
}

//==============================================================================
MosaicSettings mosaicSettingsFor (float tileSize, float tileSpacing, float neatness, bool silhouette)
{
    // Starts from the process's settings, so fields not assigned below, such as lightDirection and
    // colourAveraging, keep their current values. It takes no lock of its own; mosaicTiles calls
    // it while holding mosaicLock.
    auto settings = mosaicSettings;
    // The upper bound and the replaced non-finite values only keep conversions defined.
    settings.tileSize = std::isnan (tileSize) ? 4.0f : std::clamp (tileSize, 4.0f, 1.0e6f);
    settings.tileSpacing = std::isfinite (tileSpacing) ? tileSpacing : 0.0f;
    settings.tileNeatness = std::isfinite (neatness) ? neatness : 1.0f;
    settings.colourVariation = 0.0f;
    settings.antialiasing = false;
    // Has to match the makeSquareGrid call in mosaicTiles: with another type gridFits would refuse
    // the grid and no tile would be painted.
    settings.tileType = 0;
    settings.silhouette = silhouette;
    return settings;
}

MosaicState mosaicStateFor (const MosaicSettings& settings)
{
    MosaicState state;
    state.settings = settings;

    const float angle = settings.lightDirection * 3.1415927f / 180.0f;
    // 0 degrees gives (-1, 0) and 90 degrees about (0, 1), which is down the picture, as rows
    // count from the top.
    state.lightX = -std::cos (angle);
    state.lightY = std::sin (angle);
    // Size 20 and spacing 2 give 0.9: an 18 pixel square in a 20 pixel cell, 2 from the next one.
    // The factor does not fall below 0.5, so a wide spacing still leaves a tile half its width.
    // The size must not be 0; mosaicSettingsFor keeps it at 4 or more.
    state.tileScale = settings.tileSpacing > settings.tileSize / 2.0f ? 0.5f : 1.0f - settings.tileSpacing / settings.tileSize;
    return state;
}

void mosaicTiles (SxImageRgbaBytes* picture, SxImageAlphaByte* tileMask, float tileSize, float tileSpacing, float neatness, bool silhouette)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    const std::scoped_lock guard (mosaicLock);

    // Cleared in full before painting, so that marks from an earlier use do not mix with those of
    // the new tiles.
    if (tileMask != nullptr)
        tileMask->fill (0);

    const int width = picture->getWidth(), height = picture->getHeight();
    mosaicSettings = mosaicSettingsFor (tileSize, tileSpacing, neatness, silhouette);
    auto state = mosaicStateFor (mosaicSettings);

    const MosaicRect whole { 0, 0, width, height };
    // Gradients come first: they are taken from the untouched picture, and localizeGrid needs
    // their strength plane. Painting comes last because it overwrites that picture.
    computeTileGradients (picture, 1.0f, whole, state);
    makeSquareGrid (whole, state);
    localizeGrid (whole, state);
    renderTileGrid (picture, tileMask, whole, state);
}

} // namespace corvane
