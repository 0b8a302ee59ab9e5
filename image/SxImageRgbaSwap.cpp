/*
 * Moves a picture's pixels to a temporary file and back to save memory. The flag swappedOut says
 * that a written file exists, and a null data pointer says that the pixels have left memory; the
 * two change separately. Swapping out sets the flag and may free the pixels at once or later, and
 * swapping in needs the flag set and the pixels gone.
 */
#include "image/RawPictureFile.h"
#include "image/SxImageRgbaBytes.h"

juce::File SxImageRgbaBytes::getSwapFile() const
{
    return corvane::getPictureFilesFolder().getChildFile (id + ".tmp");
}

bool SxImageRgbaBytes::swapOutToTempFile (bool force, bool freePixels)
{
    // Without an id the file name would be shared by every such picture.
    if (! ownsBuffer || data == nullptr || id.isEmpty())
        return false;

    // The result tells whether this call wrote the file; a call that merely frees already saved
    // pixels returns false.
    auto written = false;

    // Without force an earlier file is kept as it is, so pixels changed since then need force to
    // be saved.
    if (! swappedOut || force)
    {
        const auto file = getSwapFile();
        file.deleteFile();
        written = corvane::writeRawPictureFile (*this, file);
        // A failed write clears the flag, which keeps the pixels from being freed below.
        swappedOut = written;

        if (! written)
            file.deleteFile();
    }

    if (freePixels && swappedOut)
        releaseSwappedPixels();

    return written;
}

void SxImageRgbaBytes::releaseSwappedPixels() noexcept
{
    if (ownsBuffer && swappedOut)
        freeBuffer();
}

bool SxImageRgbaBytes::swapInFromTempFile (bool deleteFile)
{
    if (! swappedOut || data != nullptr)
        return false;

    const auto file = getSwapFile();
    corvane::Retained<SxImageRgbaBytes> restored (corvane::readRawPictureFile (file));

    if (restored == nullptr)
        return false;

    takeOver (*restored);

    // If the file is kept, swappedOut stays true, so the destructor still deletes it.
    if (deleteFile)
    {
        file.deleteFile();
        swappedOut = false;
    }

    return true;
}
