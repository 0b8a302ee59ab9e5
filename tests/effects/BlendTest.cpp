/*
 * Compares blends of whole pictures, masks, rows and single pixels with bytes worked out by hand,
 * then checks where they may write and that splitting rows over threads changes nothing. The
 * picture blends take the destination first and mostly mix their result into what it already
 * holds, so every case starts from a fresh destination with known content. The comparisons between
 * threaded and serial runs depend on runOnOneThread, which has a test of its own.
 */
#include "PixelTestSupport.h"
#include "effects/BlendModes.h"
#include "effects/MultiplyBlends.h"
#include "effects/OverlayBlends.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace
{
// d = (200, 10, 100, 240), a = (180, 60, 130, 250), b = (128, 200, 90, 20), mask 77,
// coverage 200, amount 0.7; bytes in the order alpha, red, green, blue.
constexpr SxRgbaPixel pixelD { 200, 10, 100, 240 }, pixelA { 180, 60, 130, 250 }, pixelB { 128, 200, 90, 20 };
// The mask differs from every alpha and from the coverage, so a blend that takes its weight from
// the wrong source misses the expected bytes.
constexpr std::uint8_t maskValue = 77;
constexpr float amount = 0.7f;

// The default initialisers build new pictures for every object, so a case never sees a destination
// changed by the one before it. All are 3 x 2 and of one colour.
struct Pictures
{
    Picture d = makePicture (3, 2, pixelD), a = makePicture (3, 2, pixelA), b = makePicture (3, 2, pixelB);
    Mask mask = makeMask (3, 2, maskValue), coverage = makeMask (3, 2, 200);
};

using Blend = std::function<void (Pictures&)>;

struct BlendCase
{
    const char* name;
    Blend blend;
    SxRgbaPixel expected;
};

} // namespace

