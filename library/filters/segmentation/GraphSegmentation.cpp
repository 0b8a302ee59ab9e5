/*
 * Splits a picture into regions of similar colour and paints each region in one colour. The colour
 * planes are blurred, neighbouring pixels are linked by edges weighted with their colour distance,
 * and the edges are sorted by weight. A union-find forest then merges along the sorted edges while
 * a component's threshold allows it, and a second walk absorbs components that are too small. The
 * picture entry points copy the pixels to a byte grid, look up the root of each pixel in the
 * finished forest, and write the root's mean or palette colour back. The sort must come before the
 * merging, because the thresholds rely on rising weights.
 */
#include "library/filters/segmentation/GraphSegmentation.h"

#include "effects/RandomSources.h"
#include "library/filters/FilterRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace corvane
{
// The cells are always cleared: a vector cannot leave them unset.
FloatGrid::FloatGrid (int w, int h, [[maybe_unused]] bool zeroFill)
    : width (w), height (h), cells ((std::size_t) std::max (0, w) * (std::size_t) std::max (0, h), 0.0f)
{
}

RgbGrid::RgbGrid (int w, int h, [[maybe_unused]] bool zeroFill)
    : width (w), height (h), cells ((std::size_t) std::max (0, w) * (std::size_t) std::max (0, h) * 3, 0)
{
}

// A negative count acts as 0. Each element starts as the root of its own set, so the set count
// begins at the element count and join lowers it by one per call.
DisjointSetForest::DisjointSetForest (int count)
    : elements ((std::size_t) std::max (0, count)), elementCount (std::max (0, count)), setCount (std::max (0, count))
{
    for (int i = 0; i < elementCount; ++i)
        elements[(std::size_t) i].parent = i;
}

// Follows parents to the element that is its own parent. Only x itself is then linked straight to
// the root; the nodes passed on the way keep their parents. Because of this write, lookups on one
// forest must not run on several threads at once.
int DisjointSetForest::find (int x) noexcept
{
    int y = x;
    while (y != elements[(std::size_t) y].parent)
        y = elements[(std::size_t) y].parent;

    elements[(std::size_t) x].parent = y;
    return y;
}

// Both arguments must be distinct roots, as nothing here checks it: with x equal to y the size
// would double and the set count would still drop. The root of higher rank wins; on a tie x goes
// under y and y's rank grows. A caller that needs the surviving root has to call find again.
void DisjointSetForest::join (int x, int y) noexcept
{
    auto& ex = elements[(std::size_t) x];
    auto& ey = elements[(std::size_t) y];

    if (ex.rank > ey.rank)
    {
        ey.parent = x;
        ex.size += ey.size;
    }
    else
    {
        ex.parent = y;
        ey.size += ex.size;
        if (ex.rank == ey.rank)
            ey.rank++;
    }

    --setCount;
}

// Returns one half of an even Gaussian, centre first. The full length is ceil(4 x sigma) + 1, so
// sigma 0.5 gives three entries: exp(0), exp(-2) and exp(-8). The reach is the longest distance a
// pixel can look before both sides clamp to the picture's edges; entries beyond it are folded into
// the last one kept.
std::vector<float> makeGaussianMask (float sigma, const int reach)
{
    // NaN falls to the floor as 0 does; the ceiling keeps the length finite.
    sigma = sigma > 0.01f ? std::min (sigma, 1.0e18f) : 0.01f;
    const double length = (double) std::ceil (sigma * 4.0f) + 1.0;
    // With sigma 0.8 the length is 5. A reach of 2 keeps 3 entries, and the last holds the sum of
    // entries 2, 3 and 4.
    const auto kept = (std::size_t) std::min (length, (double) std::max (reach, 0) + 1.0);
    std::vector<float> mask (kept);
    const auto entry = [sigma] (double i)
    {
        const double t = i / (double) sigma;
        return std::exp (-0.5 * t * t);
    };

    for (std::size_t i = 0; i < kept; ++i)
        mask[i] = (float) entry ((double) i);

    // Past the reach every entry meets both edge pixels: one entry carries their sum,
    // summed one by one while that is cheap, else as the integral over the entries.
    if ((double) kept < length)
    {
        const auto from = (double) (kept - 1);
        double tail = 0.0;

        if (length - from <= 65536.0)
            for (double i = from; i < length; ++i)
                tail += entry (i);
        else
            tail = (double) sigma * std::sqrt (std::acos (-1.0) / 2.0)
                   * (std::erf ((length - 0.5) / ((double) sigma * std::sqrt (2.0))) - std::erf ((from - 0.5) / ((double) sigma * std::sqrt (2.0))));

        mask[kept - 1] = (float) tail;
    }

    return mask;
}

// Scales the half mask so that the full, mirrored one sums to 1. Entries after the first are
// counted twice because the convolution applies them to the left and to the right: {1, 0.5} sums
// to 2 and becomes {0.5, 0.25}, and 0.5 + 2 x 0.25 is 1. A flat area therefore keeps its value.
void normalizeMask (std::vector<float>& mask)
{
    if (mask.empty())
        return;

    float sum = 0.0f;
    for (std::size_t i = 1; i < mask.size(); ++i)
        sum += std::fabs (mask[i]);
    sum = 2.0f * sum + std::fabs (mask[0]);

    for (auto& m : mask)
        m /= sum;
}

// The destination must be a separate grid with width and height swapped. Neighbours outside the
// row take the value of its first or last pixel, so the brightness does not fall off at the
// borders.
void convolveEvenTransposed (const FloatGrid& source, FloatGrid& destination, const std::vector<float>& mask)
{
    const int width = source.width;
    const int length = (int) mask.size();
    const float* m = mask.data();

    // Row y of the source fills column y of the destination: rows are independent.
    filterrows::forEachRow (width, source.height, [&] (int y)
                            {
        const float* row = source[y];

        for (int x = 0; x < width; ++x)
        {
            float sum = m[0] * row[x];
            for (int i = 1; i < length; ++i)
                sum += m[i] * (row[std::max (x - i, 0)] + row[std::min (x + i, width - 1)]);
            destination[x][y] = sum;
        } });
}

// Blurs rows, then columns, with the same one-dimensional pass. The first call leaves the picture
// transposed, so the second one works along the former columns and turns the result upright again.
// One mask serves both directions, which is why its reach is the larger side.
std::unique_ptr<FloatGrid> smoothGrid (const FloatGrid& grid, float sigma)
{
    auto mask = makeGaussianMask (sigma, std::max (grid.width, grid.height));
    normalizeMask (mask);

    FloatGrid transposed (grid.height, grid.width, false);
    auto result = std::make_unique<FloatGrid> (grid.width, grid.height, false);
    convolveEvenTransposed (grid, transposed, mask);
    convolveEvenTransposed (transposed, *result, mask);
    return result;
}

namespace
{
    // Stable LSD radix sort by weight, on keys that order like the weights: the sign bit
    // set for positive weights, all bits flipped for negative ones. -0 counts as +0, so
    // equal weights keep their order.
    void sortEdgesByWeight (GraphEdge* edges, std::size_t count)
    {
        if (count < 2)
            return;

        std::vector<GraphEdge> buffer (count);
        std::array<std::array<std::size_t, 256>, 4> histograms {};

        // As an example, 1.0 has the bits 0x3F800000 and becomes 0xBF800000, while -1.0 has
        // 0xBF800000 and becomes 0x407FFFFF, which sorts below it.
        const auto bitsOf = [] (float w) noexcept
        {
            if (w == 0.0f)
                w = 0.0f;
            std::uint32_t u;
            std::memcpy (&u, &w, sizeof u);
            return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
        };

        // One walk can count the digits for all four passes, since the passes only reorder the
        // edges and leave the histograms valid.
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto u = bitsOf (edges[i].weight);
            for (int pass = 0; pass < 4; ++pass)
                ++histograms[(std::size_t) pass][(u >> (pass * 8)) & 255u];
        }

        GraphEdge* from = edges;
        GraphEdge* to = buffer.data();

        for (int pass = 0; pass < 4; ++pass)
        {
            auto& h = histograms[(std::size_t) pass];
            std::size_t sum = 0;
            // Turns the counts into start positions: counts 2, 0, 3 become 0, 2, 2. The scatter
            // below then advances each position as it places an edge, and going through the edges
            // in order keeps the pass stable.
            for (auto& slot : h)
            {
                const auto n = slot;
                slot = sum;
                sum += n;
            }

            for (std::size_t i = 0; i < count; ++i)
                to[h[(bitsOf (from[i].weight) >> (pass * 8)) & 255u]++] = from[i];

            std::swap (from, to);
        }
        // Four passes end in the caller's array.
    }

    // Edges of one row: right, down, lower-right, upper-right per vertex, in that order.
    std::size_t edgesInRow (int y, int width, int height) noexcept
    {
        const auto w1 = (std::size_t) (width - 1);
        std::size_t n = w1;
        if (y < height - 1)
            n += (std::size_t) width + w1;
        if (y > 0)
            n += w1;
        return n;
    }

    // Euclidean distance of two pixels over the three blurred planes. The result is never
    // negative, which makeKey relies on.
    float distance (const FloatGrid& r, const FloatGrid& g, const FloatGrid& b, int x1, int y1, int x2, int y2) noexcept
    {
        const float dr = r[y1][x1] - r[y2][x2];
        const float dg = g[y1][x1] - g[y2][x2];
        const float db = b[y1][x1] - b[y2][x2];
        return std::sqrt (dr * dr + dg * dg + db * db);
    }

    // An edge as one 64-bit key: the weight's bits above, below them the vertex times 4
    // plus the edge's kind (right, down, lower-right, upper-right). Keys are unique and
    // order like (weight, place in the edge list), so any sort of the keys is the stable
    // sort of the edges by weight; at 8 bytes an edge, sorted in place.
    using EdgeKey = std::uint64_t;

    float weightOf (EdgeKey key) noexcept
    {
        const auto bits = (std::uint32_t) (key >> 32);
        float w;
        std::memcpy (&w, &bits, sizeof w);
        return w;
    }

    // Raw float bits order like the numbers only for weights that are not negative. The vertex
    // must stay below 2^30, or the shift by two bits would overflow the lower word. Vertex 5 with
    // kind 2 gives the lower word 22, from which 22 >> 2 restores 5 and 22 & 3 restores 2.
    EdgeKey makeKey (float weight, int vertex, unsigned kind) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &weight, sizeof bits);
        return ((EdgeKey) bits << 32) | (EdgeKey) ((std::uint32_t) vertex * 4u + kind);
    }

    // Links each pixel with its eight neighbours, listing a pair once: the left-hand pixel holds
    // the sideways and diagonal edges, the upper one the vertical edge. The keys come out in
    // vertex order, not yet sorted. An empty grid yields no keys.
    std::vector<EdgeKey> buildEdgeKeys (const RgbGrid& grid, float sigma)
    {
        const int width = grid.width, height = grid.height;
        if (width <= 0 || height <= 0)
            return {};

        std::unique_ptr<FloatGrid> smoothed[3];
        {
            // The inner scope frees the three unblurred planes before the much larger key array is
            // allocated.
            FloatGrid plain[3] = { { width, height, false }, { width, height, false }, { width, height, false } };
            filterrows::forEachRow (width, height, [&] (int y)
                                    {
                const auto* src = grid[y];
                float* pr = plain[0][y];
                float* pg = plain[1][y];
                float* pb = plain[2][y];
                for (int x = 0; x < width; ++x)
                {
                    pr[x] = src[3 * x];
                    pg[x] = src[3 * x + 1];
                    pb[x] = src[3 * x + 2];
                } });

            for (int c = 0; c < 3; ++c)
                smoothed[c] = smoothGrid (plain[c], sigma);
        }

        // Running sums give each row its first slot: 0, 7, 11 for a 3 x 2 grid. The last entry is
        // the total number of edges.
        std::vector<std::size_t> rowStart ((std::size_t) height + 1, 0);
        for (int y = 0; y < height; ++y)
            rowStart[(std::size_t) y + 1] = rowStart[(std::size_t) y] + edgesInRow (y, width, height);

        std::vector<EdgeKey> keys (rowStart.back());
        const auto& r = *smoothed[0];
        const auto& g = *smoothed[1];
        const auto& b = *smoothed[2];

        // Each vertex's edges have fixed places, so the rows fill them on all cores.
        filterrows::forEachRow (width, height, [&] (int y)
                                {
            EdgeKey* e = keys.data() + rowStart[(std::size_t) y];
            for (int x = 0; x < width; ++x)
            {
                const int v = y * width + x;
                // These conditions and their order must match edgesInRow, and the kinds 0 to 3
                // must match the offsets table in buildForest.
                if (x < width - 1)
                    *e++ = makeKey (distance (r, g, b, x, y, x + 1, y), v, 0);
                if (y < height - 1)
                    *e++ = makeKey (distance (r, g, b, x, y, x, y + 1), v, 1);
                if (x < width - 1 && y < height - 1)
                    *e++ = makeKey (distance (r, g, b, x, y, x + 1, y + 1), v, 2);
                if (x < width - 1 && y > 0)
                    *e++ = makeKey (distance (r, g, b, x, y, x + 1, y - 1), v, 3);
            } });

        return keys;
    }

    // Groups with fewer keys than this go to std::sort instead of being split by digit.
    constexpr std::size_t smallBucket = 48;

    // Groups the keys in place by their digit at shift (American flag sort) and calls
    // onBucket (offset, size) for every group of more than one key.
    template <typename OnBucket>
    void partitionByDigit (EdgeKey* keys, std::size_t count, int shift, OnBucket&& onBucket)
    {
        // The end array first holds the counts per digit and is then turned into the end positions
        // of the groups.
        std::array<std::size_t, 256> begin {}, end {};
        for (std::size_t i = 0; i < count; ++i)
            ++end[(keys[i] >> shift) & 255u];

        std::size_t sum = 0;
        for (std::size_t d = 0; d < 256; ++d)
        {
            begin[d] = sum;
            sum += end[d];
            end[d] = sum;
        }

        // next[d] is the first slot of group d that does not yet hold a key of that group. The
        // begin array stays untouched, as the group sizes are needed afterwards.
        auto next = begin;
        for (std::size_t d = 0; d < 256; ++d)
        {
            while (next[d] < end[d])
            {
                // Follows a cycle: the key in hand is swapped into the next free slot of its own
                // group, and the key found there is carried on, until one with digit d turns up to
                // fill the slot where the cycle began. Each swap puts one key into its final
                // group, so the work grows linearly with the count.
                EdgeKey v = keys[next[d]];
                auto digit = (std::size_t) ((v >> shift) & 255u);
                while (digit != d)
                {
                    std::swap (v, keys[next[digit]++]);
                    digit = (std::size_t) ((v >> shift) & 255u);
                }
                keys[next[d]++] = v;
            }
        }

        for (std::size_t d = 0; d < 256; ++d)
            if (end[d] - begin[d] > 1)
                onBucket (begin[d], end[d] - begin[d]);
    }

    // In-place most-significant-digit radix sort; unstable, which unique keys do not see.
    void sortKeys (EdgeKey* keys, std::size_t count, int shift)
    {
        if (count < smallBucket)
        {
            std::sort (keys, keys + count);
            return;
        }

        partitionByDigit (keys, count, shift, [&] (std::size_t offset, std::size_t size)
                          {
            if (shift > 0)
                sortKeys (keys + offset, size, shift - 8); });
    }

    // The two top digits on this thread, then the groups below them on all cores. Keys
    // are unique, so the result is the same whichever thread sorts a group.
    void sortKeysOnAllCores (EdgeKey* keys, std::size_t count)
    {
        if (count < smallBucket)
        {
            std::sort (keys, keys + count);
            return;
        }

        std::vector<std::pair<std::size_t, std::size_t>> groups;
        // Small groups are finished at once by comparing whole keys. Larger ones are split by
        // their second byte and noted with offsets counted from the start of the full array.
        partitionByDigit (keys, count, 56, [&] (std::size_t offset, std::size_t size)
                          {
            if (size < smallBucket)
            {
                std::sort (keys + offset, keys + offset + size);
                return;
            }
            partitionByDigit (keys + offset, size, 48, [&] (std::size_t inner, std::size_t innerSize)
                              { groups.emplace_back (offset + inner, innerSize); }); });

        if (groups.empty())
            return;

        // The groups do not overlap, so threads sort separate parts of the array. The top 16 bits
        // are equal within a group, hence the start at shift 40. The second argument is the
        // average number of keys per group.
        parallelRows ((int) groups.size(), (std::int64_t) (count / groups.size()), [&] (int first, int last)
                      {
            for (int i = first; i < last; ++i)
                sortKeys (keys + groups[(std::size_t) i].first, groups[(std::size_t) i].second, 40); });
    }

    // Steps up to the component count: segmentation and the merge of small components,
    // as segmentEdgeGraph and the small-component walk do on an edge list.
    std::unique_ptr<DisjointSetForest> buildForest (const RgbGrid& grid, float sigma, float k, int minSize, int& componentCount)
    {
        auto keys = buildEdgeKeys (grid, sigma);
        sortKeysOnAllCores (keys.data(), keys.size());

        const int width = grid.width, vertexCount = grid.width * grid.height;
        // Index steps to the other end of an edge, by kind. At width 10, vertex 25 is (5, 2); kind
        // 3 adds 1 - 10 and leads to 16, which is (6, 1).
        const int offsets[4] = { 1, width, width + 1, 1 - width };
        const auto endsOf = [&offsets] (EdgeKey key, int& a, int& b) noexcept
        {
            const auto low = (std::uint32_t) key;
            a = (int) (low >> 2);
            b = a + offsets[low & 3u];
        };

        auto forest = std::make_unique<DisjointSetForest> (vertexCount);
        {
            // Indexed by vertex, but only the entries of current roots count. A single vertex
            // starts with k, so a larger k lets more edges join and gives larger regions.
            std::vector<float> threshold ((std::size_t) std::max (0, vertexCount), k);
            for (const auto key : keys)
            {
                int ea, eb;
                endsOf (key, ea, eb);
                int a = forest->find (ea);
                const int b = forest->find (eb);
                const float weight = weightOf (key);

                if (a != b && weight <= threshold[(std::size_t) a] && weight <= threshold[(std::size_t) b])
                {
                    forest->join (a, b);
                    // Either root may have won the join, so the survivor is looked up before its
                    // threshold is set. As the weights rise, this weight is the largest one merged
                    // into the component so far. With k = 300, a join at weight 4 that gives size
                    // 2 sets 4 + 150 = 154.
                    a = forest->find (a);
                    threshold[(std::size_t) a] = weight + k / (float) forest->size (a);
                }
            }
        }

        // Walks the edges again in the same order, so a small component joins the neighbour it has
        // the lightest remaining edge to. Sizes are read anew for each edge, and a component that
        // has grown to minSize is no longer merged for its own sake. A minSize of 0 or less merges
        // nothing.
        for (const auto key : keys)
        {
            int ea, eb;
            endsOf (key, ea, eb);
            const int a = forest->find (ea);
            const int b = forest->find (eb);
            if (a != b && (forest->size (a) < minSize || forest->size (b) < minSize))
                forest->join (a, b);
        }

        componentCount = forest->getSetCount();
        return forest;
    }

    struct ColourTable
    {
        std::vector<std::uint8_t> rgb;

        // Three rand() low bytes per entry: red, green, blue.
        static ColourTable random (std::size_t n)
        {
            ColourTable t;
            t.rgb.resize (n * 3);
            for (auto& c : t.rgb)
                c = (std::uint8_t) (std::rand() & 255);
            return t;
        }
    };

    // The root of every vertex, so the painting rows need no forest.
    std::vector<int> rootsOf (DisjointSetForest& forest)
    {
        std::vector<int> roots ((std::size_t) forest.getElementCount());
        for (int v = 0; v < forest.getElementCount(); ++v)
            roots[(std::size_t) v] = forest.find (v);
        return roots;
    }

    // The roots must hold width x height entries in row order. colourOf has to return a pointer to
    // three bytes and is called from several threads, so it may only read.
    template <typename ColourOfRoot>
    std::unique_ptr<RgbGrid> paintRoots (int width, int height, const std::vector<int>& roots, ColourOfRoot&& colourOf)
    {
        auto out = std::make_unique<RgbGrid> (width, height, true);
        filterrows::forEachRow (width, height, [&] (int y)
                                {
            auto* row = (*out)[y];
            const int* r = roots.data() + (std::size_t) y * (std::size_t) width;
            for (int x = 0; x < width; ++x)
            {
                const std::uint8_t* c = colourOf (r[x]);
                row[3 * x] = c[0];
                row[3 * x + 1] = c[1];
                row[3 * x + 2] = c[2];
            } });
        return out;
    }

    RgbGrid gridOfPicture (const SxImageRgbaBytes& picture)
    {
        RgbGrid grid (picture.getWidth(), picture.getHeight(), false);
        filterrows::forEachRow (grid.width, grid.height, [&] (int y)
                                {
            const auto* p = picture.getLinePointer (y);
            auto* g = grid[y];
            for (int x = 0; x < grid.width; ++x)
            {
                g[3 * x] = p[x].r;
                g[3 * x + 1] = p[x].g;
                g[3 * x + 2] = p[x].b;
            } });
        return grid;
    }

    // The grid must have the picture's size. Alpha is not written, so the picture keeps its own.
    void writeBack (const RgbGrid& grid, SxImageRgbaBytes& picture)
    {
        filterrows::forEachRow (grid.width, grid.height, [&] (int y)
                                {
            auto* p = picture.getLinePointer (y);
            const auto* g = grid[y];
            for (int x = 0; x < grid.width; ++x)
            {
                p[x].r = g[3 * x];
                p[x].g = g[3 * x + 1];
                p[x].b = g[3 * x + 2];
            } });
    }

} // namespace

