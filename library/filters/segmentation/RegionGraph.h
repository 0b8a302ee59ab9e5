#pragma once

#include "image/SxImageRgbaBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// Regions of a label picture (one colour per region) with their pixels and neighbours,
// and the palette mosaic built on them.
namespace corvane
{
struct RegionPoint
{
    int x = 0, y = 0;
};

using RegionPalette = std::vector<SxRgbaPixel>;

class Region
{
public:
    Region() = default;
    explicit Region (int newLabel) : label (newLabel) {}

    void addPoint (int x, int y) { points.push_back ({ x, y }); }
    void getBounds (int& x, int& y, int& width, int& height) const;

    float meanRed = 0.0f, meanGreen = 0.0f, meanBlue = 0.0f;
    int label = 0;
    std::vector<RegionPoint> points;
};

class RegionGraph
{
public:
    using NeighbourMap = std::map<int, std::vector<int>>;

    // R x 65536 + G x 256 + B + 1, white keyed as (254, 254, 254).
    static int labelKey (SxRgbaPixel p) noexcept;

    // The label picture is only read.
    bool buildFromLabelPicture (const SxImageRgbaBytes& labelPicture);
    // Neighbour lists keyed by label key, the white rule applied to neighbours too.
    void buildNeighbourLists (const SxImageRgbaBytes& labelPicture);

    // The smaller region joins the larger; on equal sizes labelB's joins labelA's.
    void mergeRegions (int labelA, int labelB);
    void mergeUniformNeighbours (const SxImageRgbaBytes& labelPicture);

    bool isRegionUniform (const SxImageRgbaBytes& picture, int label) const;
    bool isColourUniformIn (const SxImageRgbaBytes& picture, const Region& region, int label) const;
    // colour is R x 65536 + G x 256 + B; true for an empty list.
    static bool allPointsHaveColour (const SxImageRgbaBytes& picture, int colour, const std::vector<RegionPoint>& points);

    void sortLabelsBySize();
    void computeMeans (const SxImageRgbaBytes& picture);
    void snapMeansToPalette (const RegionPalette& palette);
    void mergeAndPaint (SxImageRgbaBytes& outputPicture, const RegionPalette& palette, bool paint, bool mergeByColour);

    Region* getRegion (int label) const;
    // An empty list for a label without one.
    std::vector<int> getNeighbours (int label) const;
    NeighbourMap::iterator findNeighbourEntry (int label) { return neighbours.find (label); }
    NeighbourMap::iterator neighbourEnd() noexcept { return neighbours.end(); }
    void setNeighbours (int label, std::vector<int> list);
    void removeNeighbours (int label) { neighbours.erase (label); }

    const std::vector<int>& getLabels() const noexcept { return labels; }
    std::size_t getRegionCount() const noexcept { return index.size(); }
    // The regions in the order they were made.
    std::vector<Region*> getRegionsInOrder() const;

private:
    // Insertion order matters to the merge by colour; erased slots stay null.
    std::vector<std::unique_ptr<Region>> regions;
    std::unordered_map<int, std::size_t> index; // label -> slot in regions
    std::vector<int> labels;
    NeighbourMap neighbours;

    Region& addRegion (int label);
    void eraseRegion (int label);
};

// Builds the graph of the label picture into result, clears the output and seeds the
// runtime generator; with a palette, measures the regions in the colour picture, snaps
// them to the palette and merges or paints them.
void buildPaletteMosaic (RegionGraph& result, const SxImageRgbaBytes& colourPicture, SxImageRgbaBytes& outputPicture, const SxImageRgbaBytes& labelPicture, const RegionPalette& palette, bool paint, bool mergeByColour, unsigned seed);
void paletteMosaic (RegionGraph& result, const SxImageRgbaBytes& labelPicture, const SxImageRgbaBytes& colourPicture, SxImageRgbaBytes& outputPicture, const RegionPalette& palette, bool paint, bool mergeByColour, unsigned seed);

// Small operations of the region code.
void boundsOfPoints (const std::vector<RegionPoint>& points, int& x, int& y, int& width, int& height);

struct OrderedPair
{
    OrderedPair (int a, int b) : first (std::min (a, b)), second (std::max (a, b)) {}
    int first, second;
};

// Colours as red, green, blue floats 0 .. 255; true when the first is brighter.
bool compareByPerceivedBrightness (const float* first, const float* second);
std::vector<float> consecutiveDifferences (const std::vector<float>& values);
// Points packed as x in the low and y in the high 16 bits.
std::vector<std::uint32_t> neighboursOfPackedPoint (std::uint32_t point, int width, int height);
// (0, 0) for a mask with no set pixel.
void maskCentroid (const std::uint8_t* mask, int width, int height, unsigned& x, unsigned& y);
void sortPairsByFirst (std::vector<std::pair<int, int>>& pairs, bool descending);
// Adler-32 from a running value; null data gives 1; with strict a result of 0 is -1.
std::uint32_t adler32Checksum (std::uint32_t value, const std::uint8_t* data, std::size_t length, bool strict);

// Flattens the picture into watershed regions (the colour watershed with a marker
// threshold of 10 and the smoothing as its blur); small pictures are left unchanged.
void segmentPictureByWatershed (SxImageRgbaBytes* picture, float smoothing);

} // namespace corvane
