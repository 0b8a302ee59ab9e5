// Feeds arbitrary bytes as a picture file opened by the program. The first byte
// picks the file's ending, and so the road: TIFF through libtiff, the others
// through the format list, JPEG names also through the EXIF reader, the turn and
// the reset of the kept EXIF segments.
#include "FuzzPictures.h"
#include "FuzzScratch.h"
#include "PictureBounds.h"
#include "framework_changes/ImageFormats.h"
#include "image/PictureLoading.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

// The orientation every kept EXIF segment says, as the reader sees it; 0 when a
// segment has none.
bool everyMarkerSaysUpright (const juce::NamedValueSet& properties)
{
    bool upright = true;
    corvane::JPEGImageFormat::forEachKeptSegment (properties,
                                                  [&upright] (int code, const uint8_t* payload, size_t length)
                                                  {
                                                      if (code != 0xe1 || length < 6 || length > 0xfffd || std::memcmp (payload, "Exif\0\0", 6) != 0)
                                                          return;

                                                      std::vector<uint8_t> segment (length + 2);
                                                      segment[0] = (uint8_t) (segment.size() >> 8);
                                                      segment[1] = (uint8_t) segment.size();
                                                      std::memcpy (segment.data() + 2, payload, length);

                                                      corvane::ExifReader reader;
                                                      reader.setEchoesMessages (false);
                                                      reader.processHeader (segment.data(), segment.size());
                                                      if (reader.getInfo().orientation > 1)
                                                          upright = false;
                                                  });
    return upright;
}

juce::File scratchFolder;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    scratchFolder = corvane::fuzz::makeScratchFolder ("picture");
    corvane::fuzz::silenceTiffMessages();
    corvane::fuzz::standInFuzzerMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const char* const endings[] = { "tif", "jpg", "png", "tiff", "jpeg", "gif", "bmp", "JPG" };
    const auto file = corvane::fuzz::writePictureInput (scratchFolder, "in", endings, data, size);
    if (file == juce::File())
        return 0;

    corvane::LoadedPictureInfo info;
    corvane::Retained<SxImageRgbaBytes> picture (corvane::loadImageFile (file, &info));

    if (picture != nullptr)
    {
        corvane::fuzz::checkBoundedByInput (picture->getWidth(), picture->getHeight(), data + 1, size - 1);
        const auto rowBytes = (size_t) picture->getWidth() * sizeof (SxRgbaPixel);
        (void) corvane::fuzz::readEveryRow (reinterpret_cast<const uint8_t*> (picture->getData()), rowBytes, rowBytes, picture->getHeight());
    }

    // A turned picture's kept EXIF segments say "upright", so a saved copy is not
    // turned twice.
    if (info.appliedOrientation != 0)
        check (everyMarkerSaysUpright (info.properties));

    file.deleteFile();
    return 0;
}
