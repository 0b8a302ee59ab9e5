/*
 * Exercises the image cache through its public calls: images go in by name, hash code, memory or
 * file, and come out again until their timeout has run out. Whether an image may expire depends on
 * who else holds it, so the tests steer that by keeping a handle or passing a temporary. Most
 * expiry tests move a counter by hand and ask for the check themselves, while one lets the real
 * timer do it on the message loop. The last test follows a picture from the JPEG writer through
 * the application data folder back into a cache.
 */
#include "framework_changes/NamedImageCache.h"

#include "framework_changes/AppDataImages.h"
#include "framework_changes/ImageFormats.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>

using corvane::NamedImageCache;

namespace
{
// The returned handle shares its pixels with its copies. Passed straight to the cache it leaves no
// other holder, so the image counts as released; kept in a local it counts as held.
juce::Image makeImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// The literal steps in the tests below, such as 3000 and 5001, are chosen against these two values
// and must change with them.
constexpr int period = 2000, timeout = 5000;

// A cache whose expiry reads a counter the test moves.
struct ClockedCache
{
    // The clock captures this, so the struct must stay where it was built while the cache may
    // still ask for the time.
    ClockedCache()
    {
        cache.setClockForTesting ([this]
                                  { return time; });
    }

    // Makes one check after the whole step, however many periods fit into it. The message loop
    // does not run here, so the timer adds no checks of its own.
    void advance (juce::uint32 ms)
    {
        time += ms;
        cache.expireUnusedImages();
    }

    NamedImageCache cache { period, timeout };
    // Far enough above zero that a test can also set the counter back.
    juce::uint32 time = 1000000;
};
} // namespace

TEST (NamedImageCache, SharedInstanceUsesTheProductTimings)
{
    auto& cache = NamedImageCache::getInstance();
    EXPECT_EQ (&cache, &NamedImageCache::getInstance());
    // Literals, not the constants above, so that changing the tests' own caches cannot hide a
    // change to the shared one.
    EXPECT_EQ (cache.getTimerPeriod(), 2000);
    EXPECT_EQ (cache.getCacheTimeout(), 5000);
}

TEST (NamedImageCache, ReleasedImageStaysForTheTimeoutThenGoes)
{
    ClockedCache c;
    c.cache.addImageToCache (makeImage (juce::Colours::red), "released");
    EXPECT_TRUE (c.cache.isExpiryScheduled());

    c.advance (3000);
    const auto found = c.cache.getFromName ("released");
    ASSERT_TRUE (found.isValid());
    EXPECT_EQ (found.getPixelAt (0, 0), juce::Colours::red);
}

TEST (NamedImageCache, ReleasedImageIsGoneAfterTimeoutAndTheTimerStops)
{
    ClockedCache c;
    c.cache.addImageToCache (makeImage (juce::Colours::red), "released");
    // One millisecond past the timeout. With the last image gone there is nothing left to check,
    // so the schedule must end too.
    c.advance (5001);
    EXPECT_FALSE (c.cache.getFromName ("released").isValid());
    EXPECT_EQ (c.cache.getNumItems(), 0);
    EXPECT_FALSE (c.cache.isExpiryScheduled());
}

TEST (NamedImageCache, HeldImageStaysUntilReleasedThenExpires)
{
    ClockedCache c;
    {
        const auto held = makeImage (juce::Colours::blue);
        c.cache.addImageToCache (held, "held");
        // 15000 ms is three timeouts, yet the second holder keeps the image in.
        c.advance (3 * timeout);
        EXPECT_TRUE (c.cache.getFromName ("held").isValid());
    }
    // Its timeout counts from the last check that saw it held.
    c.advance (timeout - 1000);
    // 19000 ms after it was added but only 4000 after the last check that saw it held; the next
    // step makes that 6000, past the timeout.
    EXPECT_EQ (c.cache.getNumItems(), 1);
    c.advance (2000);
    EXPECT_EQ (c.cache.getNumItems(), 0);
}

