#include "PixelTestSupport.h"
#include "effects/BlurWorkspace.h"
#include "effects/BoxBlurs.h"
#include "effects/UnsharpMasks.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace corvane;
using namespace corvane::test;

TEST (GaussianBlurChoice, KernelBelowRadiusTenBoxesFromIt)
{
    const auto k0 = makeGaussianKernel (0.0);
    const double expected[] = { 0.045683598594, 0.252661287963, 0.403310226886, 0.252661287963, 0.045683598594 };
    ASSERT_EQ (k0.size(), 5u);

    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (k0[i], expected[i], 1.0e-11) << i;

    EXPECT_EQ (makeGaussianKernel (9.99).size(), 45u);
    EXPECT_EQ (gaussianBoxWidth (9.99), 0);
    EXPECT_TRUE (makeGaussianKernel (10.0).empty());

    const struct
    {
        double radius;
        int width;
    } boxes[] = { { 10.0, 19 }, { 11.0, 21 }, { 13.0, 24 }, { 23.4, 44 } };

    for (const auto& c : boxes)
        EXPECT_EQ (gaussianBoxWidth (c.radius), c.width) << c.radius;
}

// With amount -1 the result is the blur itself: s + (s - b) x -1 = b.
TEST (SharpenGaussian, BlursLinesAsHandComputed)
{
    const struct
    {
        double radius;
        std::vector<int> line, blurred;
    } cases[] = {
        { 0.0, { 0, 0, 0, 255, 0, 0, 0, 0, 0 }, { 0, 12, 64, 103, 64, 12, 0, 0, 0 } },
        { 0.0, { 255, 0, 0, 0, 0, 0, 100 }, { 147, 68, 12, 0, 5, 26, 57 } },
        { 0.0, { 0, 255, 0 }, { 92, 113, 92 } }, // shorter than the kernel
        { 10.0,
          { 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
          { 73, 71, 68, 66, 64, 61, 59, 56, 54, 52, 47, 43, 38, 34, 30, 27, 23, 20, 17, 14, 11, 9, 7, 6, 4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 13.0, // even width 24
          { 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
          { 55, 54, 52, 51, 49, 48, 46, 45, 43, 42, 40, 39, 38, 35, 32, 29, 27, 24, 22, 20, 18, 16, 14, 12, 11, 9, 8, 6, 6, 5, 4, 3, 2, 2, 1, 1, 1, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const int n = (int) c.line.size();

        // The same line as a row and as a column.
        for (const bool asRow : { true, false })
        {
            const auto src = pictureFromReds (asRow ? n : 1, asRow ? 1 : n, c.line);
            auto dst = makePicture (src->getWidth(), src->getHeight());
            sharpenGaussian (dst.get(), src.get(), c.radius, -1.0);
            EXPECT_EQ (reds (*dst), c.blurred) << "radius " << c.radius << (asRow ? " row" : " column");
            EXPECT_EQ (dst->getPixel (0, 0).a, 255);
        }
    }
}

namespace
{
std::array<std::uint8_t, 4> bytesOf (const SxRgbaPixel& p)
{
    return { p.a, p.r, p.g, p.b };
}

// The Gaussian blur of one line as defined: per byte, weight x byte summed in kernel order
// over the pixels the kernel reaches, divided by the weights used where the line cuts it.
std::vector<std::uint8_t> blurLineByKernel (const std::vector<double>& w, const std::vector<std::uint8_t>& line, int n)
{
    const int length = (int) w.size(), m = length / 2;
    std::vector<std::uint8_t> out (line.size());

    for (int p = 0; p < n; ++p)
        for (int c = 0; c < 4; ++c)
        {
            const int j0 = std::max (0, m - p), j1 = std::min (length, n - p + m);
            double s = 0.0, used = 0.0;

            for (int j = j0; j < j1; ++j)
            {
                s += w[(size_t) j] * line[(size_t) ((p - m + j) * 4 + c)];
                used += w[(size_t) j];
            }

            const double v = (j0 == 0 && j1 == length ? s : s / used) + 0.5;
            out[(size_t) (p * 4 + c)] = (std::uint8_t) (v >= 255.0 ? 255 : (int) v);
        }

    return out;
}

// One running box as defined: per byte, the bytes of [p + shift - w + 1, p + shift] that
// lie on the line, summed with half their count and divided by it, rounding down.
std::vector<std::uint8_t> boxPassByHand (const std::vector<std::uint8_t>& line, int n, int w, int shift)
{
    std::vector<std::uint8_t> out (line.size());

    for (int p = 0; p < n; ++p)
    {
        const int lo = std::max (0, p + shift - w + 1), hi = std::min (n - 1, p + shift);
        const int count = hi - lo + 1;

        for (int c = 0; c < 4; ++c)
        {
            int sum = 0;
            for (int j = lo; j <= hi; ++j)
                sum += line[(size_t) (j * 4 + c)];
            out[(size_t) (p * 4 + c)] = (std::uint8_t) ((sum + count / 2) / count);
        }
    }

    return out;
}

// From radius 10 on: three boxes of the width for the radius (at most the whole line),
// centred when odd; an even width goes left, then right, then one wider centred.
std::vector<std::uint8_t> blurLineByBoxes (int width, const std::vector<std::uint8_t>& line, int n)
{
    const int w = width >= 2 * n + 2 ? 2 * n + 1 : width;

    if ((w & 1) != 0)
        return boxPassByHand (boxPassByHand (boxPassByHand (line, n, w, (w - 1) / 2), n, w, (w - 1) / 2), n, w, (w - 1) / 2);

    return boxPassByHand (boxPassByHand (boxPassByHand (line, n, w, w / 2), n, w, w / 2 - 1), n, w + 1, w / 2);
}

// Rows, then columns of the row result, then s + (s - b) x amount truncated and clamped.
Picture sharpenGaussianByHand (const SxImageRgbaBytes& src, double radius, double amount)
{
    const auto w = makeGaussianKernel (radius);
    const int boxWidth = gaussianBoxWidth (radius);
    const auto blurLine = [&] (const std::vector<std::uint8_t>& line, int n)
    { return boxWidth > 0 ? blurLineByBoxes (boxWidth, line, n) : blurLineByKernel (w, line, n); };
    const int width = src.getWidth(), height = src.getHeight();
    auto blurred = makePicture (width, height);
    std::vector<std::uint8_t> line;

    for (int y = 0; y < height; ++y)
    {
        line.clear();
        for (int x = 0; x < width; ++x)
            for (auto b : bytesOf (src.getPixel (x, y)))
                line.push_back (b);

        const auto row = blurLine (line, width);
        for (int x = 0; x < width; ++x)
            blurred->setPixel ({ row[(size_t) x * 4], row[(size_t) x * 4 + 1], row[(size_t) x * 4 + 2], row[(size_t) x * 4 + 3] }, x, y);
    }

    for (int x = 0; x < width; ++x)
    {
        line.clear();
        for (int y = 0; y < height; ++y)
            for (auto b : bytesOf (blurred->getPixel (x, y)))
                line.push_back (b);

        const auto column = blurLine (line, height);
        for (int y = 0; y < height; ++y)
            blurred->setPixel ({ column[(size_t) y * 4], column[(size_t) y * 4 + 1], column[(size_t) y * 4 + 2], column[(size_t) y * 4 + 3] }, x, y);
    }

    auto out = makePicture (width, height);
    const auto merge = [amount] (int s, int b)
    {
        const double v = (double) s + (double) (s - b) * amount;
        return (std::uint8_t) (! (v > 0.0) ? 0 : v >= 255.0 ? 255
                                                            : (int) v);
    };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto s = src.getPixel (x, y), b = blurred->getPixel (x, y);
            out->setPixel ({ merge (s.a, b.a), merge (s.r, b.r), merge (s.g, b.g), merge (s.b, b.b) }, x, y);
        }

    return out;
}

} // namespace

// Lines shorter and longer than the kernel, single rows and columns, odd widths that leave
// partial vector blocks, on all cores and on one thread, in place and apart.
TEST (SharpenGaussian, MatchesTheKernelComputedByHand)
{
    const struct
    {
        int width, height;
        double radius, amount;
    } cases[] = {
        { 1, 1, 0.0, 0.9 },
        { 1, 37, 4.0, 1.3 },
        { 37, 1, 4.0, 1.3 },
        { 3, 200, 5.08, 0.95 },
        { 200, 3, 5.08, 0.95 },
        { 61, 47, 0.4, -1.0 },
        { 130, 90, 5.08, 3.0 },
        { 45, 44, 9.99, 0.5 },
        { 300, 230, 2.5, 0.7 },
        { 9, 70, 9.99, -0.4 },
        { 300, 40, 23.4, 0.8 },
        { 97, 130, 10.0, 1.2 },
        { 130, 1, 13.0, -1.0 },
        { 1, 130, 13.0, 0.6 },
        { 70, 12, 40.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        const auto src = makeNoisePicture (c.width, c.height, (unsigned) (c.width * 31 + c.height));
        const auto expected = sharpenGaussianByHand (*src, c.radius, c.amount);

        auto parallel = makePicture (c.width, c.height);
        sharpenGaussian (parallel.get(), src.get(), c.radius, c.amount);
        EXPECT_TRUE (parallel->equals (expected.get())) << c.width << "x" << c.height << " radius " << c.radius;

        auto inPlace = std::make_unique<SxImageRgbaBytes> (*src);
        runOnOneThread ([&]
                        { sharpenGaussian (inPlace.get(), inPlace.get(), c.radius, c.amount); });
        EXPECT_TRUE (inPlace->equals (expected.get())) << c.width << "x" << c.height << " radius " << c.radius << " one thread";
    }
}

TEST (UnsharpMasks, MergeTruncatesThenClamps)
{
    // Two pixels whose blur is their mean (180, then 60) in both masks.
    const struct
    {
        int first, second, expectFirst, expectSecond;
    } cases[] = { { 200, 160, 219, 141 }, { 20, 100, 0, 138 } };

    for (const auto& c : cases)
    {
        const auto src = pictureFromReds (2, 1, { c.first, c.second });
        auto gaussian = makePicture (2, 1);
        sharpenGaussian (gaussian.get(), src.get(), 10.0, 0.95);
        EXPECT_EQ (reds (*gaussian), (std::vector<int> { c.expectFirst, c.expectSecond }));

        auto box = makePicture (2, 1);
        unsharpMaskBox (box.get(), src.get(), 1.0, 0.95);
        EXPECT_EQ (reds (*box), (std::vector<int> { c.expectFirst, c.expectSecond }));
    }
}

// The merge is s + (s - blur) x amount in double precision, truncated and clamped, for
// amounts whose products of a difference of two bytes land on, just below or well away
// from whole numbers, and for sharpening and softening amounts: over a separate
// destination and over the picture itself.
TEST (UnsharpMasks, MergeIsTheSourcePlusItsDifferenceFromTheBlurTimesTheAmount)
{
    const auto noise = makeNoisePicture (203, 67, 11);
    auto blurred = makePicture (203, 67);
    boxBlurRgba (noise.get(), blurred.get(), 1.75f);

    for (const double amount : { 0.95, 0.25, 0.3 * 0.7, 1.5, -0.4, 3.7, 1.0 / 3.0, 0.1, 1.0 - 0x1p-40, 2.0 / 7.0, 7.25, 0.0 })
    {
        auto separate = makePicture (203, 67);
        unsharpMaskBox (separate.get(), noise.get(), 1.0, amount);
        auto inPlace = std::make_unique<SxImageRgbaBytes> (*noise);
        unsharpMaskBoxInPlace (*inPlace, 1.0, amount, nullptr);

        int wrong = 0;

        for (int y = 0; y < noise->getHeight(); ++y)
            for (int x = 0; x < noise->getWidth(); ++x)
            {
                const auto s = bytesOf (noise->getPixel (x, y)), b = bytesOf (blurred->getPixel (x, y));
                const auto got = bytesOf (separate->getPixel (x, y)), gotInPlace = bytesOf (inPlace->getPixel (x, y));

                for (size_t c = 0; c < s.size(); ++c)
                {
                    const double v = (double) s[c] + (double) (s[c] - b[c]) * amount;
                    const int expected = v > 0.0 ? (int) std::min (255.0, std::trunc (v)) : 0;
                    wrong += (got[c] != expected) + (gotInPlace[c] != expected);
                }
            }

        EXPECT_EQ (wrong, 0) << "amount " << amount;
    }
}

TEST (UnsharpMasks, UniformStaysUniformAndInPlaceEqualsSeparate)
{
    const SxRgbaPixel value { 200, 10, 128, 255 };

    for (const double radius : { 0.0, 0.65, 5.0, 9.99, 10.0, 13.0, 40.0 })
    {
        const auto uniform = makePicture (37, 23, value);
        auto out = makePicture (37, 23);
        sharpenGaussian (out.get(), uniform.get(), radius, 1.5);
        const auto expected = makePicture (37, 23, value);
        EXPECT_TRUE (out->equals (expected.get())) << radius;

        const auto noise = makeNoisePicture (41, 29, 7);
        auto separate = makePicture (41, 29);
        sharpenGaussian (separate.get(), noise.get(), radius, 0.8);
        auto inPlace = std::make_unique<SxImageRgbaBytes> (*noise);
        sharpenGaussian (inPlace.get(), inPlace.get(), radius, 0.8);
        EXPECT_TRUE (inPlace->equals (separate.get())) << radius;

        unsharpMaskBox (separate.get(), noise.get(), radius, 0.8);
        inPlace->copyFrom (noise.get());
        unsharpMaskBox (inPlace.get(), inPlace.get(), radius, 0.8);
        EXPECT_TRUE (inPlace->equals (separate.get())) << radius;
    }
}

TEST (UnsharpMasks, UnequalSizesLeaveTheDestination)
{
    const auto src = makeNoisePicture (10, 10, 3);
    auto dst = makePicture (10, 9, { 1, 2, 3, 4 });
    const auto before = std::make_unique<SxImageRgbaBytes> (*dst);

    sharpenGaussian (dst.get(), src.get(), 2.0, 1.0);
    unsharpMaskBox (dst.get(), src.get(), 2.0, 1.0);
    unsharpMaskBoxFractional (dst.get(), src.get(), nullptr, 1.0f, 2.5f);
    EXPECT_TRUE (dst->equals (before.get()));

    const auto maskSrc = makeNoiseMask (10, 10, 4);
    auto maskDst = makeMask (9, 10, 9);
    unsharpMaskBoxAlpha (maskDst.get(), maskSrc.get(), 2.0, 1.0);
    EXPECT_EQ (maskDst->getValue (3, 3), 9);
}

TEST (UnsharpMasks, AlphaTwinMatchesTheRedChannel)
{
    const auto noise = makeNoisePicture (33, 17, 11);

    // Amounts that soften, sharpen past both ends of the byte range, and land on halves.
    for (const double amount : { 1.2, -0.7, 3.0, 0.5, 0.35 })
    {
        auto reds = makeMask (33, 17);

        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x)
                reds->setValue (noise->getPixel (x, y).r, x, y);

        auto picture = makePicture (33, 17);
        unsharpMaskBox (picture.get(), noise.get(), 3.0, amount);
        unsharpMaskBoxAlpha (reds.get(), reds.get(), 3.0, amount);

        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x)
                ASSERT_EQ (reds->getValue (x, y), picture->getPixel (x, y).r) << x << "," << y << " amount " << amount;
    }
}

TEST (UnsharpMasks, FractionalRadiusSharpensColoursAndKeepsAlpha)
{
    const auto noise = makeNoisePicture (30, 20, 5);

    // A whole radius mixes nothing in: the plain box blur at that radius.
    auto whole = makePicture (30, 20);
    unsharpMaskBoxFractional (whole.get(), noise.get(), nullptr, -1.0f, 2.0f);
    auto blurred = makePicture (30, 20);
    boxBlurRgba (noise.get(), blurred.get(), 2.0f);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
        {
            const auto p = whole->getPixel (x, y), b = blurred->getPixel (x, y);
            ASSERT_EQ (p.a, noise->getPixel (x, y).a);
            ASSERT_EQ (p.r, b.r);
            ASSERT_EQ (p.b, b.b);
        }

    const auto uniform = makePicture (12, 12, { 90, 40, 50, 60 });
    auto out = makePicture (12, 12);
    unsharpMaskBoxFractional (out.get(), uniform.get(), nullptr, 2.0f, 1.5f);
    EXPECT_TRUE (out->equals (uniform.get()));
}

TEST (UnsharpMasks, ParallelEqualsOneThread)
{
    const auto noise = makeNoisePicture (501, 303, 9);

    for (const double radius : { 3.0, 12.0 })
    {
        auto parallel = makePicture (501, 303);
        sharpenGaussian (parallel.get(), noise.get(), radius, 0.9);
        auto box = makePicture (501, 303);
        unsharpMaskBox (box.get(), noise.get(), radius, 0.9);

        auto serial = makePicture (501, 303);
        runOnOneThread ([&]
                        { sharpenGaussian (serial.get(), noise.get(), radius, 0.9); });
        EXPECT_TRUE (serial->equals (parallel.get())) << radius;
        runOnOneThread ([&]
                        { unsharpMaskBox (serial.get(), noise.get(), radius, 0.9); });
        EXPECT_TRUE (serial->equals (box.get())) << radius;
    }
}

TEST (ImageRowRoutines, CopyRowsAndColumnsAndIgnoreOutsidePositions)
{
    auto picture = makeNoisePicture (4, 3, 2);
    std::uint8_t row[16];
    readImageRow (picture.get(), row, 1);
    writeImageRow (picture.get(), row, 2);
    EXPECT_EQ (picture->getPixel (3, 2), picture->getPixel (3, 1));

    SxRgbaPixel column[3];
    readImageColumn (picture.get(), column, 0);
    writeImageColumn (picture.get(), column, 3);
    EXPECT_EQ (picture->getPixel (3, 0), picture->getPixel (0, 0));

    const auto before = std::make_unique<SxImageRgbaBytes> (*picture);
    writeImageRow (picture.get(), row, 3);
    writeImageRow (picture.get(), row, -1);
    writeImageColumn (picture.get(), column, 4);
    EXPECT_TRUE (picture->equals (before.get()));

    auto mask = makeMask (5, 2, 7);
    std::uint8_t bytes[5] = { 1, 2, 3, 4, 5 };
    writeAlphaRow (mask.get(), bytes, 1);
    std::uint8_t back[5] = {};
    readAlphaRow (mask.get(), back, 1);
    EXPECT_EQ (back[4], 5);
    EXPECT_EQ (mask->getValue (4, 0), 7);
}

// The masks written over their own rows, and the Gaussian through a spare, against the
// masks through a separate source: Gaussian kernels and boxes (odd and even widths, boxes
// wider than the picture), box masks shorter and taller than a chunk of rows, sharpening
// and softening amounts, on one, three and all threads (on three with a workspace that
// earlier cases have left their rows in).
TEST (UnsharpMasks, InPlaceEqualsTheMaskFromASeparateSource)
{
    BlurWorkspace workspace;
    const struct
    {
        int width, height;
        double radius, amount;
    } cases[] = { { 67, 150, 2.5, 0.9 }, { 67, 150, 6.0, -0.4 }, { 150, 67, 9.9, 1.5 }, { 67, 150, 10.0, 0.9 }, { 61, 140, 13.0, 0.7 }, { 40, 23, 30.0, 0.95 }, { 1, 90, 12.0, 0.5 }, { 90, 1, 4.0, 0.5 }, { 300, 211, 23.4, 0.95 } };

    for (const auto& c : cases)
        for (const int threads : { 1, 3, 0 })
        {
            const ScopedRowBandThreadCount split (threads);
            const auto noise = makeNoisePicture (c.width, c.height, (unsigned) (c.width * 7 + c.height));
            const auto label = [&] (const char* what)
            { return std::string (what) + " " + std::to_string (c.width) + "x" + std::to_string (c.height) + " radius " + std::to_string (c.radius) + " threads " + std::to_string (threads); };

            auto expected = makePicture (c.width, c.height);
            sharpenGaussian (expected.get(), noise.get(), c.radius, c.amount);
            auto picture = std::make_unique<SxImageRgbaBytes> (*noise);
            sharpenGaussianInPlace (*picture, c.radius, c.amount, threads == 3 ? &workspace : nullptr);
            EXPECT_TRUE (picture->equals (expected.get())) << label ("Gaussian");

            // Through a spare, which starts with bytes of its own.
            auto spare = makeNoisePicture (c.width, c.height, 5);
            picture->copyFrom (noise.get());
            sharpenGaussianThrough (*picture, *spare, c.radius, c.amount);
            EXPECT_TRUE (picture->equals (expected.get())) << label ("Gaussian through a spare");

            // The box mask at the effects' radius for this size and at the case's radius.
            for (const double radius : { 80.0 * std::max (c.width, c.height) / 1024.0, c.radius })
            {
                unsharpMaskBox (expected.get(), noise.get(), radius, c.amount);
                picture->copyFrom (noise.get());
                unsharpMaskBoxInPlace (*picture, radius, c.amount, threads == 3 ? &workspace : nullptr);
                EXPECT_TRUE (picture->equals (expected.get())) << label ("box") << " box radius " << radius;
            }
        }
}
