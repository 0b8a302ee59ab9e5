#include "library/filters/DistanceMaps.h"

#include "FilterTestSupport.h"
#include "effects/FractionalBlurs.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace corvane;
using namespace corvane::test;

namespace
{
bool isSet (std::uint8_t v) { return v >= 128; }

// The cone of the nearest boundary pixel, found over every pixel of the mask: a pixel is
// a boundary pixel when it is set and a neighbour inside the row is not, rows above the
// first counting as the first row and the last row taking the second-to-last row's flags.
std::vector<std::uint8_t> referenceRamp (const SxImageAlphaByte& m, int r)
{
    const int w = m.getWidth(), h = m.getHeight();
    std::vector<std::uint8_t> boundary ((std::size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int row = h >= 2 && y == h - 1 ? h - 2 : y;

            if (! isSet (m.getValue (x, row)))
                continue;

            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = std::clamp (row + dy, 0, h - 1);
                    if (nx >= 0 && nx < w && ! isSet (m.getValue (nx, ny)))
                        edge = true;
                }
            boundary[(std::size_t) (y * w + x)] = edge ? 1 : 0;
        }

    std::vector<std::uint8_t> out ((std::size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int best = m.getValue (x, y);
            for (int by = std::max (0, y - r); by <= std::min (h - 1, y + r); ++by)
                for (int bx = std::max (0, x - r); bx <= std::min (w - 1, x + r); ++bx)
                {
                    if (boundary[(std::size_t) (by * w + bx)] == 0)
                        continue;
                    const double tx = bx == x ? 0.0 : std::abs (bx - x) - 0.5;
                    const double ty = by == y ? 0.0 : std::abs (by - y) - 0.5;
                    const double d2 = (tx * tx + ty * ty) / ((double) r * (double) r);
                    if (d2 < 1.0)
                        best = std::max (best, (int) ((1.0 - std::sqrt (d2)) * 255.0));
                }
            out[(std::size_t) (y * w + x)] = (std::uint8_t) best;
        }

    return out;
}

Mask blobMask (int w, int h, unsigned seed)
{
    // Blocks of set pixels with holes, so boundaries run every way.
    auto m = randomMask (w, h, seed, 2);
    Mask smooth = std::make_unique<SxImageAlphaByte> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            smooth->setValue (m->getValue (x / 6 * 6 % w, y / 5 * 5 % h) > 0 && m->getValue (x, y) < 255 - (int) (seed % 2) ? 255 : (x * y) % 97, x, y);
    return smooth;
}

std::vector<std::uint8_t> bytesOf (const SxImageAlphaByte& m)
{
    return { m.getData(), m.getData() + m.getNumPixels() };
}

// A profile that depends on the pixel and leaves 0..1 on both sides, run through the
// base class's row loop.
class TiltedProfile : public SxBevelCallback
{
public:
    float profile (float v, float x, float y, float scale) const override
    {
        EXPECT_EQ (scale, 1.0f);
        return ((int) x + 2 * (int) y) % 3 == 0 ? 1.5f * v - 0.2f : v * v;
    }
};

// Each byte of a map through the profile, as the map applies it at its pixel.
std::vector<std::uint8_t> throughProfile (std::vector<std::uint8_t> bytes, int w, const SxBevelCallback& profile)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const float p = profile.profile ((float) bytes[i] / 255.0f, (float) ((int) i % w), (float) ((int) i / w), 1.0f);
        bytes[i] = (std::uint8_t) (int) (std::clamp (p, 0.0f, 1.0f) * 255.0f);
    }
    return bytes;
}
} // namespace

TEST (DistanceMap, AgreesWithConeMaximaOverAllBoundaryPixels)
{
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (int r = 1; r <= 6; ++r)
            for (const bool outward : { true, false })
            {
                const auto source = blobMask (48, 48, seed);
                auto target = std::make_unique<SxImageAlphaByte> (48, 48);
                distanceMap (source.get(), target.get(), r, outward);

                std::vector<std::uint8_t> expected;
                if (outward)
                {
                    expected = referenceRamp (*source, r);
                }
                else
                {
                    SxImageAlphaByte inverted (*source);
                    inverted.invert();
                    expected = referenceRamp (inverted, r);
                    for (auto& v : expected)
                        v = (std::uint8_t) (255 - v);
                }

                SCOPED_TRACE (testing::Message() << "seed " << seed << " r " << r << " outward " << outward);
                ASSERT_EQ (bytesOf (*target), expected);
            }
}

