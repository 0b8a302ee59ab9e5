#include "library/tools/painting/PaintingSupport.h"

#include "image/SxImageRgbaBytes.h"
#include "image/SxSmartPtr.h"

namespace corvane::painting
{
juce::Image dabPicture (const SxImageAlphaByte& dab, std::uint8_t greyUpTo)
{
    Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (dab.getWidth(), dab.getHeight()));
    if (picture == nullptr)
        return {};

    for (int y = 0; y < dab.getHeight(); ++y)
    {
        const auto* m = dab.getLinePointer (y);
        auto* out = picture->getLinePointer (y);
        for (int x = 0; x < dab.getWidth(); ++x)
        {
            const std::uint8_t level = m[x] <= greyUpTo ? 150 : 255;
            out[x] = { m[x], level, level, level };
        }
    }

    juce::Image image;
    picture->toJuceImage (image);
    return image;
}

} // namespace corvane::painting
