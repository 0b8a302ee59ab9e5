// Feeds arbitrary bytes as a batch's input to the load-ahead, which peeks at a JPEG's
// header, prepares full-size buffers from it and decodes the file on its own thread
// while the program starts. The first byte picks the file's ending. The load ends and
// hands over once, what it prepared is given back (as the batch does after its
// render), and a picture it hands over is bounded by the bytes it came from.
#include "FuzzChecks.h"
#include "FuzzPictures.h"
#include "FuzzScratch.h"
#include "app/PictureLoadAhead.h"
#include "platform/LargeBuffers.h"

using corvane::fuzz::check;

namespace
{
juce::File scratchFolder;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    scratchFolder = corvane::fuzz::makeScratchFolder ("loadahead");
    corvane::fuzz::silenceTiffMessages();
    corvane::fuzz::standInFuzzerMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const char* const endings[] = { "jpg", "jpeg", "JPG", "png", "tif", "gif", "bmp", "in" };
    const auto file = corvane::fuzz::writePictureInput (scratchFolder, "input", endings, data, size);
    if (file == juce::File())
        return 0;

    const auto peeked = corvane::peekJpegPictureSize (file);
    check (peeked.x >= 0 && peeked.y >= 0 && peeked.x <= 65535 && peeked.y <= 65535);

    corvane::Retained<SxImageRgbaBytes> picture;
    corvane::LoadedPictureInfo info;
    {
        corvane::PictureLoadAhead ahead;
        ahead.start (file);
        check (ahead.take (file, picture, info));
        check (! ahead.take (file, picture, info));
    }
    corvane::platform::dropPreparedBuffers();

    if (picture != nullptr)
    {
        corvane::fuzz::checkBoundedByInput (picture->getWidth(), picture->getHeight(), data + 1, size - 1);
        const auto rowBytes = (size_t) picture->getWidth() * sizeof (SxRgbaPixel);
        (void) corvane::fuzz::readEveryRow (reinterpret_cast<const uint8_t*> (picture->getData()), rowBytes, rowBytes, picture->getHeight());
    }

    file.deleteFile();
    return 0;
}
