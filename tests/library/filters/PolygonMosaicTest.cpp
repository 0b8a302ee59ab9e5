#include "library/filters/PolygonMosaic.h"

#include "library/filters/PolygonMosaicInternal.h"

#include "FilterTestSupport.h"

#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace
{
const SxRgbaPixel black { 255, 0, 0, 0 };

// Left of the column colour a, from it on colour b.
Picture twoHalves (int width, int height, int column, SxRgbaPixel a, SxRgbaPixel b)
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p->setPixel (x < column ? a : b, x, y);
    return p;
}

TilePolygon square (float left, float top, float size)
{
    TilePolygon t;
    t.add ({ left, top });
    t.add ({ left + size, top });
    t.add ({ left + size, top + size });
    t.add ({ left, top + size });
    return t;
}

// One line as the running sums describe it: taps inside the line, the end values times the
// sums of the taps beyond either end.
int referenceSample (const MosaicCurve& c, const std::vector<int>& line, int p)
{
    const int last = (int) line.size() - 1;
    const int s = std::max (-3, -p), e = std::min (3, last - p);
    int sum = 0;

    for (int i = s; i <= e; ++i)
        sum += line[(std::size_t) (p + i)] * c.taps[(std::size_t) (i + 3)];
    if (s > -3)
        sum += line[0] * (c.sums[(std::size_t) (s + 3)] - c.sums[0]);
    if (e < 3)
        sum += line[(std::size_t) last] * (c.sums[6] + c.taps[6] - c.sums[(std::size_t) (e + 4)]);

    return sum;
}

// The pass written plainly: columns first, then rows, each byte on its own.
Picture referencePass (const SxImageRgbaBytes& source, int direction)
{
    const auto g = makeGaussianCurve (1.0f), d = makeGaussianDerivativeCurve (1.0f);
    const auto& columnCurve = direction == 1 ? d : g;
    const auto& rowCurve = direction == 1 ? g : d;
    const int width = source.getWidth(), height = source.getHeight();
    auto out = copyOf (source);
    const auto* in = reinterpret_cast<const std::uint8_t*> (source.getData());
    auto* o = reinterpret_cast<std::uint8_t*> (out->getData());

    for (int x = 0; x < width; ++x)
        for (int ch = 0; ch < 4; ++ch)
        {
            std::vector<int> line;
            for (int y = 0; y < height; ++y)
                line.push_back (in[(y * width + x) * 4 + ch]);
            for (int y = 0; y < height; ++y)
                o[(y * width + x) * 4 + ch] = (std::uint8_t) std::clamp (referenceSample (columnCurve, line, y) / columnCurve.normaliser + (direction == 1 ? 128 : 0), 0, 255);
        }

    for (int y = 0; y < height; ++y)
        for (int ch = 0; ch < 4; ++ch)
        {
            std::vector<int> line;
            for (int x = 0; x < width; ++x)
                line.push_back (o[(y * width + x) * 4 + ch]);
            for (int x = 0; x < width; ++x)
                o[(y * width + x) * 4 + ch] = (std::uint8_t) std::clamp (referenceSample (rowCurve, line, x) / rowCurve.normaliser + (direction == 1 ? 0 : 128), 0, 255);
        }

    return out;
}

void makeGridOfType (int tileType, MosaicRect rect, MosaicState& state)
{
    switch (tileType)
    {
        case 0:
            makeSquareGrid (rect, state);
            break;
        case 1:
            makeHexagonGrid (rect, state);
            break;
        case 2:
            makeOctagonGrid (rect, state);
            break;
        default:
            makeTriangleGrid (rect, state);
            break;
    }
}

MosaicState stateOfType (int tileType, float size, float spacing)
{
    auto settings = mosaicSettingsFor (size, spacing, 0.65f, false);
    settings.tileType = tileType;
    return mosaicStateFor (settings);
}

std::vector<TilePolygon> gridTiles (const MosaicState& state)
{
    std::vector<TilePolygon> tiles;
    mosaicinternal::forEachGridTile (state, [&] (const TilePolygon& t)
                                     { tiles.push_back (t); });
    return tiles;
}

