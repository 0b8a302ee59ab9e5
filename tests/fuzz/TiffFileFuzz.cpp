// Feeds arbitrary bytes as a TIFF file opened by the program: libtiff's reader,
// the size cap before the raster is allocated, and the resolution fields.
#include "FuzzScratch.h"
#include "image/PictureLoading.h"

#include <tiffio.h>

#include <cstdlib>

namespace
{
juce::File scratchFile;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    scratchFile = corvane::fuzz::makeScratchFolder ("tiff").getChildFile ("in.tif");
    TIFFSetErrorHandler (nullptr);
    TIFFSetWarningHandler (nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! scratchFile.replaceWithData (data, size) && size > 0)
        std::abort();

    corvane::LoadedPictureInfo info;
    corvane::Retained<SxImageRgbaBytes> picture (corvane::loadImageFile (scratchFile, &info));

    if (! info.isTiff || (picture != nullptr && (picture->getWidth() <= 0 || picture->getHeight() <= 0)))
        std::abort();

    return 0;
}
