#include "PictureLoadAhead.h"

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
                              { loaded.reset (loadImageFile (file, &loadedInfo)); });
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

} // namespace corvane
