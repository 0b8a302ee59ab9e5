/*
 * Checks the blend modes against values worked out by hand, first on single pixels, then on
 * pictures with a mask, an amount or a rectangle. A result can depend on what the output held
 * before: the single-pixel modes and multiply move the pixel already there, while the masked modes
 * in the base-keeping group fall back on the base picture where the mask is 0. Pixels are written
 * with alpha first. The last case chains several modes on one picture to compare thread counts.
 */
#include "FilterTestSupport.h"

#include "library/filters/BlendModes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::test;

namespace
{
SxRgbaPixel channels (int a, int c)
{
    return { (std::uint8_t) a, (std::uint8_t) c, (std::uint8_t) c, (std::uint8_t) c };
}

SxRgbaPixel dodged (SxRgbaPixel base, SxRgbaPixel blend)
{
    // The mode mixes into this starting pixel, but the callers pass a blend alpha of 255, which
    // replaces it entirely.
    SxRgbaPixel out;
    blendColorDodgePixel (&out, base, blend);
    return out;
}

SxRgbaPixel burnt (SxRgbaPixel base, SxRgbaPixel blend)
{
    SxRgbaPixel out;
    blendBurnPixel (&out, base, blend);
    return out;
}

using PictureBlend = std::function<void (SxImageRgbaBytes*, const SxImageRgbaBytes*, const SxImageRgbaBytes*, const SxImageAlphaByte*)>;

} // namespace

TEST (BlendModes, DodgeAndBurnAtTheirEnds)
{
    for (int a = 0; a < 256; ++a)
    {
        // White leaves a divisor of 1: 0 stays 0, and 1 already gives 256, capped at 255. The
        // alpha 200 is the base's.
        EXPECT_EQ (dodged (channels (200, a), channels (255, 255)), channels (200, a == 0 ? 0 : 255)) << a;
        EXPECT_EQ (burnt (channels (200, a), channels (255, 255)), channels (200, a)) << a;
        // Burning with black: 200 gives 145, and up to 127 the result is 0.
        EXPECT_EQ (burnt (channels (200, a), channels (255, 0)), channels (200, std::max (2 * a - 255, 0))) << a;
    }

    // a x 256 / (256 - b): 100 x 256 / 128 = 200.
    EXPECT_EQ (dodged (channels (255, 100), channels (255, 128)).r, 200);
}

TEST (BlendModes, SinglePixelModesStartFromTheOutput)
{
    // A transparent blend leaves the output as it was; half alpha goes half-way from it.
    SxRgbaPixel out { 10, 20, 30, 40 };
    blendColorDodgePixel (&out, channels (255, 100), channels (0, 200));
    EXPECT_EQ (out, SxRgbaPixel (10, 20, 30, 40));

    out = channels (0, 0);
    // The blend is white, so the burn itself returns 200 and only the mixing by alpha 51, a fifth
    // of 255, shows.
    blendBurnPixel (&out, channels (255, 200), { 51, 255, 255, 255 });
    EXPECT_EQ (out, channels (51, 40)); // 200 x 0.2, alpha 255 x 0.2
}

TEST (BlendModes, MaskZeroKeepsTheBaseOrTheDestination)
{
    // Three seeds, so that a result equal to the base cannot be mistaken for an untouched
    // destination.
    const auto a = randomPicture (31, 7, 1), b = randomPicture (31, 7, 2), d0 = randomPicture (31, 7, 3);
    // Used unfilled: the test relies on a new mask being all 0.
    SxImageAlphaByte zero (31, 7);

    // The lambdas give modes with different extra arguments one signature, so a single loop can
    // run them.
    const std::pair<const char*, PictureBlend> baseKeeping[] = {
        { "vivid", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendVividMasked (d, pa, pb, m); } },
        { "vivid grey", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendVividGreyMasked (d, pa, pb, m, 0.7f); } },
        { "vivid lightness", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendVividLightnessMasked (d, pa, pb, m); } },
        { "burn", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendBurnMasked (d, pa, pb, m); } },
        { "dodge", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendDodgeMasked (d, pa, pb, m); } },
        { "overlay", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendOverlayMasked (d, pa, pb, m); } },
    };

    for (const auto& [name, blend] : baseKeeping)
    {
        // A fresh copy per mode, since the blend writes to it.
        auto d = copyOf (*d0);
        blend (d.get(), a.get(), b.get(), &zero);
        EXPECT_TRUE (samePixels (*d, *a)) << name;
    }

    // These two move the destination itself, so where the mask is 0 it must keep its own pixels
    // and not take the base's.
    const std::pair<const char*, PictureBlend> destinationKeeping[] = {
        { "multiply", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendMultiplyMasked (d, pa, pb, m, 1.0f); } },
        { "multiply squared", [] (auto* d, auto* pa, auto* pb, auto* m)
          { blendMultiplySquaredMasked (d, pa, pb, m, 1.0f); } },
    };

    for (const auto& [name, blend] : destinationKeeping)
    {
        auto d = copyOf (*d0);
        blend (d.get(), a.get(), b.get(), &zero);
        EXPECT_TRUE (samePixels (*d, *d0)) << name;
    }
}

