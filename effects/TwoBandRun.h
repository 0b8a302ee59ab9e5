#pragma once

#include "effects/Layer.h"

#include <juce_core/juce_core.h>

// The two workers of Layer::runInTwoBands; each renders one band of the layer's band
// image into its destination band.
class TopHalfThread : public juce::Thread
{
public:
    TopHalfThread (Layer& layer, SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, const LayerRenderRequest& request);
    void run() override;

private:
    Layer& layer;
    SxImageRgbaBytes* destination;
    const SxImageRgbaBytes* source;
    const LayerRenderRequest& request;
};

class BottomHalfThread : public juce::Thread
{
public:
    BottomHalfThread (Layer& layer, SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, const LayerRenderRequest& request);
    void run() override;

private:
    Layer& layer;
    SxImageRgbaBytes* destination;
    const SxImageRgbaBytes* source;
    const LayerRenderRequest& request;
};
