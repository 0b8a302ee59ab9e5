#include "image/PictureMemory.h"
#include "framework_changes/ImageFormats.h"
#include "image/ParallelRows.h"
#include "platform/LargeBuffers.h"
#include "platform/SystemMemory.h"
#include "support/ResourceLimits.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace corvane;

// One opening, one reading: every check of a picture's opening compares with what could
// be used when it started, whatever its decode takes meanwhile (the stand-in dropping to
// half here), and a refusal carries the two figures it compared.
TEST (PictureMemory, AnOpeningDecidesOnItsFirstFigureAndNotesWhatItCompared)
{
    const auto needed = estimateRenderPeakBytes (6000, 4000);
    setUsableMemoryForPictures (needed);
    {
        const ScopedPictureOpening opening;
        setUsableMemoryForPictures (needed / 2);
        EXPECT_TRUE (isOpenableImageSize (6000, 4000));
        {
            // The load-ahead's decode inside its header's opening.
            const ScopedPictureOpening decode;
            EXPECT_TRUE (isOpenableImageSize (6000, 4000));
        }

        EXPECT_FALSE (isOpenableImageSize (6000, 4100));
        const auto failure = takeDecodeFailure();
        EXPECT_EQ (failure.kind, DecodeFailure::Kind::tooLarge);
        EXPECT_EQ (failure.needed, estimateRenderPeakBytes (6000, 4100));
        EXPECT_EQ (failure.usable, needed);
    }

    // The next opening reads anew.
    {
        const ScopedPictureOpening next;
        EXPECT_FALSE (isOpenableImageSize (6000, 4000));
        EXPECT_EQ (takeDecodeFailure().usable, needed / 2);
    }
    setUsableMemoryForPictures (0);

    // Outside an opening nothing is held to the memory.
    EXPECT_TRUE (isOpenableImageSize (6000, 4000));
}

// The batch's peak for pictures of every shape, as the batch bench measures it (its VmPeak
// less a batch's with a tiny picture, the most of every effect and several settings, on 15
// threads; bench/batch_memory.sh --shapes): the estimate covers each and stays within half
// as much again and its fixed part. A wide, short picture has no more rows to keep aside
// than its own; a tall, narrow one holds the sharpen's strips down its height.
TEST (PictureMemory, TheEstimateCoversTheBatchPeakOfEveryShapeAndStaysNearIt)
{
    const ScopedRowBandThreadCount threads (15);
    const struct
    {
        int width, height;
        uint64_t peakMiB;
        const char* picture;
    } shapes[] = {
        { 65500, 16, 8, "JPEG" },
        { 65500, 26, 69, "JPEG" },
        { 65500, 64, 90, "JPEG" },
        { 65500, 160, 162, "JPEG" },
        { 65500, 1600, 1104, "JPEG" },
        { 40000, 4000, 1611, "JPEG" },
        { 40000, 4000, 2073, "translucent PNG" },
        { 16000, 1600, 351, "translucent PNG" },
        { 8192, 8192, 725, "JPEG" },
        { 4096, 4096, 244, "JPEG" },
        { 4096, 4096, 193, "translucent PNG" },
        { 2048, 2048, 96, "JPEG" },
        { 1300, 1300, 91, "JPEG" },
        { 1024, 1024, 73, "JPEG" },
        { 4000, 40000, 1631, "JPEG" },
        { 1600, 65500, 1284, "JPEG" },
        { 160, 65500, 236, "JPEG" },
        { 64, 65500, 107, "JPEG" },
        { 26, 65500, 61, "JPEG" },
        { 16, 65500, 11, "JPEG" },
    };

    for (const auto& s : shapes)
    {
        const auto estimate = estimateRenderPeakBytes (s.width, s.height, PictureRoad::batch);
        const auto peak = s.peakMiB << 20;
        const auto name = testing::Message() << s.width << " x " << s.height << " " << s.picture << ": estimated " << (estimate >> 20) << " MiB, measured " << s.peakMiB;
        EXPECT_GE (estimate, peak) << name;
        EXPECT_LE (estimate, peak + peak / 2 + renderPeakFixedBytes) << name;
        // The window keeps the picture through the save.
        EXPECT_GT (estimateRenderPeakBytes (s.width, s.height), estimate) << name;
    }
}

