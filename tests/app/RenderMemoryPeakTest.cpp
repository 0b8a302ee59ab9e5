// The memory a picture takes on its way through the window, measured: the growth of the
// program's heap and mapped buffers from before its file is opened until its full-size
// render is saved, for each effect with every pass on and each file type, against the
// estimate the opening judges the picture by.

#include "AppTestSupport.h"

#include "effects/BlackWhite.h"
#include "image/PictureMemory.h"
#include "platform/LargeBuffers.h"
#include "support/EveryPass.h"
#include "support/ResourceLimits.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator interface (its header comes with clang only).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t), void (*) (const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size (const volatile void*);
#endif

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace corvane::test;

namespace
{
// The program's own memory while a road runs: its heap (through the sanitizer's
// allocation hooks) and its mapped picture buffers together, at every allocation and
// release of the heap; the largest sum, from where it stood at the start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool heapCanBeCounted = true;
std::atomic<int64_t> heapBytes { 0 }, memoryPeak { 0 };

void notePeak (int64_t heap)
{
    const auto now = heap + (int64_t) corvane::platform::getMappedBufferBytes();
    for (auto peak = memoryPeak.load(); now > peak && ! memoryPeak.compare_exchange_weak (peak, now);)
    {
    }
}

void countAllocation (const volatile void*, size_t size)
{
    notePeak (heapBytes.fetch_add ((int64_t) size) + (int64_t) size);
}

void countRelease (const volatile void* block)
{
    // Counted before it goes: the mappings may have grown since the last allocation.
    const auto size = (int64_t) __sanitizer_get_allocated_size (block);
    notePeak (heapBytes.load());
    heapBytes.fetch_sub (size);
}

[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, countRelease) != 0;
#else
constexpr bool heapCanBeCounted = false;
std::atomic<int64_t> heapBytes { 0 }, memoryPeak { 0 };
#endif

struct MemoryCount
{
    MemoryCount()
    {
        corvane::test::waitForBufferReleases();
        before = heapBytes.load() + (int64_t) corvane::platform::getMappedBufferBytes();
        memoryPeak = before;
    }

    uint64_t growth() const { return (uint64_t) std::max<int64_t> (0, memoryPeak.load() - before); }

    int64_t before = 0;
};

// A photograph's mix of smooth shapes and fine grain, so no file type squeezes it to nothing.
juce::File writePhotograph (const juce::File& file, int width, int height)
{
    std::vector<uint8_t> argb ((size_t) width * (size_t) height * 4);
    std::minstd_rand random (7);
    for (int y = 0; y < height; ++y)
    {
        auto* p = argb.data() + (size_t) y * (size_t) width * 4;
        for (int x = 0; x < width; ++x, p += 4)
        {
            const int grain = (int) (random() % 24);
            p[0] = 255;
            p[1] = (uint8_t) ((x * 255 / width + grain) & 255);
            p[2] = (uint8_t) ((y * 255 / height + grain) & 255);
            p[3] = (uint8_t) (((x + y) / 7 + grain) & 255);
        }
    }
    juce::FileOutputStream out (file);
    corvane::JPEGImageFormat::writeOpaqueArgb (argb.data(), width, height, {}, out);
    return file;
}
} // namespace

TEST (RenderMemoryPeak, OpeningRenderingAndSavingStayWithinTheEstimate)
{
    if (! heapCanBeCounted)
        GTEST_SKIP() << "the heap is counted through a sanitizer's hooks";

    TempFolder folder;
    ProductWindow shown;
    auto& component = shown.component;

    // Two sizes: what the larger adds over the smaller is what the pixels take, the fixed
    // part of either aside.
    const juce::Point<int> sizes[] = { { 2000, 1500 }, { 4000, 3000 } };
    const juce::File inputs[] = { writePhotograph (folder.file ("in0.jpg"), sizes[0].x, sizes[0].y),
                                  writePhotograph (folder.file ("in1.jpg"), sizes[1].x, sizes[1].y) };
    const auto tiny = writePhotograph (folder.file ("tiny.jpg"), 64, 48);

    const auto road = [&] (const juce::File& input, int effect, const char* type, float blur)
    {
        if (! component.openFile (input, false))
            return false;
        component.showEffectControls (effect, false);
        auto* layer = dynamic_cast<BlackWhite*> (component.getEffectLayer());
        if (layer == nullptr)
            return false;
        layer->setParameters (everyPass (blur));
        component.saveTarget = folder.file (juce::String ("out.") + type);
        const bool saved = component.saveImage();
        component.saveTarget.deleteFile();
        return saved;
    };

    // What the first large picture and the first save of each type set up once (the
    // pool's threads and their caches, the grain pack, the writers' own) is the program's,
    // not the picture's: a first round is not counted.
    for (const char* type : { "jpg", "png", "tif" })
        ASSERT_TRUE (road (inputs[1], 2, type, -0.4f)) << component.failures.joinIntoString ("\n");

    // What one road takes, from a window holding a tiny picture.
    const auto measure = [&] (const juce::File& input, int effect, const char* type, float blur) -> uint64_t
    {
        if (! component.openFile (tiny, false))
            return UINT64_MAX;
        const MemoryCount count;
        return road (input, effect, type, blur) ? count.growth() : UINT64_MAX;
    };

    const auto estimates = std::make_pair (corvane::estimateRenderPeakBytes (sizes[0].x, sizes[0].y), corvane::estimateRenderPeakBytes (sizes[1].x, sizes[1].y));
    const auto pixelShare = estimates.second - estimates.first;
    // Where the threads' buffers happen to overlap moves either size's peak by up to about
    // 20 MB from run to run; a share of the pixels beyond that is more than they take.
    constexpr uint64_t peakSpread = 24'000'000;
    uint64_t largestShare = 0;
    int round = 0;
    for (int effect = 0; effect < 3; ++effect)
    {
        for (const char* type : { "jpg", "png", "tif" })
        {
            const float blur = round++ % 2 == 0 ? -0.4f : 0.5f;
            const auto smaller = measure (inputs[0], effect, type, blur), larger = measure (inputs[1], effect, type, blur);
            const auto name = juce::String (effect) + " " + type + ": " + juce::String ((double) smaller / 1.0e6, 1) + " and "
                              + juce::String ((double) larger / 1.0e6, 1) + " MB, estimated " + juce::String ((double) estimates.first / 1.0e6, 1)
                              + " and " + juce::String ((double) estimates.second / 1.0e6, 1);
            ASSERT_NE (larger, UINT64_MAX) << name << component.failures.joinIntoString ("\n");
            ASSERT_NE (smaller, UINT64_MAX) << name << component.failures.joinIntoString ("\n");
            EXPECT_LE (smaller, estimates.first) << name;
            EXPECT_LE (larger, estimates.second) << name;
            EXPECT_LE (larger - smaller, pixelShare + peakSpread) << name;
            largestShare = std::max (largestShare, larger - smaller);
        }
    }

    // The estimate's share of the pixels is what the hungriest road takes, not far more.
    EXPECT_GE (largestShare, pixelShare * 7 / 10);
}