TEST (DistanceMap, ProfilesShapeTheRampBeforeTheInversion)
{
    const TiltedProfile tilted;
    const SxBevelStraight straight;
    const SxBevelRipInside ripIn (7, 0.4f);
    const SxBevelRipOutside ripOut (9, 0.4f);
    const SxBevelCallback* profiles[] = { &tilted, &straight, &ripIn, &ripOut };
    const auto source = blobMask (48, 48, 2);

    for (const auto* profile : profiles)
        for (const int r : { 1, 4, 6 })
            for (const bool outward : { true, false })
            {
                SxImageAlphaByte target (48, 48);
                distanceMap (source.get(), &target, r, outward, profile);

                std::vector<std::uint8_t> expected;
                if (outward)
                {
                    expected = throughProfile (referenceRamp (*source, r), 48, *profile);
                }
                else
                {
                    SxImageAlphaByte inverted (*source);
                    inverted.invert();
                    expected = throughProfile (referenceRamp (inverted, r), 48, *profile);
                    for (auto& v : expected)
                        v = (std::uint8_t) (255 - v);
                }

                SCOPED_TRACE (testing::Message() << "r " << r << " outward " << outward);
                ASSERT_EQ (bytesOf (target), expected);

                // The masked map multiplies the shaped ramp by the other side.
                SxImageAlphaByte masked (48, 48);
                distanceMapMasked (source.get(), &masked, r, outward, profile);
                for (std::size_t i = 0; i < expected.size(); ++i)
                {
                    const int s = source->getData()[i];
                    const int want = outward ? (int) ((float) (255 - s) / 255.0f * (float) expected[i])
                                             : (int) ((float) s / 255.0f * (float) (255 - expected[i]));
                    ASSERT_EQ (masked.getData()[i], want) << i;
                }
            }

    // The straight profile gives a hard edge: every pixel the ramp reaches is 255.
    SxImageAlphaByte hard (48, 48);
    distanceMap (source.get(), &hard, 5, true, &straight);
    const auto ramp = referenceRamp (*source, 5);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ASSERT_EQ (hard.getData()[i], ramp[i] > 0 ? 255 : 0);
}

TEST (BevelProfiles, RippedEdgesCompareWithTheirNoise)
{
    const SxBevelCallback plain;
    const SxBevelRipInside inside (11, 0.5f);
    const SxBevelRipOutside outside (11, 0.5f);

    const float values[] = { -0.5f, 0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f, 2.0f };
    int ones = 0, zeros = 0;

    for (const float v : values)
        for (int y = 0; y < 40; y += 3)
            for (int x = 0; x < 40; x += 3)
            {
                EXPECT_EQ (plain.profile (v, (float) x, (float) y, 1.0f), v);

                const float noise = inside.noiseAt ((float) x, (float) y, 1.0f);
                ASSERT_EQ (noise, outside.noiseAt ((float) x, (float) y, 1.0f));
                ASSERT_GE (noise, 0.0f);
                ASSERT_LE (noise, 1.0f);

                const float in = inside.profile (v, (float) x, (float) y, 1.0f);
                const float out = outside.profile (v, (float) x, (float) y, 1.0f);
                const float expected = v >= 1.0f ? 1.0f : v <= 0.0f ? 0.0f
                                                                    : (v > noise ? 1.0f : 0.0f);
                ASSERT_EQ (in, expected) << v << " at " << x << "," << y;
                // The two differ only where the noise equals v.
                if (noise != v)
                {
                    ASSERT_EQ (out, in);
                }
                ones += in == 1.0f && v > 0.0f && v < 1.0f;
                zeros += in == 0.0f && v > 0.0f && v < 1.0f;
            }

    EXPECT_GT (ones, 0);
    EXPECT_GT (zeros, 0);

    // The noise coordinates are divided by the scale: (2x, 2y) at scale 2 is (x, y) at 1.
    EXPECT_EQ (inside.noiseAt (14.0f, 6.0f, 2.0f), inside.noiseAt (7.0f, 3.0f, 1.0f));

    // The seed chooses the noise.
    const SxBevelRipInside other (12, 0.5f);
    bool differs = false;
    for (int x = 0; x < 60; ++x)
        differs = differs || other.noiseAt ((float) x, 5.0f, 1.0f) != inside.noiseAt ((float) x, 5.0f, 1.0f);
    EXPECT_TRUE (differs);
}

