#include "PictureMemory.h"

#include "framework_changes/ImageFormats.h"
#include "image/ParallelRows.h"
#include "platform/LargeBuffers.h"
#include "platform/SystemMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace corvane
{
namespace
{
    std::atomic<uint64_t> usableStandIn { 0 }, availableStandIn { 0 };

    // Beyond the row pool: the message thread, the toolkit's timer, the picture's load
    // ahead, the three threads that give long mappings back and the three that fault a
    // prepared buffer in, counted at a batch's peak of 21 threads on 15 cores.
    constexpr uint64_t threadsBesideThePool = 7;
    // The libraries, their data and the heap of a batch with a tiny picture: its VmPeak
    // (220 MiB on 15 cores with 8 MiB stacks) less its 21 stacks, rounded up.
    constexpr uint64_t programFixedAddressSpace = uint64_t (64) << 20;

    constexpr const char* limitVariable = "CORVANE_MEMORY_LIMIT";

    const MemoryLimitSetting& getMemoryLimitSetting()
    {
        static const MemoryLimitSetting setting = readMemoryLimit (std::getenv (limitVariable));
        return setting;
    }

    // What a picture may take of the address space under the process's limit; 0 when
    // there is no limit.
    uint64_t addressSpaceLeftForPictures() noexcept
    {
        const auto limit = platform::getAddressSpaceLimit();
        if (limit == 0)
            return 0;

        const auto inUse = platform::getAddressSpaceInUse();
        const auto prepared = (uint64_t) platform::getPreparedBufferBytes();
        const auto held = std::max (getProgramAddressSpace(), inUse > prepared ? inUse - prepared : 0);
        // Nothing left is still a figure: 0 would say nothing is known.
        return limit > held ? limit - held : 1;
    }

    juce::String grouped (int64_t value)
    {
        auto digits = juce::String (value);
        for (int i = digits.length() - 3; i > 0; i -= 3)
            digits = digits.substring (0, i) + "," + digits.substring (i);
        return digits;
    }

    juce::String groupedBytes (uint64_t bytes)
    {
        return grouped ((int64_t) std::min<uint64_t> (bytes, INT64_MAX)) + (bytes == 1 ? " byte" : " bytes");
    }

    // One decimal of gigabytes, whole megabytes, and extra decimals on top of those; in
    // powers of ten, as file sizes and memory caps (prlimit, systemd) are written. Less
    // than a megabyte is given in bytes: rounded up to one it would claim what is not there.
    juce::String withDigits (uint64_t bytes, int extra)
    {
        constexpr double megabyte = 1.0e6, gigabyte = 1.0e9;
        if ((double) bytes >= gigabyte)
            return juce::String ((double) bytes / gigabyte, 1 + extra) + " GB";
        if ((double) bytes < megabyte)
            return groupedBytes (bytes);
        if (extra > 0)
            return juce::String ((double) bytes / megabyte, extra) + " MB";
        return juce::String (juce::roundToInt ((double) bytes / megabyte)) + " MB";
    }

    // The bytes a figure above stands for, as a reader takes it.
    double readAs (const juce::String& text)
    {
        if (text.endsWith ("byte") || text.endsWith ("bytes"))
            return text.removeCharacters (",").getDoubleValue();
        return text.getDoubleValue() * (text.endsWith ("GB") ? 1.0e9 : 1.0e6);
    }
} // namespace

uint64_t estimateRenderPeakBytes (int64_t width, int64_t height, PictureRoad road) noexcept
{
    if (width <= 0 || height <= 0)
        return renderPeakFixedBytes;

    const auto perPixel = road == PictureRoad::batch ? batchRenderPeakBytesPerPixel : renderPeakBytesPerPixel;
    const auto w = (uint64_t) width, h = (uint64_t) height;
    const auto threads = (uint64_t) std::max (1, getPlannedRowBandThreadCount());
    // Each of the three terms stays below the limit: their sum cannot overflow with the fixed part.
    const auto limit = (UINT64_MAX - renderPeakFixedBytes) / 3 / std::max<uint64_t> (perPixel, 4);
    if (w > limit / h || h > limit / (renderPeakColumnBytesPerThread * threads))
        return UINT64_MAX;

    const auto pictureBytes = renderPeakFixedBytes + w * h * perPixel;
    if (w * h <= previewPicturePixels)
        return pictureBytes;

    const auto asideRows = std::min (h, std::max (w, h) * renderPeakAsideRowsPercentOfLongSide / 100);
    const auto stripThreads = std::min (threads, (w + renderPeakColumnStripPixels - 1) / renderPeakColumnStripPixels);
    return pictureBytes + w * 4 * asideRows + h * renderPeakColumnBytesPerThread * stripThreads;
}

uint64_t getProgramAddressSpace() noexcept
{
    const auto threads = (uint64_t) std::max (0, getRowPoolWorkerCount()) + threadsBesideThePool;
    return programFixedAddressSpace + threads * platform::getThreadStackBytes();
}

uint64_t getUsableMemoryForPictures() noexcept
{
    if (const auto standIn = usableStandIn.load(); standIn != 0)
        return standIn;

    const auto environmentLimit = getMemoryLimitSetting().bytes;
    const auto availableMemory = availableStandIn.load();
    uint64_t usable = UINT64_MAX;
    for (const auto figure : { availableMemory != 0 ? availableMemory : platform::getAvailableMemorySize(), addressSpaceLeftForPictures(), environmentLimit })
        if (figure != 0)
            usable = std::min (usable, figure);
    return usable == UINT64_MAX ? 0 : usable;
}

void setUsableMemoryForPictures (uint64_t bytes) noexcept
{
    usableStandIn = bytes;
}

void setAvailableMemoryForPictures (uint64_t bytes) noexcept
{
    availableStandIn = bytes;
}

RenderMemoryDecision decideRenderMemory (int64_t width, int64_t height, PictureRoad road, uint64_t usable) noexcept
{
    return { estimateRenderPeakBytes (width, height, road), usable };
}

juce::String describeMemorySize (uint64_t bytes)
{
    return withDigits (bytes, 0);
}

juce::String describePictureTooLargeForMemory (const juce::String& fileName, const RenderMemoryDecision& decision)
{
    const auto needs = decision.needed, usable = decision.usable;
    const auto prefix = "\"" + fileName + "\" is too large for this computer's memory (it needs ";
    if (usable == 0)
        return prefix + "about " + describeMemorySize (needs) + ").";

    // "2.6 GB; 2.6 GB can be used" would not say why: more digits until what the figures
    // read as differs, and the bytes themselves where even that does not tell them apart.
    for (int extra = 0; extra <= 3; ++extra)
    {
        const auto needsText = withDigits (needs, extra), usableText = withDigits (usable, extra);
        if (readAs (needsText) > readAs (usableText) || needs <= usable)
            return prefix + "about " + needsText + "; " + usableText + " can be used).";
    }
    return prefix + groupedBytes (needs) + "; " + groupedBytes (usable) + " can be used).";
}

juce::String describeMemoryRanOut (const juce::String& fileName, int64_t width, int64_t height, const juce::String& stage, PictureRoad road)
{
    return "\"" + fileName + "\" is too large for this computer's memory: it ran out while the picture was " + stage
           + " (it needs about " + describeMemorySize (estimateRenderPeakBytes (width, height, road)) + ", and less could be had).";
}

juce::String describePictureBeyondLimits (const juce::String& fileName, int64_t width, int64_t height)
{
    return "\"" + fileName + "\" is larger than this program opens (" + juce::String (width) + " x " + juce::String (height)
           + " pixels; at most " + grouped (maxDecodedPixels) + " pixels, and " + grouped (maxDecodedSide) + " on a side).";
}

MemoryLimitSetting readMemoryLimit (const char* text)
{
    if (text == nullptr || *text == 0)
        return {};

    // Shown as typed, as far as it is plain text and not too long to read.
    juce::String shown;
    for (const char* c = text; *c != 0 && shown.length() < 40; ++c)
        shown += *c >= ' ' && *c <= '~' ? *c : '?';
    const auto quoted = juce::String (limitVariable) + "=\"" + shown + (std::strlen (text) > 40 ? "...\"" : "\"");
    const auto told = [&quoted] (const char* why)
    { return MemoryLimitSetting { 0, "The memory limit " + quoted + " " + why + "; it is ignored. Give a whole number of bytes, such as 4000000000 for 4 GB." }; };

    uint64_t bytes = 0;
    for (const char* c = text; *c != 0; ++c)
    {
        if (*c < '0' || *c > '9')
            return told ("is not a number of bytes");
        const auto digit = (uint64_t) (*c - '0');
        if (bytes > (UINT64_MAX - digit) / 10)
            return told ("is larger than any memory");
        bytes = bytes * 10 + digit;
    }

    // No memory at all would refuse every picture: surely not what was meant.
    if (bytes == 0)
        return told ("would leave no memory for any picture");
    return { bytes, {} };
}

juce::String getMemoryLimitProblem()
{
    return getMemoryLimitSetting().problem;
}

} // namespace corvane
