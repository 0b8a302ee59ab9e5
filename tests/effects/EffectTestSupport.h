#pragma once

#include "PixelTestSupport.h"

#include "effects/BlackWhite.h"
#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/GrainTextures.h"
#include "image/ContentPackBuilder.h"
#include "image/SxContentPack.h"
#include "support/TempHome.h"

#include <functional>
#include <memory>

namespace corvane::test
{
// A small grain pack ("Grain-01": noise, "Grain-02": flat 127) in place of the product's
// for the life of the object.
class ScopedGrainPack
{
public:
    ScopedGrainPack()
    {
        ContentPackBuilder builder (1);
        const auto noise = makeNoiseMask (64, 48, 21);
        const auto flat = makeMask (64, 48, 127);
        builder.addItem (grainPackName, "Grain-01", encodeGreyPng (*noise));
        builder.addItem (grainPackName, "Grain-02", encodeGreyPng (*flat));
        builder.addItem (grainThumbnailPackName, "Grain-01", encodeGreyPng (*noise));
        builder.addItem (grainThumbnailPackName, "Grain-02", encodeGreyPng (*flat));
        const auto file = folder.file ("grains.bin");
        builder.writeTo (file);
        useGrainTexturePack (std::make_shared<ContentPack> (ContentPack::read (file)));
    }

    ~ScopedGrainPack() { useGrainTexturePack (nullptr); }

private:
    TempFolder folder;
};

// Empties the spotlight list all effect layers share, before and after a test.
class ScopedSharedSpotlights
{
public:
    ScopedSharedSpotlights() { clear(); }
    ~ScopedSharedSpotlights() { clear(); }

    static void clear()
    {
        const std::scoped_lock lock (BlackWhite::getSharedEllipsesLock());
        BlackWhite::getSharedEllipses().clear();
    }
};

// The owner as the layer sees it: answers with the working picture.
class PictureCallback : public LayerCallback
{
public:
    explicit PictureCallback (SxImageRgbaBytes* p = nullptr) : picture (p) {}
    SxImageRgbaBytes* getSourceImage() override { return picture; }
    bool isHostMode (int kind) const override { return kind == hostMode; }
    SxImageRgbaBytes* picture;
    int hostMode = 0;
};

inline SpotlightEllipse makeEllipse (float cx, float cy, float rx, float ry, double orientation = 0.0)
{
    SpotlightEllipse e = SpotlightEllipse::makeLoadTemplate();
    e.center = SxPathPoint (cx, cy);
    e.radius = SxPathPoint (rx, ry);
    e.orientation = orientation;
    e.softness = 0.4;
    e.updateCache();
    return e;
}

inline void setEllipses (BlackWhite& layer, std::vector<SpotlightEllipse> list)
{
    const std::scoped_lock lock (layer.getEllipsesLock());
    layer.getEllipses() = std::move (list);
}

// A look with every step switched off except the grey conversion.
inline BlackWhiteParameters plainParameters()
{
    BlackWhiteParameters p;
    p.toneColor = { 255, 103, 91, 26 };
    p.toneColorStrength = 0.0f;
    p.grainStrength = 0.0f;
    p.grainFileName = {};
    p.redColorOutsideStrength = 0.2f;
    p.greenColorOutsideStrength = 0.2f;
    p.blueColorOutsideStrength = 0.6f;
    p.saturationOutsideStrength = 1.0f;
    p.contrastOutsideStrength = 0.25f;
    p.brightnessOutsideStrength = 0.75f;
    p.blurOutsideStrength = 0.0f;
    p.brightnessStrength = 0.0f;
    return p;
}

// Renders the layer on the picture as a stack would, and hands back a copy of its output.
inline Picture renderOnce (BlackWhite& layer, SxImageRgbaBytes& input, bool fullResolution = false)
{
    LayerRenderRequest request;
    request.scale = (float) std::max (input.getWidth(), input.getHeight()) / 1024.0f;
    request.inputImage = &input;
    request.baseImage = &input;
    request.fullResolution = fullResolution;
    layer.setNeedsRender (true);
    auto* out = layer.getRenderedImage (request);
    return out != nullptr ? std::make_unique<SxImageRgbaBytes> (*out) : nullptr;
}

// A picture with smooth colour gradients and some detail, like a photograph.
inline Picture makeScene (int width, int height)
{
    auto p = makePicture (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int detail = ((x / 3 + y / 5) % 7) * 6;
            p->setPixel ({ 255,
                           (std::uint8_t) (40 + 170 * x / std::max (1, width - 1)),
                           (std::uint8_t) std::min (255, 60 + 120 * y / std::max (1, height - 1) + detail),
                           (std::uint8_t) (200 - 150 * (x + y) / std::max (1, width + height - 2)) },
                         x,
                         y);
        }

    return p;
}

// The three effects, by class name, for tests that run over all of them.
struct EffectKind
{
    const char* name;
    std::function<std::unique_ptr<BlackWhite>()> make;
};

inline const EffectKind kinds[] = {
    { "BlackWhite", [] { return std::make_unique<BlackWhite>(); } },
    { "CorvaneBlackWhite", [] { return std::make_unique<CorvaneBlackWhite>(); } },
    { "CorvaneInfrared", [] { return std::make_unique<CorvaneInfrared>(); } },
};

} // namespace corvane::test
