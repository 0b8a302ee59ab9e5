#pragma once

#include "library/filters/segmentation/SeedsRevised.h"

#include <vector>

// SEEDS Revised whose pixel level compares a pixel's colour and position with the mean
// colour and mean position of its own and a neighbouring superpixel.
namespace corvane
{
class SEEDSRevisedMeanPixels : public SEEDSRevised
{
public:
    // Note the argument order, unlike the base's explicit constructor.
    SEEDSRevisedMeanPixels (const SxImageRgbaBytes& picture, int minimumBlockWidth, int minimumBlockHeight, int numberOfBins, int numberOfLevels, int neighbourhoodSize, float minimumConfidence, float spatialWeight);
    SEEDSRevisedMeanPixels (const SxImageRgbaBytes& picture, int desiredNumberOfSuperpixels, int numberOfBins, int neighbourhoodSize, float minimumConfidence, float spatialWeight);
    ~SEEDSRevisedMeanPixels() override;

    void iterate (int iterations) override;
    float pixelProbability (int i, int j, int superRow, int superColumn) override;
    float neighbourPixelProbability (int i, int j, int superRow, int superColumn) override;
    float pixelMoveGain (int i, int j, int neighbourRow, int neighbourColumn, float ownValue, float neighbourValue) override;
    void movePixel (int i, int j, int targetRow, int targetColumn, int fromSuperRow, int fromSuperColumn, int toSuperRow, int toSuperColumn, int down, int up, int right, int left) override;
    virtual void initializeMeans();

    // Colour and position distance to the superpixel's means; smaller is nearer.
    float pixelDistance (int i, int j, int superRow, int superColumn);
    void setSpatialWeight (float weight) noexcept { spatialWeight = weight; }

private:
    // b*, a*, L*, column, row: computed from the converted picture when needed.
    void pixelFeatures (int i, int j, float* f) const noexcept;
    float* superpixelSums (int superRow, int superColumn) noexcept;

    int featureCount = 5;
    std::vector<float> sums; // superpixelsDown x superpixelsAcross x featureCount
    bool meansAllocated = false;
    float colourNormaliser = 1.0f;
    float spatialWeight = 0.0f;
    float spatialNormaliser = 1.0f;
};

// Superpixels of the picture painted in place, one random colour (runtime generator) or
// one mean colour each; alpha stays.
void seedsSuperpixelsRandomColours (SxImageRgbaBytes& picture, int desiredNumberOfSuperpixels, int iterations, int numberOfBins, int neighbourhoodSize, float minimumConfidence, float spatialWeight);
void seedsSuperpixelsMeanColours (SxImageRgbaBytes& picture, int desiredNumberOfSuperpixels, int iterations, int numberOfBins, int neighbourhoodSize, float minimumConfidence, float spatialWeight);

} // namespace corvane
