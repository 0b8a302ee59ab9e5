/*
 * Groups the pixels of a label picture into regions by colour key, records which regions touch,
 * and can merge, recolour and paint them. Building fills four linked stores: region slots, an
 * index from label to slot, a label list and neighbour lists; merging two regions updates all four
 * together. For the mosaic the means are measured first, then replaced by the nearest palette
 * colours, and only then compared with the palette for merging and painting. The remaining
 * functions are separate helpers for points, masks, pairs and checksums, plus a call into the
 * watershed filter.
 */
#include "library/filters/segmentation/RegionGraph.h"

#include "library/filters/CImgBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace corvane
{
namespace
{
    // Alpha is left out, so pixels that differ only in alpha count as the same colour.
    int colourOf (SxRgbaPixel p) noexcept
    {
        return p.r * 65536 + p.g * 256 + p.b;
    }

    // Keeps the order of the rest and does nothing when the value is absent. Removing one entry is
    // enough because label and neighbour lists are built without duplicates.
    void removeFirst (std::vector<int>& list, int value)
    {
        const auto it = std::find (list.begin(), list.end(), value);
        if (it != list.end())
            list.erase (it);
    }
} // namespace

// Recomputed from the points on each call, so it stays right after a merge but costs a pass over
// the region.
void Region::getBounds (int& x, int& y, int& width, int& height) const
{
    boundsOfPoints (points, x, y, width, height);
}

int RegionGraph::labelKey (SxRgbaPixel p) noexcept
{
    // White takes the key of (254, 254, 254), 16711423, so pixels of these two colours end up in
    // one region. The + 1 makes black 1, so 0 is no pixel's key.
    if (p.r == 255 && p.g == 255 && p.b == 255)
        return 254 * 65536 + 254 * 256 + 254 + 1;
    return colourOf (p) + 1;
}

Region& RegionGraph::addRegion (int label)
{
    // The slot number is the size before the push. Callers look the label up first, because a
    // second region under the same label would take over its index entry.
    index[label] = regions.size();
    regions.push_back (std::make_unique<Region> (label));
    return *regions.back();
}

void RegionGraph::eraseRegion (int label)
{
    const auto it = index.find (label);
    if (it == index.end())
        return;

    // The slot is emptied but kept, since removing it would shift the slot numbers stored in the
    // index for later regions.
    regions[it->second].reset();
    index.erase (it);
}

// Gives null for a label that was never added or has been merged away. The graph keeps ownership,
// and the pointer ends with the region, for example when a merge absorbs it.
Region* RegionGraph::getRegion (int label) const
{
    const auto it = index.find (label);
    return it == index.end() ? nullptr : regions[it->second].get();
}

std::vector<Region*> RegionGraph::getRegionsInOrder() const
{
    std::vector<Region*> out;
    for (const auto& r : regions)
        if (r != nullptr)
            out.push_back (r.get());
    return out;
}

bool RegionGraph::buildFromLabelPicture (const SxImageRgbaBytes& labelPicture)
{
    regions.clear();
    index.clear();
    labels.clear();
    neighbours.clear();

    Region* last = nullptr;
    int lastKey = 0;

    for (int y = 0; y < labelPicture.getHeight(); ++y)
    {
        const auto* row = labelPicture.getLinePointer (y);
        for (int x = 0; x < labelPicture.getWidth(); ++x)
        {
            const int key = labelKey (row[x]);
            // Looks the region up only when the key changes, so a run of equal pixels costs one
            // lookup. The kept pointer survives growth of the slot vector because each region is
            // allocated on its own.
            if (last == nullptr || key != lastKey)
            {
                last = getRegion (key);
                if (last == nullptr)
                    last = &addRegion (key);
                lastKey = key;
            }
            last->addPoint (x, y);
        }
    }

    // No slot is null here, as nothing has been erased since the stores were cleared.
    for (const auto& r : regions)
        labels.push_back (r->label);
    std::sort (labels.begin(), labels.end());

    // Needs the finished label list, because neighbour lists are stored only for the labels in it.
    buildNeighbourLists (labelPicture);
    return true;
}

void RegionGraph::buildNeighbourLists (const SxImageRgbaBytes& labelPicture)
{
    const int width = labelPicture.getWidth(), height = labelPicture.getHeight();
    std::unordered_map<int, std::vector<int>> found;
    std::vector<int>* list = nullptr;
    int listKey = 0;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const int c = labelKey (labelPicture.getLinePointer (y)[x]);
            if (list == nullptr || c != listKey)
            {
                // The pointer stays valid while more keys are added: an unordered_map doesn't move
                // its elements when it rehashes.
                list = &found[c];
                listKey = c;
            }

            // Visits up to eight surrounding pixels, so regions touching only at a corner are
            // neighbours too. Each pixel of a touching pair sees the other, which makes the lists
            // mutual; mergeRegions relies on that.
            for (int dy = -1; dy <= 1; ++dy)
            {
                if (y + dy < 0 || y + dy >= height)
                    continue;

                const auto* row = labelPicture.getLinePointer (y + dy);
                for (int dx = -1; dx <= 1; ++dx)
                {
                    if ((dx == 0 && dy == 0) || x + dx < 0 || x + dx >= width)
                        continue;

                    const int n = labelKey (row[x + dx]);
                    if (n != c && std::find (list->begin(), list->end(), n) == list->end())
                        list->push_back (n);
                }
            }
        }
    }

    for (const int label : labels)
    {
        const auto it = found.find (label);
        // A label without a found list still gets an empty entry, so each label has one in the
        // map.
        setNeighbours (label, it == found.end() ? std::vector<int>() : it->second);
    }
}

