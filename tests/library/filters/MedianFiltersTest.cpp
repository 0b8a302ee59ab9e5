/*
 * Checks the median filters for masks and pictures against bruteForceMedian, which works on a
 * window whose places beyond the edge are clamped to it. The fast code may cut wide images into
 * stripes and tall ones into row bands, so further cases require the same bytes from one stripe
 * and many, one thread and many, and from filtering in place or into a second image. The band
 * drivers and the thread classes overwrite the image they are given, so expected results are
 * computed before they run.
 */
#include "FilterTestSupport.h"

#include "library/filters/MedianFilters.h"
#include "platform/CpuCount.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
std::vector<std::uint8_t> bytesOf (const SxImageAlphaByte& m)
{
    return { m.getData(), m.getData() + m.getNumPixels() };
}

std::vector<std::uint8_t> bytesOf (const SxImageRgbaBytes& p)
{
    // Four bytes a pixel in memory order, so alpha is compared along with the colours.
    const auto* b = reinterpret_cast<const std::uint8_t*> (p.getData());
    return { b, b + p.getNumPixels() * 4 };
}

struct MedianCase
{
    int width, height, radius;
};

// Widths past 481 - 2r run several stripes; small heights and large radii clamp a lot.
const MedianCase medianCases[] = {
    { 1, 1, 1 },
    { 1, 9, 2 },
    { 9, 1, 2 },
    { 3, 3, 5 },
    { 33, 7, 1 },
    { 33, 20, 2 },
    { 500, 10, 1 },
    { 960, 14, 5 },
    { 1000, 9, 17 },
    { 1301, 9, 6 },
    { 16, 12, 300 },
    // Tall enough to be split into row bands as well as stripes.
    { 200, 150, 3 },
    { 90, 300, 1 },
};

} // namespace

TEST (MedianFilters, MaskAndPictureEqualTheSortedClampedWindow)
{
    for (const auto& c : medianCases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height << " r " << c.radius);

        const auto mask = randomMask (c.width, c.height, (unsigned) (c.width * 7 + c.radius), 6);
        SxImageAlphaByte filtered (c.width, c.height);
        medianFilterAlpha (mask.get(), &filtered, c.radius);
        EXPECT_EQ (bytesOf (filtered), bruteForceMedian (mask->getData(), c.width, c.height, 1, c.radius));

        // Estimates the brute force work as pixels times window places, with the window sides
        // capped by the picture: 1000 x 9 with radius 17 gives 9000 x 35 x 9 = 2,835,000. The cast
        // comes first so that the whole product is formed in 64 bits.
        if ((std::int64_t) c.width * c.height * std::min (2 * c.radius + 1, c.width) * std::min (2 * c.radius + 1, c.height) > 4000000)
            continue;

        const auto picture = randomPicture (c.width, c.height, (unsigned) c.height);
        SxImageRgbaBytes filteredPicture (c.width, c.height);
        medianFilterColor (picture.get(), &filteredPicture, c.radius);
        EXPECT_EQ (bytesOf (filteredPicture), bruteForceMedian (reinterpret_cast<const std::uint8_t*> (picture->getData()), c.width, c.height, 4, c.radius));
    }
}

TEST (MedianFilters, RadiusZeroCopiesAndFlatPicturesStayFlat)
{
    const auto mask = randomMask (40, 30, 3);
    SxImageAlphaByte copy (40, 30);
    medianFilterAlpha (mask.get(), &copy, 0);
    EXPECT_TRUE (sameValues (copy, *mask));

    for (int r : { 1, 4, 14 })
    {
        auto flat = solidPicture (30, 30, { 200, 10, 20, 30 });
        const auto before = copyOf (*flat);
        // Source and destination are the same image here, so the comparison needs the copy taken
        // before.
        medianFilterColor (flat.get(), flat.get(), r);
        EXPECT_TRUE (samePixels (*flat, *before)) << r;
    }
}

TEST (MedianFilters, ALoneCornerPixelGoesAndAPairSurvives)
{
    SxImageAlphaByte mask (5, 5);
    mask.setValue (255, 0, 0);
    SxImageAlphaByte out (5, 5);
    // The window at (0, 0) reads columns 0, 0, 1 and rows 0, 0, 1 after clamping, so the corner
    // fills 2 x 2 places. The median is the fifth of nine values in order, and four bright ones do
    // not reach it.
    medianFilterAlpha (&mask, &out, 1);
    EXPECT_EQ (out.getValue (0, 0), 0); // 4 of 9 places

    // Column 1 is read once in each of the two rows clamped to row 0, which adds two bright places
    // and passes the fifth.
    mask.setValue (255, 1, 0);
    medianFilterAlpha (&mask, &out, 1);
    EXPECT_EQ (out.getValue (0, 0), 255); // 6 of 9
}