// Per pixel of a width x height picture, the tiles that write it: each tile of the grid
// filled alone, unshrunk, into a blank picture.
std::vector<std::vector<int>> tileOwners (MosaicState& state, int width, int height)
{
    std::vector<std::vector<int>> owners ((std::size_t) (width * height));
    SxImageRgbaBytes canvas (width, height);
    const SxRgbaPixel mark { 255, 255, 255, 255 };
    const auto tiles = gridTiles (state);

    for (std::size_t i = 0; i < tiles.size(); ++i)
    {
        canvas.fill ({});
        fillTileColour (tiles[i], &canvas, nullptr, mark, { 0, 0, width, height }, nullptr, state);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (canvas.getPixel (x, y) == mark)
                    owners[(std::size_t) (y * width + x)].push_back ((int) i);
    }

    return owners;
}

} // namespace

TEST (MosaicSettings, ArgumentsAndTileScale)
{
    const struct
    {
        float size, spacing, expectedSize, expectedScale;
    } cases[] = {
        { 3, 1, 4, 0.75f },
        { 15, 10, 15, 0.5f },
        { 15, 3, 15, 0.8f },
        { 15, 7.5f, 15, 0.5f },
        { std::nanf (""), 0, 4, 1 },
    };

    for (const auto& c : cases)
    {
        const auto settings = mosaicSettingsFor (c.size, c.spacing, 0.65f, false);
        EXPECT_EQ (settings.tileSize, c.expectedSize) << c.size;
        EXPECT_EQ (settings.tileType, 0);
        EXPECT_FALSE (settings.antialiasing);
        EXPECT_EQ (settings.colourVariation, 0.0f);
        EXPECT_FLOAT_EQ (mosaicStateFor (settings).tileScale, c.expectedScale) << c.size << " " << c.spacing;
    }

    // Light from 135 degrees: (-cos, sin).
    const auto state = mosaicStateFor (mosaicSettingsFor (15, 1, 0.65f, true));
    EXPECT_NEAR (state.lightX, 0.7071f, 1e-4f);
    EXPECT_NEAR (state.lightY, 0.7071f, 1e-4f);
    EXPECT_TRUE (state.settings.silhouette);
}

TEST (MosaicGradients, CurvesForSigmaOne)
{
    const auto g = makeGaussianCurve (1.0f);
    EXPECT_EQ (g.taps, (std::array<int, 7> { 2, 34, 154, 255, 154, 34, 2 }));
    EXPECT_EQ (g.sums, (std::array<int, 7> { 0, 2, 36, 190, 445, 599, 633 }));
    EXPECT_EQ (g.normaliser, 635);

    const auto d = makeGaussianDerivativeCurve (1.0f);
    EXPECT_EQ (d.taps, (std::array<int, 7> { -8, -69, -154, 0, 154, 69, 8 }));
    EXPECT_EQ (d.sums, (std::array<int, 7> { 0, -8, -77, -231, 0, 154, 223 }));
    EXPECT_EQ (d.normaliser, 462);
}

