/*
 * Splits a picture into patches of similar colour by clustering pixels on L*a*b* colour and
 * position together. segment runs the stages in a fixed order: colour planes, edge strengths,
 * seeds shifted to weak edges, rounds of assigning and averaging, then a pass that merges small
 * pieces and renumbers the rest. The planes and the picture size live in the object, so the
 * seeding and clustering methods need both set beforehand, and one object handles one picture at a
 * time. The connectivity and contour routines are static and work only on the arrays they are
 * given.
 */
#include "library/filters/segmentation/Slic.h"

#include "effects/RandomSources.h"
#include "library/filters/FilterRows.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane
{
namespace
{
    // The linearised sRGB value of each channel byte, computed as rgbToXyz does per pixel.
    const std::array<double, 256>& linearTable()
    {
        // Built once, on the first call; C++ makes the initialisation of a local static wait for
        // other threads, so the parallel conversion can call this freely.
        static const auto table = []
        {
            std::array<double, 256> t {};
            for (int i = 0; i < 256; ++i)
            {
                const double c = i / 255.0;
                // The sRGB curve is a straight line near black and a power above it. Bytes 0 to 10
                // take the line, since 10 / 255 is 0.0392, and 11 is the first to take the power.
                t[(std::size_t) i] = c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
            }
            return t;
        }();
        return table;
    }

    double labCurve (double v) noexcept
    {
        // The straight piece avoids the cube root's steep slope near zero. At v = 0 it gives 16 /
        // 116, which makes L* exactly 0 for black in rgbToLab.
        return v > 0.008856 ? std::pow (v, 1.0 / 3.0) : (903.3 * v + 16.0) / 116.0;
    }

    // Converts in bands of 4096 pixels rather than picture rows, so it needs no width. Each band
    // writes only its own range of the three outputs, so bands can run in any order.
    void packedToLab (const std::uint32_t* pixels, std::size_t count, double* l, double* a, double* b)
    {
        // Rounds up so that a partial last band is kept: 10000 pixels give 3 bands, the last
        // covering 8192 to 9999. A count of 0 gives no bands.
        const int rows = (int) ((count + 4095) / 4096);
        filterrows::forEachRow (4096, rows, [&] (int band)
                                {
            const auto begin = (std::size_t) band * 4096;
            const auto end = std::min (count, begin + 4096);
            for (auto i = begin; i < end; ++i)
            {
                const auto p = pixels[i];
                SLIC::rgbToLab ((int) ((p >> 16) & 255), (int) ((p >> 8) & 255), (int) (p & 255), l[i], a[i], b[i]);
            } });
    }

    // The eight neighbours, clockwise on screen from the left one. The order matters in
    // perturbSeeds, where the first of several equally weak neighbours wins.
    constexpr int dx8[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
    constexpr int dy8[8] = { 0, -1, -1, -1, 0, 1, 1, 1 };

} // namespace

// The five vectors must grow together, because size() looks at l alone and the other four are
// indexed by the same cluster number.
void SLIC::Seeds::add (double sl, double sa, double sb, double sx, double sy)
{
    l.push_back (sl);
    a.push_back (sa);
    b.push_back (sb);
    x.push_back (sx);
    y.push_back (sy);
}

// Looks up the linear value of each channel and applies the sRGB to XYZ matrix. Inputs outside 0
// to 255 are clamped, which also keeps the table index in range.
void SLIC::rgbToXyz (int r, int g, int b, double& x, double& y, double& z) noexcept
{
    const auto& t = linearTable();
    const double lr = t[(std::size_t) std::clamp (r, 0, 255)];
    const double lg = t[(std::size_t) std::clamp (g, 0, 255)];
    const double lb = t[(std::size_t) std::clamp (b, 0, 255)];

    x = lr * 0.4124564 + lg * 0.3575761 + lb * 0.1804375;
    y = lr * 0.2126729 + lg * 0.7151522 + lb * 0.0721750;
    z = lr * 0.0193339 + lg * 0.1191920 + lb * 0.9503041;
}

void SLIC::rgbToLab (int r, int g, int b, double& l, double& a, double& bStar) noexcept
{
    double x, y, z;
    rgbToXyz (r, g, b, x, y, z);

    // x and z are divided by the white point; y needs no division because its weights already add
    // up to 1. Greys therefore give three nearly equal values, so a and bStar come out close to 0,
    // and white gives an l close to 100.
    const double fx = labCurve (x / 0.950456);
    const double fy = labCurve (y);
    const double fz = labCurve (z / 1.088754);

    l = 116.0 * fy - 16.0;
    a = 500.0 * (fx - fy);
    bStar = 200.0 * (fy - fz);
}

// Reads width x height pixels, so the size must already be set, by segment or by setSize.
void SLIC::convertPictureToLab (const std::uint32_t* pixels)
{
    const auto count = (std::size_t) width * (std::size_t) height;
    lPlane.assign (count, 0.0);
    aPlane.assign (count, 0.0);
    bPlane.assign (count, 0.0);
    packedToLab (pixels, count, lPlane.data(), aPlane.data(), bPlane.data());
}

// Every slice must hold width x height pixels. The results go to planes of their own, one set per
// slice, and leave those used by seeding and clustering as they were.
void SLIC::convertStackToLab (const std::vector<const std::uint32_t*>& slices)
{
    const auto count = (std::size_t) width * (std::size_t) height;
    depth = (int) slices.size();
    sliceL.assign (slices.size(), std::vector<double> (count));
    sliceA.assign (slices.size(), std::vector<double> (count));
    sliceB.assign (slices.size(), std::vector<double> (count));

    for (std::size_t d = 0; d < slices.size(); ++d)
        packedToLab (slices[d], count, sliceL[d].data(), sliceA[d].data(), sliceB[d].data());
}

// Gives each inner pixel the squared Lab difference between its left and right neighbours plus
// that between the upper and lower ones. No square root is taken, as the values are only compared
// with each other. The outermost rows and columns keep 0, because a neighbour is missing there.
std::vector<double> SLIC::detectLabEdges() const
{
    std::vector<double> edges ((std::size_t) width * (std::size_t) height, 0.0);
    const auto sq = [] (double v)
    { return v * v; };

    filterrows::forEachRow (width, height, [&] (int y)
                            {
        if (y < 1 || y >= height - 1)
            return;

        for (int x = 1; x < width - 1; ++x)
        {
            const auto i = (std::size_t) y * (std::size_t) width + (std::size_t) x;
            const auto w = (std::size_t) width;
            const double dx = sq (lPlane[i - 1] - lPlane[i + 1]) + sq (aPlane[i - 1] - aPlane[i + 1]) + sq (bPlane[i - 1] - bPlane[i + 1]);
            const double dy = sq (lPlane[i - w] - lPlane[i + w]) + sq (aPlane[i - w] - aPlane[i + w]) + sq (bPlane[i - w] - bPlane[i + w]);
            edges[i] = dx + dy;
        } });

    return edges;
}

// Moves each seed to the weakest edge among its own pixel and the eight around it, so that a
// cluster is less likely to start on a boundary or a noisy pixel. Seeds must lie inside the
// picture, and edges must have one value per pixel.
void SLIC::perturbSeeds (Seeds& seeds, const std::vector<double>& edges) const
{
    for (std::size_t n = 0; n < seeds.size(); ++n)
    {
        const int ox = (int) seeds.x[n], oy = (int) seeds.y[n];
        const int start = oy * width + ox;
        int best = start;

        for (int i = 0; i < 8; ++i)
        {
            const int nx = ox + dx8[i], ny = oy + dy8[i];
            if (nx >= 0 && nx < width && ny >= 0 && ny < height)
            {
                const int index = ny * width + nx;
                // Strictly less, so a seed on flat ground stays where it is. The candidates stay
                // centred on the starting pixel, so a seed moves by at most one pixel in each
                // direction.
                if (edges[(std::size_t) index] < edges[(std::size_t) best])
                    best = index;
            }
        }

        if (best != start)
        {
            seeds.x[n] = best % width;
            seeds.y[n] = best / width;
            // The colour has to follow the position, or the first clustering round would compare
            // pixels with the colour of the old place.
            seeds.l[n] = lPlane[(std::size_t) best];
            seeds.a[n] = aPlane[(std::size_t) best];
            seeds.b[n] = bPlane[(std::size_t) best];
        }
    }
}

void SLIC::seedsOnGrid (Seeds& seeds, int step, bool perturb, const std::vector<double>& edges) const
{
    step = std::max (step, 1);
    // Rounds to the nearest whole number of strips. A step more than twice the width or height
    // gives 0 strips, and returning then adds no seeds and avoids dividing by 0 below.
    const int xStrips = (int) (width / (double) step + 0.5);
    const int yStrips = (int) (height / (double) step + 0.5);
    if (xStrips <= 0 || yStrips <= 0)
        return;

    // The remainder, which may be negative, is spread over the strips. Width 100 with step 30
    // gives 3 strips and 10 pixels over, so the columns are 15, 48 and 81 instead of 15, 45 and
    // 75.
    const int xError = width - step * xStrips;
    const int yError = height - step * yStrips;
    const double xErrorPerStrip = (double) xError / xStrips;
    const double yErrorPerStrip = (double) yError / yStrips;
    const int offset = step / 2;

    for (int iy = 0; iy < yStrips; ++iy)
    {
        for (int ix = 0; ix < xStrips; ++ix)
        {
            // A step wider than the picture can put the one strip's centre past its edge.
            const int x = std::min (ix * step + offset + (int) (ix * xErrorPerStrip), width - 1);
            const int y = std::min (iy * step + offset + (int) (iy * yErrorPerStrip), height - 1);
            const auto i = (std::size_t) y * (std::size_t) width + (std::size_t) x;
            seeds.add (lPlane[i], aPlane[i], bPlane[i], x, y);
        }
    }

    if (perturb)
        perturbSeeds (seeds, edges);
}

// Places seeds in rows, with every second row shifted by about half a step. The step is the side
// of a square holding one superpixel's share of the pixels. The number of seeds only approximates
// the request: 100 x 100 with 25 wanted gives step 20 and rows of 5, 4, 5, 4 and 5, so 23 seeds.
void SLIC::seedsOnHexGrid (Seeds& seeds, int desiredCount, bool perturb, const std::vector<double>& edges) const
{
    desiredCount = std::max (desiredCount, 1);
    const double step = std::sqrt ((double) width * (double) height / (double) desiredCount);
    const int offset = (int) (step / 2.0);

    for (int r = 0;; ++r)
    {
        const int y = (int) (r * step + offset);
        if (y > height - 1)
            break;

        // Even rows start at half a step and odd rows at a whole one, for example at 10 and 20
        // when the step is 20.
        const int o = (r & 1) != 0 ? 2 * offset : offset;
        for (int c = 0;; ++c)
        {
            const int x = (int) (c * step + o);
            if (x > width - 1)
                break;

            const auto i = (std::size_t) y * (std::size_t) width + (std::size_t) x;
            seeds.add (lPlane[i], aPlane[i], bPlane[i], x, y);
        }
    }

    if (perturb)
        perturbSeeds (seeds, edges);
}

// Repeats two phases: label each pixel with its nearest cluster, then move each cluster to the
// mean of its pixels. The labels must come in as -1 or a valid cluster number. They aren't reset
// between rounds, so a pixel that no window reaches in a later round keeps its earlier label.
void SLIC::clusterAdaptive (Seeds& seeds, int* labels, int step, int iterations) const
{
    const auto pixelCount = (std::size_t) width * (std::size_t) height;
    const auto clusters = seeds.size();
    // Small steps get a window half as wide again, so step 6 searches 9 pixels each way; from 10
    // upwards the window is the step itself.
    const int window = step < 10 ? (int) (step * 1.5) : step;
    const double spatialFactor = 1.0 / ((double) step * step);

    // The divisor for colour, one per cluster. It starts at 100 and can only grow, so the division
    // is never by 0.
    std::vector<double> maxColour (clusters, 100.0);
    std::vector<double> colourDistance (pixelCount, DBL_MAX);
    std::vector<double> best (pixelCount);
    std::vector<double> sums (clusters * 5);
    std::vector<double> counts (clusters);

    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        // Each row visits the clusters whose windows cover it in index order, as the
        // cluster-by-cluster walk does: the same comparisons, rows over the cores.
        filterrows::forEachRow (width, height, [&] (int y)
                                {
            const auto rowStart = (std::size_t) y * (std::size_t) width;
            double* bestRow = best.data() + rowStart;
            double* colourRow = colourDistance.data() + rowStart;
            int* labelRow = labels + rowStart;
            // Distances are cleared every round because the centres have moved; an old, smaller
            // distance would block the new assignment.
            std::fill (bestRow, bestRow + width, DBL_MAX);

            for (std::size_t n = 0; n < clusters; ++n)
            {
                const double cy = seeds.y[n], cx = seeds.x[n];
                const int y0 = (int) std::max (0.0, cy - window);
                const int y1 = (int) std::min ((double) height, cy + window);
                // The window is half open, matching the loop over x, so y1 may equal height
                // without the row index running past the picture.
                if (y < y0 || y >= y1)
                    continue;

                const int x0 = (int) std::max (0.0, cx - window);
                const int x1 = (int) std::min ((double) width, cx + window);
                const double sl = seeds.l[n], sa = seeds.a[n], sb = seeds.b[n];
                const double dyy = (y - cy) * (y - cy);
                const double norm = maxColour[n];

                for (int x = x0; x < x1; ++x)
                {
                    const auto i = rowStart + (std::size_t) x;
                    const double dl = lPlane[i] - sl, da = aPlane[i] - sa, db = bPlane[i] - sb;
                    const double colour = dl * dl + da * da + db * db;
                    const double space = (x - cx) * (x - cx) + dyy;
                    colourRow[x] = colour;
                    const double d = colour / norm + space * spatialFactor;
                    // On equal distances the cluster with the lower number keeps the pixel, which
                    // makes the result independent of how rows are shared out.
                    if (d < bestRow[x])
                    {
                        bestRow[x] = d;
                        labelRow[x] = (int) n;
                    }
                }
            } });

        // Pixels no window reached keep -1 and are left out of the statistics.
        for (std::size_t i = 0; i < pixelCount; ++i)
        {
            const int label = labels[i];
            if (label >= 0 && maxColour[(std::size_t) label] < colourDistance[i])
                maxColour[(std::size_t) label] = colourDistance[i];
        }

        std::fill (sums.begin(), sums.end(), 0.0);
        std::fill (counts.begin(), counts.end(), 0.0);

        // This phase stays on one thread because pixels from any row may add to the same cluster's
        // sums.
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto i = (std::size_t) y * (std::size_t) width + (std::size_t) x;
                const int label = labels[i];
                if (label < 0)
                    continue;

                double* s = sums.data() + (std::size_t) label * 5;
                s[0] += lPlane[i];
                s[1] += aPlane[i];
                s[2] += bPlane[i];
                s[3] += x;
                s[4] += y;
                counts[(std::size_t) label] += 1.0;
            }
        }

        for (std::size_t n = 0; n < clusters; ++n)
        {
            // A cluster without pixels divides by 1 instead of 0, so its centre becomes all zeros:
            // black at the top left corner.
            const double c = counts[n] < 1.0 ? 1.0 : counts[n];
            const double* s = sums.data() + n * 5;
            seeds.l[n] = s[0] / c;
            seeds.a[n] = s[1] / c;
            seeds.b[n] = s[2] / c;
            seeds.x[n] = s[3] / c;
            seeds.y[n] = s[4] / c;
        }
    }
}