void RegionGraph::setNeighbours (int label, std::vector<int> list)
{
    std::sort (list.begin(), list.end());
    neighbours[label] = std::move (list);
}

// Returns a copy, which lets callers loop over it while they change or erase the stored lists.
std::vector<int> RegionGraph::getNeighbours (int label) const
{
    const auto it = neighbours.find (label);
    return it == neighbours.end() ? std::vector<int>() : it->second;
}

void RegionGraph::mergeRegions (int labelA, int labelB)
{
    Region* a = getRegion (labelA);
    Region* b = getRegion (labelB);
    // Joining a region to itself must stop here, or it would append its own points and then be
    // erased.
    if (a == nullptr || b == nullptr || a == b)
        return;

    // Moving the smaller point list copies less. The surviving region keeps its own label, so
    // either label may be the one that disappears.
    Region* receiver = b->points.size() > a->points.size() ? b : a;
    Region* absorbed = receiver == a ? b : a;
    // Copied out now because the absorbed region is destroyed at the end.
    const int keep = receiver->label, gone = absorbed->label;

    receiver->points.insert (receiver->points.end(), absorbed->points.begin(), absorbed->points.end());
    removeFirst (labels, gone);

    auto receiverList = getNeighbours (keep);
    removeFirst (receiverList, gone);

    // Redirects the absorbed region's neighbours to the receiver. With lists A: B, C and B: A, C,
    // D, merging B into A leaves C with A as before, turns D's B into A, and gives A the list C,
    // D.
    for (const int v : getNeighbours (gone))
    {
        if (v == keep)
            continue;

        auto list = getNeighbours (v);
        removeFirst (list, gone);
        // A neighbour that already lists the receiver is in the receiver's list too, so adding it
        // again would make a duplicate.
        if (std::find (list.begin(), list.end(), keep) == list.end())
        {
            list.push_back (keep);
            receiverList.push_back (v);
        }
        setNeighbours (v, std::move (list));
    }

    setNeighbours (keep, std::move (receiverList));
    removeNeighbours (gone);
    // Comes last, since the points and neighbours of the absorbed region are read above.
    eraseRegion (gone);
}

bool RegionGraph::allPointsHaveColour (const SxImageRgbaBytes& picture, int colour, const std::vector<RegionPoint>& points)
{
    for (const auto& p : points)
        if (colourOf (picture.getPixel (p.x, p.y)) != colour)
            return false;
    return true;
}

// A missing or empty region counts as uniform. Exact colours are compared here, without the white
// rule, so a region holding both white and (254, 254, 254) is not uniform.
bool RegionGraph::isRegionUniform (const SxImageRgbaBytes& picture, int label) const
{
    const Region* region = getRegion (label);
    if (region == nullptr || region->points.empty())
        return true;

    const auto& first = region->points.front();
    return allPointsHaveColour (picture, colourOf (picture.getPixel (first.x, first.y)), region->points);
}

