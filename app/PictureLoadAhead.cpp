#include "PictureLoadAhead.h"

#include "platform/LargeBuffers.h"

#include <system_error>

namespace corvane
{
void PictureLoadAhead::start (const juce::File& fileToLoad)
{
    waitUntilLoaded();
    file = fileToLoad;
    loaded = nullptr;
    loadedInfo = {};
    started = true;

    try
    {
        loader = std::thread ([this]
                              {
                                  prepareFullSizeBuffers (peekJpegPictureSize (file));
                                  loaded.reset (loadImageFile (file, &loadedInfo)); });
    }
    catch (const std::system_error&)
    {
        // Without a thread the file is simply loaded when it is opened.
        started = false;
    }
}

bool PictureLoadAhead::take (const juce::File& fileToOpen, Retained<SxImageRgbaBytes>& picture, LoadedPictureInfo& info)
{
    if (! started || fileToOpen != file)
        return false;

    waitUntilLoaded();
    started = false;
    picture = std::move (loaded);
    info = std::move (loadedInfo);
    return true;
}

void PictureLoadAhead::waitUntilLoaded()
{
    if (loader.joinable())
        loader.join();
}

void PictureLoadAhead::prepareFullSizeBuffers (juce::Point<int> size)
{
    if (size.x <= 0 || size.y <= 0)
        return;

    // Turning the picture upright keeps its byte count, so these sizes hold for every
    // orientation. The mapping rounds up: tiny pictures get nothing worth preparing.
    const auto pixels = (std::size_t) size.x * (std::size_t) size.y;
    if (pixels < minPreparedPixels)
        return;

    platform::prepareZeroedBuffers (pixels * 4, fullSizePictures, true);
}

} // namespace corvane
