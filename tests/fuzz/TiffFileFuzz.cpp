// Feeds arbitrary bytes as a TIFF file opened by the program: the checks of what its
// blocks can hold before the picture is allocated, libtiff's decoders a block at a time
// with its RGBA conversion, our own float reader, and the resolution fields.
#include "FuzzScratch.h"
#include "PictureBounds.h"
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
    corvane::fuzz::standInFuzzerMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! scratchFile.replaceWithData (data, size) && size > 0)
        std::abort();

    corvane::LoadedPictureInfo info;
    corvane::Retained<SxImageRgbaBytes> picture (corvane::loadImageFile (scratchFile, &info));

    corvane::fuzz::check (info.isTiff);
    if (picture != nullptr)
    {
        // A fax page of few changes compresses without bound: what the picture takes
        // is capped by the memory, and read whole.
        corvane::fuzz::checkBoundedByInput (picture->getWidth(), picture->getHeight(), data, size);
        const auto rowBytes = (size_t) picture->getWidth() * sizeof (SxRgbaPixel);
        (void) corvane::fuzz::readEveryRow (reinterpret_cast<const uint8_t*> (picture->getData()), rowBytes, rowBytes, picture->getHeight());
    }

    return 0;
}
