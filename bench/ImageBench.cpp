/*
 * Times moving a 24-megapixel picture between SxImageRgbaBytes and juce::Image, and scaling it
 * down and up. One shared picture is the source of every benchmark and is never changed; results
 * go into buffers that each function owns. Where the operation changes its own input, the loop
 * stops the clock, restores the buffer from the shared picture and starts the clock again. The
 * mode numbers in the registrations at the end arrive through state.range (0).
 */
#include "image/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int bigWidth = 6000, bigHeight = 4000;

using Picture = corvane::Retained<SxImageRgbaBytes>;

// A 24 MP picture with varied, partly transparent pixels, made once.
const SxImageRgbaBytes& bigPicture()
{
    // Built at the first call and kept until the program ends. The benchmarks make that first call
    // outside their timed part, so its cost is not measured.
    static const Picture picture = []
    {
        Picture p (new SxImageRgbaBytes (bigWidth, bigHeight));
        for (int y = 0; y < bigHeight; ++y)
        {
            auto* row = p->getLinePointer (y);
            // Every seventh column is half transparent. The casts keep the low 8 bits, so at x =
            // 300 the third value is 900 - 3 x 256 = 132.
            for (int x = 0; x < bigWidth; ++x)
                row[x] = { (std::uint8_t) (x % 7 == 0 ? 128 : 255), (std::uint8_t) (x + y), (std::uint8_t) (x * 3), (std::uint8_t) (y * 5) };
        }
        return p;
    }();
    return *picture;
}

void setPixelsProcessed (benchmark::State& state, std::int64_t pixelsPerIteration)
{
    state.SetItemsProcessed (state.iterations() * pixelsPerIteration);
    // At 4 bytes a pixel, 24 million pixels give 96 million bytes per iteration.
    state.SetBytesProcessed (state.iterations() * pixelsPerIteration * 4);
}

void BM_ToJuceImage (benchmark::State& state)
{
    const auto& source = bigPicture();
    for (auto _ : state)
    {
        // Starts empty in each iteration, so no pixels of the previous one can be reused.
        juce::Image image;
        source.toJuceImage (image);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

void BM_WriteToJuceImage (benchmark::State& state)
{
    const auto& source = bigPicture();
    // One target for all iterations, allocated before the loop, so only the writing is timed.
    juce::Image target (juce::Image::ARGB, bigWidth, bigHeight, false);
    for (auto _ : state)
        source.writeToJuceImage (target, {}, false);
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

void BM_FromJuceImage (benchmark::State& state)
{
    juce::Image image;
    bigPicture().toJuceImage (image);
    for (auto _ : state)
    {
        // Building and destroying the picture is part of the time here; BM_ReadFromJuceImage
        // reuses one buffer instead.
        SxImageRgbaBytes picture (image);
        benchmark::DoNotOptimize (picture.getData());
    }
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

void BM_ReadFromJuceImage (benchmark::State& state)
{
    juce::Image image;
    bigPicture().toJuceImage (image);
    SxImageRgbaBytes picture (bigWidth, bigHeight);
    for (auto _ : state)
        picture.readFromJuceImage (image, {});
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

// The working-size shrink (the picture fitted into 1300 x 1300) into a reused buffer.
void BM_ShrinkToWorkingSize (benchmark::State& state)
{
    const auto& source = bigPicture();
    const int mode = (int) state.range (0);
    // 4000 x 1300 / 6000 = 866.7, rounded to 867. The rectangles name their last pixel, hence 1299
    // and 866.
    SxImageRgbaBytes target (1300, 867);
    for (auto _ : state)
        target.drawScaled (&source, { 0, 0, bigWidth - 1, bigHeight - 1 }, { 0, 0, 1299, 866 }, mode);
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

void BM_EnlargeToFullSize (benchmark::State& state)
{
    SxImageRgbaBytes small (1300, 867);
    small.drawScaled (&bigPicture(), { 0, 0, bigWidth - 1, bigHeight - 1 }, { 0, 0, 1299, 866 }, 3);
    SxImageRgbaBytes target (bigWidth, bigHeight);
    for (auto _ : state)
        target.drawScaled (&small, { 0, 0, 1299, 866 }, { 0, 0, bigWidth - 1, bigHeight - 1 }, 1);
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

void BM_Resize (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    SxImageRgbaBytes work (bigWidth, bigHeight);
    for (auto _ : state)
    {
        state.PauseTiming();
        // The last iteration left the buffer 1300 wide. It is brought back to full size before the
        // copy, which then overwrites whatever that resize put there.
        if (work.getWidth() != bigWidth)
            work.resize (bigWidth, bigHeight, 50);
        work.copyFrom (&bigPicture());
        state.ResumeTiming();

        work.resize (1300, 867, mode);
    }
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

// The preview thread's 299 x 299 working copy.
void BM_ScaleToCover (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    SxImageRgbaBytes work (bigWidth, bigHeight);
    for (auto _ : state)
    {
        state.PauseTiming();
        // scaleToCover can change the size of the buffer, so it needs the same restoring as in
        // BM_Resize.
        if (work.getWidth() != bigWidth)
            work.resize (bigWidth, bigHeight, 50);
        work.copyFrom (&bigPicture());
        state.ResumeTiming();

        work.scaleToCover (0, 0, 298, 298, mode);
    }
    setPixelsProcessed (state, (std::int64_t) bigWidth * bigHeight);
}

} // namespace

BENCHMARK (BM_ToJuceImage)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_WriteToJuceImage)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FromJuceImage)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ReadFromJuceImage)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ShrinkToWorkingSize)->Arg (0)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_EnlargeToFullSize)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_Resize)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ScaleToCover)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime();
