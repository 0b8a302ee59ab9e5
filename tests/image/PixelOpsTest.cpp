/*
 * Pins down the exact byte results of the pixel blending rules and of the operations on pictures
 * and 8-bit masks. The table tests start each case from fresh data, apply one operation and
 * compare with literal values, so even a change from truncating to rounding shows up as a
 * difference of one. Pixels are written alpha first, then red, green and blue, and the colours are
 * not premultiplied. Rectangles include their right and bottom edges. One test checks a whole-row
 * blend against the single-pixel rule on random pictures, and the last one runs the operations on
 * pictures without any pixels.
 */
#include "PictureBuilders.h"
#include "image/PixelRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace corvane::test;

TEST (PixelRules, BlendLerpAndOpacity)
{
    // Opaque blue: in the half cases the red result shows the source's share and the blue result
    // the destination's share.
    const SxRgbaPixel dst (255, 0, 0, 200);
    // Fractions are dropped. Over with alpha 128, red is 200 * 128 / 255 = 100.4, stored as 100,
    // and blue is 200 * 127 / 255 = 99.6, stored as 99. With weight 0.5 the source alpha 255 first
    // becomes 127, so red drops to 99 and blue rises to 100. The lerp treats alpha like a colour,
    // so 255 toward 0 at one half gives 127, whereas the over rules leave an opaque destination at
    // 255.
    const struct
    {
        const char* name;
        std::function<void (SxRgbaPixel*)> rule;
        SxRgbaPixel expected;
    } cases[] = {
        { "over, transparent colour", [] (SxRgbaPixel* p)
          { corvane::blendPixelOver (p, { 0, 9, 9, 9 }); },
          dst },
        { "over, opaque colour", [] (SxRgbaPixel* p)
          { corvane::blendPixelOver (p, { 255, 1, 2, 3 }); },
          { 255, 1, 2, 3 } },
        { "over, half", [] (SxRgbaPixel* p)
          { corvane::blendPixelOver (p, { 128, 200, 0, 0 }); },
          { 255, 100, 0, 99 } },
        { "scaled, weight 0", [] (SxRgbaPixel* p)
          { corvane::blendPixelOverScaled (p, { 255, 9, 9, 9 }, 0.0f); },
          dst },
        { "scaled, weight 1", [] (SxRgbaPixel* p)
          { corvane::blendPixelOverScaled (p, { 255, 1, 2, 3 }, 1.0f); },
          { 255, 1, 2, 3 } },
        { "scaled, half weight truncates", [] (SxRgbaPixel* p)
          { corvane::blendPixelOverScaled (p, { 255, 200, 0, 0 }, 0.5f); },
          { 255, 99, 0, 100 } },
        { "lerp 0", [] (SxRgbaPixel* p)
          { corvane::lerpPixel (p, { 0, 255, 255, 255 }, 0.0f); },
          dst },
        { "lerp 1", [] (SxRgbaPixel* p)
          { corvane::lerpPixel (p, { 0, 255, 255, 255 }, 1.0f); },
          { 0, 255, 255, 255 } },
        { "lerp half", [] (SxRgbaPixel* p)
          { corvane::lerpPixel (p, { 0, 255, 255, 255 }, 0.5f); },
          { 127, 127, 127, 227 } },
        { "opacity 0", [] (SxRgbaPixel* p)
          { corvane::blendPixelOverWithOpacity (p, { 255, 1, 2, 3 }, 0); },
          dst },
        { "opacity full", [] (SxRgbaPixel* p)
          { corvane::blendPixelOverWithOpacity (p, { 255, 1, 2, 3 }, 255); },
          { 255, 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each rule writes into its pixel, so it gets its own copy of dst and no case builds on
        // the result of another.
        auto p = dst;
        c.rule (&p);
        EXPECT_EQ (p, c.expected);
    }

    // Over a fully transparent pixel the source colours arrive undimmed and only alpha takes the
    // opacity: 255 at opacity 128 gives 128, with 10, 20, 30 kept. Multiplying the colours as well
    // would darken them, since they are stored unpremultiplied.
    SxRgbaPixel clearDst;
    corvane::blendPixelOverWithOpacity (&clearDst, { 255, 10, 20, 30 }, 128);
    EXPECT_EQ (clearDst, SxRgbaPixel (128, 10, 20, 30));
}

TEST (SxImageRgbaBytes, SamplingModes)
{
    // Colours step 0, 0, 255, 255 along x; alpha steps 0, 0, 200, 200 and gains 10 a row.
    PicturePtr picture (new SxImageRgbaBytes (4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const auto v = (std::uint8_t) (x < 2 ? 0 : 255);
            picture->setPixel ({ (std::uint8_t) (x < 2 ? 10 * y : 200 + 10 * y), v, v, v }, x, y);
        }

    // Whole coordinates fall on the pixels themselves. Mode 1 at x = 1.25 is a quarter of the way
    // from column 1 to column 2, so alpha is 200 * 0.25 = 50 and the colours 63.75, cut to 63.
    // Mode 2 rounds instead: Catmull-Rom weights for columns 2 and 3 add up to 0.2031, which gives
    // 40.6 and 51.8, stored as 41 and 52. Mode 50 must give the same as mode 3, so a large mode
    // number is accepted input.
    const struct
    {
        float x, y;
        int mode;
        SxRgbaPixel expected;
    } cases[] = {
        { 2.7f, 1.9f, 0, { 210, 255, 255, 255 } }, // nearest truncates
        { -5.0f, 2.5f, 0, { 20, 0, 0, 0 } }, // clamped into the picture
        { 1.25f, 0.0f, 1, { 50, 63, 63, 63 } }, // 0.25 of the way, truncated
        { 3.0f, 0.0f, 1, { 200, 255, 255, 255 } }, // the last column with itself
        { -5.0f, 2.5f, 1, { 25, 0, 0, 0 } }, // rows 2 and 3 of column 0
        { 1.25f, 0.0f, 2, { 41, 52, 52, 52 } }, // cubic convolution
        { 2.0f, 3.0f, 2, { 230, 255, 255, 255 } }, // integral positions are exact
        { 1.25f, 0.0f, 3, { 35, 45, 45, 45 } }, // the smooth cubic
        { 1.25f, 0.0f, 50, { 35, 45, 45, 45 } },
        { 1.0f, 1.0f, 4, { 10, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << "," << c.y << " mode " << c.mode);
        SxRgbaPixel out;
        picture->sample (out, c.x, c.y, c.mode);
        EXPECT_EQ (out, c.expected);
    }
}

TEST (SxImageAlphaByte, SamplingModes)
{
    auto mask = makeMask (4, 2, { 0, 0, 255, 255, 10, 20, 30, 40 });

    // Mode numbers do not carry over from the picture: here mode 3 takes a single pixel, so (1.9,
    // 0.9) reads column 1 of row 0, and mode 7 gives the cubic result of mode 2. Mode 1 at (1.5,
    // 0.5) averages 127.5 from the upper row with 25 from the lower one, 76.25, stored as 76.
    const struct
    {
        float x, y;
        int mode;
        int expected;
    } cases[] = {
        { 2.0f, 1.0f, 0, 30 },
        { 7.0f, -3.0f, 0, 255 }, // kept inside the mask
        { 1.5f, 0.0f, 1, 127 }, // fixed point: (255 * 128 + 127) / 256, then >> 8
        { 1.5f, 0.5f, 1, 76 },
        { 9.0f, 9.0f, 1, 40 },
        { 5.0f, -3.0f, 3, 255 }, // clamped nearest
        { 1.9f, 0.9f, 3, 0 },
        { 1.25f, 0.0f, 2, 52 },
        { 1.25f, 0.0f, 7, 52 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << "," << c.y << " mode " << c.mode);
        // 99 is none of the expected values, so a mode that left the output unwritten would fail.
        std::uint8_t out = 99;
        mask->sample (out, c.x, c.y, c.mode);
        EXPECT_EQ (out, c.expected);
    }
}

TEST (SxImageRgbaBytes, FillsAndRectangleClamping)
{
    const SxRgbaPixel red (255, 255, 0, 0);
    // Indices count row by row, y * 3 + x. The rectangle { 1.5, -4, 9, 0.5 } becomes columns 1 to
    // 2 of row 0, hence 1 and 2; for { 7, 5, 9, 6 } both corners clamp to (2, 1), index 5. An
    // all-zero rectangle means the whole picture to fillRect but only the first pixel to
    // clearRect, so the two do not read their rectangles alike.
    const struct
    {
        const char* name;
        std::function<void (SxImageRgbaBytes&)> op;
        std::vector<int> changed; // indices of a 3 x 2 picture that become red (or zero for clearRect)
    } cases[] = {
        { "fill", [&] (SxImageRgbaBytes& p)
          { p.fill (red); },
          { 0, 1, 2, 3, 4, 5 } },
        { "fillRect all zero = whole", [&] (SxImageRgbaBytes& p)
          { p.fillRect ({ 0, 0, 0, 0 }, red); },
          { 0, 1, 2, 3, 4, 5 } },
        { "fillRect empty marker = whole", [&] (SxImageRgbaBytes& p)
          { p.fillRect (SxPixelRect::emptyMarker(), red); },
          { 0, 1, 2, 3, 4, 5 } },
        { "fillRect clamped", [&] (SxImageRgbaBytes& p)
          { p.fillRect ({ 1.5f, -4, 9, 0.5f }, red); },
          { 1, 2 } },
        { "fillRect outside collapses onto the edge", [&] (SxImageRgbaBytes& p)
          { p.fillRect ({ 7, 5, 9, 6 }, red); },
          { 5 } },
        { "clearRect all zero = pixel (0, 0)", [&] (SxImageRgbaBytes& p)
          { p.clearRect (0, 0, 0, 0); },
          { 0 } },
        { "clearRect cut to the picture", [&] (SxImageRgbaBytes& p)
          { p.clearRect (1, 1, 50, 50); },
          { 4, 5 } },
        { "clear", [&] (SxImageRgbaBytes& p)
          { p.clear(); },
          { 0, 1, 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The case name decides the starting state: names that begin with "clear" start from a red
        // picture, the others from a zero one. A new case must follow this naming, or its
        // expectation is turned round.
        const bool clearing = juce::String (c.name).startsWith ("clear");
        auto picture = filled (3, 2, clearing ? red : SxRgbaPixel());
        c.op (*picture);

        for (int i = 0; i < 6; ++i)
        {
            const bool hit = std::find (c.changed.begin(), c.changed.end(), i) != c.changed.end();
            // When filling, the listed pixels are red and the rest zero; when clearing, the listed
            // ones are zero and the rest still red. Checking all six pixels also catches writes
            // outside the rectangle.
            EXPECT_EQ (picture->getData()[i], (hit != clearing) ? red : SxRgbaPixel()) << "pixel " << i;
        }
    }

    // A mask's fillRect takes rows and columns trunc(top) .. trunc(bottom), trunc(left) .. trunc(right).
    MaskPtr mask (new SxImageAlphaByte (3, 3));
    // Truncation goes toward zero, so the top edge -0.5 becomes row 0 and the right edge 1.9
    // becomes column 1: two pixels of the first row.
    mask->fillRect (0.9f, -0.5f, 1.9f, 0.2f, 9);
    EXPECT_EQ (std::vector<int> (mask->getData(), mask->getData() + 9), (std::vector<int> { 9, 9, 0, 0, 0, 0, 0, 0, 0 }));
    mask->fill (4);
    EXPECT_EQ (mask->getValue (2, 2), 4);
}

TEST (SxImageRgbaBytes, CompositingThroughMasks)
{
    const SxRgbaPixel src (255, 200, 100, 50);
    // The mask value scales the source's alpha. At 128 over opaque black, red is 200 * 128 / 255 =
    // 100.4, stored as 100, and alpha stays 255. Over a transparent pixel the result keeps the
    // source's colours and gets 128 as its alpha, whatever colours the destination held.
    const struct
    {
        const char* name;
        SxRgbaPixel dst, source;
        int mask;
        SxRgbaPixel expected;
    } cases[] = {
        { "full mask, opaque source replaces", { 255, 1, 2, 3 }, src, 255, src },
        { "mask 0 leaves", { 255, 1, 2, 3 }, src, 0, { 255, 1, 2, 3 } },
        { "half over black", { 255, 0, 0, 0 }, src, 128, { 255, 100, 50, 25 } },
        { "over transparent takes the source colours", { 0, 9, 9, 9 }, src, 128, { 128, 200, 100, 50 } },
        { "transparent source leaves", { 255, 1, 2, 3 }, { 0, 200, 100, 50 }, 255, { 255, 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto picture = filled (2, 2, c.dst);
        auto source = filled (2, 2, c.source);
        MaskPtr mask (new SxImageAlphaByte (2, 2));
        mask->fill ((std::uint8_t) c.mask);

        picture->compositeThroughMask (source.get(), mask.get());
        EXPECT_EQ (picture->getPixel (1, 1), c.expected);

        // Full opacity and the inverted mask of the inverted value do the same.
        auto withOpacity = filled (2, 2, c.dst);
        withOpacity->compositeThroughMaskWithOpacity (source.get(), mask.get(), 1.0f);
        EXPECT_EQ (withOpacity->getPixel (1, 1), c.expected);

        auto inverted = filled (2, 2, c.dst);
        MaskPtr invertedMask (new SxImageAlphaByte (mask.get()));
        // A mask value of 128 is stored here as 127, which the inverted reading turns back into
        // 128.
        invertedMask->invert();
        inverted->compositeThroughInvertedMask (source.get(), invertedMask.get());
        EXPECT_EQ (inverted->getPixel (1, 1), c.expected);
    }

    // Only the rectangle, and a smaller mask only over its own area.
    auto picture = filled (3, 3, { 255, 0, 0, 0 });
    auto source = filled (3, 3, src);
    auto mask = makeMask (2, 2, { 255, 255, 255, 255 });
    // The rectangle reaches past the picture and starts at column 1, while the mask ends at column
    // 1, so only column 1 of rows 0 and 1 may change. Pixel (0, 0) lies outside the rectangle and
    // (2, 2) beyond the mask.
    const SxPixelRect rect (1, 0, 5, 5);
    picture->compositeThroughMask (source.get(), mask.get(), &rect);
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (255, 0, 0, 0));
    EXPECT_EQ (picture->getPixel (1, 1), src);
    EXPECT_EQ (picture->getPixel (2, 2), SxRgbaPixel (255, 0, 0, 0));
}

TEST (SxImageRgbaBytes, PerPixelOperations)
{
    const SxRgbaPixel start (200, 100, 50, 10);
    auto other = filled (2, 1, { 128, 250, 150, 90 });
    auto mask = makeMask (2, 1, { 128, 128 });
    auto opaqueMask = makeMask (2, 1, { 255, 255 });

    // Worked results: multiplying alpha 200 by 128 gives 100.4, stored as 100. raiseAlpha moves
    // alpha toward 255 by the given share, 200 + 55 * 0.5 = 227.5, stored as 227. scaleAlpha takes
    // the share away, so 0.25 leaves 200 * 0.75 = 150. Flattening onto white gives red (100 * 200
    // + 255 * 55) / 255 = 133.4, stored as 133. A channel number of 9 falls through to blue.
    const struct
    {
        const char* name;
        std::function<void (SxImageRgbaBytes&)> op;
        SxRgbaPixel expected;
    } cases[] = {
        { "invertColors", [] (SxImageRgbaBytes& p)
          { p.invertColors(); },
          { 200, 155, 205, 245 } },
        { "copyFromAlpha", [&] (SxImageRgbaBytes& p)
          { p.copyFromAlpha (mask.get()); },
          { 255, 128, 128, 128 } },
        { "insertChannel green", [&] (SxImageRgbaBytes& p)
          { p.insertChannel (mask.get(), 2); },
          { 200, 100, 128, 10 } },
        { "insertChannel other = blue", [&] (SxImageRgbaBytes& p)
          { p.insertChannel (mask.get(), 9); },
          { 200, 100, 50, 128 } },
        { "multiplyAlphaFrom 255", [&] (SxImageRgbaBytes& p)
          { p.multiplyAlphaFrom (PicturePtr (filled (2, 1, { 255, 0, 0, 0 })).get()); },
          start },
        { "multiplyAlphaFrom 128 halves", [&] (SxImageRgbaBytes& p)
          { p.multiplyAlphaFrom (other.get()); },
          { 100, 100, 50, 10 } },
        { "copyAlphaFrom", [&] (SxImageRgbaBytes& p)
          { p.copyAlphaFrom (other.get()); },
          { 128, 100, 50, 10 } },
        { "multiplyAlphaByMask", [&] (SxImageRgbaBytes& p)
          { p.multiplyAlphaByMask (mask.get()); },
          { 100, 100, 50, 10 } },
        { "blendImageToward 0", [&] (SxImageRgbaBytes& p)
          { p.blendImageToward (other.get(), 0.0f); },
          start },
        { "blendImageToward 1", [&] (SxImageRgbaBytes& p)
          { p.blendImageToward (other.get(), 1.0f); },
          { 128, 250, 150, 90 } },
        { "blendImageToward half", [&] (SxImageRgbaBytes& p)
          { p.blendImageToward (other.get(), 0.5f); },
          { 164, 175, 100, 50 } },
        { "blendThroughMask", [&] (SxImageRgbaBytes& p)
          { p.blendThroughMask (other.get(), opaqueMask.get(), 0.5f); },
          { 164, 175, 100, 50 } },
        { "blendTowardColor", [] (SxImageRgbaBytes& p)
          { p.blendTowardColor ({ 0, 0, 0, 0 }, 0.5f); },
          { 100, 50, 25, 5 } },
        { "raiseAlpha", [] (SxImageRgbaBytes& p)
          { p.raiseAlpha (0.5f); },
          { 227, 100, 50, 10 } },
        { "scaleAlpha", [] (SxImageRgbaBytes& p)
          { p.scaleAlpha (0.25f); },
          { 150, 100, 50, 10 } },
        { "flattenOnto opaque white", [] (SxImageRgbaBytes& p)
          { p.flattenOnto ({ 255, 255, 255, 255 }); },
          { 255, 133, 94, 62 } },
        { "fillThroughMask full", [&] (SxImageRgbaBytes& p)
          { p.fillThroughMask ({ 255, 1, 2, 3 }, opaqueMask.get()); },
          { 255, 1, 2, 3 } },
        { "fillThroughInvertedMask full", [&] (SxImageRgbaBytes& p)
          { p.fillThroughInvertedMask ({ 255, 1, 2, 3 }, opaqueMask.get()); },
          start },
        { "blendFrom opaque", [&] (SxImageRgbaBytes& p)
          { p.blendFrom (PicturePtr (filled (2, 1, { 255, 7, 8, 9 })).get()); },
          { 255, 7, 8, 9 } },
        { "blendFromWithOpacity 0", [&] (SxImageRgbaBytes& p)
          { p.blendFromWithOpacity (other.get(), 0.0f); },
          start },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto picture = filled (2, 1, start);
        c.op (*picture);
        // Looks at the second pixel, so an operation that stopped after the first would fail.
        EXPECT_EQ (picture->getPixel (1, 0), c.expected);
    }

    // The ends and the middle of flattening: alpha 0 gives pure background, 255 keeps the colours,
    // and 128 lets 255 * 127 / 255 = 127 of the white through in green and blue. The result is
    // opaque in each case.
    const struct
    {
        SxRgbaPixel pixel, expected;
    } flattening[] = {
        { { 0, 9, 9, 9 }, { 255, 255, 255, 255 } },
        { { 255, 9, 8, 7 }, { 255, 9, 8, 7 } },
        { { 128, 255, 0, 0 }, { 255, 255, 127, 127 } },
    };
    for (const auto& f : flattening)
    {
        auto picture = makePicture (1, 1, { f.pixel });
        picture->flattenOnto ({ 255, 255, 255, 255 });
        EXPECT_EQ (picture->getPixel (0, 0), f.expected);
    }

    MaskPtr out (new SxImageAlphaByte (2, 1));
    // Channels are numbered in the pixel's own order: 0 alpha, 1 red, 2 green, 3 blue.
    for (int channel = 0; channel < 4; ++channel)
    {
        other->extractChannel (out.get(), channel);
        const int expected[] = { 128, 250, 150, 90 };
        EXPECT_EQ (out->getValue (1, 0), expected[channel]);
    }
}

// The whole-row blend toward another picture against lerpPixel, over widths that end
// vector blocks part-way, amounts inside and outside 0 .. 1, and a region that starts
// inside a row.
TEST (SxImageRgbaBytes, BlendTowardEqualsLerpPixel)
{
    // The fixed seed makes every run use the same pixels, so a failure can be repeated.
    std::mt19937 rng (5);
    // The generator is captured by reference; a copy would restart the sequence and make both
    // pictures of a pair identical.
    const auto noise = [&rng] (int width, int height)
    {
        auto p = std::make_unique<SxImageRgbaBytes> (width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p->setPixel ({ (std::uint8_t) rng(), (std::uint8_t) rng(), (std::uint8_t) rng(), (std::uint8_t) rng() }, x, y);
        return p;
    };

    for (const int width : { 1, 2, 3, 8, 17 })
        for (const float amount : { 0.65f, 0.5f, 0.01f, 1.4f, -0.3f })
        {
            const auto start = noise (width, 3), other = noise (width, 3);
            // Works on a copy, because the untouched start picture is needed below to compute the
            // expected pixels.
            auto picture = std::make_unique<SxImageRgbaBytes> (*start);
            // The right edge lies one past the last column and has to be clamped. The region
            // leaves out row 0 and column 0.
            const SxPixelRect region { 1.0f, 1.0f, (float) width, 2.0f };
            // Odd widths blend the whole picture and even ones the region, so width 1, which has
            // no column 1, never meets the region.
            const bool whole = width % 2 == 1;
            picture->blendImageToward (other.get(), amount, whole ? nullptr : &region);

            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                {
                    auto expected = start->getPixel (x, y);
                    // Pixels outside the region keep their start value, so a row blend that writes
                    // too far to the left or too high is caught too.
                    if (whole || (x >= 1 && y >= 1))
                        corvane::lerpPixel (&expected, other->getPixel (x, y), amount);
                    ASSERT_EQ (picture->getPixel (x, y), expected) << width << " wide, amount " << amount << ", at " << x << "," << y;
                }
        }
}

TEST (SxImageAlphaByte, ScreenAndInvert)
{
    auto mask = makeMask (3, 1, { 128, 0, 255 });
    auto other = makeMask (3, 1, { 128, 77, 10 });
    // Screening brightens: 128 with 128 gives 255 - 127 * 127 / 255 = 191.7, stored as 191. A zero
    // takes the other mask's value, and 255 stays full.
    mask->screenWith (other.get());
    EXPECT_EQ (std::vector<int> (mask->getData(), mask->getData() + 3), (std::vector<int> { 191, 77, 255 }));

    // The right edge is included, so 0 to 1 covers two pixels: 191 becomes 64, 77 becomes 178, and
    // the third is left alone.
    const SxPixelRect firstTwo (0, 0, 1, 0);
    mask->invert (&firstTwo);
    EXPECT_EQ (std::vector<int> (mask->getData(), mask->getData() + 3), (std::vector<int> { 64, 178, 255 }));

    mask->invert();
    EXPECT_EQ (mask->getValue (2, 0), 0);
}

TEST (SxImageAlphaByte, SubtractStopsAtZero)
{
    auto mask = makeMask (4, 1, { 200, 10, 0, 255 });
    const auto other = makeMask (3, 1, { 50, 11, 255 });
    // Differences below zero are held at 0. In plain byte arithmetic 10 - 11 would wrap round to
    // 255 and turn an almost empty spot into a full one.
    mask->subtract (other.get());
    // The fourth byte lies beyond the other mask and stays.
    EXPECT_EQ (std::vector<int> (mask->getData(), mask->getData() + 4), (std::vector<int> { 150, 0, 0, 255 }));
}

TEST (SxImageRgbaBytes, FlipsAndBounds)
{
    auto picture = makePattern (3, 2);
    auto original = PicturePtr (picture->clone());

    // True mirrors left to right and false top to bottom. Mirroring twice the same way restores
    // the picture, which lets the later check of the vertical flip compare with the original.
    picture->flip (true);
    EXPECT_EQ (picture->getPixel (0, 1), original->getPixel (2, 1));
    picture->flip (true);
    picture->flip (false);
    EXPECT_EQ (picture->getPixel (2, 0), original->getPixel (2, 1));

    auto alpha = makePicture (4, 3, {});
    // When no pixel qualifies, the bounds come back inverted as { width, height, 0, 0 }, with left
    // greater than right. Callers must test for that before using them as an area.
    EXPECT_EQ (alpha->getAlphaBoundsAbove (0), (SxIntBounds { 4, 3, 0, 0 }));
    alpha->setPixel ({ 9, 0, 0, 0 }, 1, 2);
    alpha->setPixel ({ 200, 0, 0, 0 }, 3, 1);
    // Bounds are left, top, right, bottom with both ends included. The threshold itself does not
    // count: above 9 the pixel with alpha 9 drops out and only (3, 1) remains.
    EXPECT_EQ (alpha->getAlphaBoundsAbove (0), (SxIntBounds { 1, 1, 3, 2 }));
    EXPECT_EQ (alpha->getAlphaBoundsAbove (9), (SxIntBounds { 3, 1, 3, 1 }));

    auto mask = makeMask (3, 2, { 0, 0, 0, 0, 5, 0 });
    EXPECT_EQ (mask->getBoundsAbove (4), (SxIntBounds { 1, 1, 1, 1 }));
}

TEST (SxImageRgbaBytes, EmptyPicturesStayEmpty)
{
    auto other = filled (2, 2, { 255, 1, 2, 3 });
    auto mask = makeMask (2, 2, { 255, 255, 255, 255 });
    const SxPixelRect rect (0, 0, 5, 5);

    // The third picture has a width but no rows, so checking the width alone would not recognise
    // it as empty.
    for (auto* picture : { new SxImageRgbaBytes(), new SxImageRgbaBytes (0, 0), new SxImageRgbaBytes (3, 0) })
    {
        // Takes ownership at once, so each picture is freed at the end of its round.
        PicturePtr holder (picture);
        // Remembered because resize and the other calls below must not give an empty picture a new
        // size.
        const auto w = picture->getWidth(), h = picture->getHeight();

        picture->fill ({ 255, 1, 1, 1 });
        picture->fillRect (rect, { 255, 1, 1, 1 });
        picture->clearRect (0, 0, 5, 5);
        picture->invertColors();
        picture->flattenOnto ({ 255, 255, 255, 255 });
        picture->flip (false);
        picture->copyFrom (other.get());
        picture->compositeThroughMask (other.get(), mask.get(), &rect);
        picture->blendImageToward (other.get(), 0.5f);
        picture->resize (10, 10, 1);
        picture->scaleToCover (0, 0, 9, 9, 1);
        picture->drawScaled (other.get(), { 0, 0, 1, 1 }, { 0, 0, 9, 9 }, 1);
        picture->copyRect (other.get(), 0, 0, 1, 1, {});
        picture->drawLine ({ 0, 0 }, { 5, 5 }, { 255, 1, 1, 1 });
        picture->fillCircle ({ 1, 1 }, 3, { 255, 1, 1, 1 });
        picture->resampleFrom (other.get(), 1.0f);
        picture->premultiplyInPlace();

        // Starts non-zero to show that sampling an empty picture really writes a transparent
        // pixel.
        SxRgbaPixel out (1, 1, 1, 1);
        picture->sample (out, 0, 0, 1);
        EXPECT_EQ (out, SxRgbaPixel());
        EXPECT_EQ (picture->getWidth(), w);
        EXPECT_EQ (picture->getHeight(), h);
        EXPECT_EQ (PicturePtr (picture->createRotated90())->getNumPixels(), 0u);

        juce::Image image;
        picture->toJuceImage (image);
        EXPECT_FALSE (image.isValid());
    }
}