TEST (MosaicGradients, PassesAndPlanes)
{
    // A flat picture: the Gaussian keeps it, the derivatives are 128, M is 0 inside and 5
    // on the border.
    auto flat = solidPicture (9, 7, { 200, 10, 90, 250 });
    auto state = mosaicStateFor (mosaicSettingsFor (15, 1, 0.65f, false));
    computeTileGradients (flat.get(), 1.0f, { 0, 0, 9, 7 }, state);

    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 8 || y == 6;
            ASSERT_EQ (state.m->getLinePointer (y)[x], border ? 5 : 0) << x << "," << y;
            ASSERT_EQ (state.h->getLinePointer (y)[x], 128);
            ASSERT_EQ (state.v->getLinePointer (y)[x], 128);
        }

    // A vertical step from 0 to 231 in red: the horizontal derivative at the step is
    // 128 + 231 x 154 / 462 on the dark side, the vertical one stays 128.
    auto step = twoHalves (8, 5, 4, { 128, 0, 128, 128 }, { 128, 231, 128, 128 });
    SxImageRgbaBytes out (8, 5);
    gaussianDerivativePass (step.get(), &out, 0, 1.0f, { 0, 0, 8, 5 });
    EXPECT_EQ (out.getPixel (3, 2).r, 128 + (231 * 231) / 462);
    EXPECT_EQ (out.getPixel (0, 2).r, 128);
    EXPECT_EQ (out.getPixel (3, 2).g, 128);
    gaussianDerivativePass (step.get(), &out, 1, 1.0f, { 0, 0, 8, 5 });
    EXPECT_EQ (out.getPixel (3, 2).r, 128);

    // Against the pass written from its running sums, on lines shorter and longer than
    // the seven taps.
    for (const auto& size : { std::pair { 1, 1 }, std::pair { 2, 9 }, std::pair { 5, 3 }, std::pair { 41, 17 } })
        for (int dir = 0; dir < 2; ++dir)
        {
            auto picture = randomPicture (size.first, size.second, 8);
            SxImageRgbaBytes filtered (size.first, size.second);
            gaussianDerivativePass (picture.get(), &filtered, dir, 1.0f, { 0, 0, size.first, size.second });
            EXPECT_TRUE (samePixels (filtered, *referencePass (*picture, dir))) << size.first << "x" << size.second << " direction " << dir;
        }

    // Per pixel the byte farthest from 128, the earlier of equal ones.
    SxImageRgbaBytes deviations (4, 1);
    deviations.setPixel ({ 128, 20, 236, 128 }, 0, 0);
    deviations.setPixel ({ 100, 128, 128, 170 }, 1, 0);
    deviations.setPixel ({ 128, 128, 128, 128 }, 2, 0);
    deviations.setPixel ({ 0, 255, 1, 128 }, 3, 0);
    SxImageAlphaByte plane (4, 1);
    maxChannelDeviation (&deviations, &plane);
    EXPECT_EQ (plane.getLinePointer (0)[0], 20);
    EXPECT_EQ (plane.getLinePointer (0)[1], 170);
    EXPECT_EQ (plane.getLinePointer (0)[2], 128);
    EXPECT_EQ (plane.getLinePointer (0)[3], 0);

    // The planes do not depend on the number of threads.
    auto picture = randomPicture (301, 211, 4);
    auto parallel = mosaicStateFor (mosaicSettingsFor (15, 1, 0.65f, false));
    auto single = mosaicStateFor (mosaicSettingsFor (15, 1, 0.65f, false));
    computeTileGradients (picture.get(), 1.0f, { 0, 0, 301, 211 }, parallel);
    {
        const ScopedSingleThreadRows oneThread;
        computeTileGradients (picture.get(), 1.0f, { 0, 0, 301, 211 }, single);
    }
    EXPECT_TRUE (sameValues (*parallel.h, *single.h));
    EXPECT_TRUE (sameValues (*parallel.v, *single.v));
    EXPECT_TRUE (sameValues (*parallel.m, *single.m));
}

TEST (MosaicGrid, SquareGridAndLocalisation)
{
    auto picture = solidPicture (30, 30, { 255, 40, 40, 40 });
    auto state = mosaicStateFor (mosaicSettingsFor (15, 1, 0.65f, false));
    const MosaicRect whole { 0, 0, 30, 30 };
    computeTileGradients (picture.get(), 1.0f, whole, state);
    makeSquareGrid (whole, state);

    EXPECT_EQ (state.columns, 2);
    EXPECT_EQ (state.rows, 2);
    EXPECT_EQ (state.stride, 4);
    ASSERT_EQ (state.vertices.size(), 16u);
    EXPECT_EQ (state.vertices[0].x, -8.0f);
    EXPECT_EQ (state.vertices[0].y, -8.0f);
    EXPECT_EQ (state.vertices[5].x, 7.0f);
    EXPECT_EQ (state.vertices[15].x, 37.0f);

    // On a flat picture a vertex whose window reaches the border (M = 5) goes there; the
    // ones whose window stays inside or outside take their fallback, within two pixels.
    const auto before = state.vertices;
    localizeGrid (whole, state);

    for (std::size_t i = 0; i < before.size(); ++i)
    {
        const auto& b = before[i];
        const auto& a = state.vertices[i];
        const bool onBorder = a.x == 0.0f || a.y == 0.0f || a.x == 29.0f || a.y == 29.0f;
        const bool fallback = b.x - a.x >= 1.0f && b.x - a.x <= 2.0f && b.y - a.y >= 1.0f && b.y - a.y <= 2.0f;
        EXPECT_TRUE (onBorder || fallback) << i << ": " << a.x << "," << a.y;
    }

    // The inner vertex (7, 7): its window 5 .. 9 is all 0 inside.
    EXPECT_TRUE (7.0f - state.vertices[5].x >= 1.0f && 7.0f - state.vertices[5].x <= 2.0f);
}

