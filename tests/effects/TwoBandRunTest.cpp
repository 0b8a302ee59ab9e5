/*
 * Runs pictures through a layer's runInTwoBands and checks that the stitched result is right.
 * BandLayer either blurs each band it is handed or fills it with the band's number, so the first
 * test can compare pixels with a blur of the whole picture and the second can find the row where
 * the bands meet. requestFor wraps the input and render scale, the run calls one render method per
 * band, and the result is read through output() once the run has returned.
 */
#include "PixelTestSupport.h"

#include "effects/Layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The 3 x 3 mean of every pixel's neighbours inside the picture, per byte.
void boxBlur3 (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst)
{
    const int w = src.getWidth(), h = src.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // n counts the neighbours that exist: 9 inside, 6 on an edge, 4 in a corner and 1 for
            // a 1 x 1 picture, so the division below never meets zero.
            int sum[4] = {}, n = 0;
            for (int j = std::max (0, y - 1); j <= std::min (h - 1, y + 1); ++j)
                for (int i = std::max (0, x - 1); i <= std::min (w - 1, x + 1); ++i)
                {
                    const auto p = src.getPixel (i, j);
                    sum[0] += p.a, sum[1] += p.r, sum[2] += p.g, sum[3] += p.b;
                    ++n;
                }
            dst.setPixel ({ (std::uint8_t) (sum[0] / n), (std::uint8_t) (sum[1] / n), (std::uint8_t) (sum[2] / n), (std::uint8_t) (sum[3] / n) }, x, y);
        }
}

class BandLayer : public Layer
{
public:
    enum class Work
    {
        blur,
        markBands
    };

    BandLayer (Work w, float o) : work (w), overlap (o) {}

    float bandOverlap() const override { return overlap; }

    void renderTopBand (const LayerRenderRequest&, SxImageRgbaBytes* destination, const SxImageRgbaBytes* source) override
    {
        // getCurrentThread() gives null on a thread JUCE did not start, so that is tested before
        // the name is read.
        topOnOwnThread = juce::Thread::getCurrentThread() != nullptr
                         && juce::Thread::getCurrentThread()->getThreadName() == "DualCoreEffectTopThread";
        renderBand (destination, source, 1);
    }

    void renderBottomBand (const LayerRenderRequest&, SxImageRgbaBytes* destination, const SxImageRgbaBytes* source) override
    {
        bottomOnOwnThread = juce::Thread::getCurrentThread() != nullptr
                            && juce::Thread::getCurrentThread()->getThreadName() == "DualCoreEffectBottomThread";
        renderBand (destination, source, 2);
    }

    SxImageRgbaBytes* output() const { return getOutputImage(); }

    // Atomic because the band threads write them while the test's thread owns the layer and reads
    // them.
    std::atomic<bool> topOnOwnThread { false }, bottomOnOwnThread { false };

private:
    Work work;
    float overlap;

    void renderBand (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, std::uint8_t band)
    {
        // On a mismatch this records the failure and leaves renderBand only; the run itself goes
        // on.
        ASSERT_EQ (destination->getHeight(), source->getHeight());
        if (work == Work::blur)
            boxBlur3 (*source, *destination);
        else
            destination->fill ({ band, band, band, band });
    }
};

LayerRenderRequest requestFor (SxImageRgbaBytes* input, float scale = 1.0f)
{
    LayerRenderRequest request;
    request.inputImage = input;
    request.scale = scale;
    return request;
}

} // namespace

TEST (TwoBandRun, StitchedBandsEqualTheWholePictureBlur)
{
    // Small heights leave a band of few rows or none, and an overlap of 5 is then larger than the
    // picture.
    for (int height : { 1, 2, 3, 4, 7, 8, 33 })
        for (int width : { 1, 5, 16 })
            for (float overlap : { 1.0f, 2.0f, 5.0f })
            {
                const auto input = makeNoisePicture (width, height, (unsigned) (height * 100 + width));
                auto expected = makePicture (width, height);
                // The same blur makes both results, so a difference can only come from cutting and
                // stitching.
                boxBlur3 (*input, *expected);

                BandLayer layer (BandLayer::Work::blur, overlap);
                layer.runInTwoBands (requestFor (input.get()));
                ASSERT_TRUE (layer.output()->equals (expected.get())) << width << " x " << height << ", overlap " << overlap;
            }

    // The overlap is in rows at render scale 1.
    const auto input = makeNoisePicture (9, 20, 1);
    auto expected = makePicture (9, 20);
    boxBlur3 (*input, *expected);
    // Half a row at scale 2 is one row, the least a 3 x 3 mean needs from beyond the cut.
    BandLayer scaled (BandLayer::Work::blur, 0.5f);
    scaled.runInTwoBands (requestFor (input.get(), 2.0f));
    EXPECT_TRUE (scaled.output()->equals (expected.get()));
    EXPECT_TRUE (scaled.topOnOwnThread);
    EXPECT_TRUE (scaled.bottomOnOwnThread);
}

TEST (TwoBandRun, BandsSplitAtHalfTheHeight)
{
    struct SplitCase
    {
        int height;
        float overlap;
        // With 11 rows and 5 here, rows 0 to 4 must read 1 and rows 5 to 10 must read 2.
        int topRows;
    };
    // Odd heights take (H - 1) / 2 rows from the top band; overlaps that are negative,
    // not a number or beyond the picture change nothing about the split.
    const SplitCase cases[] = {
        { 10, 0.0f, 5 },
        { 11, 0.0f, 5 },
        { 3, 5.0f, 1 },
        { 1, 0.0f, 0 },
        { 1, 3.0f, 0 },
        { 9, -4.0f, 4 },
        { 9, NAN, 4 },
        { 9, INFINITY, 4 },
    };
    for (const auto& c : cases)
    {
        const auto input = makeNoisePicture (4, c.height, 2);
        // The fill covers the overlap rows too, so a mark on the wrong side of the split would
        // show that overlap had been kept.
        BandLayer layer (BandLayer::Work::markBands, c.overlap);
        layer.runInTwoBands (requestFor (input.get()));

        for (int y = 0; y < c.height; ++y)
        {
            ASSERT_EQ (layer.output()->getPixel (3, y).r, y < c.topRows ? 1 : 2) << c.height << " rows, overlap " << c.overlap << ", row " << y;
        }
    }

    // The default band operations leave the input as it was.
    struct PlainLayer : Layer
    {
        SxImageRgbaBytes* output() const { return getOutputImage(); }
    };
    const auto input = makeNoisePicture (6, 7, 3);
    PlainLayer plain;
    plain.runInTwoBands (requestFor (input.get()));
    EXPECT_TRUE (plain.output()->equals (input.get()));
}
