#pragma once

#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <thread>

namespace corvane
{
// Writes the unedited copy of an opened picture to its raw file on a thread of its
// own, so opening a large picture does not wait for the disk. The picture is kept
// alive (and never changed) until its copy is written. Anyone reading or deleting the
// file waits for the write first.
class OriginalPictureFile
{
public:
    OriginalPictureFile() = default;
    ~OriginalPictureFile() { waitUntilWritten(); }

    // Waits for a previous write, then starts writing this picture.
    void write (SxImageRgbaBytes& picture, const juce::File& file);
    void waitUntilWritten();

private:
    std::thread writer;

    JUCE_DECLARE_NON_COPYABLE (OriginalPictureFile)
};

} // namespace corvane
