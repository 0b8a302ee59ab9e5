/*
 * Segments a picture into superpixels by starting from a regular grid of large blocks and moving
 * ever smaller blocks, then single pixels, across superpixel borders. Labels are set up first,
 * then the histograms, then iterate runs the passes; all stages share the label grid, the update
 * flags and currentLevel. Block contents are kept as fixed sparse lists for each level, while the
 * superpixels have dense histograms and pixel counts that change with each move. The pixel scoring
 * and moving methods are replaced by a derived class that compares means.
 */
#include "library/filters/segmentation/SeedsRevised.h"

#include "library/filters/ColourSpaceConversions.h"
#include "library/filters/FilterRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace corvane
{
namespace
{
    // Powers of two are taken in double precision and truncated before they multiply.
    int powerOfTwo (int exponent) noexcept
    {
        // A negative exponent truncates to 0: an exponent of -1 gives 0.5 and so 0. The block size
        // methods meet this at level 0.
        return (int) std::pow (2.0, (double) exponent);
    }
} // namespace

SEEDSRevised::SEEDSRevised (const SxImageRgbaBytes& picture, int levelCount, int blockW, int blockH, int binCount, int neighbourhood, float confidence)
{
    setUp (picture, binCount, levelCount, blockW, blockH, neighbourhood, confidence);
}

SEEDSRevised::SEEDSRevised (const SxImageRgbaBytes& picture, int desired, int binCount, int neighbourhood, float confidence)
{
    int levelCount = 2, blockW = 2, blockH = 2;
    chooseGrid (picture.getWidth(), picture.getHeight(), desired, levelCount, blockW, blockH);
    setUp (picture, binCount, levelCount, blockW, blockH, neighbourhood, confidence);
}

SEEDSRevised::~SEEDSRevised() = default;

void SEEDSRevised::setUp (const SxImageRgbaBytes& picture, int binCount, int levelCount, int blockW, int blockH, int neighbourhood, float confidence)
{
    numberOfBins = binCount;
    numberOfLevels = levelCount;
    minimumBlockWidth = blockW;
    minimumBlockHeight = blockH;
    neighbourhoodSize = neighbourhood;
    minimumConfidence = confidence;
    ownsPicture = true;
    // A superpixel may give up a block or pixel only while its size divided by that unit is above
    // this ratio, so at 1 it keeps its last one.
    minimumSizeRatio = 1;
    labelsAllocated = histogramsAllocated = false;
    currentLevel = blockWidth = blockHeight = labelsWidth = labelsHeight = 0;
    channelCount = histogramSize = 0;

    // The conversion runs in place on a private copy, so the caller's picture keeps its colours
    // and can be painted on later.
    converted = std::make_unique<SxImageRgbaBytes> (picture.getWidth(), picture.getHeight());
    converted->copyFrom (&picture);
    rgbaImageToLabBytes (converted.get(), converted.get());
    height = converted->getHeight();
    width = converted->getWidth();
}

// Tries block sides from 2 to 4 that differ by at most 1, each with 2 to 12 levels, and keeps the
// grid whose superpixel count is nearest to the wish. For 640 x 480 and 300 wanted, 2 x 2 blocks
// with 5 levels give top blocks of 32 x 32 and 20 * 15 = 300, an error of 0.
void SEEDSRevised::chooseGrid (int pictureWidth, int pictureHeight, int desired, int& levelsOut, int& blockWidthOut, int& blockHeightOut)
{
    bool first = true;
    int bestError = 0;

    for (int w = 2; w <= 4; ++w)
    {
        for (int h = 2; h <= 4; ++h)
        {
            if (std::abs (w - h) > 1)
                continue;

            for (int levelCount = 2; levelCount <= 12; ++levelCount)
            {
                const int scale = powerOfTwo (levelCount - 1);
                // Integer division drops partial blocks just as initializeLabels does, so this is
                // the count the grid will really have. It is 0 when a top block exceeds the
                // picture, which leads to a single superpixel.
                const int count = (pictureWidth / (scale * w)) * (pictureHeight / (scale * h));
                const int error = std::abs (desired - count);

                // The strict comparison keeps the earliest of equal candidates, and first makes
                // sure that the outputs are set at least once.
                if (first || error < bestError)
                {
                    first = false;
                    bestError = error;
                    levelsOut = levelCount;
                    blockWidthOut = w;
                    blockHeightOut = h;
                }
            }
        }
    }
}

int SEEDSRevised::getNumberOfSuperpixels() const noexcept
{
    if (singleSuperpixel)
        return 1;

    const int scale = powerOfTwo (numberOfLevels - 1);
    return (width / (minimumBlockWidth * scale)) * (height / (minimumBlockHeight * scale));
}

int SEEDSRevised::getBlockWidth (int level) const noexcept
{
    return powerOfTwo (level - 1) * minimumBlockWidth;
}

int SEEDSRevised::getBlockHeight (int level) const noexcept
{
    return powerOfTwo (level - 1) * minimumBlockHeight;
}

int SEEDSRevised::getBlocksAcross (int level) const noexcept
{
    // At level 0 the block width comes out as 0; raising it to 1 avoids a division by zero and
    // gives the pixel grid.
    return width / std::max (1, getBlockWidth (level));
}

int SEEDSRevised::getBlocksDown (int level) const noexcept
{
    return height / std::max (1, getBlockHeight (level));
}

void SEEDSRevised::initialize()
{
    initializeLabels();
    initializeHistograms();
}

void SEEDSRevised::initializeLabels()
{
    numberOfLevels = std::max (1, numberOfLevels);
    minimumBlockWidth = std::max (1, minimumBlockWidth);
    minimumBlockHeight = std::max (1, minimumBlockHeight);

    currentLevel = numberOfLevels;
    // Each level doubles the block sides: width 2 with 4 levels makes top blocks 16 wide. A
    // picture 100 wide then has 6 superpixels across, and the 4 columns left over go to the last
    // one on the way down.
    blockWidth = minimumBlockWidth * powerOfTwo (numberOfLevels - 1);
    blockHeight = minimumBlockHeight * powerOfTwo (numberOfLevels - 1);
    labelsWidth = superpixelsAcross = width / blockWidth;
    labelsHeight = superpixelsDown = height / blockHeight;
    topBlockWidth = blockWidth;
    topBlockHeight = blockHeight;

    const auto pixels = (std::size_t) width * (std::size_t) height;
    // Room for one label per pixel from the start. The coarser grids use the top left corner of
    // the same cells, so a descent needs no new storage.
    labelCells.assign (pixels, -1);
    labelRows.resize ((std::size_t) height);
    // These pointers lead into labelCells, so they must be rebuilt whenever that vector is
    // reallocated.
    for (int y = 0; y < height; ++y)
        labelRows[(std::size_t) y] = labelCells.data() + (std::size_t) y * (std::size_t) width;
    flags.assign (pixels, 1);

    // Smaller than one top-level block: one superpixel, labelled 0 at the pixel level.
    singleSuperpixel = superpixelsAcross == 0 || superpixelsDown == 0;
    // Labels are already at pixel resolution here, so the level is set to 0 and no descent
    // follows. iterate returns early in this state.
    if (singleSuperpixel)
    {
        superpixelsAcross = superpixelsDown = 1;
        std::fill (labelCells.begin(), labelCells.end(), 0);
        currentLevel = 0;
        labelsWidth = width;
        labelsHeight = height;
        blockWidth = blockHeight = 1;
        labelsAllocated = true;
        return;
    }

    int next = 0;
    // Labels run row by row, and later code finds a superpixel's row and column by dividing by
    // superpixelsAcross. Renumbering them before the passes end would break that link to the
    // histograms.
    for (int r = 0; r < superpixelsDown; ++r)
        for (int c = 0; c < superpixelsAcross; ++c)
            label (r, c) = next++;

    // At the top each superpixel is one block and has nothing to give away, so work starts one
    // level lower. With a single level this goes straight to pixels.
    goDownOneLevel();
    labelsAllocated = true;
}

void SEEDSRevised::goDownOneLevel()
{
    --currentLevel;

    if (currentLevel > 0)
    {
        const int scale = powerOfTwo (currentLevel - 1);
        const int newColumns = width / (scale * minimumBlockWidth);
        const int newRows = height / (scale * minimumBlockHeight);
        const int oldRows = labelsHeight, oldColumns = labelsWidth;

        // From the end backwards, so the grid splits in place.
        for (int r = oldRows - 1; r >= 0; --r)
        {
            // Block (r, c) is written to rows from 2r and columns from 2c, which lie at or after
            // it, so the cells still to be read, all before it, are not overwritten.
            for (int c = oldColumns - 1; c >= 0; --c)
            {
                const int v = label (r, c);
                // The finer grid can have one row or column more than twice the old count, and the
                // last block takes it. At width 70 with blocks of 8 and then 4, 8 columns become
                // 17, so column 7 covers 14, 15 and 16.
                const int rowEnd = r == oldRows - 1 ? newRows : 2 * r + 2;
                const int columnEnd = c == oldColumns - 1 ? newColumns : 2 * c + 2;

                for (int rr = 2 * r; rr < rowEnd; ++rr)
                    for (int cc = 2 * c; cc < columnEnd; ++cc)
                        label (rr, cc) = v;
            }
        }

        labelsWidth = newColumns;
        labelsHeight = newRows;
        blockWidth = scale * minimumBlockWidth;
        blockHeight = scale * minimumBlockHeight;
    }
    else if (currentLevel == 0)
    {
        const int rows = labelsHeight, columns = labelsWidth;
        // The pixel labels overwrite the cells that hold the block grid, so the grid is copied out
        // before any row is written.
        std::vector<int> blockLabels ((std::size_t) rows * (std::size_t) columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                blockLabels[(std::size_t) (r * columns + c)] = label (r, c);

        filterrows::forEachRow (width, height, [&] (int y)
                                {
            // Pixels past the last whole block join that block: with height 71 and blocks of 2
            // there are 35 rows, and y = 70 gives 35, which is cut to 34.
            const int r = std::min (y / minimumBlockHeight, rows - 1);
            int* row = labelRows[(std::size_t) y];
            for (int x = 0; x < width; ++x)
                row[x] = blockLabels[(std::size_t) (r * columns + std::min (x / minimumBlockWidth, columns - 1))]; });

        labelsWidth = width;
        labelsHeight = height;
        blockWidth = blockHeight = 1;
    }
}

// Quantises the colours, then builds the block contents from the smallest blocks upwards. It reads
// the superpixel grid, the clamped block sizes and singleSuperpixel, so initializeLabels must have
// run.
void SEEDSRevised::initializeHistograms()
{
    channelCount = 3;
    numberOfBins = std::max (1, numberOfBins);
    histogramSize = (int) std::pow ((double) numberOfBins, 3.0);

    // Quantisation from a sample of one pixel in 25.
    std::array<std::array<int, 256>, 3> cumulative {};
    int n = 0;
    for (int y = 0; y < height; y += 5)
    {
        const auto* row = converted->getLinePointer (y);
        for (int x = 0; x < width; x += 5)
        {
            ++cumulative[0][row[x].r];
            ++cumulative[1][row[x].g];
            ++cumulative[2][row[x].b];
            ++n;
        }
    }

    // Running totals turn each channel value into its rank in the sample, so that bins hold
    // roughly equal shares of the sampled pixels rather than equal ranges of values.
    for (auto& h : cumulative)
        for (std::size_t v = 1; v < 256; ++v)
            h[v] += h[v - 1];

    // A rank is at most n, and counting n + 1 keeps n / step below the number of bins. With 400
    // samples and 5 bins the step is 81 and the highest bin 400 / 81 = 4; a step of 80 would give
    // 5, which is out of range.
    const int step = (int) std::ceil ((double) (n + 1) / (double) numberOfBins);
    const int nb = numberOfBins;

    bins.assign ((std::size_t) width * (std::size_t) height, 0);
    filterrows::forEachRow (width, height, [&] (int y)
                            {
        const auto* row = converted->getLinePointer (y);
        std::int32_t* out = bins.data() + (std::size_t) y * (std::size_t) width;
        // The three channel bins are the digits of one number in base nb: with 5 bins, 2, 0 and 4
        // give (2 * 5 + 0) * 5 + 4 = 54.
        for (int x = 0; x < width; ++x)
            out[x] = ((cumulative[0][row[x].r] / step) * nb + cumulative[1][row[x].g] / step) * nb + cumulative[2][row[x].b] / step; });

    levels.clear();
    // Index k here is the block grid of currentLevel k + 1, and the last index stands for the
    // superpixels themselves.
    const int top = singleSuperpixel ? 0 : numberOfLevels - 1;
    levels.resize ((std::size_t) top + 1);

    // Level 0: blocks of pixels, the last block row and column reaching the edges.
    for (int k = 0; k <= top; ++k)
    {
        auto& level = levels[(std::size_t) k];
        if (singleSuperpixel)
        {
            level.across = level.down = 1;
        }
        else
        {
            const int scale = powerOfTwo (k);
            level.across = width / (minimumBlockWidth * scale);
            level.down = height / (minimumBlockHeight * scale);
        }
        level.pixelCounts.assign ((std::size_t) level.across * (std::size_t) level.down, 0);
    }

    const auto& level0 = levels[0];
    const int blockW = singleSuperpixel ? width : minimumBlockWidth;
    const int blockH = singleSuperpixel ? height : minimumBlockHeight;

    // The children of block (r, c) at the level below: rows 2r, 2r + 1 and, for the last
    // row, 2r + 2 when it exists; columns likewise.
    const auto childRange = [] (int index, int count, int childCount, int& begin, int& end)
    {
        begin = 2 * index;
        end = std::min (2 * index + 2, childCount);
        // This must match how goDownOneLevel hands out the odd row or column, or the counts would
        // no longer agree with the labels. For index 7 of 8 with 17 children the range is 14 up to
        // but not including 17.
        if (index == count - 1 && 2 * index + 2 < childCount)
            end = 2 * index + 3;
    };

    // Sorted (bin, count) lists of one level's blocks, block rows over the cores. collect
    // gives a block's entries in any order, bins repeated; they are merged by bin.
    const auto buildSparse = [&] (Level& level, auto&& collect)
    {
        // Each block row fills its own buffers, so rows can be built independently and are joined
        // in order afterwards.
        std::vector<std::vector<BinCount>> rowEntries ((std::size_t) level.down);
        std::vector<std::vector<std::size_t>> rowSizes ((std::size_t) level.down);

        filterrows::forEachRow (level.across, level.down, [&] (int r)
                                {
            std::vector<BinCount> scratch;
            auto& entries = rowEntries[(std::size_t) r];
            for (int c = 0; c < level.across; ++c)
            {
                scratch.clear();
                level.pixelCounts[(std::size_t) (r * level.across + c)] = collect (r, c, scratch);
                std::sort (scratch.begin(), scratch.end(), [] (const BinCount& a, const BinCount& b)
                           { return a.bin < b.bin; });
                const auto before = entries.size();
                // Sorting has put equal bins side by side, and each run becomes one entry: (3, 1),
                // (3, 2), (7, 1) is stored as (3, 3), (7, 1).
                for (std::size_t i = 0; i < scratch.size();)
                {
                    std::size_t j = i;
                    std::int32_t sum = 0;
                    while (j < scratch.size() && scratch[j].bin == scratch[i].bin)
                        sum += scratch[j++].count;
                    entries.push_back ({ scratch[i].bin, sum });
                    i = j;
                }
                rowSizes[(std::size_t) r].push_back (entries.size() - before);
            } });

        std::size_t total = 0;
        for (const auto& row : rowEntries)
            total += row.size();

        // One offset more than there are blocks, so that a block's end is the next block's start:
        // sizes 4, 2 and 5 give 0, 4, 6, 11.
        level.offsets.assign (1, 0);
        level.offsets.reserve ((std::size_t) level.across * (std::size_t) level.down + 1);
        level.entries.clear();
        level.entries.reserve (total);
        for (int r = 0; r < level.down; ++r)
        {
            for (const auto size : rowSizes[(std::size_t) r])
                level.offsets.push_back (level.offsets.back() + size);
            level.entries.insert (level.entries.end(), rowEntries[(std::size_t) r].begin(), rowEntries[(std::size_t) r].end());
            // The row's buffer is released as soon as it is copied, which limits how long both
            // copies are held.
            rowEntries[(std::size_t) r] = {};
        }
    };

    // The pixels of a level-0 block, one entry each.
    const auto collectPixels = [&] (int r, int c, std::vector<BinCount>& out)
    {
        const int y0 = r * blockH, y1 = r == level0.down - 1 ? height : (r + 1) * blockH;
        const int x0 = c * blockW, x1 = c == level0.across - 1 ? width : (c + 1) * blockW;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                out.push_back ({ bins[(std::size_t) y * (std::size_t) width + (std::size_t) x], 1 });
        return (std::int32_t) ((y1 - y0) * (x1 - x0));
    };

    const auto& topLevel = levels[(std::size_t) top];
    // Superpixels get a full array of bins because moves add and subtract at arbitrary bins; the
    // sparse lists below belong to fixed blocks and stay as built.
    superpixelHistograms.assign ((std::size_t) topLevel.across * (std::size_t) topLevel.down * (std::size_t) histogramSize, 0);

    // With one level, or one superpixel, no smaller blocks exist to be moved, so the histograms
    // are filled directly from the pixels.
    if (top == 0)
    {
        auto& level = levels[0];
        std::vector<BinCount> scratch;
        for (int r = 0; r < level.down; ++r)
            for (int c = 0; c < level.across; ++c)
            {
                scratch.clear();
                level.pixelCounts[(std::size_t) (r * level.across + c)] = collectPixels (r, c, scratch);
                std::int32_t* h = superpixelHistogram (r, c);
                for (const auto& e : scratch)
                    h[e.bin] += e.count;
            }
    }
    else
    {
        buildSparse (levels[0], collectPixels);

        for (int k = 0; k < top; ++k)
        {
            const auto& lower = levels[(std::size_t) k];
            auto& upper = levels[(std::size_t) k + 1];

            // An upper block is the union of its children, so their lists are joined and the
            // pixels are not visited again. Bins may repeat until the caller merges or adds them.
            const auto collectChildren = [&, k] (int r, int c, std::vector<BinCount>& out)
            {
                int r0, r1, c0, c1;
                childRange (r, upper.down, lower.down, r0, r1);
                childRange (c, upper.across, lower.across, c0, c1);
                std::int32_t pixels = 0;
                for (int rr = r0; rr < r1; ++rr)
                    for (int cc = c0; cc < c1; ++cc)
                    {
                        pixels += lower.pixelCounts[(std::size_t) (rr * lower.across + cc)];
                        out.insert (out.end(), blockBegin (k, rr, cc), blockEnd (k, rr, cc));
                    }
                return pixels;
            };

            // Levels below the top stay sparse; the top one goes into the dense superpixel
            // histograms instead, and its own entry list stays empty.
            if (k + 1 < top)
            {
                buildSparse (upper, collectChildren);
                continue;
            }

            std::vector<BinCount> scratch;
            for (int r = 0; r < upper.down; ++r)
                for (int c = 0; c < upper.across; ++c)
                {
                    scratch.clear();
                    upper.pixelCounts[(std::size_t) (r * upper.across + c)] = collectChildren (r, c, scratch);
                    std::int32_t* h = superpixelHistogram (r, c);
                    for (const auto& e : scratch)
                        h[e.bin] += e.count;
                }
        }
    }

    histogramsAllocated = true;
}

const SEEDSRevised::BinCount* SEEDSRevised::blockBegin (int level, int row, int column) const noexcept
{
    const auto& l = levels[(std::size_t) level];
    return l.entries.data() + l.offsets[(std::size_t) (row * l.across + column)];
}

const SEEDSRevised::BinCount* SEEDSRevised::blockEnd (int level, int row, int column) const noexcept
{
    const auto& l = levels[(std::size_t) level];
    return l.entries.data() + l.offsets[(std::size_t) (row * l.across + column) + 1];
}

std::int32_t SEEDSRevised::blockPixels (int level, int row, int column) const noexcept
{
    const auto& l = levels[(std::size_t) level];
    return l.pixelCounts[(std::size_t) (row * l.across + column)];
}

std::int32_t* SEEDSRevised::superpixelHistogram (int superRow, int superColumn) noexcept
{
    return superpixelHistograms.data() + (std::size_t) (superRow * superpixelsAcross + superColumn) * (std::size_t) histogramSize;
}

int SEEDSRevised::superpixelPixels (int superRow, int superColumn) const noexcept
{
    // The top level's counts start as block sizes and are then changed by every move, unlike those
    // of the lower levels.
    return levels.back().pixelCounts[(std::size_t) (superRow * superpixelsAcross + superColumn)];
}

void SEEDSRevised::iterate (int iterations)
{
    if (! labelsAllocated || ! histogramsAllocated || singleSuperpixel)
        return;

    updateBlocksAndGoDown (iterations);
    runPixelPasses (iterations);
}

// Settles the labels on one block grid, then splits it for the next. On return the labels are at
// pixel level, even with 0 iterations, as the descent does not depend on the passes.
void SEEDSRevised::updateBlocksAndGoDown (int iterations)
{
    while (currentLevel > 0)
    {
        // The grid has a new size after each descent, so all of its cells must be looked at
        // afresh.
        resetUpdateFlags();
        for (int pass = 0; pass < iterations; ++pass)
            for (int i = 0; i < labelsHeight; ++i)
                for (int j = 0; j < labelsWidth; ++j)
                    updateBlock (i, j);

        goDownOneLevel();
    }
}

void SEEDSRevised::runPixelPasses (int iterations)
{
    resetUpdateFlags();
    for (int pass = 0; pass < 2 * iterations; ++pass)
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j)
                updatePixel (i, j);
}

void SEEDSRevised::resetUpdateFlags()
{
    // Flags keep the picture's width as row length on every grid, and only the part covered by the
    // current grid is raised.
    for (int i = 0; i < labelsHeight; ++i)
        std::fill_n (flags.data() + (std::size_t) i * (std::size_t) width, labelsWidth, (std::uint8_t) 1);
}

// A value read beyond the picture is -1, which no label equals. The edges are the
// picture's, also on the block grid.
SEEDSRevised::Around SEEDSRevised::around (int i, int j, int down, int up, int right, int left) noexcept
{
    const bool top = i == 0, bottom = i == height - 1;
    const bool leftEdge = j == 0, rightEdge = j == width - 1;

    Around a;
    a.c = label (i, j);
    a.u = top ? -1 : label (up, j);
    a.d = bottom ? -1 : label (down, j);
    a.l = leftEdge ? -1 : label (i, left);
    a.r = rightEdge ? -1 : label (i, right);
    a.ul = top || leftEdge ? -1 : label (up, left);
    a.ur = top || rightEdge ? -1 : label (up, right);
    a.dl = bottom || leftEdge ? -1 : label (down, left);
    a.dr = bottom || rightEdge ? -1 : label (down, right);
    return a;
}

// Tells whether giving the cell to the label below would cut its superpixel locally. That happens
// when left and right belong to it but up does not, or when two adjoining sides belong to it but
// the corner between them does not, since the cell is then their only link within the 3 x 3
// window. The other three directions apply the same test, turned.
bool SEEDSRevised::splitsMovingDown (int i, int j, int down, int up, int right, int left) noexcept
{
    const auto a = around (i, j, down, up, right, left);
    return (a.u != a.c && a.l == a.c && a.r == a.c) || (a.ul != a.c && a.u == a.c && a.l == a.c) || (a.ur != a.c && a.u == a.c && a.r == a.c);
}

bool SEEDSRevised::splitsMovingUp (int i, int j, int down, int up, int right, int left) noexcept
{
    const auto a = around (i, j, down, up, right, left);
    return (a.d != a.c && a.l == a.c && a.r == a.c) || (a.dl != a.c && a.l == a.c && a.d == a.c) || (a.dr != a.c && a.d == a.c && a.r == a.c);
}

bool SEEDSRevised::splitsMovingRight (int i, int j, int down, int up, int right, int left) noexcept
{
    const auto a = around (i, j, down, up, right, left);
    return (a.l != a.c && a.u == a.c && a.d == a.c) || (a.ul != a.c && a.u == a.c && a.l == a.c) || (a.dl != a.c && a.l == a.c && a.d == a.c);
}

bool SEEDSRevised::splitsMovingLeft (int i, int j, int down, int up, int right, int left) noexcept
{
    const auto a = around (i, j, down, up, right, left);
    return (a.r != a.c && a.u == a.c && a.d == a.c) || (a.ur != a.c && a.u == a.c && a.r == a.c) || (a.dr != a.c && a.r == a.c && a.d == a.c);
}

// Lowers the cell's flag and gathers its neighbours; false means that there is nothing to decide.
// The flag stays down until a move at or beside the cell raises it, so later passes skip settled
// areas.
bool SEEDSRevised::beginUpdate (int i, int j, int rowCount, int columnCount, Neighbours& n)
{
    if (flag (i, j) != 1)
        return false;
    flag (i, j) = 0;

    // At the border the neighbour becomes the cell itself. It then carries the same label and
    // drops out as a target.
    n.down = std::min (i + 1, rowCount - 1);
    n.up = std::max (i - 1, 0);
    n.right = std::min (j + 1, columnCount - 1);
    n.left = std::max (j - 1, 0);
    n.c = label (i, j);

    // The order down, up, right, left is relied on by bestNeighbourMove, which picks the split
    // test by index.
    const int rows[4] = { n.down, n.up, i, i };
    const int columns[4] = { j, j, n.right, n.left };
    bool allSame = true;

    for (int k = 0; k < 4; ++k)
    {
        n.rows[k] = rows[k];
        n.columns[k] = columns[k];
        allSame = allSame && label (rows[k], columns[k]) == n.c;
    }

    return ! allSame;
}

// Returns the index of the neighbour whose label scores highest, or -1 when none qualifies. A
// score must exceed both floor and 0, and on a tie the earlier direction wins. Moves that would
// cut the superpixel are not scored.
template <typename Score>
int SEEDSRevised::bestNeighbourMove (int i, int j, const Neighbours& n, float floor, Score&& score)
{
    float best = 0.0f;
    int target = -1;

    for (int k = 0; k < 4; ++k)
    {
        const int nl = label (n.rows[k], n.columns[k]);
        if (nl == n.c)
            continue;

        const bool splits = k == 0   ? splitsMovingDown (i, j, n.down, n.up, n.right, n.left)
                            : k == 1 ? splitsMovingUp (i, j, n.down, n.up, n.right, n.left)
                            : k == 2 ? splitsMovingRight (i, j, n.down, n.up, n.right, n.left)
                                     : splitsMovingLeft (i, j, n.down, n.up, n.right, n.left);
        if (splits)
            continue;

        const float v = score (k, nl);
        if (v > floor && v > best)
        {
            best = v;
            target = k;
        }
    }

    return target;
}

void SEEDSRevised::updateBlock (int i, int j)
{
    Neighbours n;
    if (! beginUpdate (i, j, labelsHeight, labelsWidth, n))
        return;

    const int sr = n.c / superpixelsAcross, sc = n.c % superpixelsAcross;
    const int level = currentLevel - 1;
    // Integer division: for a block of 16 pixels, a superpixel of 31 gives 1 and is left alone,
    // while 32 gives 2 and goes on. This also keeps the divisor ns - nb in ownBlockIntersection
    // above 0.
    if (superpixelPixels (sr, sc) / blockPixels (level, i, j) <= minimumSizeRatio)
        return;

    const float own = ownBlockIntersection (i, j, sr, sc);
    // Passing the own score plus the confidence as floor means that a neighbour must fit better by
    // more than that margin.
    const int target = bestNeighbourMove (i, j, n, minimumConfidence + own, [&] (int, int nl)
                                          { return neighbourBlockIntersection (i, j, nl / superpixelsAcross, nl % superpixelsAcross); });

    if (target >= 0)
    {
        const int tl = label (n.rows[target], n.columns[target]);
        moveBlock (i, j, n.rows[target], n.columns[target], sr, sc, tl / superpixelsAcross, tl % superpixelsAcross, n.down, n.up, n.right, n.left);
    }
}

// Compares the block with the rest of its superpixel by taking the block's pixels out first;
// otherwise it would partly be matched with itself. With b = 4 of 16 and sk = 10 of 48, the bin
// adds min(4 / 16, 6 / 32) = 0.1875.
float SEEDSRevised::ownBlockIntersection (int i, int j, int sr, int sc)
{
    const int level = currentLevel - 1;
    const auto nb = blockPixels (level, i, j);
    const auto ns = superpixelPixels (sr, sc);
    const std::int32_t* s = superpixelHistogram (sr, sc);
    float sum = 0.0f;

    for (auto* e = blockBegin (level, i, j); e != blockEnd (level, i, j); ++e)
    {
        const auto b = e->count, sk = s[e->bin];
        // When the block holds all of the superpixel's pixels in a bin, the rest has none there
        // and the bin would add 0.
        if (b > 0 && b < sk)
            sum += std::min ((float) b / (float) nb, (float) (sk - b) / (float) (ns - nb));
    }

    return sum;
}

// Histogram intersection with a superpixel that does not contain the block, so nothing is
// subtracted. Bins missing from the block would add 0, so walking its sparse list is enough.
float SEEDSRevised::neighbourBlockIntersection (int i, int j, int sr, int sc)
{
    const int level = currentLevel - 1;
    const auto nb = blockPixels (level, i, j);
    const auto ns = superpixelPixels (sr, sc);
    const std::int32_t* s = superpixelHistogram (sr, sc);
    float sum = 0.0f;

    for (auto* e = blockBegin (level, i, j); e != blockEnd (level, i, j); ++e)
    {
        const auto b = e->count, sk = s[e->bin];
        if (b > 0 && sk > 0)
            sum += std::min ((float) sk / (float) ns, (float) b / (float) nb);
    }

    return sum;
}

void SEEDSRevised::moveCommon (int i, int j, int newLabel, int down, int up, int right, int left)
{
    label (i, j) = newLabel;
    flag (i, j) = 1;

    const int rows[4] = { down, up, i, i };
    const int columns[4] = { j, j, right, left };
    // Neighbours with another label now face a changed border and must be examined again. Those
    // that share the new label are not raised, nor does a clamped neighbour matter, being the cell
    // itself.
    for (int n = 0; n < 4; ++n)
        if (label (rows[n], columns[n]) != newLabel)
            flag (rows[n], columns[n]) = 1;
}

void SEEDSRevised::moveBlock (int i, int j, int ti, int tj, int fr, int fc, int tr, int tc, int down, int up, int right, int left)
{
    const int level = currentLevel - 1;
    const auto nb = blockPixels (level, i, j);
    auto& counts = levels.back().pixelCounts;
    // Counts and histograms move by the same block, so each histogram still sums to its
    // superpixel's count, which the scores use as divisor.
    counts[(std::size_t) (fr * superpixelsAcross + fc)] -= nb;
    counts[(std::size_t) (tr * superpixelsAcross + tc)] += nb;

    std::int32_t* from = superpixelHistogram (fr, fc);
    std::int32_t* to = superpixelHistogram (tr, tc);
    for (auto* e = blockBegin (level, i, j); e != blockEnd (level, i, j); ++e)
    {
        from[e->bin] -= e->count;
        to[e->bin] += e->count;
    }

    moveCommon (i, j, label (ti, tj), down, up, right, left);
}

// Same course as updateBlock for one pixel, but the scores come from virtual methods, so a derived
// class can change the measure and keep the split test and flags.
void SEEDSRevised::updatePixel (int i, int j)
{
    Neighbours n;
    if (! beginUpdate (i, j, height, width, n))
        return;

    const int sr = n.c / superpixelsAcross, sc = n.c % superpixelsAcross;
    // The last pixel is not given away, so no count falls to 0 and the divisions by it stay
    // defined.
    if (superpixelPixels (sr, sc) <= minimumSizeRatio)
        return;

    const float own = pixelProbability (i, j, sr, sc);
    const int target = bestNeighbourMove (i, j, n, 0.0f, [&] (int k, int nl)
                                          {
        const float p = neighbourPixelProbability (i, j, nl / superpixelsAcross, nl % superpixelsAcross);
        return pixelMoveGain (i, j, n.rows[k], n.columns[k], own, p); });

    if (target >= 0)
    {
        const int tl = label (n.rows[target], n.columns[target]);
        movePixel (i, j, n.rows[target], n.columns[target], sr, sc, tl / superpixelsAcross, tl % superpixelsAcross, n.down, n.up, n.right, n.left);
    }
}

// Share of the superpixel's pixels that fall into this pixel's bin: 30 of 120 gives 0.25. For its
// own superpixel the pixel itself is counted too.
float SEEDSRevised::pixelProbability (int i, int j, int sr, int sc)
{
    return (float) superpixelHistogram (sr, sc)[getBin (i, j)] / (float) superpixelPixels (sr, sc);
}

float SEEDSRevised::neighbourPixelProbability (int i, int j, int sr, int sc)
{
    // The qualified call bypasses virtual dispatch, so overriding pixelProbability alone does not
    // alter the neighbour's value.
    return SEEDSRevised::pixelProbability (i, j, sr, sc);
}

void SEEDSRevised::countWindowLabels (int i, int j, int ni, int nj, int& countOwn, int& countNeighbour)
{
    const int n = neighbourhoodSize;
    // The window is the box around both cells, widened by n and cut at the grid's edges; the upper
    // bounds are exclusive. For rows 10 and 11, the same column and n = 1 it has 4 x 3 cells.
    const int r0 = std::max (std::min (i, ni) - n, 0), r1 = std::min (std::max (i, ni) + 1 + n, labelsHeight);
    const int c0 = std::max (std::min (j, nj) - n, 0), c1 = std::min (std::max (j, nj) + 1 + n, labelsWidth);
    const int ownLabel = label (i, j), neighbourLabel = label (ni, nj);
    countOwn = countNeighbour = 0;

    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
        {
            const int v = label (r, c);
            countOwn += v == ownLabel ? 1 : 0;
            countNeighbour += v == neighbourLabel ? 1 : 0;
        }
}

float SEEDSRevised::pixelMoveGain (int i, int j, int ni, int nj, float own, float neighbour)
{
    if (neighbourhoodSize > 0)
    {
        int countOwn, countNeighbour;
        countWindowLabels (i, j, ni, nj, countOwn, countNeighbour);
        // Weighting by the counts smooths borders: 0.2 with 6 own cells gives 1.2 and 0.3 with 3
        // neighbour cells gives 0.9, so the pixel stays although its bare probability is higher
        // next door.
        own *= (float) countOwn;
        neighbour *= (float) countNeighbour;
    }

    return neighbour - own;
}

void SEEDSRevised::movePixel (int i, int j, int ti, int tj, int fr, int fc, int tr, int tc, int down, int up, int right, int left)
{
    auto& counts = levels.back().pixelCounts;
    --counts[(std::size_t) (fr * superpixelsAcross + fc)];
    ++counts[(std::size_t) (tr * superpixelsAcross + tc)];

    const int bin = getBin (i, j);
    // The bin depends only on the pixel's colour, so the same index is lowered in one histogram
    // and raised in the other.
    --superpixelHistogram (fr, fc)[bin];
    ++superpixelHistogram (tr, tc)[bin];

    moveCommon (i, j, label (ti, tj), down, up, right, left);
}

} // namespace corvane
