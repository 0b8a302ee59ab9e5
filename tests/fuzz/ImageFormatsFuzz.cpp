// Every format of the list that understands the bytes decodes them; a picture they
// give is bounded by them and read whole.
#include "PictureBounds.h"
#include "framework_changes/ImageFormats.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvane::fuzz::standInFuzzerMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto image = corvane::loadImage (data, size);
    if (image.isValid())
    {
        corvane::fuzz::checkBoundedByInput (image.getWidth(), image.getHeight(), data, size);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        (void) corvane::fuzz::readEveryRow (pixels.data, (size_t) pixels.width * (size_t) pixels.pixelStride, (size_t) pixels.lineStride, pixels.height);
    }
    return 0;
}