// Applies the same merging rule as buildForest to a caller's edge list, but without absorbing
// small components. The caller's array is left sorted by weight, and the end points of each edge
// must lie in 0 to vertexCount - 1.
std::unique_ptr<DisjointSetForest> segmentEdgeGraph (int vertexCount, std::size_t edgeCount, GraphEdge* edges, float k)
{
    sortEdgesByWeight (edges, edgeCount);

    auto forest = std::make_unique<DisjointSetForest> (vertexCount);
    std::vector<float> threshold ((std::size_t) std::max (0, vertexCount), k);

    for (std::size_t i = 0; i < edgeCount; ++i)
    {
        const auto& edge = edges[i];
        int a = forest->find (edge.a);
        const int b = forest->find (edge.b);

        if (a != b && edge.weight <= threshold[(std::size_t) a] && edge.weight <= threshold[(std::size_t) b])
        {
            forest->join (a, b);
            a = forest->find (a);
            threshold[(std::size_t) a] = edge.weight + k / (float) forest->size (a);
        }
    }

    return forest;
}

// Builds the forest and stores one colour per component on its root element; other elements are
// not given one. The colour is either random or the mean of the component's original, unblurred
// pixels.
std::unique_ptr<DisjointSetForest> segmentGraph (const RgbGrid& grid, float sigma, float k, int minSize, bool randomColours, int& componentCount)
{
    auto forest = buildForest (grid, sigma, k, minSize, componentCount);
    const int width = grid.width, count = grid.width * grid.height;

    if (randomColours)
    {
        // The table has an entry for each vertex, as any vertex could be a root. The loop writes a
        // root's colour once per member, with the same value each time.
        const auto table = ColourTable::random ((std::size_t) count);
        for (int v = 0; v < count; ++v)
        {
            const int r = forest->find (v);
            auto& colour = forest->element (r).colour;
            const auto* c = table.rgb.data() + (std::size_t) r * 3;
            colour.r = c[0];
            colour.g = c[1];
            colour.b = c[2];
        }
        return forest;
    }

    // Sums per component, not per vertex; 64-bit, as one component can cover a whole
    // 24 MP picture.
    std::vector<int> slotOfRoot ((std::size_t) count, -1);
    // A component gets its slot when its first pixel is met, with three sums and one pixel count
    // per slot. An empty grid skips the loop, so the division by the width cannot meet a zero.
    std::vector<std::int64_t> sums;
    std::vector<std::int64_t> pixels;

    for (int v = 0; v < count; ++v)
    {
        const int r = forest->find (v);
        auto& slot = slotOfRoot[(std::size_t) r];
        if (slot < 0)
        {
            slot = (int) pixels.size();
            pixels.push_back (0);
            sums.resize (sums.size() + 3, 0);
        }

        const auto s = (std::size_t) slot;
        const auto* c = grid[v / width] + (v % width) * 3;
        sums[3 * s] += c[0];
        sums[3 * s + 1] += c[1];
        sums[3 * s + 2] += c[2];
        ++pixels[s];
    }

    // Vertices that are not roots still have slot -1 and are passed over. A slot exists only after
    // a pixel was counted, so n is at least 1. The mean is cut down to a whole number: 10 and 11
    // give 21 / 2 = 10.
    for (int r = 0; r < count; ++r)
    {
        const int slot = slotOfRoot[(std::size_t) r];
        if (slot < 0)
            continue;

        const auto s = (std::size_t) slot;
        const auto n = pixels[s];
        forest->element (r).colour = SxRgbaPixel (255,
                                                  (std::uint8_t) (sums[3 * s] / n),
                                                  (std::uint8_t) (sums[3 * s + 1] / n),
                                                  (std::uint8_t) (sums[3 * s + 2] / n));
    }

    return forest;
}