TEST (DistanceMap, OneSetPixelGivesTheCone)
{
    SxImageAlphaByte mask (16, 16);
    mask.fill (0);
    mask.setValue (255, 8, 8);
    const SxImageAlphaByte before (mask);
    distanceMap (&mask, &mask, 3, true);

    const struct
    {
        int x, y, value;
    } cases[] = { { 8, 8, 255 }, { 9, 8, 212 }, { 10, 8, 127 }, { 11, 8, 42 }, { 12, 8, 0 }, { 5, 8, 42 }, { 9, 9, 194 }, { 8, 11, 42 } };

    for (const auto& c : cases)
        EXPECT_EQ (mask.getValue (c.x, c.y), c.value) << c.x << "," << c.y;
}

TEST (DistanceMap, FullMaskAndSmallMasks)
{
    SxImageAlphaByte full (9, 7);
    full.fill (255);
    SxImageAlphaByte out (9, 7);
    distanceMap (&full, &out, 4, true);
    EXPECT_EQ (bytesOf (out), bytesOf (full));
    // Inward, a mask without boundary is all inside, deeper than any radius; an empty
    // mask is all outside.
    distanceMap (&full, &out, 4, false);
    EXPECT_EQ (bytesOf (out), bytesOf (full));
    SxImageAlphaByte empty (9, 7);
    empty.fill (0);
    distanceMap (&empty, &out, 4, false);
    EXPECT_EQ (bytesOf (out), std::vector<std::uint8_t> (63, 0));

    // A one-row and a one-column mask: each row is its own upper and lower neighbour.
    for (const auto& size : { std::pair { 12, 1 }, std::pair { 1, 12 }, std::pair { 1, 1 } })
    {
        auto m = randomMask (size.first, size.second, 9, 2);
        auto t = std::make_unique<SxImageAlphaByte> (size.first, size.second);
        distanceMap (m.get(), t.get(), 3, true);
        EXPECT_EQ (bytesOf (*t), referenceRamp (*m, 3));
    }

    // Radius 0 copies; the source is never written, also for the inward map.
    const auto source = blobMask (20, 10, 4);
    const SxImageAlphaByte kept (*source);
    auto copy = std::make_unique<SxImageAlphaByte> (20, 10);
    distanceMap (source.get(), copy.get(), 0, true);
    EXPECT_EQ (bytesOf (*copy), bytesOf (kept));
    distanceMap (source.get(), copy.get(), 5, false);
    EXPECT_EQ (bytesOf (*source), bytesOf (kept));
}

TEST (DistanceMap, RadiiBeyondThePictureNeedNoLargerTable)
{
    // Up to the sides the radius still shapes the ramp; past them the search is cut to
    // the picture and the cone keeps the radius's slope.
    for (const int r : { 8, 9, 20, 46340 })
        for (const bool outward : { true, false })
        {
            const auto source = blobMask (9, 7, 3);
            auto target = std::make_unique<SxImageAlphaByte> (9, 7);
            distanceMap (source.get(), target.get(), r, outward);
            SxImageAlphaByte read (*source);
            if (! outward)
                read.invert();
            auto expected = referenceRamp (read, r);
            if (! outward)
                for (auto& v : expected)
                    v = (std::uint8_t) (255 - v);
            EXPECT_EQ (bytesOf (*target), expected) << "r " << r << " outward " << outward;
        }

    // At INT_MAX every pixel is a hair inside the cone of its nearest boundary pixel:
    // 255 on the set pixel, (1 - d / r) x 255 = 254 everywhere else, for one row, one
    // column and a 9 x 7 mask alike.
    for (const auto& size : { std::pair { 9, 7 }, std::pair { 1, 40 }, std::pair { 40, 1 } })
    {
        SxImageAlphaByte dot (size.first, size.second);
        dot.fill (0);
        dot.setValue (255, size.first / 2, size.second / 2);
        SxImageAlphaByte out (size.first, size.second);
        distanceMap (&dot, &out, std::numeric_limits<int>::max(), true);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ASSERT_EQ (out.getValue (x, y), x == size.first / 2 && y == size.second / 2 ? 255 : 254) << x << "," << y;

        distanceMapMasked (&dot, &out, std::numeric_limits<int>::max(), true);
        EXPECT_EQ (out.getValue (size.first / 2, size.second / 2), 0);
    }
}

