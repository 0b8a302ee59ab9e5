// Every format of the list that understands the bytes decodes them, up to the pixels a
// caller caps pictures at; a picture they give is bounded by them and read whole. As a
// thumbnail, the same bytes give a picture no larger than the square it is shown in.
#include "PictureBounds.h"
#include "framework_changes/ImageFormats.h"
#include "image/PictureLoading.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvane::fuzz::standInFuzzerMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    bool withinCap = false;
    auto image = corvane::fuzz::decodeWithinPixelCap ([data, size]
                                                      { return corvane::loadImage (data, size); },
                                                      withinCap);
    if (image.isValid())
    {
        corvane::fuzz::checkBoundedByInput (image.getWidth(), image.getHeight(), data, size);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        (void) corvane::fuzz::readEveryRow (pixels.data, (size_t) pixels.width * (size_t) pixels.pixelStride, (size_t) pixels.lineStride, pixels.height);
    }

    if (! withinCap)
        return 0;

    constexpr int side = 64;
    juce::MemoryInputStream in (data, size, false);
    const auto thumbnail = corvane::loadThumbnail (in, side);
    corvane::fuzz::check (thumbnail.isNull() || (thumbnail.getWidth() >= 1 && thumbnail.getHeight() >= 1 && thumbnail.getWidth() <= side && thumbnail.getHeight() <= side));
    return 0;
}
