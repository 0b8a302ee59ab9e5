/*
 * Builds new pictures and grey masks for the loaders, turning a shortage of memory into a null
 * result instead of an exception.
 */
#include "image/PictureFromImage.h"

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <new>

namespace corvane
{
SxImageRgbaBytes* newPictureFrom (const juce::Image& image)
{
    if (! image.isValid())
        return nullptr;

    try
    {
        return new SxImageRgbaBytes (image);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

SxImageAlphaByte* newGreyMaskReplacing (SxImageRgbaBytes* picture)
{
    // Held from the start, so the picture's reference is given up on every way out, failures
    // included.
    const Retained<SxImageRgbaBytes> colour (picture);
    if (colour == nullptr)
        return nullptr;

    try
    {
        auto mask = Retained<SxImageAlphaByte> (new SxImageAlphaByte());
        mask->setFromRgba (colour.get());
        return mask.release();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace corvane
