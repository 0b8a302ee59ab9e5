#include "effects/TwoBandRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

TopHalfThread::TopHalfThread (Layer& l, SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, const LayerRenderRequest& r)
    : juce::Thread ("DualCoreEffectTopThread"), layer (l), destination (dst), source (src), request (r)
{
}

void TopHalfThread::run()
{
    layer.renderTopBand (request, destination, source);
}

BottomHalfThread::BottomHalfThread (Layer& l, SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, const LayerRenderRequest& r)
    : juce::Thread ("DualCoreEffectBottomThread"), layer (l), destination (dst), source (src), request (r)
{
}

void BottomHalfThread::run()
{
    layer.renderBottomBand (request, destination, source);
}

namespace
{
void copyRows (SxImageRgbaBytes* dst, int dstRow, const SxImageRgbaBytes* src, int srcRow, int rows)
{
    if (rows > 0)
        std::memcpy (dst->getLinePointer (dstRow), src->getLinePointer (srcRow), (std::size_t) rows * (std::size_t) src->getWidth() * sizeof (SxRgbaPixel));
}

// One band: its rows of the band image as the destination to render into, and a view
// onto the same rows of the band image (no copy) as the source.
struct Band
{
    int first = 0, rows = 0;
    std::unique_ptr<SxImageRgbaBytes> destination, source;

    Band (SxImageRgbaBytes* image, int firstRow, int endRow) : first (firstRow), rows (std::max (0, endRow - firstRow))
    {
        if (rows == 0)
            return;

        destination = std::make_unique<SxImageRgbaBytes> (image->getWidth(), rows);
        copyRows (destination.get(), 0, image, first, rows);
        source = std::make_unique<SxImageRgbaBytes> (image->getWidth(), rows, image->getLinePointer (first));
    }
};

// Starts the worker; when no thread can be had, the band is rendered here.
void runBand (juce::Thread& worker, const std::function<void()>& renderHere)
{
    if (! worker.startThread())
        renderHere();
}

} // namespace

SxImageRgbaBytes* Layer::bandImage()
{
    return getOutputImage();
}

void Layer::prepareBandRun (const LayerRenderRequest& renderRequest)
{
    if (auto* image = bandImage(); image != nullptr && renderRequest.inputImage != nullptr
                                   && image->getWidth() == renderRequest.inputImage->getWidth()
                                   && image->getHeight() == renderRequest.inputImage->getHeight())
        image->copyFrom (renderRequest.inputImage);
}

void Layer::runInTwoBands (const LayerRenderRequest& renderRequest)
{
    Layer::render (renderRequest);
    prepareBandRun (renderRequest);

    auto* image = bandImage();
    if (image == nullptr || image->isEmpty())
        return;

    const int height = image->getHeight();
    const int half = height / 2;

    // A negative or non-finite overlap is none; a large one reaches at most across the
    // whole picture.
    const float overlapRows = bandOverlap() * renderRequest.scale;
    const int overlap = overlapRows > 0.0f && std::isfinite (overlapRows) ? (int) std::min (overlapRows, (float) height) : 0;

    Band top (image, 0, std::min (half + overlap, height));
    Band bottom (image, std::max (half - overlap, 0), height);

    std::unique_ptr<TopHalfThread> topThread;
    std::unique_ptr<BottomHalfThread> bottomThread;

    if (top.rows > 0)
    {
        topThread = std::make_unique<TopHalfThread> (*this, top.destination.get(), top.source.get(), renderRequest);
        runBand (*topThread, [&]
                 { renderTopBand (renderRequest, top.destination.get(), top.source.get()); });
    }

    if (bottom.rows > 0)
    {
        bottomThread = std::make_unique<BottomHalfThread> (*this, bottom.destination.get(), bottom.source.get(), renderRequest);
        runBand (*bottomThread, [&]
                 { renderBottomBand (renderRequest, bottom.destination.get(), bottom.source.get()); });
    }

    // The bands are freed only once their threads have ended: no time limit.
    if (topThread != nullptr)
        topThread->waitForThreadToExit (-1);
    if (bottomThread != nullptr)
        bottomThread->waitForThreadToExit (-1);

    // Rows 0 .. half - 1 from the top band, half .. H - 1 from the bottom band; the
    // overlap rows only fed the neighbourhoods.
    copyRows (image, 0, top.destination.get(), 0, std::min (half, top.rows));
    copyRows (image, half, bottom.destination.get(), half - bottom.first, height - half);
}