TEST (DistanceMap, BandCountsGiveIdenticalBytes)
{
    const auto source = blobMask (61, 203, 7);

    for (const int r : { 1, 10, 60 })
    {
        SxImageAlphaByte expected (61, 203);
        {
            const ScopedSingleThreadRows oneThread;
            distanceMap (source.get(), &expected, r, true);
        }

        for (const int threads : { 2, 4, 8 })
        {
            const ScopedRowBandThreadCount bands (threads);
            SxImageAlphaByte out (61, 203);
            distanceMap (source.get(), &out, r, true);
            EXPECT_EQ (bytesOf (out), bytesOf (expected)) << "r " << r << " threads " << threads;
        }
    }
}

TEST (DistanceMap, MaskedKeepsOneSideOfTheBoundary)
{
    const auto source = blobMask (40, 30, 2);
    const SxImageAlphaByte kept (*source);

    for (const bool outward : { true, false })
    {
        SxImageAlphaByte ramp (40, 30), masked (40, 30);
        distanceMap (source.get(), &ramp, 4, outward);
        distanceMapMasked (source.get(), &masked, 4, outward);

        // The same mask for one image or two.
        SxImageAlphaByte inPlace (*source);
        distanceMapMasked (&inPlace, &inPlace, 4, outward);
        EXPECT_EQ (bytesOf (inPlace), bytesOf (masked));
        EXPECT_EQ (bytesOf (*source), bytesOf (kept));

        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const int s = kept.getValue (x, y), v = masked.getValue (x, y);
                // Outward: the ramp outside, times the inverted source; inward: the
                // inward ramp (255 minus the inward map) inside, times the source.
                const int expected = outward ? (int) ((float) (255 - s) / 255.0f * (float) ramp.getValue (x, y))
                                             : (int) ((float) s / 255.0f * (float) (255 - ramp.getValue (x, y)));
                ASSERT_EQ (v, expected) << x << "," << y << " outward " << outward;
                if ((outward && s == 255) || (! outward && s == 0))
                {
                    ASSERT_EQ (v, 0);
                }
            }
    }
}

TEST (DistanceMap, SoftEdgeGrowsByTheBlurRadius)
{
    SxImageAlphaByte mask (21, 21), out (21, 21);
    mask.fill (0);
    mask.fillRect (9, 9, 11, 11, 255);
    softEdgeMask (&mask, &out, 3);

    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
        {
            EXPECT_TRUE (out.getValue (x, y) == 0 || out.getValue (x, y) == 255);
            if (x >= 9 && x <= 11 && y >= 9 && y <= 11)
            {
                EXPECT_EQ (out.getValue (x, y), 255);
            }
        }
    EXPECT_EQ (out.getValue (10, 7), 255); // reached by the blur
    EXPECT_EQ (out.getValue (0, 0), 0);

    // With a profile the blurred bytes between 0 and 255 are reshaped, the ends kept.
    SxImageAlphaByte blurred (21, 21), shaped (21, 21);
    blurFractional (&mask, &blurred, 3.0f);
    const TiltedProfile tilted;
    softEdgeMask (&mask, &shaped, 3, &tilted);
    const auto reshaped = throughProfile (bytesOf (blurred), 21, tilted);
    int between = 0;
    for (std::size_t i = 0; i < reshaped.size(); ++i)
    {
        const int b = blurred.getData()[i];
        ASSERT_EQ (shaped.getData()[i], b == 0 || b == 255 ? b : reshaped[i]) << i;
        between += b != 0 && b != 255;
    }
    EXPECT_GT (between, 20);
}