TEST (BlendModes, FullMaskResults)
{
    SxImageAlphaByte full (1, 1);
    full.fill (255);

    // Overlay with a black blend: dark channels go to 0, light ones to 255 - ((255 - a) x 255 >> 7).
    auto a = solidPicture (1, 1, { 255, 64, 200, 128 });
    const auto black = solidPicture (1, 1, { 255, 0, 0, 0 });
    blendOverlayMasked (a.get(), a.get(), black.get(), &full);
    // 64 is dark and goes to 0. For 200: 55 x 255 >> 7 = 109, leaving 146; for 128: 127 x 255 >> 7
    // = 253, leaving 2.
    EXPECT_EQ (a->getPixel (0, 0), SxRgbaPixel (255, 0, 146, 2));

    // Burn through a full mask onto an opaque base from a transparent start: the burn
    // result laid over the base.
    const auto base = solidPicture (1, 1, channels (255, 200));
    const auto grey = solidPicture (1, 1, channels (255, 0));
    auto d = solidPicture (1, 1, {});
    blendBurnMasked (d.get(), base.get(), grey.get(), &full);
    // The blend is black, so 200 burns to 2 x 200 - 255 = 145.
    EXPECT_EQ (d->getPixel (0, 0), channels (255, 145));

    // The grey blend is the mean of the blend's colours: (255 + 0 + 0) / 3 = 85.
    const auto red = solidPicture (1, 1, { 255, 255, 0, 0 });
    const auto mean = solidPicture (1, 1, channels (255, 85));
    auto fromRed = solidPicture (1, 1, {}), fromMean = solidPicture (1, 1, {});
    blendDodgeMasked (fromRed.get(), base.get(), red.get(), &full);
    blendDodgeMasked (fromMean.get(), base.get(), mean.get(), &full);
    EXPECT_TRUE (samePixels (*fromRed, *fromMean));

    // Multiply by white (alpha 255, mask 255, amount 1) moves 65025 / 65535 of the way.
    auto m = solidPicture (1, 1, channels (255, 200));
    const auto white = solidPicture (1, 1, channels (255, 255));
    blendMultiplyMasked (m.get(), m.get(), white.get(), &full, 1.0f);
    EXPECT_EQ (m->getPixel (0, 0).r, 199);
    EXPECT_EQ (m->getPixel (0, 0).b, 199);
}

