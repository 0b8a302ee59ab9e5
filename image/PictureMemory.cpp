#include "PictureMemory.h"

#include "platform/SystemMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace corvane
{
namespace
{
    std::atomic<uint64_t> usableStandIn { 0 };

    uint64_t limitFromEnvironment() noexcept
    {
        const char* text = std::getenv ("CORVANE_MEMORY_LIMIT");
        if (text == nullptr || *text == 0)
            return 0;
        char* end = nullptr;
        const auto value = std::strtoull (text, &end, 10);
        return end != nullptr && *end == 0 ? (uint64_t) value : 0;
    }
} // namespace

uint64_t estimateRenderPeakBytes (int64_t width, int64_t height) noexcept
{
    if (width <= 0 || height <= 0)
        return renderPeakFixedBytes;

    const auto w = (uint64_t) width, h = (uint64_t) height;
    // Both terms stay below the limit: their sum cannot overflow with the fixed part.
    const auto limit = (UINT64_MAX - renderPeakFixedBytes) / 2 / std::max<uint64_t> (renderPeakBytesPerPixel, 4);
    if (w > limit / h || w > limit / std::max (w, h))
        return UINT64_MAX;
    const auto asideRows = std::max (w, h) * renderPeakAsideRowsPercentOfLongSide / 100;
    return renderPeakFixedBytes + w * h * renderPeakBytesPerPixel + w * 4 * asideRows;
}

uint64_t getUsableMemoryForPictures() noexcept
{
    if (const auto standIn = usableStandIn.load(); standIn != 0)
        return standIn;

    static const uint64_t environmentLimit = limitFromEnvironment();
    const auto usable = platform::getUsableMemorySize();
    if (environmentLimit == 0)
        return usable;
    return usable == 0 ? environmentLimit : std::min (usable, environmentLimit);
}

void setUsableMemoryForPictures (uint64_t bytes) noexcept
{
    usableStandIn = bytes;
}

bool renderFitsInMemory (int64_t width, int64_t height) noexcept
{
    const auto usable = getUsableMemoryForPictures();
    return usable == 0 || estimateRenderPeakBytes (width, height) <= usable;
}

juce::String describeMemorySize (uint64_t bytes)
{
    constexpr double mebibyte = 1024.0 * 1024.0, gibibyte = 1024.0 * mebibyte;
    if ((double) bytes >= gibibyte)
        return juce::String ((double) bytes / gibibyte, 1) + " GB";
    return juce::String (std::max<int64_t> (1, juce::roundToInt ((double) bytes / mebibyte))) + " MB";
}

juce::String describePictureTooLargeForMemory (const juce::String& fileName, int64_t width, int64_t height)
{
    const auto usable = getUsableMemoryForPictures();
    return "\"" + fileName + "\" is too large for this computer's memory (it needs about "
           + describeMemorySize (estimateRenderPeakBytes (width, height))
           + (usable != 0 ? "; " + describeMemorySize (usable) + " can be used)." : juce::String (")."));
}

} // namespace corvane
