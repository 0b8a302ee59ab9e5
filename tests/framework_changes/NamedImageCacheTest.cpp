#include "framework_changes/NamedImageCache.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using corvane::NamedImageCache;
using corvane::test::runMessageLoopFor;

namespace
{
juce::Image makeImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// The product's timings (2000 ms timer, 5000 ms timeout) scaled down by ten, so the
// expiry can be watched on the message loop in well under a second.
constexpr int period = 200, timeout = 500;
} // namespace

TEST (NamedImageCache, SharedInstanceUsesTheProductTimings)
{
    auto& cache = NamedImageCache::getInstance();
    EXPECT_EQ (&cache, &NamedImageCache::getInstance());
    EXPECT_EQ (cache.getTimerPeriod(), 2000);
    EXPECT_EQ (cache.getCacheTimeout(), 5000);
}

TEST (NamedImageCache, ReleasedImageStaysForTheTimeoutThenGoes)
{
    NamedImageCache cache (period, timeout);
    cache.addImageToCache (makeImage (juce::Colours::red), "released");

    runMessageLoopFor (300); // "3 s"
    const auto found = cache.getFromName ("released");
    ASSERT_TRUE (found.isValid());
    EXPECT_EQ (found.getPixelAt (0, 0), juce::Colours::red);
}

TEST (NamedImageCache, ReleasedImageIsGoneAfterTimeoutAndOnePeriod)
{
    NamedImageCache cache (period, timeout);
    cache.addImageToCache (makeImage (juce::Colours::red), "released");
    runMessageLoopFor (800); // "8 s"
    EXPECT_FALSE (cache.getFromName ("released").isValid());
    EXPECT_EQ (cache.getNumItems(), 0);
}

TEST (NamedImageCache, HeldImageStaysUntilReleasedThenExpires)
{
    NamedImageCache cache (period, timeout);
    {
        const auto held = makeImage (juce::Colours::blue);
        cache.addImageToCache (held, "held");
        runMessageLoopFor (3 * timeout);
        EXPECT_TRUE (cache.getFromName ("held").isValid());
    }
    EXPECT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return cache.getNumItems() == 0; },
                                                     3 * timeout));
}

TEST (NamedImageCache, NamesFindTheNewestAndRemoveAll)
{
    NamedImageCache cache (period, timeout);
    const auto first = makeImage (juce::Colours::red);
    const auto second = makeImage (juce::Colours::green);
    cache.addImageToCache (first, "n");
    cache.addImageToCache (second, "n");
    cache.addImageToCache (makeImage (juce::Colours::blue), "other");

    EXPECT_EQ (cache.getFromName ("n"), second);
    EXPECT_FALSE (cache.getFromName ("N").isValid()) << "names are case-sensitive";

    cache.removeFromCacheByName ("n");
    EXPECT_FALSE (cache.getFromName ("n").isValid());
    EXPECT_EQ (cache.getNumItems(), 1);
    EXPECT_EQ (second.getPixelAt (1, 1), juce::Colours::green) << "holders keep their image";
}

TEST (NamedImageCache, EmptyNamesAndNullImagesAreIgnored)
{
    NamedImageCache cache (period, timeout);
    cache.addImageToCache (juce::Image(), "null");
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
    EXPECT_EQ (a, b);
    EXPECT_EQ (cache.getNumItems(), 1);

    const char junk[] = "not a picture";
    EXPECT_FALSE (cache.getFromMemory (junk, sizeof (junk)).isValid());
    EXPECT_EQ (cache.getNumItems(), 1);
}