// Sizes in powers of ten, as files and memory caps are given; a refusal's two figures get
// digits until they differ, so it always shows that the picture does not fit.
TEST (PictureMemory, TheUserIsToldWhatThePictureNeedsAndWhatCanBeUsed)
{
    const std::pair<uint64_t, const char*> sizes[] = {
        { 1, "1 byte" },
        { 1000, "1,000 bytes" },
        { 999999, "999,999 bytes" },
        { 1000000, "1 MB" },
        { 10000000, "10 MB" },
        { uint64_t (10) << 20, "10 MB" },
        { 999400000, "999 MB" },
        { 1000000000, "1.0 GB" },
        { uint64_t (1) << 30, "1.1 GB" },
        { 2500000000, "2.5 GB" },
        { 13000000000, "13.0 GB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (describeMemorySize (bytes), text) << bytes;

    const struct
    {
        RenderMemoryDecision decision;
        const char* figures;
    } refusals[] = {
        { { 2600000000, 2000000000 }, "it needs about 2.6 GB; 2.0 GB can be used" },
        { { 2614400000, 2613900000 }, "it needs about 2.6144 GB; 2.6139 GB can be used" },
        { { 109300000, 109000000 }, "it needs about 109.3 MB; 109.0 MB can be used" },
        { { 61000000, 10485760 }, "it needs about 61 MB; 10 MB can be used" },
        { { 1000000000, 999600000 }, "it needs about 1.00 GB; 999.6 MB can be used" },
        { { 83886200, 83886080 }, "it needs 83,886,200 bytes; 83,886,080 bytes can be used" },
        { { 85000000, 1000 }, "it needs about 85 MB; 1,000 bytes can be used" },
        { { 1400000, 999999 }, "it needs about 1 MB; 999,999 bytes can be used" },
        { { 1234, 999 }, "it needs about 1,234 bytes; 999 bytes can be used" },
    };
    for (const auto& r : refusals)
    {
        EXPECT_FALSE (r.decision.fits());
        EXPECT_EQ (describePictureTooLargeForMemory ("pano.jpg", r.decision), "\"pano.jpg\" is too large for this computer's memory (" + juce::String (r.figures) + ").");
    }
    EXPECT_TRUE ((RenderMemoryDecision { 5, 5 }).fits());
    EXPECT_TRUE ((RenderMemoryDecision { 5, 0 }).fits());
    EXPECT_EQ (describePictureTooLargeForMemory ("pano.jpg", { 61000000, 0 }), "\"pano.jpg\" is too large for this computer's memory (it needs about 61 MB).");

    // Memory that ran out on the way gives no figure that would say it fitted.
    EXPECT_EQ (describeMemoryRanOut ("in.png", 2600, 1800, "rendered"), "\"in.png\" is too large for this computer's memory: it ran out while the picture was rendered (it needs about " + describeMemorySize (estimateRenderPeakBytes (2600, 1800)) + ", and less could be had).");

    // The program's own limits are no memory figures.
    EXPECT_EQ (describePictureBeyondLimits ("pano.jpg", 20000, 19200), "\"pano.jpg\" is larger than this program opens (20000 x 19200 pixels; at most 268,435,456 pixels, and 1,048,576 on a side).");
}

// A limit in the environment is a plain whole number of bytes above 0; anything else is
// told and sets none.
TEST (PictureMemory, AMemoryLimitIsAPlainByteCountOrItIsTold)
{
    const struct
    {
        const char* text;
        uint64_t bytes;
        const char* why; // null: no problem
    } cases[] = {
        { "3000000000", 3000000000, nullptr },
        { "1", 1, nullptr },
        { "18446744073709551615", UINT64_MAX, nullptr },
        { nullptr, 0, nullptr },
        { "", 0, nullptr },
        { "abc", 0, "is not a number of bytes" },
        { "1e9", 0, "is not a number of bytes" },
        { "100000000x", 0, "is not a number of bytes" },
        { "3G", 0, "is not a number of bytes" },
        { "-1", 0, "is not a number of bytes" },
        { "+5", 0, "is not a number of bytes" },
        { " 5", 0, "is not a number of bytes" },
        { "2.5", 0, "is not a number of bytes" },
        { "0", 0, "would leave no memory for any picture" },
        { "000", 0, "would leave no memory for any picture" },
        { "18446744073709551616", 0, "is larger than any memory" },
        { "99999999999999999999999999", 0, "is larger than any memory" },
    };

    for (const auto& c : cases)
    {
        const auto setting = readMemoryLimit (c.text);
        const juce::String name (c.text != nullptr ? c.text : "(unset)");
        EXPECT_EQ (setting.bytes, c.bytes) << name;
        if (c.why == nullptr)
            EXPECT_TRUE (setting.problem.isEmpty()) << name << ": " << setting.problem;
        else
            EXPECT_EQ (setting.problem, "The memory limit CORVANE_MEMORY_LIMIT=\"" + name + "\" " + c.why + "; it is ignored. Give a whole number of bytes, such as 4000000000 for 4 GB.") << name;
    }

    // What is shown of a long or unprintable value stays short and plain.
    EXPECT_EQ (readMemoryLimit ("12\x01\xc3\xa9"
                                "4567890123456789012345678901234567890123456789")
                   .problem,
               "The memory limit CORVANE_MEMORY_LIMIT=\"12???45678901234567890123456789012345678...\" is not a number of bytes; it is ignored. Give a whole number of bytes, such as 4000000000 for 4 GB.");
}

// Under a limit on the address space, a picture gets what the process has not taken of
// it yet when its opening starts: a mapping made before counts against it, one made
// during the opening does not, nor does a buffer made ahead for the picture itself.
// The machine's free memory, which other programs move, is stood in for: where it is
// below what the limit leaves, it is what can be used.
TEST (PictureMemory, UnderAnAddressSpaceLimitWhatIsLeftCanBeUsed)
{
    test::waitForBufferReleases();

    const auto inUse = platform::getAddressSpaceInUse();
    ASSERT_GT (inUse, 0u);
    constexpr uint64_t room = uint64_t (1) << 30, buffer = uint64_t (256) << 20;

    const int result = test::runWithLimit (RLIMIT_AS, inUse + room, [&]
                                           {
                                               setAvailableMemoryForPictures (room - buffer);
                                               if (getUsableMemoryForPictures() != room - buffer)
                                                   return 9;
                                               setAvailableMemoryForPictures (UINT64_MAX);

                                               // The sanitizers' reservations make the process far larger than the
                                               // program's own figure: what is left is what the limit leaves.
                                               const auto before = getUsableMemoryForPictures();
                                               if (before > room || before < room - (uint64_t (64) << 20))
                                                   return 1;

                                               // An opening that started before the mapping (the file read, the
                                               // decode's first buffers) still decides on what was left then.
                                               auto opening = std::make_unique<ScopedPictureOpening>();
                                               auto* mapped = platform::mapZeroedBuffer (buffer, false);
                                               if (mapped == nullptr)
                                                   return 2;
                                               const auto withMapping = getUsableMemoryForPictures();
                                               if (withMapping > before - buffer + (uint64_t (8) << 20) || withMapping < before - buffer - (uint64_t (8) << 20))
                                                   return 3;
                                               // Kept: a long buffer goes back on threads this child does not have.

                                               // A square picture whose render fits what was left before it but not after.
                                               int side = 1000;
                                               while (estimateRenderPeakBytes (side, side) < before - buffer / 2)
                                                   side += 16;
                                               if (! isOpenableImageSize (side, side))
                                                   return 6;
                                               opening.reset();
                                               {
                                                   const ScopedPictureOpening later;
                                                   if (isOpenableImageSize (side, side))
                                                       return 7;
                                                   const auto failure = takeDecodeFailure();
                                                   if (failure.needed != estimateRenderPeakBytes (side, side) || failure.usable > withMapping + (uint64_t (8) << 20) || failure.usable + (uint64_t (8) << 20) < withMapping)
                                                       return 8;
                                               }

                                               if (platform::prepareZeroedBuffers (buffer, 1, false) != 1)
                                                   return 4;
                                               const auto withPrepared = getUsableMemoryForPictures();
                                               platform::dropPreparedBuffers();
                                               // Only the threads that fault it in take some: their stacks.
                                               return withPrepared > withMapping - buffer / 2 ? 0 : 5; });
    EXPECT_EQ (result, 0);
}
