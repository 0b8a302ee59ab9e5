/*
 * Carries the inputs of one band to a worker thread: the objects are borrowed by reference or
 * pointer, while the amount and the band rectangle are copied.
 */
#pragma once

#include "image/SxPixelRect.h"

#include <juce_core/juce_core.h>

class SxHeightField;
class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxMaterial;
class SxShading;

// One row band of SxShading::illuminate3D.
class Illuminate3DThread : public juce::Thread
{
public:
    Illuminate3DThread (const SxShading& shading,
                        const SxImageRgbaBytes* source,
                        SxImageRgbaBytes* target,
                        const SxImageAlphaByte* mask,
                        const SxHeightField* field,
                        const SxMaterial& material,
                        float amount,
                        SxPixelRect band);
    ~Illuminate3DThread() override;
    void run() override;

private:
    // Nothing here owns the shading, images, field or material, so the caller must keep them alive
    // until the thread has ended.
    const SxShading& shading;
    const SxImageRgbaBytes* source;
    SxImageRgbaBytes* target;
    const SxImageAlphaByte* mask;
    const SxHeightField* field;
    const SxMaterial& material;
    float amount;
    SxPixelRect band;
};
