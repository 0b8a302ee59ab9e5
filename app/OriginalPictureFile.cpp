#include "OriginalPictureFile.h"

#include "image/RawPictureFile.h"

namespace corvane
{
void OriginalPictureFile::write (SxImageRgbaBytes& picture, const juce::File& file)
{
    waitUntilWritten();
    file.getParentDirectory().createDirectory();

    writer = std::thread ([kept = retainShared (&picture), file]
                          { writeRawPictureFile (*kept, file); });
}

void OriginalPictureFile::waitUntilWritten()
{
    if (writer.joinable())
        writer.join();
}

} // namespace corvane