TEST (MedianFilters, StripesEqualOneStripe)
{
    // 482 - 2r is one column more than a single stripe takes, 480 for r = 1 and 448 for r = 17, so
    // the second stripe is as narrow as it can be.
    for (int r : { 1, 2, 5, 17 })
        for (int width : { 482 - 2 * r, 2000 })
        {
            SCOPED_TRACE (testing::Message() << "r " << r << " width " << width);
            const int height = 6;
            const auto mask = randomMask (width, height, (unsigned) (r + width));
            std::vector<std::uint8_t> striped ((std::size_t) (width * height)), whole ((std::size_t) (width * height));

            constantTimeMedian (mask->getData(), striped.data(), width, height, width, width, r, 1, medianCacheBudget);
            constantTimeMedianStrip (mask->getData(), whole.data(), width, height, width, width, r, 1, true, true);
            EXPECT_EQ (striped, whole);
        }
}

TEST (MedianFilters, InPlaceEqualsSeparateDestination)
{
    const auto picture = randomPicture (70, 50, 11);
    SxImageRgbaBytes separate (70, 50);
    // The separate result has to come first, because the next call overwrites the picture.
    medianFilterColor (picture.get(), &separate, 3);
    medianFilterColor (picture.get(), picture.get(), 3);
    EXPECT_TRUE (samePixels (*picture, separate));
}

TEST (MedianFilters, OneThreadAndAllCoresAgree)
{
    const auto picture = randomPicture (1301, 120, 5);
    expectSameOnOneThread (*picture, [] (SxImageRgbaBytes& p)
                           { medianFilterColor (&p, &p, 4); });
}

TEST (MedianFilters, BandDriversEqualOneBand)
{
    struct DriverCase
    {
        int width, height, radius;
    };

    // These cover more bands than rows (5 rows on 8), a radius of 0, a radius larger than both
    // sides, and a width of 600 that needs stripes as well as bands.
    const DriverCase cases[] = { { 40, 37, 3 }, { 30, 5, 4 }, { 25, 8, 0 }, { 19, 13, 40 }, { 600, 17, 2 } };

    for (const auto& c : cases)
    {
        const auto mask = randomMask (c.width, c.height, (unsigned) c.height, 9);
        const auto picture = randomPicture (c.width, c.height, (unsigned) c.width);

        SxImageAlphaByte expectedMask (c.width, c.height);
        medianFilterAlpha (mask.get(), &expectedMask, c.radius);
        SxImageRgbaBytes expectedPicture (c.width, c.height);
        medianFilterColor (picture.get(), &expectedPicture, c.radius);

        for (int bands : { 1, 2, 4, 8 })
        {
            SCOPED_TRACE (testing::Message() << c.width << " x " << c.height << " r " << c.radius << " bands " << bands);
            const ScopedCpuCountOverride cpus (bands);

            SxImageAlphaByte banded (mask.get());
            // To match, a band must read the unfiltered rows of its neighbours: with radius 3 its
            // first row depends on three rows above it, which another band may already have
            // replaced.
            medianFilterAlphaThreaded (&banded, c.radius);
            EXPECT_TRUE (sameValues (banded, expectedMask));

            auto bandedPicture = copyOf (*picture);
            medianFilterColorThreaded (bandedPicture.get(), c.radius);
            EXPECT_TRUE (samePixels (*bandedPicture, expectedPicture));
        }
    }
}

TEST (MedianFilters, BandThreadsFilterTheirBand)
{
    const auto mask = randomMask (20, 20, 4);
    SxImageAlphaByte expected (20, 20);
    medianFilterAlpha (mask.get(), &expected, 2);

    SxImageAlphaByte band (mask.get());
    MedianFilterAlphaThread thread (&band, 2);
    EXPECT_EQ (thread.getThreadName(), "MedianFilterAlphaThread");
    thread.startThread();
    // The mask is filtered in place on the other thread, so it may be read only after that thread
    // has ended.
    thread.waitForThreadToExit (-1);
    EXPECT_TRUE (sameValues (band, expected));

    auto picture = randomPicture (9, 9, 2);
    SxImageRgbaBytes expectedPicture (9, 9);
    medianFilterColor (picture.get(), &expectedPicture, 1);
    MedianFilterColorThread colourThread (picture.get(), 1);
    EXPECT_EQ (colourThread.getThreadName(), "MedianFilterColorThread");
    colourThread.startThread();
    colourThread.waitForThreadToExit (-1);
    EXPECT_TRUE (samePixels (*picture, expectedPicture));
}