TEST (MosaicGrid, DrawsOneCounterNumberPerVertexTwiceAndPerTile)
{
    const struct
    {
        int width, height;
        float size;
        int draws;
    } cases[] = {
        { 30, 30, 15, 16 * 2 + 9 }, // 2 x 2 cells: 4 x 4 vertices, 3 x 3 tiles
        { 64, 64, 15, 49 * 2 + 36 },
        { 64, 64, 3, 18 * 18 * 2 + 17 * 17 }, // size 4: 16 x 16 cells
        { 1, 1, 15, 9 * 2 + 4 },
    };

    for (const auto& c : cases)
    {
        auto picture = randomPicture (c.width, c.height, 7);
        const int before = mosaicinternal::randomCounter();
        mosaicTiles (picture.get(), nullptr, c.size, 1, 0.65f, false);
        EXPECT_EQ (mosaicinternal::randomCounter() - before, c.draws) << c.width << "x" << c.height;
    }
}

TEST (MosaicTiles, FlatTileGetsItsExactAverage)
{
    // Flat planes: direction (128, 128), never split. Colours vary inside the tile.
    auto picture = randomPicture (40, 40, 9);
    auto original = copyOf (*picture);
    auto state = mosaicStateFor (mosaicSettingsFor (16, 0, 1, false));
    auto flat = solidPicture (40, 40, { 1, 2, 3, 4 });
    const MosaicRect whole { 0, 0, 40, 40 };
    computeTileGradients (flat.get(), 1.0f, whole, state);

    const auto tile = square (8, 8, 16);
    float direction[2], location[2];
    findPolygonDirection (tile, state, direction, location, whole);
    EXPECT_EQ (direction[0], 128.0f);
    EXPECT_EQ (direction[1], 128.0f);

    processTilePolygon (tile, true, picture.get(), nullptr, whole, state);

    // The spans of the square are rows 8 .. 23, columns 8 .. 23.
    std::int64_t sums[4] = {};
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
        {
            const auto p = original->getPixel (x, y);
            sums[0] += p.a, sums[1] += p.r, sums[2] += p.g, sums[3] += p.b;
        }
    const SxRgbaPixel average { (std::uint8_t) (sums[0] / 256), (std::uint8_t) (sums[1] / 256), (std::uint8_t) (sums[2] / 256), (std::uint8_t) (sums[3] / 256) };

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
            ASSERT_EQ (picture->getPixel (x, y), inside ? average : original->getPixel (x, y)) << x << "," << y;
        }
}

TEST (MosaicTiles, SplitsOnlyAlongAnEdgeThroughTheCentre)
{
    // Tiles of 16 on an exact grid (neatness 1): the tile over columns 24 .. 39 has its
    // centre at 32. Silhouette paints tiles black and leaves the grout.
    const struct
    {
        int edgeColumn;
        bool split;
    } cases[] = { { 32, true }, { 28, false } };

    for (const auto& c : cases)
    {
        const SxRgbaPixel red { 255, 255, 0, 0 }, blue { 255, 0, 0, 255 };
        auto picture = twoHalves (64, 64, c.edgeColumn, red, blue);
        mosaicTiles (picture.get(), nullptr, 16, 3, 1, true);

        // Scale 0.8125: the halves, 3 / 0.8125 apart, shrink to 25.5 .. 30.5 and
        // 33.5 .. 38.5; a whole tile to 25.5 .. 38.5.
        const int row = 32;
        EXPECT_EQ (picture->getPixel (28, row), black) << c.edgeColumn;
        EXPECT_EQ (picture->getPixel (36, row), black) << c.edgeColumn;

        if (c.split)
        {
            EXPECT_EQ (picture->getPixel (31, row), red);
            EXPECT_EQ (picture->getPixel (32, row), blue);
        }
        else
        {
            EXPECT_EQ (picture->getPixel (31, row), black);
            EXPECT_EQ (picture->getPixel (32, row), black);
        }
    }
}