// Walks the picture in reading order and flood fills each unvisited 4-connected piece of equal
// label. A large enough piece gets the next number; a small one takes a neighbour's. newLabels
// doubles as the visited mark, -1 meaning not yet seen, so it must not be the same array as
// labels.
void SLIC::enforceLabelConnectivity (const int* labels, int w, int h, int* newLabels, int& count, int K)
{
    const auto pixelCount = (std::size_t) w * (std::size_t) h;
    std::fill (newLabels, newLabels + pixelCount, -1);
    count = 0;
    if (pixelCount == 0)
        return;

    K = std::max (K, 1);
    // A quarter of the average superpixel size: 10000 pixels with K = 25 average 400, so pieces of
    // up to 100 pixels are absorbed.
    const std::int64_t minimum = ((std::int64_t) pixelCount / K) >> 2;
    constexpr int dx4[4] = { -1, 0, 1, 0 };
    constexpr int dy4[4] = { 0, -1, 0, 1 };

    std::vector<int> segment (pixelCount);
    int label = 0, adjacent = 0;

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int start = y * w + x;
            if (newLabels[start] >= 0)
                continue;

            newLabels[start] = label;
            // Looks for a finished piece beside the start pixel, before the fill. Any start but
            // the very first has its left or upper neighbour labelled already, so adjacent is
            // fresh; the first falls back to 0.
            for (int n = 0; n < 4; ++n)
            {
                const int nx = x + dx4[n], ny = y + dy4[n];
                if (nx >= 0 && nx < w && ny >= 0 && ny < h && newLabels[ny * w + nx] >= 0)
                    adjacent = newLabels[ny * w + nx];
            }

            std::size_t size = 1;
            segment[0] = start;
            // The list is both the queue and the record of the piece, growing while it is read. A
            // pixel is marked as it is added, so it enters once and the list can't outgrow the
            // picture.
            for (std::size_t c = 0; c < size; ++c)
            {
                const int cx = segment[c] % w, cy = segment[c] / w;
                for (int n = 0; n < 4; ++n)
                {
                    const int nx = cx + dx4[n], ny = cy + dy4[n];
                    if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                        continue;

                    const int index = ny * w + nx;
                    if (newLabels[index] < 0 && labels[index] == labels[start])
                    {
                        newLabels[index] = label;
                        segment[size++] = index;
                    }
                }
            }

            if ((std::int64_t) size <= minimum)
            {
                // label doesn't advance here, so the next piece reuses the number and the kept
                // labels have no gaps.
                for (std::size_t c = 0; c < size; ++c)
                    newLabels[segment[c]] = adjacent;
            }
            else
            {
                ++label;
            }
        }
    }

    // When every segment was small enough to be absorbed, all of them carry label 0.
    count = std::max (label, 1);
}

