#pragma once

#include <juce_core/juce_core.h>

class SxHeightField;
class SxImageRgbaBytes;
class SxMaterial;

// Pictures bulged by the relief under them: a height h moves a point at the field's
// border by h x 2.75 x strength pixels away from the centre. Every operation reads an
// unchanged copy of the picture.
namespace corvane
{
// About the field's centre; the result is clamped to the field.
void displaceByHeightFromCentre (float& x, float& y, const SxHeightField* field, float strength) noexcept;
// About the given centre; the result is clamped to the field.
void displaceByHeightPoint (float& x, float& y, float centreX, float centreY, const SxHeightField* field, float strength) noexcept;

// One inclusive band; strength = larger target side / 1024 x textureDisplacement.
void displaceByHeightRows (const SxImageRgbaBytes* source,
                           SxImageRgbaBytes* target,
                           const SxHeightField* field,
                           const SxMaterial& material,
                           float centreX,
                           float centreY,
                           int x1,
                           int y1,
                           int x2,
                           int y2) noexcept;

// The whole picture in getCpuCount row bands.
void displaceByHeight (SxImageRgbaBytes* picture, const SxHeightField* field, const SxMaterial& material, float centreX, float centreY);

// The whole picture on this thread about the field's centre, strength
// materialScale x textureDisplacement.
void displaceByMaterial (SxImageRgbaBytes* picture, const SxHeightField* field, const SxMaterial& material);
} // namespace corvane

class PerspectiveThread : public juce::Thread
{
public:
    PerspectiveThread (const SxImageRgbaBytes* source,
                       SxImageRgbaBytes* target,
                       const SxHeightField* field,
                       const SxMaterial& material,
                       float centreX,
                       float centreY,
                       int firstRow,
                       int lastRow);
    ~PerspectiveThread() override;
    void run() override;

private:
    const SxImageRgbaBytes* source;
    SxImageRgbaBytes* target;
    const SxHeightField* field;
    const SxMaterial& material;
    float centreX, centreY;
    int firstRow, lastRow;
};