TEST (BlendModes, MatchHandComputedPixels)
{
    // Worked example, multiplyBlend, red: 60 x 200 / 255 = 47.06 is mixed into 10 with b's alpha
    // 128 / 255, so 10 x 0.498 + 47.06 x 0.502 = 28.6, truncated to 28. screenBlend, red: 255 -
    // 195 x 55 / 255 = 212.9 mixed the same way gives 111. darkenBlend does not mix: it takes the
    // smaller of a and b per channel and leaves the destination's alpha at 200.
    const BlendCase cases[] = {
        { "screenBlend", [] (Pictures& p)
          { screenBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 163, 111, 137, 245 } },
        { "screenBlendColour", [] (Pictures& p)
          { screenBlendColour (p.d.get(), p.a.get(), pixelB); },
          { 163, 111, 137, 245 } },
        { "hardLightBlend", [] (Pictures& p)
          { hardLightBlend (p.d.get(), p.a.get(), p.b.get(), amount); },
          { 219, 75, 96, 158 } },
        { "blendThreeImages", [] (Pictures& p)
          { blendThreeImages (p.d.get(), p.a.get(), p.b.get()); },
          { 180, 73, 120, 247 } },
        { "lightenBlend", [] (Pictures& p)
          { lightenBlend (p.d.get(), p.a.get(), p.b.get(), amount); },
          { 200, 75, 115, 245 } },
        { "darkenBlend", [] (Pictures& p)
          { darkenBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 200, 60, 90, 20 } },
        { "alphaMergeBlend", [] (Pictures& p)
          { alphaMergeBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 214, 143, 151, 221 } },
        { "colorDodgeBlend", [] (Pictures& p)
          { colorDodgeBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 189, 132, 150, 247 } },
        { "colorBurnBlend", [] (Pictures& p)
          { colorBurnBlend (p.d.get(), p.a.get(), p.b.get(), amount); },
          { 192, 8, 64, 222 } },
        { "colorBurnByMask", [] (Pictures& p)
          { colorBurnByMask (p.d.get(), p.a.get(), p.mask.get(), amount); },
          { 186, 3, 30, 238 } },
        { "linearBurnBlend", [] (Pictures& p)
          { linearBurnBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 189, 7, 49, 127 } },
        { "dodgeBurnMixBlend", [] (Pictures& p)
          { dodgeBurnMixBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 200, 70, 107, 243 } },
        { "greyDodgeBurnBlend", [] (Pictures& p)
          { greyDodgeBurnBlend (p.d.get(), p.a.get(), p.b.get(), amount); },
          { 180, 108, 153, 250 } },
        { "softDodgeBlend", [] (Pictures& p)
          { softDodgeBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 128, 131, 92, 223 } },
        { "multiplyBlend", [] (Pictures& p)
          { multiplyBlend (p.d.get(), p.a.get(), p.b.get()); },
          { 189, 28, 72, 129 } },
        { "multiplyColourByMask", [] (Pictures& p)
          { multiplyColourByMask (p.d.get(), p.a.get(), p.mask.get(), pixelB); },
          { 196, 15, 91, 206 } },
        { "multiplyByMask", [] (Pictures& p)
          { multiplyByMask (p.d.get(), p.a.get(), p.mask.get(), amount); },
          { 180, 30, 66, 127 } },
        { "multiplyByMaskWithCoverage", [] (Pictures& p)
          { multiplyByMaskWithCoverage (p.d.get(), p.a.get(), p.mask.get(), p.coverage.get(), amount); },
          { 180, 36, 80, 153 } },
        { "multiplyMaskedInPlace", [] (Pictures& p)
          { multiplyMaskedInPlace (p.d.get(), p.a.get(), p.mask.get(), amount); },
          { 200, 8, 92, 239 } },
        { "blendImagesMasked", [] (Pictures& p)
          { blendImagesMasked (p.d.get(), p.a.get(), p.b.get()); },
          { 219, 44, 97, 242 } },
        { "blendImagesMaskedScaled", [] (Pictures& p)
          { blendImagesMaskedScaled (p.d.get(), p.a.get(), p.b.get(), amount); },
          { 214, 34, 98, 241 } },
        { "overlayBlendThroughMask", [] (Pictures& p)
          { overlayBlendThroughMask (p.d.get(), p.a.get(), p.b.get(), p.mask.get()); },
          { 206, 21, 99, 240 } },
        { "overlayColourThroughMask", [] (Pictures& p)
          { overlayColourThroughMask (p.d.get(), p.a.get(), p.mask.get(), pixelB); },
          { 206, 21, 99, 240 } },
        { "overlayByGreyDistance", [] (Pictures& p)
          { overlayByGreyDistance (p.d.get(), p.a.get(), p.b.get(), amount, 10); },
          { 205, 19, 99, 240 } },
    };

    for (const auto& c : cases)
    {
        Pictures p;
        c.blend (p);

        // Every pixel has the same input, so all six must agree; a skipped row or last column
        // would still show the destination's old colour.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ (p.d->getPixel (x, y), c.expected) << c.name << " at " << x << "," << y;
    }
}

TEST (BlendModes, MaskBlendsMatchHandComputedBytes)
{
    // d = 130, a = 60, b = 200; the overlay once each way round.
    const struct
    {
        const char* name;
        std::function<void (SxImageAlphaByte*, const SxImageAlphaByte*, const SxImageAlphaByte*)> blend;
        // Exchanges the two sources, which matters for the overlay because the first source
        // decides which of its two formulas applies.
        bool swap;
        int expected;
    } cases[] = {
        { "screenBlendAlpha", [] (auto* d, auto* a, auto* b)
          { screenBlendAlpha (d, a, b); },
          false,
          212 },
        { "hardLightAlpha", [] (auto* d, auto* a, auto* b)
          { hardLightAlpha (d, a, b); },
          false,
          171 },
        { "lightenBlendAlpha", [] (auto* d, auto* a, auto* b)
          { lightenBlendAlpha (d, a, b, amount); },
          false,
          138 },
        { "multiplyAlpha", [] (auto* d, auto* a, auto* b)
          { multiplyAlpha (d, a, b); },
          false,
          46 },
        { "overlayAlpha", [] (auto* d, auto* a, auto* b)
          { overlayAlpha (d, a, b); },
          false,
          93 },
        { "overlayAlpha swapped", [] (auto* d, auto* a, auto* b)
          { overlayAlpha (d, a, b); },
          true,
          172 },
    };

    for (const auto& c : cases)
    {
        // The destination is rebuilt for each case because the blend overwrites it.
        auto d = makeMask (4, 3, 130);
        const auto a = makeMask (4, 3, 60), b = makeMask (4, 3, 200);
        // First source 60, the dark formula: 2 x 60 x 200 / 256 = 93.75, giving 93. First source
        // 200, the light one: 2 x 55 x 195 / 256 = 83.8, cut to 83, and 255 - 83 = 172. The
        // divisor shows in multiplyAlpha too: 60 x 200 / 256 gives 46, where 255 would give 47.
        c.swap ? c.blend (d.get(), b.get(), a.get()) : c.blend (d.get(), a.get(), b.get());
        // The bottom right byte is the last one written, so it also shows that the blend ran to
        // the end.
        EXPECT_EQ (d->getValue (3, 2), c.expected) << c.name;
    }
}