TEST (BlendModes, AmountZeroAndReflect)
{
    const auto a = randomPicture (17, 9, 4), b = randomPicture (17, 9, 5);

    auto soft = solidPicture (17, 9, {});
    blendSoftLight (soft.get(), a.get(), b.get(), 0.0f);
    auto dark = solidPicture (17, 9, {});
    blendDarken (dark.get(), a.get(), b.get(), 0.0f);

    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
        {
            const auto pa = a->getPixel (x, y);
            // Amount 0 keeps the base's colours, but soft light takes its alpha from the blend,
            // whereas darken keeps the base's.
            EXPECT_EQ (soft->getPixel (x, y), SxRgbaPixel (b->getPixel (x, y).a, pa.r, pa.g, pa.b));
            EXPECT_EQ (dark->getPixel (x, y), pa);
        }

    auto darkFull = solidPicture (17, 9, {});
    blendDarken (darkFull.get(), a.get(), b.get(), 1.0f);
    const auto pa = a->getPixel (3, 4), pb = b->getPixel (3, 4);
    EXPECT_EQ (darkFull->getPixel (3, 4), SxRgbaPixel (pa.a, std::min (pa.r, pb.r), std::min (pa.g, pb.g), std::min (pa.b, pb.b)));

    // A base of 255 makes the divisor 255 - a zero, and the expected result is 255. Its alpha of 9
    // must give way to the blend's.
    const auto white = solidPicture (4, 4, channels (9, 255));
    auto reflected = solidPicture (4, 4, {});
    const auto blend = randomPicture (4, 4, 6);
    blendReflect (reflected.get(), white.get(), blend.get());
    EXPECT_EQ (reflected->getPixel (2, 3), SxRgbaPixel (blend->getPixel (2, 3).a, 255, 255, 255));

    // b² / (255 - a): 100² / 155 = 64.
    const auto base = solidPicture (1, 1, channels (255, 100));
    const auto b100 = solidPicture (1, 1, channels (77, 100));
    auto r = solidPicture (1, 1, {});
    blendReflect (r.get(), base.get(), b100.get());
    // 10000 / 155 is 64.5, truncated.
    EXPECT_EQ (r->getPixel (0, 0), channels (77, 64));
}

TEST (BlendModes, SoftLightLightensAndDarkensAroundMidGrey)
{
    const auto base = solidPicture (1, 1, channels (255, 100));
    auto lighter = solidPicture (1, 1, {}), darker = solidPicture (1, 1, {}), same = solidPicture (1, 1, {});
    // The temporary blend picture lives until the end of the full expression, so its pointer stays
    // valid during the call.
    blendSoftLight (lighter.get(), base.get(), solidPicture (1, 1, channels (255, 230)).get(), 1.0f);
    blendSoftLight (darker.get(), base.get(), solidPicture (1, 1, channels (255, 30)).get(), 1.0f);
    EXPECT_GT (lighter->getPixel (0, 0).r, 100);
    EXPECT_LT (darker->getPixel (0, 0).r, 100);
    EXPECT_EQ (lighter->getPixel (0, 0).r, lighter->getPixel (0, 0).b);
}

TEST (BlendModes, RectangleLimitsTheWalkAndSmallBlendsReadAsTransparent)
{
    const auto a = randomPicture (20, 10, 7);
    const auto smallBlend = randomPicture (5, 5, 8, true);
    SxImageAlphaByte full (20, 10);
    full.fill (255);

    auto d = solidPicture (20, 10, { 1, 2, 3, 4 });
    // Starts at column 2, row 1, so (1, 1) lies just left of it and (2, 4) below it.
    const SxPixelRect rect { 2.0f, 1.0f, 6.0f, 3.0f };
    blendMultiplyMasked (d.get(), a.get(), smallBlend.get(), &full, 1.0f, &rect);
    EXPECT_EQ (d->getPixel (1, 1), SxRgbaPixel (1, 2, 3, 4));
    EXPECT_EQ (d->getPixel (7, 2), SxRgbaPixel (1, 2, 3, 4));
    EXPECT_EQ (d->getPixel (2, 4), SxRgbaPixel (1, 2, 3, 4));
    // (2, 1) lies in both the rectangle and the 5 x 5 blend picture.
    EXPECT_NE (d->getPixel (2, 1), SxRgbaPixel (1, 2, 3, 4));
    // Outside the blend picture the blend alpha is 0: no move.
    EXPECT_EQ (d->getPixel (6, 3), SxRgbaPixel (1, 2, 3, 4));
}

TEST (BlendModes, SameOnOneThread)
{
    const auto a = randomPicture (400, 300, 9), b = randomPicture (400, 300, 10);
    const auto mask = randomMask (400, 300, 11);
    expectSameOnOneThread (*a, [&] (SxImageRgbaBytes& d)
                           {
        // The later modes build on the d left by the earlier ones, so a byte that depends on the
        // threads feeds the steps that follow. Overlay and soft light use d as base and
        // destination at once.
        blendVividLightnessMasked (&d, a.get(), b.get(), mask.get());
        blendOverlayMasked (&d, &d, b.get(), mask.get());
        blendMultiplySquaredMasked (&d, a.get(), b.get(), mask.get(), 0.6f);
        blendSoftLight (&d, &d, b.get(), 0.5f); });
}