// With every image held nothing can expire: the checks spread out instead of waking
// the program every period, and come back to it once an image may go.
TEST (NamedImageCache, WhileEverythingIsHeldTheChecksSpreadOut)
{
    ClockedCache c;
    const auto held = makeImage (juce::Colours::blue);
    c.cache.addImageToCache (held, "held");
    EXPECT_EQ (c.cache.getExpiryInterval(), period);

    int interval = period;
    for (int check = 0; check < 8; ++check)
    {
        // Steps by the interval the cache asked for, as its timer would: 2000, then 4000, then
        // 8000, until longestHeldCheckMs caps it.
        c.advance ((juce::uint32) interval);
        const int next = c.cache.getExpiryInterval();
        EXPECT_EQ (next, std::min (interval * 2, NamedImageCache::longestHeldCheckMs));
        interval = next;
    }

    // A new image may be let go at once: the period is back.
    c.cache.addImageToCache (makeImage (juce::Colours::red), "released");
    EXPECT_EQ (c.cache.getExpiryInterval(), period);
    // The released image is 2000 ms old: too young to go, but able to go later, so the checks must
    // not spread out yet.
    c.advance (period);
    EXPECT_EQ (c.cache.getExpiryInterval(), period);
    // Now it is 7000 ms old and goes, leaving the held one.
    c.advance (timeout);
    EXPECT_EQ (c.cache.getNumItems(), 1);
    c.advance (period);
    // Only the first check that finds nothing but held images doubles the interval, from 2000 to
    // 4000.
    EXPECT_EQ (c.cache.getExpiryInterval(), 2 * period);
}

TEST (NamedImageCache, ACounterGoingBackExpiresItems)
{
    ClockedCache c;
    c.cache.addImageToCache (makeImage (juce::Colours::red), "wrapped");
    // The counter falls from 1000000 to 10, as after a wrap. The image must go rather than wait
    // for the counter to climb back.
    c.time = 10;
    c.cache.expireUnusedImages();
    EXPECT_EQ (c.cache.getNumItems(), 0);
}

TEST (NamedImageCache, TheTimerRunsTheExpiryOnTheMessageLoop)
{
    // A timeout of 0 on the real clock; nothing here calls the expiry, so only the timer can empty
    // the cache.
    NamedImageCache cache (20, 0);
    cache.addImageToCache (makeImage (juce::Colours::red), "released");
    EXPECT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return cache.getNumItems() == 0; },
                                                     corvane::test::hangGuardMs));
}

TEST (NamedImageCache, NamesFindTheNewestAndRemoveAll)
{
    NamedImageCache cache (period, timeout);
    const auto first = makeImage (juce::Colours::red);
    const auto second = makeImage (juce::Colours::green);
    cache.addImageToCache (first, "n");
    cache.addImageToCache (second, "n");
    cache.addImageToCache (makeImage (juce::Colours::blue), "other");

    // Images compare equal when they share the same pixel data, not when their colours match, so
    // this finds the very image added last.
    EXPECT_EQ (cache.getFromName ("n"), second);
    EXPECT_FALSE (cache.getFromName ("N").isValid()) << "names are case-sensitive";

    cache.removeFromCacheByName ("n");
    EXPECT_FALSE (cache.getFromName ("n").isValid());
    // Only "other" is left: removing the name must not bring the older red image back.
    EXPECT_EQ (cache.getNumItems(), 1);
    EXPECT_EQ (second.getPixelAt (1, 1), juce::Colours::green) << "holders keep their image";
}

TEST (NamedImageCache, EmptyNamesAndNullImagesAreIgnored)
{
    NamedImageCache cache (period, timeout);
    cache.addImageToCache (juce::Image(), "null");
    // The cast selects the hash code overload, which is looked up again below.
    cache.addImageToCache (juce::Image(), (juce::int64) 7);
    cache.addImageToCache (makeImage (juce::Colours::red), "");
    EXPECT_EQ (cache.getNumItems(), 0);
    EXPECT_FALSE (cache.getFromName ("").isValid());
    cache.removeFromCacheByName ("");
    EXPECT_FALSE (cache.getFromHashCode (7).isValid());
}

