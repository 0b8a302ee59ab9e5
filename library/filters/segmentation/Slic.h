#pragma once

#include "image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

// SLIC superpixels with adaptive compactness: each cluster's colour distance is divided by
// the largest colour distance seen in it. Packed pixels hold red in bits 16..23, green in
// 8..15 and blue in 0..7; labels are one int per pixel, -1 for none.
namespace corvane
{
class SLIC
{
public:
    // Cluster centres: L*, a*, b*, column and row, one entry per cluster.
    struct Seeds
    {
        std::vector<double> l, a, b, x, y;

        std::size_t size() const noexcept { return l.size(); }
        void add (double sl, double sa, double sb, double sx, double sy);
    };

    SLIC() = default;
    virtual ~SLIC() = default;

    // Paints every superpixel with one random colour (randomFloat), alpha 255; the desired
    // count as segmentForSuperpixelCount takes it.
    void paintRandomSuperpixels (SxImageRgbaBytes& picture, int desiredCount);

    // A desired count below 1 acts as 1, one above the pixel count as the pixel count.
    void segmentForSuperpixelCount (const std::uint32_t* pixels, int width, int height, int* labels, int& count, int desiredCount);
    // A step below 1 acts as 1.
    void segmentForStepSize (const std::uint32_t* pixels, int width, int height, int* labels, int& count, int step);

    // Fills the L*, a*, b* planes from width x height packed pixels.
    void convertPictureToLab (const std::uint32_t* pixels);
    // The same for a stack of slices of this object's size, into per-slice planes.
    void convertStackToLab (const std::vector<const std::uint32_t*>& slices);

    static void rgbToXyz (int r, int g, int b, double& x, double& y, double& z) noexcept;
    static void rgbToLab (int r, int g, int b, double& l, double& a, double& bStar) noexcept;

    std::vector<double> detectLabEdges() const;
    void seedsOnGrid (Seeds& seeds, int step, bool perturb, const std::vector<double>& edges) const;
    void seedsOnHexGrid (Seeds& seeds, int desiredCount, bool perturb, const std::vector<double>& edges) const;
    void perturbSeeds (Seeds& seeds, const std::vector<double>& edges) const;
    void clusterAdaptive (Seeds& seeds, int* labels, int step, int iterations) const;

    // Makes every label 4-connected and consecutive from 0; segments of at most
    // (width x height / K) / 4 pixels join the last labelled neighbour. K below 1 acts as 1.
    static void enforceLabelConnectivity (const int* labels, int width, int height, int* newLabels, int& count, int K);

    static void drawContours (std::uint32_t* pixels, const int* labels, int width, int height, std::uint32_t colour);
    static void drawContoursTwoColours (std::uint32_t* pixels, const int* labels, int width, int height);

    void setSize (int newWidth, int newHeight) noexcept
    {
        width = newWidth;
        height = newHeight;
    }

    const std::vector<double>& getLPlane() const noexcept { return lPlane; }
    const std::vector<double>& getAPlane() const noexcept { return aPlane; }
    const std::vector<double>& getBPlane() const noexcept { return bPlane; }

private:
    int width = 0, height = 0, depth = 0;
    std::vector<double> lPlane, aPlane, bPlane;
    std::vector<std::vector<double>> sliceL, sliceA, sliceB;

    void segment (const std::uint32_t* pixels, int w, int h, int* labels, int& count, bool hexGrid, int gridValue);
};

} // namespace corvane