TEST (MosaicTiles, HalfPlaneClip)
{
    const auto tile = square (-4, -4, 8);
    TilePolygon right, left;
    // Keep x >= 1: direction (0, -1) through (1, 0).
    clipPolygonHalfPlane ({ 0, -1 }, { 1, 0 }, tile, right);
    clipPolygonHalfPlane ({ 0, 1 }, { -1, 0 }, tile, left);

    ASSERT_EQ (right.count, 4);
    ASSERT_EQ (left.count, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GE (right.points[(std::size_t) i].x, 1.0f);
        EXPECT_LE (left.points[(std::size_t) i].x, -1.0f);
    }

    // Entirely on the negative side: nothing.
    TilePolygon none;
    clipPolygonHalfPlane ({ 0, -1 }, { 10, 0 }, tile, none);
    EXPECT_EQ (none.count, 0);

    float cx = 0, cy = 0;
    EXPECT_FALSE (polygonCentroid (none, cx, cy));
    EXPECT_TRUE (polygonCentroid (right, cx, cy));
    EXPECT_FLOAT_EQ (cx, 2.5f);
    EXPECT_FLOAT_EQ (cy, 0.0f);
}

TEST (MosaicTiles, SilhouetteAndMaskOnPicturesOfManySizes)
{
    const struct
    {
        int width, height, maskWidth, maskHeight;
        float size, spacing;
    } cases[] = {
        { 30, 30, 30, 30, 15, 1 },
        { 64, 64, 64, 64, 15, 3 },
        { 64, 64, 10, 70, 8, 1 }, // tiles reach beyond a smaller mask
        { 37, 5, 37, 5, 4, 0 },
        { 1, 1, 1, 1, 15, 1 },
        { 1, 40, 1, 40, 3, 10 },
    };

    for (const auto& c : cases)
    {
        auto picture = randomPicture (c.width, c.height, 12, true);
        auto original = copyOf (*picture);
        auto mask = randomMask (c.maskWidth, c.maskHeight, 3);
        mosaicTiles (picture.get(), mask.get(), c.size, c.spacing, 0.65f, true);

        int tiles = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const auto p = picture->getPixel (x, y);
                ASSERT_TRUE (p == black || p == original->getPixel (x, y)) << x << "," << y;
                tiles += p == black ? 1 : 0;
            }

        int masked = 0;
        for (std::size_t i = 0; i < mask->getNumPixels(); ++i)
        {
            ASSERT_TRUE (mask->getData()[i] == 0 || mask->getData()[i] == 255);
            masked += mask->getData()[i] == 255 ? 1 : 0;
        }

        if (c.width >= 30)
        {
            EXPECT_GT (tiles, c.width * c.height / 2) << c.width << "x" << c.height;
            EXPECT_GT (masked, 0);
        }
    }
}

TEST (MosaicTiles, ColourFillWithoutSilhouetteAndShadedBuffer)
{
    auto picture = solidPicture (20, 20, { 255, 100, 150, 200 });
    auto state = mosaicStateFor (mosaicSettingsFor (8, 0, 1, false));
    const auto tile = square (4, 4, 8);
    const SxRgbaPixel colour { 255, 10, 20, 30 };

    // Into the picture: the plain fill colour.
    fillTileColour (tile, picture.get(), nullptr, colour, { 0, 0, 20, 20 }, nullptr, state);
    EXPECT_EQ (picture->getPixel (6, 6), colour);
    EXPECT_EQ (picture->getPixel (2, 2), SxRgbaPixel (255, 100, 150, 200));

    // Into a buffer: shaded by the edge highlight, the picture untouched. Far from every
    // edge the highlight is 0 and the colour stays; next to an edge it moves.
    auto untouched = copyOf (*picture);
    std::vector<SxRgbaPixel> buffer (400, SxRgbaPixel {});
    fillTileColour (tile, picture.get(), nullptr, { 255, 100, 100, 100 }, { 0, 0, 20, 20 }, buffer.data(), state);
    EXPECT_TRUE (samePixels (*picture, *untouched));

    const float centre = tileEdgeHighlight (state.edges.data(), state.edgeCount, 8.0f, 8.0f, state.settings);
    EXPECT_EQ (centre, 0.0f);
    EXPECT_EQ (buffer[8 * 20 + 8], SxRgbaPixel (255, 100, 100, 100));
    EXPECT_NE (buffer[4 * 20 + 8], SxRgbaPixel (255, 100, 100, 100));
}

