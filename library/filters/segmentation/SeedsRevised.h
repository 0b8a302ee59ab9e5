#pragma once

#include "image/SxImageRgbaBytes.h"

#include <cstdint>
#include <memory>
#include <vector>

// SEEDS Revised superpixels: a regular grid of superpixels whose boundary blocks, then
// boundary pixels, move to a neighbouring superpixel whose colour histogram fits them
// better, level by level from large blocks down to pixels. A picture smaller than one
// top-level block gives one superpixel (every label 0).
namespace corvane
{
class SEEDSRevised
{
public:
    SEEDSRevised (const SxImageRgbaBytes& picture, int numberOfLevels, int minimumBlockWidth, int minimumBlockHeight, int numberOfBins, int neighbourhoodSize, float minimumConfidence);
    // Chooses the levels and the minimum block for the desired count.
    SEEDSRevised (const SxImageRgbaBytes& picture, int desiredNumberOfSuperpixels, int numberOfBins, int neighbourhoodSize, float minimumConfidence);
    virtual ~SEEDSRevised();

    SEEDSRevised (const SEEDSRevised&) = delete;
    SEEDSRevised& operator= (const SEEDSRevised&) = delete;

    // initializeLabels, then initializeHistograms.
    virtual void initialize();
    virtual void iterate (int iterations);

    virtual void updateBlock (int i, int j);
    virtual void updatePixel (int i, int j);
    virtual void resetUpdateFlags();
    virtual float ownBlockIntersection (int i, int j, int superRow, int superColumn);
    virtual float neighbourBlockIntersection (int i, int j, int superRow, int superColumn);
    virtual void moveBlock (int i, int j, int targetRow, int targetColumn, int fromSuperRow, int fromSuperColumn, int toSuperRow, int toSuperColumn, int down, int up, int right, int left);
    // The probability of the pixel's bin in its own superpixel, and in a neighbour's.
    virtual float pixelProbability (int i, int j, int superRow, int superColumn);
    virtual float neighbourPixelProbability (int i, int j, int superRow, int superColumn);
    virtual float pixelMoveGain (int i, int j, int neighbourRow, int neighbourColumn, float ownValue, float neighbourValue);
    virtual void movePixel (int i, int j, int targetRow, int targetColumn, int fromSuperRow, int fromSuperColumn, int toSuperRow, int toSuperColumn, int down, int up, int right, int left);

    void initializeLabels();
    void initializeHistograms();
    void goDownOneLevel();

    // The grid for a desired count: levels 2 .. 12, minimum blocks 2 .. 4 wide and high.
    static void chooseGrid (int width, int height, int desiredCount, int& numberOfLevels, int& minimumBlockWidth, int& minimumBlockHeight);

