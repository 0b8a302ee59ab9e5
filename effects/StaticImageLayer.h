#pragma once

#include "effects/Layer.h"
#include "image/SxImageAlphaByte.h"

// The picture layer at the bottom of every stack: its output is the picture itself,
// and it hands the layers above a region mask of the picture's size.
class StaticImageLayer : public Layer
{
public:
    StaticImageLayer() = default;
    explicit StaticImageLayer (SxImageRgbaBytes* picture);

    juce::String getClassName() const override { return "StaticImageLayer"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<StaticImageLayer>(); }

    // Clamps the request's region to the picture (an unset region becomes the whole
    // picture), supplies the region mask and returns the picture, not a copy.
    SxImageRgbaBytes* getRenderedImage (LayerRenderRequest& request) override;

    // The picture is not owned; its owner keeps it alive while the stack renders.
    void setPicture (SxImageRgbaBytes* newPicture);
    SxImageRgbaBytes* getPicture() const;

private:
    SxImageRgbaBytes* picture = nullptr;
    corvane::Retained<SxImageAlphaByte> regionMask;
};
