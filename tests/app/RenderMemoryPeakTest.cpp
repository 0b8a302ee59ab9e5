// The memory a picture takes on its way through the window and through a batch, measured:
// the growth of the program's heap and mapped buffers from before its file is opened until
// its full-size render is saved, for each effect with every pass on and each file type, from
// a photograph and from grey grain (which gives the JPEG writer the most to code), against
// the estimate the opening judges the picture by.

#include "AppTestSupport.h"

#include "app/PictureSaving.h"
#include "effects/BlackWhite.h"
#include "image/ParallelRows.h"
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
#include <optional>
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

// Strong grey grain over soft ramps: a JPEG writer meets a symbol for nearly every
// coefficient of the grey's blocks.
corvane::Retained<SxImageRgbaBytes> makeGreyGrain (int width, int height)
{
    corvane::Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (width, height));
    std::minstd_rand random (11);
    for (int y = 0; y < height; ++y)
    {
        auto* p = picture->getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            const auto v = (uint8_t) (x * 64 / width + y * 32 / height + (int) (random() % 160));
            p[x] = SxRgbaPixel (255, v, v, v);
        }
    }
    return picture;
}

// The grain kept by a lossless file, so the render keeps it too.
juce::File writeGreyGrain (const juce::File& file, int width, int height)
{
    corvane::writePictureFile (*makeGreyGrain (width, height), file, {}, 72.0f, 72.0f);
    return file;
}

// The product with the effect a batch renders chosen, every pass on, instead of a random one.
struct ChosenEffectComponent : ProductComponent
{
    void selectRandomEffect() override
    {
        showEffectControls (effect, false);
        if (auto* layer = dynamic_cast<BlackWhite*> (getEffectLayer()))
            layer->setParameters (everyPass (blur));
    }

    int effect = 0;
    float blur = -0.4f;
};
} // namespace

