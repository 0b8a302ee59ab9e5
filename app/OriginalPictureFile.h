#pragma once

#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <thread>

namespace corvane
{
// Writes the unedited copy of an opened picture to its raw file on a thread of its
// own, so opening a large picture does not wait for the disk. The picture is kept
// alive (and never changed) until its copy is written. Anyone reading or deleting the
// file waits for the write first.
//
// The copy of another picture is never used: the last one's file goes before the next
// is written. A copy that could not be written (a full disk, sides the raw form cannot
// hold) leaves no file, and the picture stays here in memory instead.
class OriginalPictureFile
{
public:
    OriginalPictureFile() = default;
    ~OriginalPictureFile() { waitUntilWritten(); }

    // Waits for a previous write, removes its file, then starts writing this picture.
    // whenFailed, if given, is called on the writer's thread when the copy could not be
    // written.
    void write (SxImageRgbaBytes& picture, const juce::File& file, std::function<void()> whenFailed = {});
    void waitUntilWritten();

    // Once the write is over: the unedited picture when its copy could not be written
    // (null when it was, or when nothing was written since forget).
    SxImageRgbaBytes* getUnwrittenPicture();

    // Waits for the write, removes the file and lets the picture go.
    void forget();

private:
    std::thread writer;
    juce::File written;
    Retained<SxImageRgbaBytes> unwritten;
    // Set by the writer's thread, read after it is joined.
    bool failed = false;
    Retained<SxImageRgbaBytes> writing;

    JUCE_DECLARE_NON_COPYABLE (OriginalPictureFile)
};

} // namespace corvane