TEST (DistanceMapParts, KernelRunLengthsAndPlanes)
{
    int half = 0;
    const std::unique_ptr<int[]> kernel ([&]
                                         { int* c = makeGaussianKernel255 (1.0, half); return c - half; }());
    ASSERT_EQ (half, 4);
    const int expected[] = { 0, 2, 34, 154, 255, 154, 34, 2, 0 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (kernel[(std::size_t) i], expected[i]);

    // Wide sigmas: i^2 passes int from i = 46341 on, which sigma 14000 reaches; every
    // entry stays a byte falling away from the centre, exp(-1/2) x 255 = 154 at i = sigma.
    // NaN gives the one-entry kernel; no sigma reaches past the bound.
    const struct
    {
        double sigma;
        int half, atSigma;
    } wide[] = { { 14000.0, 46607, 154 }, { 20000.0, maxGaussianKernelHalf, 154 }, { 1e12, maxGaussianKernelHalf, 254 }, { std::numeric_limits<double>::infinity(), maxGaussianKernelHalf, 255 }, { std::numeric_limits<double>::quiet_NaN(), 0, 255 } };
    for (const auto& c : wide)
    {
        int h = -1;
        const std::unique_ptr<int[]> k ([&]
                                        { int* centre = makeGaussianKernel255 (c.sigma, h); return centre - h; }());
        ASSERT_EQ (h, c.half) << c.sigma;
        const int* centre = k.get() + h;
        EXPECT_EQ (centre[0], 255);
        for (int i = 1; i <= h; ++i)
        {
            ASSERT_EQ (centre[i], centre[-i]) << c.sigma << " at " << i;
            ASSERT_TRUE (centre[i] >= 0 && centre[i] <= centre[i - 1]) << c.sigma << " at " << i;
        }
        const int probe = std::isfinite (c.sigma) && c.sigma < h ? (int) c.sigma : h;
        EXPECT_EQ (centre[probe], c.atSigma) << c.sigma;
    }

    // Every other byte of 7, x, 7, x, 7, x, 2: a stepped line.
    const std::uint8_t line[] = { 7, 0, 7, 0, 7, 0, 2 };
    RunLengthPair pairs[4];
    EXPECT_EQ (runLengthsAlongLine (line, pairs, 2, 4), pairs + 4);
    const RunLengthPair want[] = { { 3, 7 }, { 2, 7 }, { 1, 7 }, { 1, 2 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (pairs[i].remaining, want[i].remaining);
        EXPECT_EQ (pairs[i].value, want[i].value);
    }

    ShortPlane source (4, 3), same (4, 3), smaller (2, 2), larger (5, 4);
    for (std::size_t i = 0; i < source.values.size(); ++i)
        source.values[i] = (std::uint16_t) (1000 + i);
    copyShortPlane (same, source);
    EXPECT_EQ (same.values, source.values);
    copyShortPlane (smaller, source);
    EXPECT_EQ (smaller.values, (std::vector<std::uint16_t> { 1000, 1001, 1004, 1005 }));
    copyShortPlane (larger, source);
    EXPECT_EQ (larger.row (2)[3], 1011);
    EXPECT_EQ (larger.row (3)[4], 0);
}

TEST (MultiplyByMask, ScalesInsideTheRectangleClampedToBothMasks)
{
    SxImageAlphaByte image (6, 4), mask (4, 5);
    image.fill (200);
    mask.fill (128);
    const SxPixelRect reaching (2.0f, -3.0f, 40.0f, 1.0f);
    image.multiplyByMask (&mask, &reaching);

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (image.getValue (x, y), x >= 2 && x <= 3 && y <= 1 ? 100 : 200) << x << "," << y;

    image.multiplyByMask (&mask);
    EXPECT_EQ (image.getValue (0, 3), 100);
    EXPECT_EQ (image.getValue (5, 3), 200);
}
