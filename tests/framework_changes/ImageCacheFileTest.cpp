/*
 * Follows images through a cache that holds them in memory and in one file for each name, inside a
 * folder it empties at the start and deletes at the end. An image that nobody else holds leaves
 * memory on releaseUnusedImages, after which getFromName has to read its file. The temporary
 * folder is declared before the cache in each test, so it is destroyed after it.
 */
#include "framework_changes/ImageCacheFile.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using corvane::ImageCacheFile;

namespace
{
// The single white pixel sits in the last corner, so a flipped or shifted picture would not pass.
juce::Image makeImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.clear (image.getBounds(), colour);
    image.setPixelAt (2, 1, juce::Colours::white);
    return image;
}
} // namespace

TEST (ImageCacheFile, ExpiredImageComesBackFromItsFile)
{
    corvane::test::TempFolder temp;
    const auto folder = temp.file ("ImageCache");
    ASSERT_TRUE (folder.getChildFile ("stale.jpg").create());

    {
        ImageCacheFile cache (folder);
        EXPECT_FALSE (folder.getChildFile ("stale.jpg").exists()) << "a new cache starts empty";
        EXPECT_EQ (cache.getCacheTimeout(), 2000);

        ASSERT_TRUE (cache.addImageToCache (makeImage (juce::Colours::red), "thumb"));
        const auto file = folder.getChildFile ("thumb.jpg");
        ASSERT_TRUE (file.existsAsFile());
        // readString stops at the first zero byte, which follows the mark and the low byte of the
        // width, 3. The substring drops that extra byte.
        juce::FileInputStream in (file);
        EXPECT_EQ (in.readString().substring (0, 3), "ZRA") << "kept in the raw format whatever the extension";

        // Nobody holds it, so it leaves memory; the file brings it back.
        cache.releaseUnusedImages();
        EXPECT_EQ (cache.getNumItemsInMemory(), 0);
        {
            // The inner scope lets go of this reference, so that the next releaseUnusedImages can
            // drop the image.
            const auto back = cache.getFromName ("thumb");
            ASSERT_TRUE (back.isValid());
            EXPECT_EQ (back.getWidth(), 3);
            EXPECT_EQ (back.getPixelAt (0, 0), juce::Colours::red);
            EXPECT_EQ (back.getPixelAt (2, 1), juce::Colours::white);
            EXPECT_EQ (cache.getNumItemsInMemory(), 1);
        }
        cache.releaseUnusedImages();

        // A second add under the name replaces the file.
        ASSERT_TRUE (cache.addImageToCache (makeImage (juce::Colours::blue), "thumb"));
        // Without this the blue image could come from memory and would say nothing about the
        // replaced file.
        cache.releaseUnusedImages();
        EXPECT_EQ (cache.getFromName ("thumb").getPixelAt (0, 0), juce::Colours::blue);
    }
    EXPECT_FALSE (folder.exists()) << "the folder goes with the cache";
}

TEST (ImageCacheFile, NothingToFindOrStore)
{
    corvane::test::TempFolder temp;
    ImageCacheFile cache (temp.file ("cache"));

    EXPECT_FALSE (cache.addImageToCache (juce::Image(), "null"));
    EXPECT_FALSE (cache.addImageToCache (makeImage (juce::Colours::red), ""));
    EXPECT_EQ (cache.getNumItemsInMemory(), 0);
    EXPECT_FALSE (cache.getFromName ("").isValid());
    EXPECT_FALSE (cache.getFromName ("never-added").isValid());

    // A damaged file gives a null image, not a crash.
    ASSERT_TRUE (temp.file ("cache").createDirectory());
    // These 11 bytes carry the raw format's mark but are shorter than its 15-byte header.
    ASSERT_TRUE (cache.getFileFor ("broken").replaceWithText ("ZRA garbage"));
    EXPECT_FALSE (cache.getFromName ("broken").isValid());

    // Names cannot reach outside the folder.
    EXPECT_EQ (cache.getFileFor ("../escape").getParentDirectory(), temp.file ("cache"));
    // The add has to succeed under the changed file name, not merely be refused.
    ASSERT_TRUE (cache.addImageToCache (makeImage (juce::Colours::green), "../escape"));
    EXPECT_FALSE (temp.file ("escape.jpg").exists());
}