TEST (BlendModes, PixelForms)
{
    SxRgbaPixel result {};
    // The other channels follow the same rule: green is 130 x 256 / (256 - 90) = 200, and blue is
    // 250 x 256 / 236 = 271, limited to 255. The alpha is that of pixelA.
    colorDodgePixel (&result, &pixelA, pixelB);
    EXPECT_EQ (result, (SxRgbaPixel { 180, 255, 200, 255 })); // 60 x 256 / 56 = 274 -> 255

    // One value serves for all three channels: red 60 x 256 / 128 = 120, while green would be 260
    // and is limited to 255.
    colorDodgePixelByValue (&result, &pixelA, 128);
    EXPECT_EQ (result, (SxRgbaPixel { 180, 120, 255, 255 }));

    // Opaque colour: the hard light replaces the pixel.
    auto pixel = pixelD;
    hardLightPixel (&pixel, { 255, 200, 90, 20 }, pixelA);
    // Colour values from 128 up use the inverted product, lower ones the doubled one: red 255 - 2
    // x 55 x 195 / 255 = 171, green 2 x 130 x 90 / 255 = 91, blue 2 x 250 x 20 / 255 = 39.
    EXPECT_EQ (pixel, (SxRgbaPixel { 255, 171, 91, 39 }));

    // The previous call changed the pixel, so it is reset before the next check.
    pixel = pixelD;
    blendModePixel (&pixel, { 0, 200, 90, 20 }, 128);
    EXPECT_EQ (pixel, pixelD); // a transparent colour changes nothing
}

TEST (BlendModes, AlphaMergeOfTransparentPixelsLeavesTheDestination)
{
    auto d = makePicture (2, 2, pixelD);
    // Both sources have alpha 0 but full red or green, so any colour that leaked through would be
    // plain to see. A combined alpha of 0 also leaves nothing to weight the colours by.
    const auto a = makePicture (2, 2, { 0, 255, 0, 0 }), b = makePicture (2, 2, { 0, 0, 255, 0 });
    alphaMergeBlend (d.get(), a.get(), b.get());
    EXPECT_EQ (d->getPixel (1, 1), pixelD);
}