TEST (NamedImageCache, EncodedBytesAreDecodedOnceWhileInUse)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (makeImage (juce::Colours::orange), png);

    NamedImageCache cache (period, timeout);
    const auto a = cache.getFromMemory (png.getData(), (int) png.getDataSize());
    const auto b = cache.getFromMemory (png.getData(), (int) png.getDataSize());
    ASSERT_TRUE (a.isValid());
    // Equality means shared pixels, so the second call returned the first picture instead of
    // decoding another.
    EXPECT_EQ (a, b);
    EXPECT_EQ (cache.getNumItems(), 1);

    const char junk[] = "not a picture";
    EXPECT_FALSE (cache.getFromMemory (junk, sizeof (junk)).isValid());
    // A failed decode must leave no entry behind.
    EXPECT_EQ (cache.getNumItems(), 1);
}

TEST (NamedImageCache, ApplicationDataPicturesAreSavedAsJpegAndFetchedByName)
{
    corvane::test::TempHome home;
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension());
    EXPECT_EQ (corvane::getApplicationDataFile ("shot.jpg"), folder.getChildFile ("shot.jpg"));

    // Written as a JPEG of quality 0.8 over an older file of the name.
    juce::Image grey (juce::Image::RGB, 16, 16, true);
    grey.clear (grey.getBounds(), juce::Colour (0xff808080));
    ASSERT_TRUE (folder.getChildFile ("shot.jpg").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("shot.jpg").replaceWithText ("old"));
    ASSERT_TRUE (corvane::saveAsJpegInAppData (grey, "shot.jpg"));

    juce::MemoryOutputStream expected;
    corvane::JPEGImageFormat jpeg;
    jpeg.setQuality (0.8f);
    ASSERT_TRUE (jpeg.writeImageToStream (grey, expected));
    juce::MemoryBlock written;
    ASSERT_TRUE (folder.getChildFile ("shot.jpg").loadFileAsData (written));
    // Comparing the whole file checks the quality and also that nothing of the old text remains
    // before or after the picture.
    EXPECT_EQ (written, expected.getMemoryBlock());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file left";

    NamedImageCache cache (period, timeout);
    const auto fetched = cache.getFromApplicationDataFolder ("shot.jpg");
    ASSERT_TRUE (fetched.isValid());
    EXPECT_EQ (fetched.getWidth(), 16);
    // JPEG is lossy, so the grey may come back as anything from 126 to 130.
    EXPECT_NEAR (fetched.getPixelAt (8, 8).getRed(), 0x80, 2);
    EXPECT_EQ (cache.getFromApplicationDataFolder ("shot.jpg"), fetched) << "decoded once";
    // The file route finds the entry made by the name route, so both must lead to the same key.
    EXPECT_EQ (cache.getFromFile (folder.getChildFile ("shot.jpg")), fetched);

    // Only plain file names, and nothing for a null image or a missing file.
    for (const char* name : { "", " ", ".", "..", "../escape.jpg", "a/b.jpg", "a\\b.jpg" })
    {
        EXPECT_EQ (corvane::getApplicationDataFile (name), juce::File()) << name;
        EXPECT_FALSE (corvane::saveAsJpegInAppData (grey, name)) << name;
        EXPECT_FALSE (cache.getFromApplicationDataFolder (name).isValid()) << name;
    }
    // Where "../escape.jpg" would have landed: beside the folder, not in it.
    EXPECT_FALSE (folder.getSiblingFile ("escape.jpg").exists());
    EXPECT_FALSE (corvane::saveAsJpegInAppData ({}, "null.jpg"));
    EXPECT_FALSE (folder.getChildFile ("null.jpg").exists());
    EXPECT_FALSE (cache.getFromApplicationDataFolder ("missing.jpg").isValid());
}
