/*
 * Copies a picture to disk in the background and holds on to the picture itself if that fails.
 * write passes it to a thread through writing; waitUntilWritten joins that thread, then moves the
 * picture to unwritten or lets it go. The other methods wait first, so failed needs no lock.
 */
#include "OriginalPictureFile.h"

#include "image/RawPictureFile.h"

#include <new>
#include <system_error>

namespace corvane
{
void OriginalPictureFile::write (SxImageRgbaBytes& picture, const juce::File& file, std::function<void()> whenFailed)
{
    // Joins the last writer first: assigning to a std::thread that is still joinable ends the
    // program.
    forget();
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    written = file;
    writing = retainShared (&picture);
    failed = false;

    try
    {
        writer = std::thread ([this, file, whenFailed = std::move (whenFailed)]
                              {
                                  try
                                  {
                                      failed = ! writeRawPictureFile (*writing, file);
                                  }
                                  catch (const std::bad_alloc&)
                                  {
                                      failed = true;
                                  }
                                  // Runs on the writer's thread, so whenFailed must not call
                                  // anything here that waits: the thread would join itself.
                                  if (failed && whenFailed)
                                      whenFailed(); });
    }
    catch (const std::system_error&)
    {
        // Without a thread the copy is written here.
        try
        {
            failed = ! writeRawPictureFile (picture, file);
        }
        catch (const std::bad_alloc&)
        {
            failed = true;
        }
        if (failed && whenFailed)
            whenFailed();
    }
}

void OriginalPictureFile::waitUntilWritten()
{
    if (writer.joinable())
        writer.join();

    if (writing == nullptr)
        return;

    // A copy that could not be written is kept here; a written one needs no picture.
    if (failed)
        unwritten = std::move (writing);
    // Cleared either way, so a second call returns above and leaves unwritten alone.
    writing = nullptr;
}

SxImageRgbaBytes* OriginalPictureFile::getUnwrittenPicture()
{
    waitUntilWritten();
    // Ownership stays here: forget or the next write releases it.
    return unwritten.get();
}

void OriginalPictureFile::forget()
{
    waitUntilWritten();
    if (written != juce::File())
        written.deleteFile();
    written = juce::File();
    unwritten = nullptr;
}

} // namespace corvane