TEST (RenderMemoryPeak, OpeningRenderingAndSavingStayWithinTheEstimate)
{
    if (! heapCanBeCounted)
        GTEST_SKIP() << "the heap is counted through a sanitizer's hooks";

    using corvane::PictureRoad;
    TempFolder folder;
    SettledWindow<ChosenEffectComponent> shown;
    auto& component = shown.component;

    // Two sizes: what the larger adds over the smaller is what the pixels take, the fixed
    // part of either aside.
    const juce::Point<int> sizes[] = { { 2000, 1500 }, { 4000, 3000 } };
    const juce::File photographs[] = { writePhotograph (folder.file ("in0.jpg"), sizes[0].x, sizes[0].y),
                                       writePhotograph (folder.file ("in1.jpg"), sizes[1].x, sizes[1].y) };
    const juce::File grains[] = { writeGreyGrain (folder.file ("grain0.png"), sizes[0].x, sizes[0].y),
                                  writeGreyGrain (folder.file ("grain1.png"), sizes[1].x, sizes[1].y) };
    const auto tiny = writePhotograph (folder.file ("tiny.jpg"), 64, 48);

    const auto windowRoad = [&] (const juce::File& input, int effect, const char* type, float blur)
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
        ASSERT_TRUE (windowRoad (photographs[1], 2, type, -0.4f)) << component.failures.joinIntoString ("\n");

    // What one road takes: in the window from a window holding a tiny picture; a batch (which
    // ends with its save) from a component of its own that has settled with nothing open.
    juce::StringArray failures;
    const auto measure = [&] (PictureRoad road, const juce::File& input, int effect, const char* type, float blur) -> uint64_t
    {
        if (road == PictureRoad::window)
        {
            if (! component.openFile (tiny, false))
                return UINT64_MAX;
            const MemoryCount count;
            const bool saved = windowRoad (input, effect, type, blur);
            failures = component.failures;
            return saved ? count.growth() : UINT64_MAX;
        }

        juce::DocumentWindow window ("batch", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        ChosenEffectComponent batch;
        batch.effect = effect;
        batch.blur = blur;
        batch.initialiseSettings();
        batch.setSize (1000, 700);
        window.setContentNonOwned (&batch, true);
        const auto target = folder.file (juce::String ("batch.") + type);
        batch.recordBatchRequest ({ true, input.getFullPathName(), target.getFullPathName() });

        std::optional<MemoryCount> count;
        count.emplace();
        const bool saved = batch.processBatchRequest();
        const auto growth = count->growth();
        failures = batch.failures;
        batch.shutdown();
        window.clearContentComponent();
        target.deleteFile();
        return saved ? growth : UINT64_MAX;
    };

    struct Case
    {
        PictureRoad road;
        int effect;
        bool grain;
    };
    // Every effect through the window from the photograph, and through a batch from the
    // grain; the Corvane effect's local contrast, which keeps the grain, through the window too.
    std::vector<Case> cases;
    for (int effect = 0; effect < 3; ++effect)
    {
        cases.push_back ({ PictureRoad::window, effect, false });
        cases.push_back ({ PictureRoad::batch, effect, true });
    }
    cases.push_back ({ PictureRoad::window, 1, true });

    // Where the threads' buffers happen to overlap moves either size's peak by up to about
    // 20 MB from run to run; a share of the pixels beyond that is more than they take.
    constexpr uint64_t peakSpread = 24'000'000;
    uint64_t largestWindowShare = 0;
    int round = 0;
    for (const auto& c : cases)
    {
        const auto estimates = std::make_pair (corvane::estimateRenderPeakBytes (sizes[0].x, sizes[0].y, c.road),
                                               corvane::estimateRenderPeakBytes (sizes[1].x, sizes[1].y, c.road));
        const auto pixelShare = estimates.second - estimates.first;
        const auto& inputs = c.grain ? grains : photographs;

        for (const char* type : { "jpg", "png", "tif" })
        {
            // The grain sharpened, the most a writer meets; the photograph softened and sharpened.
            const float blur = c.grain || round++ % 2 != 0 ? 0.5f : -0.4f;
            const auto smaller = measure (c.road, inputs[0], c.effect, type, blur);
            const auto larger = measure (c.road, inputs[1], c.effect, type, blur);
            const auto name = juce::String (c.road == PictureRoad::batch ? "batch, " : "window, ") + (c.grain ? "grey grain, " : "photograph, ")
                              + juce::String (c.effect) + " " + type + ": " + juce::String ((double) smaller / 1.0e6, 1) + " and "
                              + juce::String ((double) larger / 1.0e6, 1) + " MB, estimated " + juce::String ((double) estimates.first / 1.0e6, 1)
                              + " and " + juce::String ((double) estimates.second / 1.0e6, 1);
            ASSERT_NE (smaller, UINT64_MAX) << name << failures.joinIntoString ("\n");
            ASSERT_NE (larger, UINT64_MAX) << name << failures.joinIntoString ("\n");
            EXPECT_LE (smaller, estimates.first) << name;
            EXPECT_LE (larger, estimates.second) << name;
            EXPECT_LE (larger - smaller, pixelShare + peakSpread) << name;
            if (c.road == PictureRoad::window)
                largestWindowShare = std::max (largestWindowShare, larger - smaller);
        }
    }

    // The window estimate's share of the pixels is what the hungriest road takes, not far more.
    const auto windowShare = corvane::estimateRenderPeakBytes (sizes[1].x, sizes[1].y) - corvane::estimateRenderPeakBytes (sizes[0].x, sizes[0].y);
    EXPECT_GE (largestWindowShare, windowShare * 7 / 10);

    // A wide, short picture and a tall, narrow one just larger than the working picture,
    // which render over their own rows: the wide one keeps aside no more rows than its own,
    // so its estimate stays near what it takes; the sharpen's strips run down the tall one.
    const struct
    {
        juce::Point<int> sides;
        bool estimateNear;
    } shapes[] = { { { 65500, 26 }, true }, { { 26, 65500 }, false } };
    for (const auto& shape : shapes)
    {
        const auto input = writePhotograph (folder.file ("shape.jpg"), shape.sides.x, shape.sides.y);
        for (const auto road : { PictureRoad::window, PictureRoad::batch })
            for (const int effect : { 0, 2 })
            {
                const auto estimate = corvane::estimateRenderPeakBytes (shape.sides.x, shape.sides.y, road);
                const auto taken = measure (road, input, effect, "jpg", 0.5f);
                const auto name = juce::String (shape.sides.x) + " x " + juce::String (shape.sides.y) + (road == PictureRoad::batch ? ", batch, " : ", window, ")
                                  + juce::String (effect) + ": " + juce::String ((double) taken / 1.0e6, 1) + " MB, estimated "
                                  + juce::String ((double) estimate / 1.0e6, 1);
                ASSERT_NE (taken, UINT64_MAX) << name << failures.joinIntoString ("\n");
                EXPECT_LE (taken, estimate) << name;
                if (shape.estimateNear)
                {
                    EXPECT_LE (estimate, taken + taken / 2 + corvane::renderPeakFixedBytes) << name;
                }
            }
    }
}

// A writer holds a few bands of its file beside the picture, however large the picture: for
// grey grain, the most a JPEG writer has to code a pixel, it takes at 12 megapixels what
// it takes at 3, give or take a few bands.
TEST (RenderMemoryPeak, AWriterHoldsAFewBandsWhateverThePictureSize)
{
    if (! heapCanBeCounted)
        GTEST_SKIP() << "the heap is counted through a sanitizer's hooks";

    TempFolder folder;
    // The bands waiting for their write follow the threads: as many as a small computer has.
    const corvane::ScopedRowBandThreadCount threads (4);
    const juce::Point<int> sizes[] = { { 2000, 1500 }, { 4000, 3000 } };

    for (const char* type : { "jpg", "png", "tif" })
    {
        const auto target = folder.file (juce::String ("out.") + type);
        const auto write = [&] (int width, int height) -> uint64_t
        {
            auto picture = makeGreyGrain (width, height);
            const MemoryCount count;
            const auto result = corvane::writePictureFile (*picture, target, {}, 72.0f, 72.0f);
            const auto growth = count.growth();
            target.deleteFile();
            return result == corvane::PictureWriteResult::written ? growth : UINT64_MAX;
        };

        // The writer's own first tables are not the picture's.
        ASSERT_NE (write (64, 48), UINT64_MAX) << type;
        const auto smaller = write (sizes[0].x, sizes[0].y), larger = write (sizes[1].x, sizes[1].y);
        ASSERT_NE (smaller, UINT64_MAX) << type;
        ASSERT_NE (larger, UINT64_MAX) << type;
        EXPECT_LE (larger, smaller + 8'000'000) << type << ": " << (double) smaller / 1.0e6 << " and " << (double) larger / 1.0e6 << " MB";
    }
}
