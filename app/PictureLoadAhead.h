#pragma once

#include "image/PictureLoading.h"
#include "image/SxSmartPtr.h"

#include <juce_core/juce_core.h>

#include <thread>

namespace corvane
{
// A picture file loaded on a thread of its own while the program starts up: a batch
// knows its input from the command line, and decoding it needs nothing the start-up
// makes. Whoever opens the file then takes the result instead of loading it again.
//
// Before a large JPEG's decode it also maps the full-size buffers a batch's render takes
// and faults them in on threads of their own while the cores have little else to do
// (see platform::prepareZeroedBuffers); the batch gives back those left unused after its
// render.
class PictureLoadAhead
{
public:
    PictureLoadAhead() = default;
    ~PictureLoadAhead() { waitUntilLoaded(); }

    void start (const juce::File& file);

    // For the file that was started: waits for its load and hands over the picture (null
    // when it could not be loaded) and what loading found; true. False, and nothing
    // changed, for any other file or once taken.
    bool take (const juce::File& file, Retained<SxImageRgbaBytes>& picture, LoadedPictureInfo& info);

private:
    void waitUntilLoaded();
    // Whether the frame header the file starts with is one the decode will take on:
    // before anything is prepared for it.
    static bool headerAllowsPreparing (const JpegFramePeek& frame, juce::int64 fileBytes);
    void prepareFullSizeBuffers (juce::Point<int> size);

    // The decoded picture and the effect's output: every effect renders over its output's
    // own rows, and its smaller planes fault in fast enough where they are used.
    static constexpr int fullSizePictures = 2;
    static constexpr std::size_t minPreparedPixels = std::size_t (1) << 20;

    juce::File file;
    std::thread loader;
    Retained<SxImageRgbaBytes> loaded;
    LoadedPictureInfo loadedInfo;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (PictureLoadAhead)
};

} // namespace corvane
