/*
 * Holds the blurs to exact bytes in three ways: against a slow reference mean, between one thread
 * and many, and against recorded checksums. The reference clips its box at the picture's edges and
 * divides by the pixels really inside, with truncation, and the fast versions must give the same.
 * The last two tests cover the division itself, which uses a multiplication by a reciprocal up to
 * boxmean::largestCount and a real division beyond it.
 */
#include "PixelTestSupport.h"
#include "effects/BoxBlurs.h"
#include "effects/FractionalBlurs.h"
#include "effects/UnsharpMasks.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Pictures of awkward shapes: single pixels, lines, sizes around the thread split, with
// transparent and opaque runs among the noise.
struct Shape
{
    int width, height;
};

constexpr Shape shapes[] = { { 1, 1 }, { 1, 37 }, { 37, 1 }, { 2, 3 }, { 61, 47 }, { 300, 7 }, { 7, 300 }, { 457, 331 } };
// The radii include one exactly halfway between two whole numbers, several larger than most of the
// shapes, and one so large that the box covers any picture here.
constexpr float radii[] = { 1.0f, 1.5f, 2.4f, 5.0f, 17.6f, 80.0f, 300.0f, 1.0e9f };

// The transparent columns are tested first, so they win where they cross a white row. The solid
// runs give the box sums both extremes, 0 and 255.
Picture makeTestPicture (int width, int height, unsigned seed)
{
    auto p = makeNoisePicture (width, height, seed);

    // A fully transparent band and a white one.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 11 == 3)
                p->getLinePointer (y)[x] = {};
            else if (y % 13 == 5)
                p->getLinePointer (y)[x] = { 255, 255, 255, 255 };

    return p;
}

// The clipped box mean written plainly: a summed-area table and an integer division.
template <int channels>
void referenceBoxBlur (const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride, int w, int h, float radius)
{
    const int limit = std::max (w, h);
    // The radius is rounded to the nearest whole number, halves upward: 1.5 and 2.4 both give 2,
    // and 17.6 gives 18. From the longer side on the box covers everything, so r stops there,
    // which also keeps x + r far from overflowing.
    const int r = radius + 0.5f >= (float) limit ? limit : (int) (radius + 0.5f);
    // The table has one more row and column than the picture. Row 0 and column 0 stay 0, so a box
    // that touches the edge needs no special case.
    const auto at = [&] (int x, int y)
    { return (std::size_t) y * (std::size_t) (w + 1) + (std::size_t) x; };

    for (int c = 0; c < channels; ++c)
    {
        std::vector<std::int64_t> table ((std::size_t) (w + 1) * (std::size_t) (h + 1));

        // Each entry becomes the sum of all bytes above and to the left of it, itself included.
        // The region up and to the left is contained in both neighbours, so it is subtracted once.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                table[at (x + 1, y + 1)] = src[(std::size_t) y * srcStride + (std::size_t) (x * channels + c)] + table[at (x, y + 1)] + table[at (x + 1, y)] - table[at (x, y)];

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // x0 is the first column inside the box and x1 the first one after it. At x = 0
                // with r = 2 in a wide picture they are 0 and 3, so three columns count, not five.
                const int x0 = std::max (0, x - r), x1 = std::min (w - 1, x + r) + 1;
                const int y0 = std::max (0, y - r), y1 = std::min (h - 1, y + r) + 1;
                // The box sum is the large corner minus the strips to the left and above; the
                // corner they share was taken off twice and is added back.
                const auto sum = table[at (x1, y1)] - table[at (x0, y1)] - table[at (x1, y0)] + table[at (x0, y0)];
                // The divisor is the clipped area, so edges do not darken: with r = 1 a corner
                // pixel is a mean of 4 values, not of 9.
                dst[(std::size_t) y * dstStride + (std::size_t) (x * channels + c)] = (std::uint8_t) (sum / ((std::int64_t) (x1 - x0) * (y1 - y0)));
            }
    }
}

// The running value goes in and comes out, so several pictures can be chained into one checksum.
// It depends on the order of the bytes, and the multiplication wraps at 64 bits by design.
std::uint64_t hashBytes (std::uint64_t h, const void* data, std::size_t size)
{
    const auto* b = static_cast<const std::uint8_t*> (data);

    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ b[i]) * 0x100000001b3ull;

    return h;
}

std::uint64_t hashPicture (std::uint64_t h, const SxImageRgbaBytes& p)
{
    return hashBytes (h, p.getData(), p.getNumPixels() * 4);
}

