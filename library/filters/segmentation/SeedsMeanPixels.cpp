/*
 * Refines a SEEDS segmentation at the pixel level by distance to superpixel means instead of
 * histogram probability. The base class handles the block levels; the colour and position sums of
 * the superpixels are then built once from the labels, and every later pixel move updates them
 * beside the base's pixel counts. A mean is a sum divided by such a count, so the two must change
 * together. The free functions at the end run the whole sequence and paint the result into the
 * picture.
 */
#include "library/filters/segmentation/SeedsMeanPixels.h"

#include "library/filters/segmentation/LabelMaps.h"

#include <algorithm>

namespace corvane
{
// The base takes the level count before the block sizes, unlike this constructor; all of them are
// int, so a mix-up would still compile.
SEEDSRevisedMeanPixels::SEEDSRevisedMeanPixels (const SxImageRgbaBytes& picture, int blockW, int blockH, int binCount, int levelCount, int neighbourhood, float confidence, float weight)
    : SEEDSRevised (picture, levelCount, blockW, blockH, binCount, neighbourhood, confidence),
      spatialWeight (weight)
{
}

SEEDSRevisedMeanPixels::SEEDSRevisedMeanPixels (const SxImageRgbaBytes& picture, int desired, int binCount, int neighbourhood, float confidence, float weight)
    : SEEDSRevised (picture, desired, binCount, neighbourhood, confidence),
      spatialWeight (weight)
{
}

SEEDSRevisedMeanPixels::~SEEDSRevisedMeanPixels() = default;

void SEEDSRevisedMeanPixels::iterate (int iterations)
{
    if (! labelsAllocated || ! histogramsAllocated || isSingleSuperpixel())
        return;

    updateBlocksAndGoDown (iterations);
    // Block moves leave the sums alone, and labels reach pixel resolution only after the last
    // descent, so the sums are built between the two stages.
    initializeMeans();
    runPixelPasses (iterations);
}

void SEEDSRevisedMeanPixels::pixelFeatures (int i, int j, float* f) const noexcept
{
    const auto p = converted->getLinePointer (i)[j];
    f[0] = p.b;
    f[1] = p.g;
    f[2] = p.r;
    f[3] = (float) j;
    f[4] = (float) i;
}

float* SEEDSRevisedMeanPixels::superpixelSums (int superRow, int superColumn) noexcept
{
    return sums.data() + (std::size_t) (superRow * superpixelsAcross + superColumn) * (std::size_t) featureCount;
}

void SEEDSRevisedMeanPixels::initializeMeans()
{
    featureCount = channelCount + 2;
    sums.assign ((std::size_t) superpixelsAcross * (std::size_t) superpixelsDown * (std::size_t) featureCount, 0.0f);

    float f[5];
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
        {
            const int c = label (i, j);
            pixelFeatures (i, j, f);
            // A label is row times superpixelsAcross plus column: with 3 across, label 7 is row 2,
            // column 1.
            float* s = superpixelSums (c / superpixelsAcross, c % superpixelsAcross);
            for (int k = 0; k < featureCount; ++k)
                s[k] += f[k];
        }

    meansAllocated = true;
    // With three channels, each squared byte difference is at most 65025, so the colour part of a
    // distance stays between 0 and 1.
    colourNormaliser = (float) channelCount * 65025.0f;
    spatialNormaliser = (float) (width * width + height * height);
}

float SEEDSRevisedMeanPixels::pixelDistance (int i, int j, int sr, int sc)
{
    const auto n = (float) superpixelPixels (sr, sc);
    const float* s = superpixelSums (sr, sc);
    float f[5];
    pixelFeatures (i, j, f);

    float m[5];
    for (int k = 0; k < 5; ++k)
        m[k] = s[k] / n;

    const auto sq = [] (float v)
    { return v * v; };
    const float colour = (sq (m[1] - f[1]) + sq (m[0] - f[0]) + sq (m[2] - f[2])) / colourNormaliser;

    if (spatialWeight > 0.0f)
        return spatialWeight * (sq (m[4] - f[4]) + sq (m[3] - f[3])) / spatialNormaliser + (1.0f - spatialWeight) * colour;

    return colour;
}

float SEEDSRevisedMeanPixels::pixelProbability (int i, int j, int sr, int sc)
{
    return pixelDistance (i, j, sr, sc);
}

float SEEDSRevisedMeanPixels::neighbourPixelProbability (int i, int j, int sr, int sc)
{
    return pixelDistance (i, j, sr, sc);
}

float SEEDSRevisedMeanPixels::pixelMoveGain (int i, int j, int ni, int nj, float own, float neighbour)
{
    // The values are distances, so the gain is own minus neighbour, the reverse of the base.
    // Dividing by the window counts favours the label that is common nearby: distances 0.06 and
    // 0.08 with counts 2 and 4 give 0.03 - 0.02, a gain, where the bare distances give a loss. The
    // window holds both pixels, so neither count is zero.
    if (neighbourhoodSize <= 0)
        return own - neighbour;

    int countOwn, countNeighbour;
    countWindowLabels (i, j, ni, nj, countOwn, countNeighbour);
    return own / (float) countOwn - neighbour / (float) countNeighbour;
}

void SEEDSRevisedMeanPixels::movePixel (int i, int j, int ti, int tj, int fr, int fc, int tr, int tc, int down, int up, int right, int left)
{
    SEEDSRevised::movePixel (i, j, ti, tj, fr, fc, tr, tc, down, up, right, left);

    if (! meansAllocated)
        return;

    float f[5];
    pixelFeatures (i, j, f);
    float* from = superpixelSums (fr, fc);
    float* to = superpixelSums (tr, tc);
    for (int k = 0; k < featureCount; ++k)
    {
        from[k] -= f[k];
        to[k] += f[k];
    }
}

namespace
{
    template <typename Paint>
    void runSeeds (SxImageRgbaBytes& picture, int desired, int iterations, int binCount, int neighbourhood, float confidence, float weight, Paint&& paint)
    {
        if (picture.isEmpty())
            return;

        SEEDSRevisedMeanPixels seeds (picture, desired, binCount, neighbourhood, confidence, weight);
        // Labels come first: the histograms need the superpixel grid and the single-superpixel
        // decision made there.
        seeds.initializeLabels();
        seeds.initializeHistograms();
        seeds.iterate (iterations);
        paint (seeds.getLabels());
    }
} // namespace

void seedsSuperpixelsRandomColours (SxImageRgbaBytes& picture, int desired, int iterations, int binCount, int neighbourhood, float confidence, float weight)
{
    runSeeds (picture, desired, iterations, binCount, neighbourhood, confidence, weight, [&] (int* const* labels)
              {
        relabelConsecutively (labels, picture.getHeight(), picture.getWidth());
        paintLabelsRandomly (labels, picture); });
}

void seedsSuperpixelsMeanColours (SxImageRgbaBytes& picture, int desired, int iterations, int binCount, int neighbourhood, float confidence, float weight)
{
    runSeeds (picture, desired, iterations, binCount, neighbourhood, confidence, weight, [&] (int* const* labels)
              { paintLabelMeans (labels, picture); });
}

} // namespace corvane