void SLIC::segment (const std::uint32_t* pixels, int w, int h, int* labels, int& count, bool hexGrid, int gridValue)
{
    count = 0;
    width = w;
    height = h;
    const auto pixelCount = (std::size_t) w * (std::size_t) h;
    if (pixelCount == 0)
        return;

    // Clustering relies on -1 for pixels it never reaches. With no seeds at all, everything stays
    // -1 and the connectivity pass turns it into one superpixel.
    std::fill (labels, labels + pixelCount, -1);
    convertPictureToLab (pixels);

    Seeds seeds;
    int step, iterations, K;
    {
        // The edge plane serves only the perturbation.
        const auto edges = detectLabEdges();
        if (hexGrid)
        {
            // More superpixels than pixels cannot be told apart: the count is bounded by
            // the picture, and so are the seeds, windows and tables.
            const int desired = (int) std::clamp ((std::int64_t) gridValue, (std::int64_t) 1, (std::int64_t) std::min (pixelCount, (std::size_t) std::numeric_limits<int>::max()));
            seedsOnHexGrid (seeds, desired, true, edges);
            // Over five times the seed spacing: 100 x 100 with 25 wanted has spacing 20 but step
            // 110. The wide window lets distant clusters compete, and as space is divided by the
            // step squared, colour counts for more.
            step = 5 * (int) (std::sqrt ((double) pixelCount / (double) desired) + 2.0);
            iterations = 5;
            K = desired;
        }
        else
        {
            step = std::max (gridValue, 1);
            seedsOnGrid (seeds, step, true, edges);
            iterations = 10;
            // Falls to 0 when one step square is larger than the picture; enforceLabelConnectivity
            // then raises it to 1.
            K = (int) ((double) pixelCount / ((double) step * step));
        }
    }

    clusterAdaptive (seeds, labels, step, iterations);
    count = (int) seeds.size();

    // A separate buffer is needed because the connectivity pass wipes its output before it reads
    // the input labels.
    std::vector<int> connected (pixelCount);
    enforceLabelConnectivity (labels, w, h, connected.data(), count, K);
    std::copy (connected.begin(), connected.end(), labels);
}