TEST (BlendModes, RegionsStayInsideEveryPicture)
{
    // Sources smaller than the destination and regions past all of them: under ASan any
    // write or read outside shows.
    const SxPixelRect regions[] = { { -5.0f, -5.0f, 500.0f, 500.0f }, SxPixelRect::emptyMarker(), { 2.0f, 1.0f, 2.0f, 1.0f } };

    // The three regions are one that reaches past every edge, an empty one, and one that covers a
    // single pixel.
    for (const auto& region : regions)
    {
        // Sizes differ in both directions, so no single picture sets the limit: a is narrower than
        // b but taller, and the mask is the narrowest yet has more rows than either.
        auto d = makePicture (6, 5, pixelD);
        const auto a = makePicture (4, 3, pixelA), b = makePicture (5, 2, pixelB);
        const auto mask = makeMask (3, 4, 255);

        multiplyBlend (d.get(), a.get(), b.get(), &region);
        blendThreeImages (d.get(), a.get(), b.get(), &region);
        blendImagesMasked (d.get(), a.get(), b.get(), &region);
        overlayBlendThroughMask (d.get(), a.get(), b.get(), mask.get(), &region);
        overlayColourThroughMask (d.get(), a.get(), mask.get(), pixelB, &region);
        colorBurnByMask (d.get(), a.get(), mask.get(), 1.0f, &region);
        // This call and the next take no region, so they run over all that the pictures share.
        screenBlend (d.get(), a.get(), b.get());
        multiplyMaskedInPlace (d.get(), a.get(), mask.get(), 1.0f);

        // Outside the overlap of every picture nothing changed.
        EXPECT_EQ (d->getPixel (5, 4), pixelD);
        // Every call above reads a, which is 4 x 3, so column 4 is already outside it, even though
        // b reaches that far.
        EXPECT_EQ (d->getPixel (4, 0), pixelD);
        // Row 3 is below a, although the mask still has a row there.
        EXPECT_EQ (d->getPixel (0, 3), pixelD);
    }

    // Right and bottom are inclusive: (2, 1, 2, 1) touches exactly one pixel.
    auto d = makePicture (4, 3, pixelD);
    const auto a = makePicture (4, 3, pixelA), b = makePicture (4, 3, { 255, 0, 0, 0 });
    const SxPixelRect single { 2.0f, 1.0f, 2.0f, 1.0f };
    multiplyBlend (d.get(), a.get(), b.get(), &single);

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // b is opaque black, so the one touched pixel is replaced completely: the colours
            // become 0 and the alpha becomes a's 180.
            const auto expected = (x == 2 && y == 1) ? SxRgbaPixel (180, 0, 0, 0) : pixelD;
            EXPECT_EQ (d->getPixel (x, y), expected) << x << "," << y;
        }
}

TEST (BlendModes, ScaledOverlayReadsTheOtherSizeAtTheScaledPosition)
{
    auto d = makePicture (4, 4, { 0, 0, 0, 0 });
    const auto a = makePicture (4, 4, { 255, 200, 200, 200 });
    auto b = makePicture (2, 2, { 255, 0, 0, 0 });
    // Only the lower right quarter of the small picture is white, so each result tells which of
    // its pixels was read.
    b->setPixel ({ 255, 255, 255, 255 }, 1, 1);
    blendImagesMasked (d.get(), a.get(), b.get());

    // a >= 128: 255 - 2 x 55 x (255 - b) / 255: b = 0 gives 145, b = 255 gives 255.
    EXPECT_EQ (d->getPixel (0, 0).r, 145);
    EXPECT_EQ (d->getPixel (3, 3).r, 255);
    EXPECT_EQ (d->getPixel (2, 2).r, 255);
    // Positions scale by 2 / 4 and round down: (1, 2) reads (0, 1), which is black, while (2, 2)
    // and (3, 3) both read (1, 1).
    EXPECT_EQ (d->getPixel (1, 2).r, 145);
}

TEST (BlendModes, ParallelEqualsOneThread)
{
    const auto a = makeNoisePicture (411, 257, 1), b = makeNoisePicture (411, 257, 2);
    const auto mask = makeNoiseMask (411, 257, 3);
    // The destination is the only argument, so the same call can run once threaded and once
    // serially.
    const std::function<void (SxImageRgbaBytes*)> blends[] = {
        [&] (SxImageRgbaBytes* d)
        { screenBlend (d, a.get(), b.get()); },
        [&] (SxImageRgbaBytes* d)
        { alphaMergeBlend (d, a.get(), b.get()); },
        [&] (SxImageRgbaBytes* d)
        { greyDodgeBurnBlend (d, a.get(), b.get(), 0.6f); },
        [&] (SxImageRgbaBytes* d)
        { overlayBlendThroughMask (d, a.get(), b.get(), mask.get()); },
        [&] (SxImageRgbaBytes* d)
        { multiplyMaskedInPlace (d, a.get(), mask.get(), 0.5f); },
    };

    for (size_t i = 0; i < std::size (blends); ++i)
    {
        // Both destinations use seed 4 because the blends read the destination as well; different
        // starting noise would make the results differ for no fault of the threading.
        auto parallel = makeNoisePicture (411, 257, 4);
        blends[i](parallel.get());

        auto serial = makeNoisePicture (411, 257, 4);
        runOnOneThread ([&]
                        { blends[i](serial.get()); });
        EXPECT_TRUE (serial->equals (parallel.get())) << i;
    }
}

