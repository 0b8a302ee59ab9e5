/*
 * Runs the file writers of the image layer against a file-size limit, which stands in for a full
 * disk. Each writer first saves under a generous limit, and that file becomes the reference. The
 * same writer then saves again to the same path under a limit its output can't meet. It must
 * report failure, leave the reference unchanged and leave no other file in the folder.
 */
#include "image/ContentPackBuilder.h"
#include "image/ExifReader.h"
#include "image/RawPictureFile.h"
#include "image/SxContainerFile.h"
#include "image/SxPlistDocument.h"
#include "image/SxPropertySet.h"
#include "support/ImageFixtures.h"
#include "support/ResourceLimits.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;

namespace
{
constexpr rlim_t diskLimit = 4096;

// Text that neither fits under the limit nor compresses below it.
juce::String noise (int length)
{
    // The fixed seed gives the same text on each run. The 90 characters from '!' to 'z' carry
    // about 6.5 bits each, so 8000 of them need some 6500 bytes even when compressed, more than
    // the 4096 allowed.
    juce::Random random (17);
    juce::String text;
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) ('!' + random.nextInt (90)));
    return text;
}
} // namespace

// A full disk (a file-size limit): every writer of the layer reports the failure,
// keeps the file it would have replaced byte for byte and leaves nothing beside it.
TEST (FullDisk, EveryWriterKeepsTheOldFileAndLeavesNothing)
{
    const auto text = noise (8000);

    Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (64, 64));
    picture->fill (SxRgbaPixel (255, 10, 20, 30));

    SxPropertySet set;
    set.setString ("text", text);

    ExifReader jpeg;
    jpeg.setEchoesMessages (false);
    // The 6000-byte comment segment alone takes the file past the limit, as so small a picture
    // might not.
    const auto jpegBytes = test::encodeJpeg (test::makeQuadrants (32, 32), { { 0xfe, juce::MemoryBlock (text.toRawUTF8(), 6000) } });
    ASSERT_TRUE (jpeg.readJpegData (static_cast<const uint8_t*> (jpegBytes.getData()), jpegBytes.getSize(), ExifReader::readMetadata | ExifReader::readImageData));

    SxPlistDocument plist;
    plist.setString ("text", text);

    ContentPackBuilder pack (1);
    pack.addItem ("pack", "item", juce::MemoryBlock (text.toRawUTF8(), (size_t) text.length()));

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
    } writers[] = {
        { "raw picture", [&] (const juce::File& f)
          { return writeRawPictureFile (*picture, f); } },
        { "container", [&] (const juce::File& f)
          { return container::writeContainerFile (f, set, picture.get()); } },
        { "property set", [&] (const juce::File& f)
          { return set.writeToFile (f, false); } },
        { "compressed property set", [&] (const juce::File& f)
          { return set.writeToFile (f, true); } },
        { "EXIF JPEG", [&] (const juce::File& f)
          { return jpeg.writeJpegFile (f); } },
        { "property list", [&] (const juce::File& f)
          { return plist.saveToFile (f); } },
        { "content pack", [&] (const juce::File& f)
          { return pack.writeTo (f); } },
    };

    for (const auto& [name, write] : writers)
    {
        SCOPED_TRACE (name);
        test::TempFolder folder;
        const auto target = folder.file ("file");

        // Within the limit the writer works; that file is then the one to keep.
        ASSERT_EQ (test::runWithFileSizeLimit (diskLimit * 16, [&]
                                               { return write (target) ? 0 : 1; }),
                   0);
        juce::MemoryBlock before, after;
        ASSERT_TRUE (target.loadFileAsData (before));
        // Guards the test itself: output that fits under the limit would never make the second
        // write fail.
        ASSERT_GT (before.getSize(), diskLimit);

        EXPECT_EQ (test::runWithFileSizeLimit (diskLimit, [&]
                                               { return write (target) ? 1 : 0; }),
                   0)
            << "reported success";
        ASSERT_TRUE (target.loadFileAsData (after));
        EXPECT_TRUE (after == before);
        // A partly written temporary file would show up here as a second name.
        EXPECT_EQ (test::namesIn (folder.get()), juce::StringArray ("file"));
    }
}
