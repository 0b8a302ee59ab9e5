/*
 * One chain in pencilLineMask does the work: dodge, invert, lift, optional blur, optional shading,
 * then a single copy into the output. The two picture versions turn the colour source into a grey
 * mask, feed it to that chain and differ only in where the lines end up. Null pictures and an
 * empty source end the call with the output untouched.
 */
#include "library/filters/PencilLines.h"

#include "effects/FractionalBlurs.h"
#include "effects/GreyAndContrast.h"
#include "library/filters/EdgeSketches.h"

namespace corvane
{
void pencilLineMask (const SxImageAlphaByte* source, SxImageAlphaByte* output, const SxImageAlphaByte* shading, float r, float, float, float b, float c)
{
    if (source == nullptr || output == nullptr || source->isEmpty() || output->isEmpty())
        return;

    SxImageAlphaByte lines (output->getWidth(), output->getHeight());
    dodgeSketchEx (source, &lines, r, 0.0f, 0.0f, c);
    lines.invert();
    adjustBrightnessContrastAlpha (&lines, &lines, 0.4f, 0.985f);

    if (b > 0.0f)
        blurFractional (&lines, &lines, b);

    // Shading follows the blur, which would otherwise spread lines back into the shaded-out parts.
    if (shading != nullptr)
        lines.multiplyByMask (shading);

    // The source and the shading have been read by now, so either may be the same mask as the
    // output.
    output->copyFrom (&lines);
}

void pencilLinePicture (const SxImageRgbaBytes* source, SxImageRgbaBytes* output, const SxImageAlphaByte* shading, float r, float unused1, float unused2, float b, float c)
{
    if (source == nullptr || output == nullptr || source->isEmpty())
        return;

    const SxImageAlphaByte grey (source);
    SxImageAlphaByte lines (source->getWidth(), source->getHeight());
    pencilLineMask (&grey, &lines, shading, r, unused1, unused2, b, c);
    output->copyFromAlpha (&lines);
}

void pencilLineMaskFromPicture (const SxImageRgbaBytes* source, SxImageAlphaByte* output, const SxImageAlphaByte* shading, float r, float unused1, float unused2, float b, float c)
{
    if (source == nullptr || output == nullptr || source->isEmpty())
        return;

    const SxImageAlphaByte grey (source);
    pencilLineMask (&grey, output, shading, r, unused1, unused2, b, c);
}

} // namespace corvane
