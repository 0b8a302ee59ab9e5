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
                                  // One opening from the header to the decode, on a batch's road: the
                                  // buffers prepared for the picture and its file's bytes never count
                                  // against it.
                                  const ScopedPictureOpening opening (PictureRoad::batch);
                                  const auto frame = peekJpegFrame (file);
                                  if (headerAllowsPreparing (frame, file.getSize()))
                                      prepareFullSizeBuffers (frame.size);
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

bool PictureLoadAhead::headerAllowsPreparing (const JpegFramePeek& frame, juce::int64 fileBytes)
{
    // Sides the decoder would refuse, a file too short to hold them, a render this
    // computer cannot hold: the decode fails at its header, and nothing is prepared.
    // Without a floor on its bytes (arithmetic coding) only the decode's own reading of
    // the data tells whether it holds the frame: nothing is prepared for it either. The
    // caller's opening judges the memory.
    return frame.size.x > 0 && frame.size.y > 0 && frame.smallestFileBytes > 0 && fileBytes >= frame.smallestFileBytes
           && isOpenableImageSize (frame.size.x, frame.size.y);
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

    platform::prepareZeroedBuffers (pixels * 4, fullSizePictures, platform::pictureHugePages);
}

} // namespace corvane