// Compares the other region with the first pixel of the given one only, so the caller has to know
// that the given region is uniform. A missing label gives false here, unlike in isRegionUniform.
bool RegionGraph::isColourUniformIn (const SxImageRgbaBytes& picture, const Region& region, int label) const
{
    const Region* other = getRegion (label);
    if (other == nullptr)
        return false;
    if (region.points.empty())
        return other->points.empty();

    const auto& first = region.points.front();
    return allPointsHaveColour (picture, colourOf (picture.getPixel (first.x, first.y)), other->points);
}

void RegionGraph::mergeUniformNeighbours (const SxImageRgbaBytes& labelPicture)
{
    // Collected before any merge, because merging removes entries from the label list.
    std::vector<int> uniform;
    for (const int label : labels)
        if (isRegionUniform (labelPicture, label))
            uniform.push_back (label);

    for (const int a : uniform)
    {
        if (getRegion (a) == nullptr)
            continue;

        // Walks the neighbours as they were before the merges; those gained on the way are not
        // visited in this round.
        for (const int n : getNeighbours (a))
        {
            const Region* own = getRegion (a);
            if (getRegion (n) == nullptr || ! isColourUniformIn (labelPicture, *own, n))
                continue;

            // On equal sizes the first argument survives, so ordering the pair keeps the smaller
            // label: 5 and 9 become 5.
            mergeRegions (std::min (a, n), std::max (a, n));
            // The region itself may have been absorbed, and then there is nothing left to compare
            // the remaining neighbours with.
            if (getRegion (a) == nullptr)
                break;
        }
    }
}

void RegionGraph::sortLabelsBySize()
{
    // Each label must have a region, as the result of the lookup is used unchecked. Breaking ties
    // by label makes the order independent of the previous one.
    std::sort (labels.begin(), labels.end(), [this] (int l, int r)
               {
        const auto nl = getRegion (l)->points.size(), nr = getRegion (r)->points.size();
        return nl != nr ? nl > nr : l < r; });
}

void RegionGraph::computeMeans (const SxImageRgbaBytes& picture)
{
    for (const int label : labels)
    {
        // Points come from the label picture, so the measured picture is read at the same
        // coordinates. An empty region keeps the means it had.
        Region* region = getRegion (label);
        if (region == nullptr || region->points.empty())
            continue;

        // Integer sums: a float sum drifts on large regions.
        std::int64_t r = 0, g = 0, b = 0;
        for (const auto& p : region->points)
        {
            const auto c = picture.getPixel (p.x, p.y);
            r += c.r;
            g += c.g;
            b += c.b;
        }

        // Divided in double, where sum and count are exact: a whole mean stays whole.
        const auto n = (double) region->points.size();
        region->meanRed = (float) ((double) r / n);
        region->meanGreen = (float) ((double) g / n);
        region->meanBlue = (float) ((double) b / n);
    }
}

void RegionGraph::snapMeansToPalette (const RegionPalette& palette)
{
    for (const int label : labels)
    {
        Region* region = getRegion (label);
        if (region == nullptr)
            continue;

        // Larger than any distance between two byte colours, which is at most about 441.7, so the
        // first entry always replaces the default. Black remains only for an empty palette.
        float best = 65535.0f;
        SxRgbaPixel chosen (255, 0, 0, 0);

        for (const auto& entry : palette)
        {
            const float dr = (float) entry.r - region->meanRed;
            const float dg = (float) entry.g - region->meanGreen;
            const float db = (float) entry.b - region->meanBlue;
            const float d = std::sqrt (dr * dr + dg * dg + db * db);
            // The strict comparison lets the earlier palette entry win a tie. A mean of (100, 100,
            // 100) is 10 from (90, 100, 100) and 12 from (100, 112, 100), so it takes the first.
            if (d < best)
            {
                best = d;
                chosen = entry;
            }
        }

        // The measured mean is lost here; computeMeans has to run again to get it back.
        region->meanRed = chosen.r;
        region->meanGreen = chosen.g;
        region->meanBlue = chosen.b;
    }
}

