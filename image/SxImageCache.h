#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace corvane
{
// Keyed picture store with optional expiry. The store holds its own reference to every
// picture it keeps; getImage hands out a further reference that the caller releases.
// Message thread only.
template <typename ImageType>
class SxKeyedImageCache : public juce::MultiTimer
{
public:
    SxKeyedImageCache() = default;
    ~SxKeyedImageCache() override { clear(); }

    // Keeps the picture under the key unless the key is taken; the caller keeps its own reference.
    void addImage (const juce::String& key, ImageType* image)
    {
        if (image == nullptr || indexOf (key) >= 0)
            return;

        image->retain();
        keys.push_back (key);
        images.push_back (image);

        if (expires)
            startTimer (0, timeoutMs);
    }

    // The stored picture with a new reference for the caller, or null.
    ImageType* getImage (const juce::String& key)
    {
        const auto index = indexOf (key);

        if (expires)
            startTimer (0, timeoutMs);

        if (index < 0)
            return nullptr;

        images[(size_t) index]->retain();
        return images[(size_t) index];
    }

    void clear()
    {
        stopTimer (0);
        auto old = std::move (images);
        images.clear();
        keys.clear();

        for (auto* image : old)
            image->release();
    }

    int size() const noexcept { return (int) images.size(); }

    void timerCallback (int timerId) override
    {
        if (timerId == 0)
        {
            stopTimer (0);
            clear();
        }
    }

private:
    std::vector<juce::String> keys;
    std::vector<ImageType*> images;
    bool expires = false; // nothing switches expiry on
    int timeoutMs = 10000;

    int indexOf (const juce::String& key) const noexcept
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return (int) i;

        return -1;
    }

    JUCE_DECLARE_NON_COPYABLE (SxKeyedImageCache)
};

} // namespace corvane

class SxColorImageCache : public corvane::SxKeyedImageCache<SxImageRgbaBytes>
{
};

class SxGrayImageCache : public corvane::SxKeyedImageCache<SxImageAlphaByte>
{
};
