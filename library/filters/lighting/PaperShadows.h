#pragma once

#include "image/SxPixelRect.h"

#include <juce_core/juce_core.h>

class SxHeightField;
class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxLight;
class SxShading;

// Shadows a relief lying on paper throws under the shading's lights. The field may be
// smaller than the picture: picture coordinates are field coordinates times picture
// width / field width, for rows too. A mask (of the picture's size, else nothing is
// drawn) keeps pixels free of shadow where it is 0. The second field (null reads the
// first) must have the first one's size.
namespace corvane
{
// min (tan ((1 - e) x pi / 2), 10) with e the elevation within the modifiers, the
// lower one raised to at least 0.35.
float shadowLength (const SxLight& light) noexcept;

// Always as two halves of the field's rows, the upper one on a ShadowPaperThread when
// there is more than one processor; every machine gives the same bytes.
void castShadows (const SxShading& shading,
                  SxImageRgbaBytes* picture,
                  const SxImageAlphaByte* mask,
                  const SxHeightField* field,
                  const SxHeightField* secondField,
                  float strength);

// One band in field coordinates (null: the whole field onto the whole picture).
void castShadowsRows (const SxShading& shading,
                      SxImageRgbaBytes* picture,
                      const SxImageAlphaByte* mask,
                      const SxHeightField* field,
                      const SxHeightField* secondField,
                      float strength,
                      const SxPixelRect* band);

void castShadowsSimple (const SxShading& shading, SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxHeightField* field, float strength);
void castBlurredShadows (const SxShading& shading, SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxHeightField* field, float strength);
} // namespace corvane

// The upper half of castShadows.
class ShadowPaperThread : public juce::Thread
{
public:
    ShadowPaperThread (SxImageRgbaBytes* picture,
                       const SxImageAlphaByte* mask,
                       const SxHeightField* field,
                       const SxHeightField* secondField,
                       float strength,
                       const SxShading& shading,
                       SxPixelRect band);
    ~ShadowPaperThread() override;
    void run() override;

private:
    SxImageRgbaBytes* picture;
    const SxImageAlphaByte* mask;
    const SxHeightField* field;
    const SxHeightField* secondField;
    float strength;
    const SxShading& shading;
    SxPixelRect band = SxPixelRect::emptyMarker();
};