void RegionGraph::mergeAndPaint (SxImageRgbaBytes& outputPicture, const RegionPalette& palette, bool paint, bool mergeByColour)
{
    if (mergeByColour)
    {
        std::vector<std::unique_ptr<Region>> merged;
        std::vector<int> mergedLabels;
        // Plain pointers into the current regions, which therefore have to stay alive until the
        // merged list is complete.
        const auto old = getRegionsInOrder();

        for (const auto& entry : palette)
        {
            Region* target = nullptr;
            for (const Region* r : old)
            {
                // Exact float comparison works because snapping copied whole byte values into the
                // means. A region whose mean equals no entry is not carried over, so snapping has
                // to come first.
                if (r->meanRed != (float) entry.r || r->meanGreen != (float) entry.g || r->meanBlue != (float) entry.b)
                    continue;

                if (target == nullptr)
                {
                    // The merged region takes the label of the first match in creation order;
                    // later matches only add their points.
                    merged.push_back (std::make_unique<Region> (r->label));
                    target = merged.back().get();
                    target->meanRed = r->meanRed;
                    target->meanGreen = r->meanGreen;
                    target->meanBlue = r->meanBlue;
                    mergedLabels.push_back (r->label);
                }
                target->points.insert (target->points.end(), r->points.begin(), r->points.end());
            }
        }

        // Frees the old regions. Slots are now numbered in palette order, so the index and the
        // label list have to be replaced as well.
        regions = std::move (merged);
        index.clear();
        for (std::size_t i = 0; i < regions.size(); ++i)
            index[regions[i]->label] = i;
        labels = std::move (mergedLabels);
    }

    if (paint)
    {
        for (const int label : labels)
        {
            const Region* region = getRegion (label);
            if (region == nullptr)
                continue;

            const SxRgbaPixel colour (255, (std::uint8_t) region->meanRed, (std::uint8_t) region->meanGreen, (std::uint8_t) region->meanBlue);
            // Points outside the output are skipped, so it may be smaller than the label picture.
            for (const auto& p : region->points)
                if (p.x >= 0 && p.y >= 0 && p.x < outputPicture.getWidth() && p.y < outputPicture.getHeight())
                    outputPicture.setPixel (colour, p.x, p.y);
        }
    }
}

void buildPaletteMosaic (RegionGraph& result, const SxImageRgbaBytes& colourPicture, SxImageRgbaBytes& outputPicture, const SxImageRgbaBytes& labelPicture, const RegionPalette& palette, bool paint, bool mergeByColour, unsigned seed)
{
    // Built apart and moved into the result at the end, so the result's former content is replaced
    // as a whole.
    RegionGraph graph;
    graph.buildFromLabelPicture (labelPicture);
    // Done before the colour picture is measured, so the two have to be separate pictures. With an
    // empty palette nothing is painted after this.
    outputPicture.clear();
    // Reseeds the generator of the whole process, so later rand calls elsewhere also continue from
    // this seed.
    std::srand (seed);

    if (! palette.empty())
    {
        graph.computeMeans (colourPicture);
        graph.snapMeansToPalette (palette);
        graph.mergeAndPaint (outputPicture, palette, paint, mergeByColour);
    }

    result = std::move (graph);
}

// Takes the label picture before the colour picture, the reverse of buildPaletteMosaic. Both have
// the same type, so the compiler won't notice a swap.
void paletteMosaic (RegionGraph& result, const SxImageRgbaBytes& labelPicture, const SxImageRgbaBytes& colourPicture, SxImageRgbaBytes& outputPicture, const RegionPalette& palette, bool paint, bool mergeByColour, unsigned seed)
{
    buildPaletteMosaic (result, colourPicture, outputPicture, labelPicture, palette, paint, mergeByColour, seed);
}

void boundsOfPoints (const std::vector<RegionPoint>& points, int& x, int& y, int& width, int& height)
{
    x = y = width = height = 0;
    if (points.empty())
        return;

    int minX = std::numeric_limits<int>::max(), minY = minX;
    int maxX = std::numeric_limits<int>::min(), maxY = maxX;
    for (const auto& p : points)
    {
        minX = std::min (minX, p.x);
        minY = std::min (minY, p.y);
        maxX = std::max (maxX, p.x);
        maxY = std::max (maxY, p.y);
    }

    x = minX;
    y = minY;
    // Both ends belong to the box, hence the + 1: points at x 3 and 7 give a width of 5.
    width = maxX - minX + 1;
    height = maxY - minY + 1;
}