TEST (RowSplitting, OneThreadHelperKeepsEverySplitOnOneThread)
{
    std::set<std::thread::id> threads;
    // The insert takes no lock, which works only as long as the helper keeps all rows on the
    // calling thread. If it did not, the comparison above would set one threaded run against
    // another.
    runOnOneThread ([&]
                    { parallelRows (1000, 1000, [&] (int, int)
                                    { threads.insert (std::this_thread::get_id()); }); });
    EXPECT_EQ (threads.size(), 1u);
}

TEST (BlendModes, ScreenRowsGiveEveryPairOfBytesTheirScreen)
{
    // Every top byte over every base byte: 255 - (255 - t) x (255 - b) / 255, the division
    // in single precision, truncated; the top's alpha is the result's.
    std::vector<SxRgbaPixel> top (256), base (256), row (256);

    for (int t = 0; t < 256; ++t)
    {
        for (int b = 0; b < 256; ++b)
        {
            // The channels run through the values in different directions, so a mix-up between
            // them shows. The base alpha of 90 must not reach the result.
            top[(size_t) b] = { 255, (std::uint8_t) t, (std::uint8_t) (255 - t), (std::uint8_t) t };
            base[(size_t) b] = { 90, (std::uint8_t) b, (std::uint8_t) b, (std::uint8_t) (255 - b) };
        }

        screenBlendRow (row.data(), base.data(), top.data(), 256);

        // For bytes 60 and 200 this is 255 - 195 x 55 / 255 = 212.9, cut to 212. The row code must
        // match it exactly, so neither the truncation nor the single precision may change.
        const auto screen = [] (int x, int y)
        { return (std::uint8_t) (int) (255.0f - (float) ((255 - x) * (255 - y)) / 255.0f); };

        for (int b = 0; b < 256; ++b)
            ASSERT_EQ (row[(size_t) b], SxRgbaPixel (255, screen (t, b), screen (255 - t, b), screen (t, 255 - b))) << t << ", " << b;
    }
}

TEST (BlendModes, ScreenRowsWithTranslucentTopsEqualThePixelByPixelScreen)
{
    // Opaque, clear and translucent tops mixed within runs of eight: a long row gives what
    // the same pixels give one at a time.
    const auto top = makeNoisePicture (203, 1, 5), base = makeNoisePicture (203, 1, 6), start = makeNoisePicture (203, 1, 7);
    auto* t = top->getLinePointer (0);

    // Every eleventh pixel is clear, and that test comes first; other multiples of 7 take their
    // own position as alpha, so 7 gets 7 and 14 gets 14; the rest are opaque.
    for (int x = 0; x < 203; ++x)
        t[x].a = x % 11 == 0 ? 0 : (x % 7 == 0 ? (std::uint8_t) (x % 250) : 255);

    // Both rows start with the same content, since a translucent top mixes with what the row
    // already holds. The length of 203 is no multiple of eight, so three pixels remain after the
    // last full run.
    std::vector<SxRgbaPixel> whole (start->getLinePointer (0), start->getLinePointer (0) + 203), single = whole;
    screenBlendRow (whole.data(), base->getLinePointer (0), t, 203);

    // With a count of 1 there is never a full run of eight, so every pixel is worked out by
    // itself.
    for (int x = 0; x < 203; ++x)
        screenBlendRow (&single[(size_t) x], base->getLinePointer (0) + x, t + x, 1);

    EXPECT_EQ (whole, single);
}