std::unique_ptr<RgbGrid> paintGraphSegments (const RgbGrid& grid, float sigma, float k, int minSize, int& componentCount, bool randomColours)
{
    auto forest = segmentGraph (grid, sigma, k, minSize, randomColours, componentCount);
    const auto roots = rootsOf (*forest);

    if (randomColours)
    {
        // Draws a fresh table, so the painted colours differ from those segmentGraph has stored on
        // the roots.
        const auto table = ColourTable::random (roots.size());
        return paintRoots (grid.width, grid.height, roots, [&] (int r)
                           { return table.rgb.data() + (std::size_t) r * 3; });
    }

    // Root colours as red, green, blue bytes.
    std::vector<std::uint8_t> rootColours (roots.size() * 3);
    // Only roots are filled in. The other entries stay 0 and are not read, because paintRoots
    // looks colours up by root.
    for (std::size_t v = 0; v < roots.size(); ++v)
    {
        if (roots[v] != (int) v)
            continue;
        const auto c = forest->element ((int) v).colour;
        rootColours[3 * v] = c.r;
        rootColours[3 * v + 1] = c.g;
        rootColours[3 * v + 2] = c.b;
    }

    return paintRoots (grid.width, grid.height, roots, [&] (int r)
                       { return rootColours.data() + (std::size_t) r * 3; });
}

