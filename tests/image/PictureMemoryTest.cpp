#include "image/PictureMemory.h"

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