std::uint64_t hashMask (std::uint64_t h, const SxImageAlphaByte& m)
{
    return hashBytes (h, m.getData(), m.getNumPixels());
}

// Each checksum starts from this value; another seed would change all recorded results.
constexpr std::uint64_t hashSeed = 0xcbf29ce484222325ull;

} // namespace

TEST (BlurOutput, BoxBlursMatchThePlainMean)
{
    // Increased for every shape and radius, so no two combinations share the same noise.
    unsigned seed = 100;

    for (const auto& s : shapes)
        for (const float radius : radii)
        {
            const auto src = makeTestPicture (s.width, s.height, ++seed);

            // A destination larger than the source keeps its bytes outside the overlap.
            auto dst = makePicture (s.width + 3, s.height + 2, { 9, 8, 7, 6 });
            // Copied before blurring, so both pictures hold the same filler in the extra columns
            // and rows. The comparison of the whole picture then also catches writes outside the
            // overlap.
            auto expected = std::make_unique<SxImageRgbaBytes> (*dst);
            referenceBoxBlur<4> (reinterpret_cast<const std::uint8_t*> (src->getData()),
                                 (std::size_t) s.width * 4,
                                 reinterpret_cast<std::uint8_t*> (expected->getData()),
                                 (std::size_t) dst->getWidth() * 4,
                                 s.width,
                                 s.height,
                                 radius);
            boxBlurRgba (src.get(), dst.get(), radius);
            ASSERT_TRUE (dst->equals (expected.get())) << s.width << "x" << s.height << " r " << radius;

            // A smaller destination takes the overlap.
            if (s.width > 2 && s.height > 2)
            {
                // The reference gets the reduced size but the full source stride. This sets the
                // rule that source pixels beyond the overlap do not enter the mean, as if the
                // picture ended there.
                auto smaller = makePicture (s.width - 1, s.height - 2);
                auto expectedSmaller = makePicture (s.width - 1, s.height - 2);
                referenceBoxBlur<4> (reinterpret_cast<const std::uint8_t*> (src->getData()),
                                     (std::size_t) s.width * 4,
                                     reinterpret_cast<std::uint8_t*> (expectedSmaller->getData()),
                                     (std::size_t) smaller->getWidth() * 4,
                                     s.width - 1,
                                     s.height - 2,
                                     radius);
                boxBlurRgba (src.get(), smaller.get(), radius);
                ASSERT_TRUE (smaller->equals (expectedSmaller.get())) << s.width << "x" << s.height << " r " << radius;
            }

            const auto mask = makeNoiseMask (s.width, s.height, seed);
            auto blurredMask = makeMask (s.width, s.height, 1);
            auto expectedMask = makeMask (s.width, s.height, 1);
            referenceBoxBlur<1> (mask->getData(), (std::size_t) s.width, expectedMask->getData(), (std::size_t) s.width, s.width, s.height, radius);
            boxBlurAlpha (mask.get(), blurredMask.get(), radius);
            ASSERT_EQ (std::memcmp (blurredMask->getData(), expectedMask->getData(), mask->getNumPixels()), 0) << s.width << "x" << s.height << " r " << radius;
        }
}