bool compareByPerceivedBrightness (const float* first, const float* second)
{
    const auto brightness = [] (const float* c)
    {
        const double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
        // Green weighs most and blue least: full green gives about 0.83, full red about 0.49.
        // Equal brightness makes the comparison false both ways, as a sort order requires.
        return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
    };
    return brightness (first) > brightness (second);
}

std::vector<float> consecutiveDifferences (const std::vector<float>& values)
{
    std::vector<float> out (values.size());
    // Starting from 0 keeps the first value as it is: 3, 5, 4 becomes 3, 2, -1.
    float previous = 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        out[i] = values[i] - previous;
        previous = values[i];
    }
    return out;
}

std::vector<std::uint32_t> neighboursOfPackedPoint (std::uint32_t point, int width, int height)
{
    const int x = (int) (point & 0xffffu), y = (int) (point >> 16);
    // Fixes the order of the result: the four straight neighbours, then the four diagonal ones.
    // Point 0 in a 3 x 3 grid gives 1, 65536 and 65537.
    constexpr int offsets[8][2] = { { 1, 0 }, { 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, -1 }, { -1, -1 }, { -1, 1 }, { 1, 1 } };
    std::vector<std::uint32_t> out;

    for (const auto& o : offsets)
    {
        const int nx = x + o[0], ny = y + o[1];
        // Has to be tested before packing, as a negative x would spill into the bits of y.
        if (nx >= 0 && nx < width && ny >= 0 && ny < height)
            out.push_back ((std::uint32_t) nx | ((std::uint32_t) ny << 16));
    }
    return out;
}

void maskCentroid (const std::uint8_t* mask, int width, int height, unsigned& x, unsigned& y)
{
    std::uint64_t sx = 0, sy = 0, count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (mask[(std::size_t) row * (std::size_t) width + (std::size_t) column] != 0)
            {
                sx += (std::uint64_t) column;
                sy += (std::uint64_t) row;
                ++count;
            }

    // Fractions are dropped: set pixels in columns 2 and 5 give x = 3. Each non-zero mask value
    // weighs the same.
    x = count == 0 ? 0u : (unsigned) (sx / count);
    y = count == 0 ? 0u : (unsigned) (sy / count);
}

void sortPairsByFirst (std::vector<std::pair<int, int>>& pairs, bool descending)
{
    // Pairs with equal first values keep their order in both directions, so a descending sort is
    // not simply the ascending one reversed. Descending, (2, 9), (1, 5), (2, 3) becomes (2, 9),
    // (2, 3), (1, 5).
    std::stable_sort (pairs.begin(), pairs.end(), [descending] (const auto& a, const auto& b)
                      { return descending ? a.first > b.first : a.first < b.first; });
}

std::uint32_t adler32Checksum (std::uint32_t value, const std::uint8_t* data, std::size_t length, bool strict)
{
    // Returns the usual start value, whatever running value was passed. Passing each result as the
    // next value checksums data in pieces.
    if (data == nullptr)
        return 1;

    constexpr std::uint32_t base = 65521;
    std::uint32_t s1 = value & 0xffffu, s2 = value >> 16;

    while (length > 0)
    {
        // The remainder is taken once per block. 5552 bytes is the longest run whose sums still
        // fit 32 bits, so a larger block could overflow.
        const auto block = std::min<std::size_t> (length, 5552);
        for (std::size_t i = 0; i < block; ++i)
        {
            s1 += data[i];
            s2 += s1;
        }
        s1 %= base;
        s2 %= base;
        data += block;
        length -= block;
    }

    // From value 1, the single byte 97 makes both sums 98 and the result 0x00620062.
    const std::uint32_t result = (s2 << 16) | s1;
    return strict && result == 0 ? 0xffffffffu : result;
}

void segmentPictureByWatershed (SxImageRgbaBytes* picture, const float smoothing)
{
    // The threshold is fixed here, so callers control only the smoothing. The pointer is passed on
    // without a check.
    watershedRgba (picture, smoothing, 10.0f);
}

} // namespace corvane