// The component count is set even for an empty palette, where the result is an unchanged copy of
// the grid.
std::unique_ptr<RgbGrid> paintGraphSegmentsFromPalette (const RgbGrid& grid, float sigma, float k, int minSize, int& componentCount, const SegmentPalette& palette)
{
    auto forest = buildForest (grid, sigma, k, minSize, componentCount);

    if (palette.empty())
        return std::make_unique<RgbGrid> (grid);

    const auto roots = rootsOf (*forest);
    const auto paletteCount = (int) palette.size();
    std::vector<std::uint8_t> table (roots.size() * 3);

    // Draws one random number per vertex, not per component, so the shared generator advances by
    // width x height steps whatever the segmentation. Separate components can receive the same
    // palette colour.
    for (std::size_t j = 0; j < roots.size(); ++j)
    {
        // With 4 palette colours a draw of 0.5 picks index 2. The clamp keeps a draw of 1.0, which
        // would give 4, at index 3.
        const int index = std::clamp ((int) (sharedRandomFloat() * (float) paletteCount), 0, paletteCount - 1);
        const auto& c = palette[(std::size_t) index];
        table[3 * j] = c.r;
        table[3 * j + 1] = c.g;
        table[3 * j + 2] = c.b;
    }

    return paintRoots (grid.width, grid.height, roots, [&] (int r)
                       { return table.data() + (std::size_t) r * 3; });
}

