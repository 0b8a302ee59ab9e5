/*
 * Looks decoded images up by key or name, decodes on a miss and stores the result for the next
 * caller. All lookups walk one list from its newest item, so a later addition hides an earlier one
 * with the same key. Adding an image starts the expiry timer, whose checks drop items that nobody
 * outside has held for the timeout and slow down while everything is held. The lock guards the
 * list, the timeout and the clock, but is not held while an image is decoded.
 */
#include "framework_changes/NamedImageCache.h"

#include "framework_changes/AppDataImages.h"
#include "framework_changes/ImageFormats.h"

namespace corvane
{
namespace
{
    // Made on first use by whichever thread asks first, and deleted while the framework
    // shuts down, so that no image or timer outlives it.
    struct SharedNamedImageCache : public NamedImageCache,
                                   public juce::DeletedAtShutdown
    {
        // Makes the singleton holder forget this object, so it keeps no dangling pointer after
        // shutdown deletes it.
        ~SharedNamedImageCache() override { clearSingletonInstance(); }

        JUCE_DECLARE_SINGLETON (SharedNamedImageCache, false)
    };

    JUCE_IMPLEMENT_SINGLETON (SharedNamedImageCache)
} // namespace

NamedImageCache& NamedImageCache::getInstance()
{
    return *SharedNamedImageCache::getInstance();
}

NamedImageCache::NamedImageCache (int periodMs, int timeoutMs)
    : timerPeriod (periodMs), cacheTimeout (timeoutMs)
{
}

NamedImageCache::~NamedImageCache()
{
    // Stopped before the members are destroyed, so no tick can run on a half-destroyed cache.
    stopTimer();
}

juce::Image NamedImageCache::getFromMemory (const void* data, int size)
{
    // The whole address is the key; a 32-bit part of it could name two resources.
    const auto hashCode = (juce::int64) (juce::pointer_sized_int) data;
    // Lookup and insertion lock separately. Two threads that miss together both decode and add an
    // item, and later lookups return the one added last.
    auto image = getFromHashCode (hashCode);
    if (image.isNull() && data != nullptr && size > 0)
    {
        image = loadImage (data, (size_t) size);
        // A failed decode gives a null image, which add ignores, so the next request tries again.
        addImageToCache (image, hashCode);
    }
    return image;
}

juce::Image NamedImageCache::getFromFile (const juce::File& file)
{
    const auto hashCode = file.hashCode64();
    auto image = getFromHashCode (hashCode);
    if (image.isNull())
    {
        image = loadImage (file);
        addImageToCache (image, hashCode);
    }
    return image;
}

juce::Image NamedImageCache::getFromApplicationDataFolder (const juce::String& fileName)
{
    const auto file = getApplicationDataFile (fileName);
    return file == juce::File() ? juce::Image() : getFromFile (file);
}

juce::Image NamedImageCache::getFromHashCode (juce::int64 hashCode) const
{
    const juce::ScopedLock sl (lock);
    // Named items are stored with key 0, so without the name test a lookup of key 0 would return
    // one of them.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->hashCode == hashCode && it->name.isEmpty())
            return it->image;
    return {};
}

juce::Image NamedImageCache::getFromName (const juce::String& name) const
{
    // Items added by key have an empty name, which an empty search would match.
    if (name.isEmpty())
        return {};

    const juce::ScopedLock sl (lock);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->name == name)
            return it->image;
    return {};
}

void NamedImageCache::addImageToCache (const juce::Image& image, juce::int64 hashCode)
{
    add (image, hashCode, {});
}

void NamedImageCache::addImageToCache (const juce::Image& image, const juce::String& name)
{
    if (name.isNotEmpty())
        add (image, 0, name);
}

void NamedImageCache::add (const juce::Image& image, juce::int64 hashCode, const juce::String& name)
{
    if (! image.isValid())
        return;

    const juce::ScopedLock sl (lock);
    items.push_back ({ image, hashCode, now(), name });
    // Covers a stopped timer and one slowed down by expiry. A timer already at the base period is
    // left alone, so frequent additions cannot keep putting off the next check.
    if (getTimerInterval() != timerPeriod)
        startTimer (timerPeriod);
}

void NamedImageCache::removeFromCacheByName (const juce::String& name)
{
    if (name.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    items.erase (std::remove_if (items.begin(), items.end(), [&] (const Item& item)
                                 { return item.name == name; }),
                 items.end());
}

void NamedImageCache::setCacheTimeout (int milliseconds)
{
    const juce::ScopedLock sl (lock);
    cacheTimeout = milliseconds;
}

int NamedImageCache::getCacheTimeout() const
{
    const juce::ScopedLock sl (lock);
    return cacheTimeout;
}

void NamedImageCache::releaseUnusedImages()
{
    const juce::ScopedLock sl (lock);
    // A count of 1 is the cache's own reference. The timeout plays no part here.
    items.erase (std::remove_if (items.begin(), items.end(), [] (const Item& item)
                                 { return item.image.getReferenceCount() <= 1; }),
                 items.end());
}

int NamedImageCache::getNumItems() const
{
    const juce::ScopedLock sl (lock);
    return (int) items.size();
}

void NamedImageCache::setClockForTesting (std::function<juce::uint32()> newClock)
{
    const juce::ScopedLock sl (lock);
    clock = std::move (newClock);
}

void NamedImageCache::expireUnusedImages()
{
    const juce::ScopedLock sl (lock);
    const auto time = now();
    bool allHeld = true;
    // Walks backwards so that erasing an item does not shift those still to be visited.
    for (auto i = (int) items.size(); --i >= 0;)
    {
        auto& item = items[(size_t) i];
        // Held items get a fresh time, so the timeout runs from the last check that saw them held.
        if (item.image.getReferenceCount() > 1)
        {
            item.lastUseTime = time;
            continue;
        }

        allHeld = false;

        // The counter is unsigned 32-bit; the second test catches it going back.
        const bool expired = time > item.lastUseTime + (juce::uint32) cacheTimeout || time + 1000 < item.lastUseTime;
        // With a timeout of 5000 and a last use at 10000, the item goes from 15001 on. If the
        // counter has wrapped round to 50, 1050 is below 10000 and it goes as well.
        if (expired)
            items.erase (items.begin() + i);
    }

    // With all items held the default interval grows from 2000 to 4000, 8000, 16000 and 32000 ms;
    // one unheld item brings it back to the base. Expiry run by hand does not start a stopped
    // timer.
    if (items.empty())
        stopTimer();
    else if (isTimerRunning())
        startTimer (allHeld ? juce::jmin (getTimerInterval() * 2, juce::jmax (timerPeriod, longestHeldCheckMs)) : timerPeriod);
}

} // namespace corvane