TEST (BlurOutput, OneThreadAndAllThreadsAgree)
{
    const auto src = makeTestPicture (1031, 517, 7);
    const auto mask = makeNoiseMask (1031, 517, 8);

    // For a picture of 1031 x 517 these run from tiny boxes over ones taller than the picture to
    // one that covers it from every pixel.
    for (const float radius : { 1.0f, 3.0f, 40.0f, 260.0f, 700.0f, 1.0e9f })
    {
        auto parallel = makePicture (1031, 517), single = makePicture (1031, 517);
        boxBlurRgba (src.get(), parallel.get(), radius);
        runOnOneThread ([&]
                        { boxBlurRgba (src.get(), single.get(), radius); });
        EXPECT_TRUE (parallel->equals (single.get())) << radius;

        // In place over several blocks of rows, on all threads.
        auto inPlace = std::make_unique<SxImageRgbaBytes> (*src);
        // Source and destination are the same object here, so a row must not be overwritten while
        // another block of rows still needs its old bytes.
        boxBlurRgba (inPlace.get(), inPlace.get(), radius);
        EXPECT_TRUE (inPlace->equals (single.get())) << radius;

        auto parallelMask = makeMask (1031, 517), singleMask = makeMask (1031, 517);
        const SxPixelRect region { 100.0f, 3.0f, 900.0f, 400.0f };
        // The fractional blur fills the whole mask and the box blur then replaces the region, in
        // this order. One comparison so covers both blurs, and the bytes outside the region show
        // that the second left them alone.
        blurFractional (mask.get(), parallelMask.get(), radius);
        boxBlurAlpha (mask.get(), parallelMask.get(), radius, &region);
        runOnOneThread ([&]
                        {
                            blurFractional (mask.get(), singleMask.get(), radius);
                            boxBlurAlpha (mask.get(), singleMask.get(), radius, &region); });
        EXPECT_EQ (std::memcmp (parallelMask->getData(), singleMask->getData(), mask->getNumPixels()), 0) << radius;

        // The clone has to be taken before singleMask serves as the source below. The unique_ptr
        // takes over the raw pointer that clone returns.
        auto inPlaceMask = std::unique_ptr<SxImageAlphaByte> (singleMask->clone());
        boxBlurAlpha (inPlaceMask.get(), inPlaceMask.get(), radius, &region);
        // Outside the region parallelMask still holds the same bytes as singleMask from the steps
        // above, so the whole masks can be compared although only the region is written.
        boxBlurAlpha (singleMask.get(), parallelMask.get(), radius, &region);
        EXPECT_EQ (std::memcmp (inPlaceMask->getData(), parallelMask->getData(), mask->getNumPixels()), 0) << radius;
    }
}

// Checksums of the blurs' outputs over the shapes and radii above, recorded from the
// row-band implementation that preceded the column-strip one.
TEST (BlurOutput, ChecksumsStayAsRecorded)
{
    std::uint64_t box = hashSeed, alphaRegions = hashSeed, fractional = hashSeed, unsharp = hashSeed;
    // Seeds and loop order are part of the checksums. Adding a shape, radius, region or amount, or
    // moving one, changes the recorded numbers even if no blur has changed.
    unsigned seed = 500;

    // The regions are one larger than any shape, a small inner one, one that sticks out to the
    // left and below, and one whose right and bottom lie before its left and top, so that it is
    // empty.
    const SxPixelRect regions[] = { { 0.0f, 0.0f, 1.0e6f, 1.0e6f }, { 2.0f, 1.0f, 20.0f, 9.0f }, { -5.0f, 30.0f, 3.0f, 1.0e9f }, { 40.0f, 10.0f, 20.0f, 5.0f } };

    for (const auto& s : shapes)
        for (const float radius : radii)
        {
            const auto src = makeTestPicture (s.width, s.height, ++seed);
            const auto mask = makeNoiseMask (s.width, s.height, seed);

            auto inPlace = std::make_unique<SxImageRgbaBytes> (*src);
            boxBlurRgba (inPlace.get(), inPlace.get(), radius);
            box = hashPicture (box, *inPlace);

            for (const auto& region : regions)
            {
                // The filler of 77 makes bytes outside the region count as well: a blur that wrote
                // there would change the checksum.
                auto m = makeMask (s.width, s.height, 77);
                boxBlurAlpha (mask.get(), m.get(), radius, &region);
                alphaRegions = hashMask (alphaRegions, *m);
            }

            for (const float fraction : { 0.0f, 0.3f, 0.5f })
            {
                // Produces radii between whole numbers: for radius 1 they are 0.7, 1.0 and 1.2.
                const float x = radius * 0.7f + fraction;
                auto f = makePicture (s.width, s.height);
                blurRgbaFractional (src.get(), f.get(), x);
                fractional = hashPicture (fractional, *f);

                auto fm = std::unique_ptr<SxImageAlphaByte> (mask->clone());
                blurFractional (fm.get(), fm.get(), x);
                fractional = hashMask (fractional, *fm);
            }

            for (const double amount : { -0.7, 0.25, 2.0 })
            {
                auto u = makePicture (s.width, s.height);
                // The unsharp masks take the destination first, unlike the box blurs, which take
                // the source first. The amounts include a negative one.
                unsharpMaskBox (u.get(), src.get(), (double) radius / 1.75, amount);
                unsharp = hashPicture (unsharp, *u);

                auto same = std::make_unique<SxImageRgbaBytes> (*src);
                unsharpMaskBox (same.get(), same.get(), (double) radius, amount);
                unsharp = hashPicture (unsharp, *same);

                auto um = std::unique_ptr<SxImageAlphaByte> (mask->clone());
                unsharpMaskBoxAlpha (um.get(), um.get(), (double) radius, amount);
                unsharp = hashMask (unsharp, *um);

                auto uf = makePicture (s.width, s.height);
                // Here the amount comes before the radius, the reverse of unsharpMaskBox, and both
                // are floats, so an exchange would compile without complaint.
                unsharpMaskBoxFractional (uf.get(), src.get(), nullptr, (float) amount, radius * 0.3f + 0.4f);
                unsharp = hashPicture (unsharp, *uf);
            }
        }

    EXPECT_EQ (box, 914115592494176300ull);
    EXPECT_EQ (alphaRegions, 12728171372330745358ull);
    EXPECT_EQ (fractional, 2188783347829916089ull);
    EXPECT_EQ (unsharp, 12407745846906005737ull);
}