// Uses the shifted seed rows and 5 rounds. count returns the number of superpixels left after
// merging, which may differ from desiredCount.
void SLIC::segmentForSuperpixelCount (const std::uint32_t* pixels, int w, int h, int* labels, int& count, int desiredCount)
{
    segment (pixels, w, h, labels, count, true, desiredCount);
}

// Uses the square grid and 10 rounds, with step as both the seed spacing and the clustering scale.
void SLIC::segmentForStepSize (const std::uint32_t* pixels, int w, int h, int* labels, int& count, int step)
{
    segment (pixels, w, h, labels, count, false, step);
}

void SLIC::paintRandomSuperpixels (SxImageRgbaBytes& picture, int desiredCount)
{
    if (picture.isEmpty())
        return;

    const int w = picture.getWidth(), h = picture.getHeight();
    std::vector<std::uint32_t> packed (picture.getNumPixels());
    filterrows::forEachRow (w, h, [&] (int y)
                            {
        const auto* p = picture.getLinePointer (y);
        auto* out = packed.data() + (std::size_t) y * (std::size_t) w;
        for (int x = 0; x < w; ++x)
            out[x] = ((std::uint32_t) p[x].r << 16) | ((std::uint32_t) p[x].g << 8) | p[x].b; });

    std::vector<int> labels (picture.getNumPixels());
    int count = 0;
    segmentForSuperpixelCount (packed.data(), w, h, labels.data(), count, desiredCount);
    packed = {};

    std::vector<SxRgbaPixel> colours ((std::size_t) count);
    for (auto& c : colours)
    {
        // Drawn into named variables because the order in which function arguments are evaluated
        // isn't fixed; this way the random numbers always go to red, green and blue in turn.
        const auto red = (std::uint8_t) (int) (randomFloat() * 255.0f);
        const auto green = (std::uint8_t) (int) (randomFloat() * 255.0f);
        const auto blue = (std::uint8_t) (int) (randomFloat() * 255.0f);
        c = SxRgbaPixel (255, red, green, blue);
    }

    filterrows::forEachRow (w, h, [&] (int y)
                            {
        auto* p = picture.getLinePointer (y);
        const int* row = labels.data() + (std::size_t) y * (std::size_t) w;
        // Every label lies between 0 and count - 1 after the connectivity pass, so it can index
        // colours directly.
        for (int x = 0; x < w; ++x)
            p[x] = colours[(std::size_t) row[x]]; });
}

