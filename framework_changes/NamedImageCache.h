#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace corvane
{
// The framework's image cache with names: decoded images kept while anybody holds them
// and dropped a timeout after the last outside reference went away. Items can be found
// by a 64-bit key (file path hash or the address of encoded bytes) or by name. Every
// item operation takes the lock, since the render and message threads both use it; the
// expiry runs on the message thread.
class NamedImageCache : private juce::Timer
{
public:
    static constexpr int defaultTimerPeriodMs = 2000;
    static constexpr int defaultCacheTimeoutMs = 5000;
    // While every item is held, nothing can expire: each check that finds so doubles
    // the time to the next, up to this, so a window at rest is not woken for it.
    static constexpr int longestHeldCheckMs = 32000;

    static NamedImageCache& getInstance();

    explicit NamedImageCache (int periodMs = defaultTimerPeriodMs, int timeoutMs = defaultCacheTimeoutMs);
    ~NamedImageCache() override;

    juce::Image getFromMemory (const void* data, int size);
    juce::Image getFromFile (const juce::File& file);
    // getFromFile on the file of that name in the application's data folder
    // (getApplicationDataFile); a null image for a name that is no plain file name.
    juce::Image getFromApplicationDataFolder (const juce::String& fileName);
    juce::Image getFromHashCode (juce::int64 hashCode) const;
    void addImageToCache (const juce::Image& image, juce::int64 hashCode);

    juce::Image getFromName (const juce::String& name) const;
    void addImageToCache (const juce::Image& image, const juce::String& name);
    void removeFromCacheByName (const juce::String& name);

    void setCacheTimeout (int milliseconds);
    int getCacheTimeout() const;
    int getTimerPeriod() const noexcept { return timerPeriod; }
    void releaseUnusedImages();
    int getNumItems() const;

    // Expiry reads this millisecond counter; tests give it a clock they move by hand
    // and run the expiry themselves, so no test waits on wall-clock time.
    void setClockForTesting (std::function<juce::uint32()> clock);
    void expireUnusedImages();
    bool isExpiryScheduled() const { return isTimerRunning(); }
    int getExpiryInterval() const { return getTimerInterval(); }

private:
    struct Item
    {
        juce::Image image;
        juce::int64 hashCode = 0;
        juce::uint32 lastUseTime = 0;
        juce::String name;
    };

    void add (const juce::Image& image, juce::int64 hashCode, const juce::String& name);
    void timerCallback() override { expireUnusedImages(); }
    juce::uint32 now() const { return clock != nullptr ? clock() : juce::Time::getApproximateMillisecondCounter(); }

    std::vector<Item> items; // oldest first
    mutable juce::CriticalSection lock;
    const int timerPeriod;
    int cacheTimeout;
    std::function<juce::uint32()> clock;

    JUCE_DECLARE_NON_COPYABLE (NamedImageCache)
};

} // namespace corvane