TEST (BlurOutput, ReciprocalDivisionIsExact)
{
    // Counts next to powers of two, the boxes of large radii, random ones, and the largest
    // the reciprocal takes; sums at the first and last value of every quotient.
    std::vector<std::int64_t> counts { 1, 3, 5, 7, 9, 25, 255, 3 * 3 * 7, 1641 * 1641, 2189 * 2189, 1641 * 4000, boxmean::largestCount - 1, boxmean::largestCount };

    // Adds the neighbours on both sides of each power of two, starting with 1, 2 and 3.
    for (std::int64_t p = 2; p <= boxmean::largestCount; p *= 2)
        for (const std::int64_t d : { p - 1, p, p + 1 })
            counts.push_back (d);

    // A fixed seed gives the same counts in every run, so a failure can be repeated.
    std::mt19937_64 rng (5);

    for (int i = 0; i < 3000; ++i)
        counts.push_back (1 + (std::int64_t) (rng() % (std::uint64_t) boxmean::largestCount));

    for (const auto d : counts)
    {
        const auto m = boxmean::reciprocal (d);
        // A reciprocal of 0 is the sign that there is none, so a count within the limit must never
        // give it.
        ASSERT_NE (m, 0u) << d;

        for (std::int64_t q = 0; q <= 255; ++q)
            for (const auto sum : { q * d, q * d + d - 1 })
            {
                // The sum of d bytes is at most 255 x d, so for q = 255 only the first of the two
                // sums can occur.
                if (sum > 255 * d)
                    continue;

                // The double form the blurs used before gives the same quotient.
                const auto viaDouble = (int) ((double) sum * (1.0 / (double) d) + 1.0e-10);
                // For d = 9 and q = 10 the sums are 90 and 98, and both must give 10. In the
                // double form the added 1e-10 lifts a product that falls just short of a whole
                // number, yet is far smaller than 1 / d and so cannot push the last sum up to the
                // next quotient.
                ASSERT_EQ (boxmean::divide ((std::uint64_t) sum, m), q) << sum << " / " << d;
                ASSERT_EQ (viaDouble, q) << sum << " / " << d;
            }
    }

    // Callers have to check for 0 and divide in the ordinary way; the next test runs a blur
    // through that case.
    EXPECT_EQ (boxmean::reciprocal (boxmean::largestCount + 1), 0u);
    EXPECT_EQ (boxmean::reciprocal (0), 0u);
}

TEST (BlurOutput, BoxesPastTheReciprocalDivide)
{
    // 12 million pixels under one box: every byte is the mean of the whole mask.
    const auto mask = makeNoiseMask (4000, 3000, 9);
    // Needs 64 bits: 12 million bytes of 255 add up to about 3.06 billion, more than a 32-bit int
    // holds.
    std::int64_t total = 0;

    for (std::size_t i = 0; i < mask->getNumPixels(); ++i)
        total += mask->getData()[i];

    auto blurred = makeMask (4000, 3000);
    // The radius exceeds both sides, so the box around every pixel is the whole mask.
    boxBlurAlpha (mask.get(), blurred.get(), 5000.0f);
    const auto mean = (std::uint8_t) (total / (4000 * 3000));
    // Guards the purpose of the test: if the limit were raised to 12 million or more, the blur
    // would use the reciprocal again and the dividing path would go untested.
    ASSERT_GT (4000 * 3000, boxmean::largestCount);

    const auto* bytes = blurred->getData();
    EXPECT_EQ (std::count (bytes, bytes + blurred->getNumPixels(), mean), (std::ptrdiff_t) blurred->getNumPixels());
}