TEST (MosaicTiles, AntialiasingCoversPixelsByTheirShareOfSamples)
{
    auto settings = mosaicSettingsFor (8, 0, 1, false);
    settings.antialiasing = true;
    auto state = mosaicStateFor (settings);
    const auto tile = square (4.4f, 4.4f, 8.0f);
    const MosaicRect whole { 0, 0, 20, 20 };

    // Of the samples at 1/6, 1/2 and 5/6 of a pixel, column (row) 4 has two inside the
    // tile's 4.4 .. 12.4, column 12 one, those between all three.
    const auto share = [] (int p)
    { return p == 4 ? 2 : p == 12       ? 1
                      : p > 4 && p < 12 ? 3
                                        : 0; };
    const auto coverage = [&] (int x, int y)
    { return 255 * share (x) * share (y) / 9; };

    const SxRgbaPixel colour { 200, 100, 60, 30 };
    const SxRgbaPixel ground { 255, 1, 2, 3 };
    auto picture = solidPicture (20, 20, ground);
    std::vector<SxRgbaPixel> buffer (400, SxRgbaPixel {});
    fillTileColour (tile, picture.get(), nullptr, colour, whole, buffer.data(), state);

    auto image = solidPicture (20, 20, { 250, 90, 140, 200 });
    const auto original = copyOf (*image);
    fillTileImage (tile, image.get(), nullptr, 0.0f, whole, nullptr, state);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const int k = coverage (x, y);
            const auto got = buffer[(std::size_t) (y * 20 + x)];
            if (k == 0)
            {
                ASSERT_EQ (got, SxRgbaPixel {}) << x << "," << y;
                ASSERT_EQ (image->getPixel (x, y), original->getPixel (x, y)) << x << "," << y;
                continue;
            }

            const float l = tileEdgeHighlight (state.edges.data(), state.edgeCount, (float) x, (float) y, state.settings);
            const auto channel = [] (SxRgbaPixel p, int i)
            { return i == 0 ? p.a : i == 1 ? p.r
                                : i == 2   ? p.g
                                           : p.b; };
            const auto source = original->getPixel (x, y);
            for (int i = 0; i < 4; ++i)
            {
                const int c = channel (colour, i);
                const float w = l < 0.0f ? (float) c : (float) (255 - c);
                ASSERT_EQ (channel (got, i), std::clamp ((c + (int) (w * l)) * k / 255, 0, 255)) << x << "," << y << " byte " << i;

                const int s = channel (source, i);
                const int lifted = std::clamp (l < 0.0f ? s + (int) ((float) s * l) : s + (int) ((float) (255 - s) * l), 0, 255);
                ASSERT_EQ (channel (image->getPixel (x, y), i), (k * lifted) >> 8) << x << "," << y << " byte " << i;
            }
        }

    // The picture is not written when the shading goes to the buffer.
    EXPECT_EQ (picture->getPixel (8, 8), ground);
}

