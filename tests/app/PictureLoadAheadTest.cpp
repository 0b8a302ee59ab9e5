#include "app/PictureLoadAhead.h"
#include "framework_changes/ImageFormats.h"
#include "image/PictureMemory.h"
#include "platform/LargeBuffers.h"
#include "support/ImageFixtures.h"
#include "support/LibjpegFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_LEAK_CHECKED 1
#endif
#endif
#ifndef CORVANE_LEAK_CHECKED
#define CORVANE_LEAK_CHECKED 0
#endif
#if CORVANE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

using namespace corvane;

namespace
{
// A small JPEG with a resolution, the kind of file a batch is given.
void writeJpeg (const juce::File& file, int width, int height)
{
    std::vector<uint8_t> rows ((size_t) width * (size_t) height * 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = (uint8_t) (i * 7 + i / 13);

    juce::NamedValueSet properties;
    properties.set ("resX", 300.0);
    properties.set ("resY", 300.0);
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (JPEGImageFormat::writeOpaqueArgb (rows.data(), width, height, properties, out));
}
} // namespace

TEST (PictureLoadAhead, HandsOverWhatOpeningTheFileGives)
{
    test::TempFolder folder;
    const auto file = folder.file ("in.jpg");
    writeJpeg (file, 45, 31);

    LoadedPictureInfo expectedInfo;
    Retained<SxImageRgbaBytes> expected (loadImageFile (file, &expectedInfo));
    ASSERT_NE (expected, nullptr);

    PictureLoadAhead ahead;
    ahead.start (file);

    Retained<SxImageRgbaBytes> picture;
    LoadedPictureInfo info;
    EXPECT_FALSE (ahead.take (folder.file ("other.jpg"), picture, info));
    EXPECT_EQ (picture, nullptr);

    ASSERT_TRUE (ahead.take (file, picture, info));
    ASSERT_NE (picture, nullptr);
    ASSERT_EQ (picture->getWidth(), expected->getWidth());
    ASSERT_EQ (picture->getHeight(), expected->getHeight());
    EXPECT_EQ (std::memcmp (picture->getData(), expected->getData(), picture->getNumPixels() * sizeof (SxRgbaPixel)), 0);
    EXPECT_TRUE (info.properties == expectedInfo.properties);
    EXPECT_EQ (getPictureResolution (info), getPictureResolution (expectedInfo));

    // Taken once: a second open loads the file itself.
    Retained<SxImageRgbaBytes> again;
    EXPECT_FALSE (ahead.take (file, again, info));
    EXPECT_EQ (again, nullptr);
}

TEST (PictureLoadAhead, AFileThatCannotBeOpenedIsHandedOverAsAFailure)
{
    test::TempFolder folder;
    const auto damaged = folder.file ("cut.jpg");
    writeJpeg (damaged, 200, 200);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (damaged.loadFileAsData (bytes));
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    PictureLoadAhead ahead;
    ahead.start (damaged);

    Retained<SxImageRgbaBytes> picture;
    LoadedPictureInfo info;
    ASSERT_TRUE (ahead.take (damaged, picture, info));
    EXPECT_EQ (picture, nullptr);
    EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::incomplete);
}

TEST (PictureLoadAhead, ALoadNobodyTakesEndsWithItsOwner)
{
    test::TempFolder folder;
    const auto file = folder.file ("in.jpg");
    writeJpeg (file, 300, 200);

#if CORVANE_LEAK_CHECKED
    // Whatever was allocated so far is still reachable, so a leak found after the scope
    // is what the two loads left behind.
    ASSERT_EQ (__lsan_do_recoverable_leak_check(), 0);
    {
        // The second start waits for the first; the owner's end waits for the second.
        PictureLoadAhead ahead;
        ahead.start (file);
        ahead.start (file);
    }
    EXPECT_EQ (__lsan_do_recoverable_leak_check(), 0) << "a picture or its buffer was left behind";
#else
    GTEST_SKIP() << "needs the leak checker of the sanitizer build";
#endif
}

TEST (PictureLoadAhead, APictureDecodedIntoAPreparedBufferIsTheOneTheFileGives)
{
    // Large enough for the buffers to be prepared: the decode takes one while its pages
    // are still being faulted in.
    test::TempFolder folder;
    const auto file = folder.file ("large.jpg");
    writeJpeg (file, 1280, 1024);

    Retained<SxImageRgbaBytes> expected (loadImageFile (file));
    ASSERT_NE (expected, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        PictureLoadAhead ahead;
        ahead.start (file);

        Retained<SxImageRgbaBytes> picture;
        LoadedPictureInfo info;
        ASSERT_TRUE (ahead.take (file, picture, info));
        ASSERT_NE (picture, nullptr);
        ASSERT_EQ (picture->getNumPixels(), expected->getNumPixels());
        EXPECT_EQ (std::memcmp (picture->getData(), expected->getData(), picture->getNumPixels() * sizeof (SxRgbaPixel)), 0) << round;

        // What the batch does after its render; the taken picture stays as it is.
        platform::dropPreparedBuffers();
        EXPECT_EQ (std::memcmp (picture->getData(), expected->getData(), picture->getNumPixels() * sizeof (SxRgbaPixel)), 0) << round;
    }
}

// A few hundred bytes claiming a huge picture: the header is checked before any buffer
// is prepared (they took up to all of the machine's memory), and the load hands over
// the reason. The machine stood in for has memory enough for the 16000 x 16000 render,
// so only the file's length gives that one away, or for arithmetic coding (no floor on
// the length) the decode's reading of its data.
TEST (PictureLoadAhead, AHeaderClaimingMoreThanTheFileHoldsPreparesNothing)
{
    test::TempFolder folder;
    setUsableMemoryForPictures (uint64_t (1) << 40);

    const struct
    {
        const char* name;
        int side;
        DecodeFailure::Kind failure;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "16000.jpg", 16000, DecodeFailure::Kind::incomplete, test::jpegClaimingSides (16000, 16000, 757) },
        { "60000.jpg", 60000, DecodeFailure::Kind::beyondLimits, test::jpegClaimingSides (60000, 60000, 757) },
        { "16000-arithmetic.jpg", 16000, DecodeFailure::Kind::incomplete, test::arithmeticJpegClaimingSides (16000, 16000) },
    };

    const auto peakBefore = test::residentPeakBytes();
    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        const auto& bytes = c.bytes;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        PictureLoadAhead ahead;
        ahead.start (file);
        Retained<SxImageRgbaBytes> picture;
        LoadedPictureInfo info;
        ASSERT_TRUE (ahead.take (file, picture, info)) << c.name;
        EXPECT_EQ (picture, nullptr) << c.name;
        EXPECT_EQ (info.failure.kind, c.failure) << c.name;
        EXPECT_EQ (info.failure.width, c.side) << c.name;
        EXPECT_EQ (platform::getPreparedBufferBytes(), 0u) << c.name;
    }
    platform::dropPreparedBuffers();
    setUsableMemoryForPictures (0);
    EXPECT_LT (test::residentPeakBytes() - peakBefore, uint64_t (100) << 20);
}
