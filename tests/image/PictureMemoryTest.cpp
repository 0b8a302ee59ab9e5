#include "image/PictureMemory.h"
#include "platform/LargeBuffers.h"
#include "platform/SystemMemory.h"
#include "support/ResourceLimits.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST (PictureMemory, TheRenderPeakGrowsWithThePixelsAboveAFixedPart)
{
    EXPECT_EQ (estimateRenderPeakBytes (0, 0), renderPeakFixedBytes);
    // 4 bytes of the 6000-pixel rows for 18 % of the 6000 pixels of the longer side.
    EXPECT_EQ (estimateRenderPeakBytes (6000, 4000), renderPeakFixedBytes + uint64_t (24000000) * renderPeakBytesPerPixel + uint64_t (6000) * 4 * 1080);
    // Turned upright the rows are shorter: fewer bytes aside.
    EXPECT_EQ (estimateRenderPeakBytes (4000, 6000), renderPeakFixedBytes + uint64_t (24000000) * renderPeakBytesPerPixel + uint64_t (4000) * 4 * 1080);
    EXPECT_EQ (estimateRenderPeakBytes (INT64_MAX, INT64_MAX), UINT64_MAX);

    setUsableMemoryForPictures (estimateRenderPeakBytes (6000, 4000));
    EXPECT_TRUE (renderFitsInMemory (6000, 4000));
    EXPECT_FALSE (renderFitsInMemory (6000, 4001));
    setUsableMemoryForPictures (0);
}

TEST (PictureMemory, TheUserIsToldWhatThePictureNeedsAndWhatCanBeUsed)
{
    const std::pair<uint64_t, const char*> sizes[] = {
        { 1, "1 MB" },
        { uint64_t (10) << 20, "10 MB" },
        { (uint64_t (1) << 30) - (uint64_t (1) << 20), "1023 MB" },
        { uint64_t (1) << 30, "1.0 GB" },
        { uint64_t (13) << 30, "13.0 GB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (describeMemorySize (bytes), text) << bytes;

    setUsableMemoryForPictures (uint64_t (2) << 30);
    EXPECT_EQ (describePictureTooLargeForMemory ("pano.jpg", 16000, 16100), "\"pano.jpg\" is too large for this computer's memory (it needs about 2.6 GB; 2.0 GB can be used).");
    setUsableMemoryForPictures (0);
}

// A refusal's two figures always differ where they are read: more digits until they do.
TEST (PictureMemory, ARefusalsFiguresShowThatThePictureDoesNotFit)
{
    const auto needs = estimateRenderPeakBytes (16000, 16000);
    setUsableMemoryForPictures (needs - (uint64_t (20) << 20));
    EXPECT_EQ (describePictureTooLargeForMemory ("big.png", 16000, 16000), "\"big.png\" is too large for this computer's memory (it needs about 2.61 GB; 2.59 GB can be used).");
    setUsableMemoryForPictures (estimateRenderPeakBytes (2600, 1800) - (uint64_t (300) << 10));
    EXPECT_EQ (describePictureTooLargeForMemory ("in.png", 2600, 1800), "\"in.png\" is too large for this computer's memory (it needs about 109.3 MB; 109.0 MB can be used).");
    setUsableMemoryForPictures (0);

    // Memory that ran out on the way gives no figure that would say it fitted.
    EXPECT_EQ (describeMemoryRanOut ("in.png", 2600, 1800, "rendered"), "\"in.png\" is too large for this computer's memory: it ran out while the picture was rendered (it needs about 109 MB, and less could be had).");

    // The program's own limits are no memory figures.
    EXPECT_EQ (describePictureBeyondLimits ("pano.jpg", 20000, 19200), "\"pano.jpg\" is larger than this program opens (20000 x 19200 pixels; at most 268,435,456 pixels, and 1,048,576 on a side).");
}

// Under a limit on the address space, a picture gets what the process has not taken of
// it yet: a mapping made counts against it, a buffer made ahead for the picture itself
// does not.
TEST (PictureMemory, UnderAnAddressSpaceLimitWhatIsLeftCanBeUsed)
{
    // Long buffers earlier tests gave back may still be going back on threads a forked
    // child would not have (its next mapping would wait for them for ever): a mapping here
    // waits until they are gone.
    platform::unmapBuffer (platform::mapZeroedBuffer (4096, false));

    const auto inUse = platform::getAddressSpaceInUse();
    ASSERT_GT (inUse, 0u);
    constexpr uint64_t room = uint64_t (1) << 30, buffer = uint64_t (256) << 20;

    const int result = test::runWithLimit (RLIMIT_AS, inUse + room, [&]
                                           {
                                               // The sanitizers' reservations make the process far larger than the
                                               // program's own figure: what is left is what the limit leaves.
                                               const auto before = getUsableMemoryForPictures();
                                               if (before > room || before < room - (uint64_t (64) << 20))
                                                   return 1;

                                               auto* mapped = platform::mapZeroedBuffer (buffer, false);
                                               if (mapped == nullptr)
                                                   return 2;
                                               const auto withMapping = getUsableMemoryForPictures();
                                               if (withMapping > before - buffer + (uint64_t (8) << 20) || withMapping < before - buffer - (uint64_t (8) << 20))
                                                   return 3;
                                               // Kept: a long buffer goes back on threads this child does not have.

                                               if (platform::prepareZeroedBuffers (buffer, 1, false) != 1)
                                                   return 4;
                                               const auto withPrepared = getUsableMemoryForPictures();
                                               platform::dropPreparedBuffers();
                                               // Only the threads that fault it in take some: their stacks.
                                               return withPrepared > withMapping - buffer / 2 ? 0 : 5; });
    EXPECT_EQ (result, 0);
}