TEST (MosaicTiles, MaskFillScaledValues)
{
    const std::vector<SxPathPoint> triangle { { 1, 1 }, { 9, 1 }, { 1, 9 } };
    const struct
    {
        float value;
        int expected;
    } cases[] = { { 1.0f, 255 }, { 0.5f, 127 }, { 100.0f, 100 }, { 1000.0f, 255 } };

    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (12, 12);
        fillPolygonMaskScaled (&mask, triangle, c.value);
        EXPECT_EQ (mask.getLinePointer (3)[3], c.expected) << c.value;
        // The edges' own pixels and the far side stay empty.
        EXPECT_EQ (mask.getLinePointer (3)[1], 0);
        EXPECT_EQ (mask.getLinePointer (8)[8], 0);
    }

    // Beyond the mask on every side: nothing written outside (checked by the sanitizers).
    SxImageAlphaByte small (3, 3);
    fillPolygonMaskScaled (&small, { { -20, -20 }, { 30, -10 }, { 25, 40 }, { -5, 30 } }, 1.0f);
    EXPECT_EQ (small.getLinePointer (1)[1], 255);
}

TEST (MosaicTiles, ConcurrentCallsAreSerialised)
{
    // Two renders at once: each is a whole mosaic of its own picture (run under the
    // thread sanitizer as well).
    auto a = randomPicture (64, 64, 1, true);
    auto b = randomPicture (64, 64, 2, true);
    auto originalA = copyOf (*a);
    const int before = mosaicinternal::randomCounter();

    std::thread other ([&]
                       { mosaicTiles (b.get(), nullptr, 15, 1, 0.65f, true); });
    mosaicTiles (a.get(), nullptr, 15, 1, 0.65f, true);
    other.join();

    EXPECT_EQ (mosaicinternal::randomCounter() - before, 2 * (49 * 2 + 36));

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_TRUE (a->getPixel (x, y) == black || a->getPixel (x, y) == originalA->getPixel (x, y));
}

TEST (MosaicGrid, EveryTileTypeCoversEachPixelOnce)
{
    const struct
    {
        int type, perCell;
    } types[] = { { 0, 1 }, { 1, 4 }, { 2, 8 }, { 3, 2 } };
    const struct
    {
        int width, height;
        float size;
    } sizes[] = { { 30, 30, 15 }, { 64, 47, 9 }, { 50, 50, 16 }, { 37, 5, 4 }, { 1, 1, 15 }, { 3, 40, 4 } };

    for (const auto& t : types)
        for (const auto& s : sizes)
        {
            auto state = stateOfType (t.type, s.size, 1);
            const MosaicRect whole { 0, 0, s.width, s.height };
            makeGridOfType (t.type, whole, state);
            EXPECT_EQ (state.verticesPerCell, t.perCell);
            EXPECT_EQ (state.stride, (state.columns + 2) * t.perCell);
            ASSERT_EQ (state.vertices.size(), (std::size_t) state.stride * (std::size_t) (state.rows + 2));

            // As made, then with the vertices moved: on a flat picture to their fallbacks and
            // the border, on a noisy one to its strongest pixels.
            auto flat = solidPicture (s.width, s.height, { 255, 90, 90, 90 });
            auto noisy = randomPicture (s.width, s.height, 6, true);
            const SxImageRgbaBytes* moves[] = { nullptr, flat.get(), noisy.get() };
            const auto made = state.vertices;

            for (int pass = 0; pass < 3; ++pass)
            {
                if (moves[pass] != nullptr)
                {
                    state.vertices = made;
                    computeTileGradients (moves[pass], 1.0f, whole, state);
                    localizeGrid (whole, state);
                }

                const auto owners = tileOwners (state, s.width, s.height);

                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        ASSERT_EQ (owners[(std::size_t) (y * s.width + x)].size(), 1u)
                            << "type " << t.type << ", " << s.width << "x" << s.height << " size " << s.size << ", pass " << pass << ", pixel " << x << "," << y;
            }
        }
}