namespace
{
    // NaN settings are refused; a minimum size beyond int is the largest int.
    bool refusedSettings (float sigma, float k, float minSize) noexcept
    {
        return std::isnan (sigma) || std::isnan (k) || std::isnan (minSize);
    }

    // Clamped as double because the largest int has no exact float value and casting a number
    // outside the int range is undefined. NaN passes through the clamp, so refusedSettings must be
    // asked first. Fractions are cut off: 7.9 becomes 7.
    int wholeMinSize (float minSize) noexcept
    {
        return (int) std::clamp ((double) minSize, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    }
} // namespace

// Root elements of the returned forest carry the mean colours. Refused settings give a forest with
// no elements, not a null pointer.
std::unique_ptr<DisjointSetForest> segmentGraphComponents (const SxImageRgbaBytes& picture, float sigma, float k, float minSize)
{
    if (refusedSettings (sigma, k, minSize))
        return std::make_unique<DisjointSetForest> (0);

    int count = 0;
    return segmentGraph (gridOfPicture (picture), sigma, k, wholeMinSize (minSize), false, count);
}

// Replaces each pixel's colour by the mean of its component. The segmentation reads from a copy,
// so the picture is changed only once the result is complete.
void segmentPictureByGraph (SxImageRgbaBytes& picture, float sigma, float k, float minSize)
{
    if (picture.isEmpty() || refusedSettings (sigma, k, minSize))
        return;

    int count = 0;
    writeBack (*paintGraphSegments (gridOfPicture (picture), sigma, k, wholeMinSize (minSize), count, false), picture);
}

// Paints components in randomly chosen palette colours, so repeated calls on the same picture can
// differ. An empty palette returns before any segmentation work and leaves the picture as it is.
void segmentPictureByGraphWithPalette (SxImageRgbaBytes& picture, float sigma, float k, float minSize, const SegmentPalette& palette)
{
    if (picture.isEmpty() || palette.empty() || refusedSettings (sigma, k, minSize))
        return;

    int count = 0;
    writeBack (*paintGraphSegmentsFromPalette (gridOfPicture (picture), sigma, k, wholeMinSize (minSize), count, palette), picture);
}

} // namespace corvane
