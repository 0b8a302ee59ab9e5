#include "framework_changes/AppDataImages.h"
#include "framework_changes/ImageCacheFile.h"
#include "support/ResourceLimits.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>

// A full disk (a file-size limit, on the whole process: the cache's timers stay out of
// forked children): the image files report the failure, keep the file they would have
// replaced byte for byte and leave nothing beside it.
TEST (FullDisk, ImageFilesKeepTheOldFileAndLeaveNothing)
{
    // Noise, so no coding makes it small.
    juce::Image image (juce::Image::ARGB, 96, 96, false);
    juce::Random random (5);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    corvane::test::TempFolder temp;
    corvane::ImageCacheFile cache (temp.file ("ImageCache"));

    const struct
    {
        const char* name;
        juce::File target;
        std::function<bool()> write;
    } writers[] = {
        { "application-data JPEG", corvane::getApplicationDataFile ("full.jpg"), [&]
          { return corvane::saveAsJpegInAppData (image, "full.jpg"); } },
        { "image cache file", cache.getFileFor ("full"), [&]
          { return cache.addImageToCache (image, "full"); } },
    };

    for (const auto& [name, target, write] : writers)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (write());
        juce::MemoryBlock before, after;
        ASSERT_TRUE (target.loadFileAsData (before));
        const auto names = corvane::test::namesIn (target.getParentDirectory());

        bool written = true;
        {
            const corvane::test::ScopedFileSizeLimit diskFull (4096);
            written = write();
        }
        EXPECT_FALSE (written);
        ASSERT_TRUE (target.loadFileAsData (after));
        EXPECT_TRUE (after == before);
        EXPECT_EQ (corvane::test::namesIn (target.getParentDirectory()), names);
    }
}