TEST (MosaicTiles, EveryTileTypeFillsItsTilesWithTheirAverage)
{
    const int width = 70, height = 60;
    const MosaicRect whole { 0, 0, width, height };

    for (int type = 0; type < 4; ++type)
    {
        auto picture = randomPicture (width, height, 20 + (unsigned) type, true);
        const auto original = copyOf (*picture);

        // Spacing 8 at size 20: tiles shrink to 0.6, well inside their own pixels. Unsplit.
        auto state = stateOfType (type, 20, 8);
        state.settings.allowSplit = false;
        computeTileGradients (picture.get(), 1.0f, whole, state);
        makeGridOfType (type, whole, state);
        const auto owners = tileOwners (state, width, height);
        const auto tiles = gridTiles (state);

        // Each tile's average over its own pixels, byte by byte in integer division.
        std::vector<std::array<std::int64_t, 5>> sums (tiles.size(), std::array<std::int64_t, 5> {});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                ASSERT_EQ (owners[(std::size_t) (y * width + x)].size(), 1u);
                auto& sum = sums[(std::size_t) owners[(std::size_t) (y * width + x)][0]];
                const auto p = original->getPixel (x, y);
                sum[0] += p.a, sum[1] += p.r, sum[2] += p.g, sum[3] += p.b, sum[4] += 1;
            }

        const auto averageOf = [&sums] (int tile)
        {
            const auto& sum = sums[(std::size_t) tile];
            return SxRgbaPixel ((std::uint8_t) (sum[0] / sum[4]), (std::uint8_t) (sum[1] / sum[4]), (std::uint8_t) (sum[2] / sum[4]), (std::uint8_t) (sum[3] / sum[4]));
        };

        renderTileGrid (picture.get(), nullptr, whole, state);

        int filled = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (picture->getPixel (x, y) != original->getPixel (x, y))
                {
                    ASSERT_EQ (picture->getPixel (x, y), averageOf (owners[(std::size_t) (y * width + x)][0])) << "type " << type << " at " << x << "," << y;
                    ++filled;
                }

        EXPECT_GT (filled, width * height / 5) << "type " << type;

        // Every tile whose centre lies on the picture shows its average there.
        for (std::size_t i = 0; i < tiles.size(); ++i)
        {
            float cx = 0, cy = 0;
            polygonCentroid (tiles[i], cx, cy);
            const int x = (int) cx, y = (int) cy;

            if (cx >= 0 && cy >= 0 && x < width && y < height)
            {
                EXPECT_EQ (picture->getPixel (x, y), averageOf ((int) i)) << "type " << type << ", tile " << i;
            }
        }

        // With silhouette on and splitting allowed the tiles and their halves are opaque
        // black, the grout keeps the picture and the mask receives the tiles.
        auto dark = copyOf (*original);
        SxImageAlphaByte mask (width, height);
        state.settings.silhouette = true;
        state.settings.allowSplit = true;
        renderTileGrid (dark.get(), &mask, whole, state);

        int black = 0, masked = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = dark->getPixel (x, y);
                ASSERT_TRUE (p == SxRgbaPixel (255, 0, 0, 0) || p == original->getPixel (x, y)) << "type " << type << " at " << x << "," << y;
                black += p == SxRgbaPixel (255, 0, 0, 0) ? 1 : 0;

                const auto m = mask.getLinePointer (y)[x];
                ASSERT_TRUE (m == 0 || m == 255);
                masked += m == 255 ? 1 : 0;
            }

        EXPECT_GT (black, width * height / 5) << "type " << type;
        EXPECT_GT (masked, width * height / 5) << "type " << type;
    }
}

TEST (MosaicGrid, RendererSkipsAGridThatDoesNotFitTheTileType)
{
    const struct
    {
        int tileType, gridType; // a grid type of -1: no grid made
    } cases[] = { { 1, 0 }, { 2, 3 }, { 3, 1 }, { 0, 2 }, { 4, 0 }, { -1, 0 }, { 0, -1 }, { 2, -1 } };

    const MosaicRect whole { 0, 0, 30, 30 };

    for (const auto& c : cases)
    {
        auto picture = randomPicture (30, 30, 5, true);
        const auto original = copyOf (*picture);
        auto state = stateOfType (c.tileType, 15, 1);
        computeTileGradients (picture.get(), 1.0f, whole, state);
        if (c.gridType >= 0)
        {
            makeGridOfType (c.gridType, whole, state);
        }

        const int before = mosaicinternal::randomCounter();
        renderTileGrid (picture.get(), nullptr, whole, state);
        EXPECT_EQ (mosaicinternal::randomCounter(), before) << c.tileType << " on " << c.gridType;
        EXPECT_TRUE (samePixels (*picture, *original)) << c.tileType << " on " << c.gridType;
    }
}
