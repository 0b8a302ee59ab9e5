#pragma once

#include "framework_changes/NamedImageCache.h"

namespace corvane
{
// A named image cache that also keeps every added image on disk, so an image that has
// expired from memory can still be fetched by name until the cache is destroyed. The
// folder belongs to the cache: it is emptied when the cache is made and removed with it.
class ImageCacheFile
{
public:
    static constexpr int defaultCacheTimeoutMs = 2000;

    // "ImageCache" in the user's application-data folder.
    static juce::File getDefaultFolder();

    explicit ImageCacheFile (const juce::File& folder = getDefaultFolder(),
                             int timerPeriodMs = NamedImageCache::defaultTimerPeriodMs,
                             int cacheTimeoutMs = defaultCacheTimeoutMs);
    ~ImageCacheFile();

    // Writes the image to its file, then keeps it in memory; a null image or an empty
    // name is ignored. False when the file could not be written (the image is kept in
    // memory all the same).
    bool addImageToCache (const juce::Image& image, const juce::String& name);

    // From memory, else decoded from its file and kept in memory again; null when neither.
    juce::Image getFromName (const juce::String& name);

    void setCacheTimeout (int milliseconds) { memory.setCacheTimeout (milliseconds); }
    int getCacheTimeout() const { return memory.getCacheTimeout(); }
    void releaseUnusedImages() { memory.releaseUnusedImages(); }
    int getNumItemsInMemory() const { return memory.getNumItems(); }

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getFileFor (const juce::String& name) const;

private:
    const juce::File folder;
    NamedImageCache memory;

    JUCE_DECLARE_NON_COPYABLE (ImageCacheFile)
};

} // namespace corvane