// Colours a pixel when at least two of its eight neighbours have another label and aren't contour
// pixels themselves. Skipping the drawn ones keeps lines thin: for an upright border between
// columns 4 and 5, column 4 is drawn first, and each pixel of column 5 then finds at most one
// undrawn neighbour across the border.
void SLIC::drawContours (std::uint32_t* pixels, const int* labels, int w, int h, std::uint32_t colour)
{
    std::vector<std::uint8_t> taken ((std::size_t) w * (std::size_t) h, 0);

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int main = y * w + x;
            int np = 0;
            for (int i = 0; i < 8; ++i)
            {
                const int nx = x + dx8[i], ny = y + dy8[i];
                if (nx >= 0 && nx < w && ny >= 0 && ny < h)
                {
                    const int index = ny * w + nx;
                    if (taken[(std::size_t) index] == 0 && labels[main] != labels[index])
                        ++np;
                }
            }

            if (np > 1)
            {
                pixels[main] = colour;
                taken[(std::size_t) main] = 1;
            }
        }
    }
}

// Draws white contours with a black rim. Marked pixels still count as neighbours here, so both
// sides of a border turn white: between columns 4 and 5, both become white and columns 3 and 6
// black.
void SLIC::drawContoursTwoColours (std::uint32_t* pixels, const int* labels, int w, int h)
{
    std::vector<std::uint8_t> taken ((std::size_t) w * (std::size_t) h, 0);
    std::vector<int> contour;

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int main = y * w + x;
            int np = 0;
            for (int i = 0; i < 8; ++i)
            {
                const int nx = x + dx8[i], ny = y + dy8[i];
                if (nx >= 0 && nx < w && ny >= 0 && ny < h && labels[main] != labels[ny * w + nx])
                    ++np;
            }

            if (np > 1)
            {
                contour.push_back (main);
                taken[(std::size_t) main] = 1;
            }
        }
    }

    // Painting waits until the scan is complete, since taken must know every contour pixel before
    // the rim is drawn; otherwise black could overwrite white.
    for (const int main : contour)
    {
        pixels[main] = 0x00ffffffu;
        const int x = main % w, y = main / w;
        for (int i = 0; i < 8; ++i)
        {
            const int nx = x + dx8[i], ny = y + dy8[i];
            if (nx >= 0 && nx < w && ny >= 0 && ny < h && taken[(std::size_t) (ny * w + nx)] == 0)
                pixels[ny * w + nx] = 0;
        }
    }
}

} // namespace corvane