    int getNumberOfSuperpixels() const noexcept;
    int getCurrentLevel() const noexcept { return currentLevel; }
    int* const* getLabels() noexcept { return labelRows.data(); }
    int getBlockWidth (int level) const noexcept;
    int getBlockHeight (int level) const noexcept;
    int getBlocksAcross (int level) const noexcept;
    int getBlocksDown (int level) const noexcept;
    int getNumberOfLevels() const noexcept { return numberOfLevels; }
    int getMinimumBlockWidth() const noexcept { return minimumBlockWidth; }
    int getMinimumBlockHeight() const noexcept { return minimumBlockHeight; }
    int getSuperpixelsAcross() const noexcept { return superpixelsAcross; }
    int getSuperpixelsDown() const noexcept { return superpixelsDown; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    // The colour bin of a pixel, after initializeHistograms.
    int getBin (int row, int column) const noexcept { return bins[(std::size_t) row * (std::size_t) width + (std::size_t) column]; }
    const SxImageRgbaBytes& getConvertedPicture() const noexcept { return *converted; }

    void setNumberOfLevels (int levelCount) noexcept { numberOfLevels = levelCount; }
    void setMinimumBlockSize (int minimumWidth, int minimumHeight) noexcept
    {
        minimumBlockWidth = minimumWidth;
        minimumBlockHeight = minimumHeight;
    }
    void setMinimumConfidence (float confidence) noexcept { minimumConfidence = confidence; }
    void setNumberOfBins (int binsPerChannel) noexcept { numberOfBins = binsPerChannel; }
    void setNeighbourhoodSize (int size) noexcept { neighbourhoodSize = size; }

protected:
    void setUp (const SxImageRgbaBytes& picture, int numberOfBins, int numberOfLevels, int minimumBlockWidth, int minimumBlockHeight, int neighbourhoodSize, float minimumConfidence);

    int& label (int row, int column) noexcept { return labelRows[(std::size_t) row][column]; }
    std::uint8_t& flag (int row, int column) noexcept { return flags[(std::size_t) row * (std::size_t) width + (std::size_t) column]; }
    int superpixelPixels (int superRow, int superColumn) const noexcept;
    // True while a picture smaller than one top-level block is treated as one superpixel.
    bool isSingleSuperpixel() const noexcept { return singleSuperpixel; }

    bool splitsMovingDown (int i, int j, int down, int up, int right, int left) noexcept;
    bool splitsMovingUp (int i, int j, int down, int up, int right, int left) noexcept;
    bool splitsMovingRight (int i, int j, int down, int up, int right, int left) noexcept;
    bool splitsMovingLeft (int i, int j, int down, int up, int right, int left) noexcept;

    void updateBlocksAndGoDown (int iterations);
    void runPixelPasses (int iterations);
    // The cells of the move-gain window labelled like (i, j) and like (ni, nj).
    void countWindowLabels (int i, int j, int ni, int nj, int& countOwn, int& countNeighbour);

    std::unique_ptr<SxImageRgbaBytes> converted;
    int height = 0, width = 0;
    bool ownsPicture = true;
    int numberOfLevels = 1, minimumBlockWidth = 1, minimumBlockHeight = 1;
    int minimumSizeRatio = 1;
    int neighbourhoodSize = 0;
    float minimumConfidence = 0.0f;
    int numberOfBins = 5;

    int currentLevel = 0, blockWidth = 0, blockHeight = 0, labelsWidth = 0, labelsHeight = 0;
    int superpixelsAcross = 0, superpixelsDown = 0, topBlockWidth = 0, topBlockHeight = 0;
    bool labelsAllocated = false;

    int channelCount = 0, histogramSize = 0;
    bool histogramsAllocated = false;

private:
    // The labels around (i, j): own, up, down, left, right and the four corners.
    struct Around
    {
        int c, u, d, l, r, ul, ur, dl, dr;
    };
    Around around (int i, int j, int down, int up, int right, int left) noexcept;

    // Block histograms of the levels below the top never change: kept as sorted lists of
    // (bin, count), which is what the intersections and moves walk. The top level's
    // histograms are the superpixels' own and change as elements move.
    struct BinCount
    {
        std::int32_t bin, count;
    };

    struct Level
    {
        int across = 0, down = 0;
        std::vector<std::int32_t> pixelCounts;
        std::vector<std::size_t> offsets; // across x down + 1, below the top
        std::vector<BinCount> entries;
    };

    std::vector<int> labelCells;
    std::vector<int*> labelRows;
    std::vector<std::uint8_t> flags;
    std::vector<std::int32_t> bins;
    std::vector<Level> levels;
    std::vector<std::int32_t> superpixelHistograms; // superpixels x histogramSize
    bool singleSuperpixel = false;

    const BinCount* blockBegin (int level, int row, int column) const noexcept;
    const BinCount* blockEnd (int level, int row, int column) const noexcept;
    std::int32_t blockPixels (int level, int row, int column) const noexcept;
    std::int32_t* superpixelHistogram (int superRow, int superColumn) noexcept;
    void moveCommon (int i, int j, int newLabel, int down, int up, int right, int left);

    // An element's label and its four neighbours, down, up, right and left, clamped to the grid.
    struct Neighbours
    {
        int c = 0, down = 0, up = 0, right = 0, left = 0;
        int rows[4] {}, columns[4] {};
    };
    // Clears the element's flag; false when it was not flagged or its four neighbours
    // all share its label.
    bool beginUpdate (int i, int j, int rowCount, int columnCount, Neighbours& n);
    // The neighbour (0 down, 1 up, 2 right, 3 left) of another superpixel whose score beats
    // floor and every other without splitting this one, or -1.
    template <typename Score>
    int bestNeighbourMove (int i, int j, const Neighbours& n, float floor, Score&& score);

    friend class SEEDSRevisedMeanPixels;
};

} // namespace corvane
