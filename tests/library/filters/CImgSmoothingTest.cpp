#include "library/filters/AnisotropicSmoothing.h"
#include "library/filters/CImgBridge.h"
#include "library/filters/TensorSmoothing.h"

#include "CImgTestSupport.h"
#include "FilterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace
{
std::vector<std::uint8_t> bytesOf (const SxImageAlphaByte& m)
{
    return { m.getData(), m.getData() + m.getNumPixels() };
}

// Stripes 8 pixels wide across x (values 50 and 200) with noise of up to +-20 in every
// pixel: structure along y, noise along and across it.
std::vector<std::uint8_t> noisyStripes (int w, int h, unsigned seed)
{
    std::mt19937 rng (seed);
    std::vector<std::uint8_t> v ((std::size_t) w * (std::size_t) h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[(std::size_t) (y * w + x)] = (std::uint8_t) ((x / 8) % 2 == 0 ? 50 : 200) + (std::uint8_t) 20 - (std::uint8_t) (rng() % 41);
    return v;
}

struct StripeMeasure
{
    double contrast; // mean difference of the columns on either side of each edge
    double noise; // mean spread along the middle column of each stripe
};

// Reads the stripes through value (x, y); rows 4 .. h - 5 only, away from the ends.
StripeMeasure measureStripes (int w, int h, const std::function<int (int, int)>& value)
{
    const auto columnMean = [&] (int x)
    {
        double sum = 0.0;
        for (int y = 4; y < h - 4; ++y)
            sum += value (x, y);
        return sum / (h - 8);
    };

    double contrast = 0.0, noise = 0.0;
    int edges = 0;
    for (int edge = 8; edge < w; edge += 8)
    {
        contrast += std::abs (columnMean (edge - 1) - columnMean (edge));
        const int middle = edge - 4;
        const double mean = columnMean (middle);
        double spread = 0.0;
        for (int y = 4; y < h - 4; ++y)
            spread += (value (middle, y) - mean) * (value (middle, y) - mean);
        noise += std::sqrt (spread / (h - 8));
        ++edges;
    }
    return { contrast / edges, noise / edges };
}
} // namespace

TEST (AnisotropicSmoothing, FieldsPointAlongTheStructure)
{
    // Sharpness 0 and anisotropy 1: across an edge nothing diffuses, along it fully, so
    // the tensor is the outer product of the edge's direction (y down); where the picture
    // is flat it is the identity. Both come times the picture scale, 1/16 at 64 pixels.
    const struct
    {
        const char* name;
        std::function<int (int, int)> value;
        float a, b, c;
    } cases[] = {
        { "vertical edges", [] (int x, int)
          { return (x / 8) % 2 == 0 ? 30 : 220; },
          0.0f,
          0.0f,
          1.0f },
        { "horizontal edges", [] (int, int y)
          { return (y / 8) % 2 == 0 ? 30 : 220; },
          1.0f,
          0.0f,
          0.0f },
        { "edges down to the left", [] (int x, int y)
          { return ((x + y) / 8) % 2 == 0 ? 30 : 220; },
          0.5f,
          -0.5f,
          0.5f },
        { "edges down to the right", [] (int x, int y)
          { return ((x - y + 64) / 8) % 2 == 0 ? 30 : 220; },
          0.5f,
          0.5f,
          0.5f },
        { "flat", [] (int, int)
          { return 90; },
          1.0f,
          0.0f,
          1.0f },
    };

    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                mask.setValue ((std::uint8_t) c.value (x, y), x, y);

        CImgFloats field;
        diffusionTensorsFromAlpha (field, &mask, 0.5f, 0.3f, true, true);
        ASSERT_EQ (field.width(), 64);
        ASSERT_EQ (field.height(), 64);

        // A pixel on an edge, away from the borders (for the flat case any pixel).
        int x = 32, y = 32;
        while (c.value (x, y) == c.value (x + 1, y) && c.value (x, y) == c.value (x, y + 1) && x < 40)
            ++x;
        const float u = 64.0f / 1024.0f;
        EXPECT_NEAR (field (x, y, 0, 0) / u, c.a, 0.05f) << c.name;
        EXPECT_NEAR (field (x, y, 0, 1) / u, c.b, 0.05f) << c.name;
        EXPECT_NEAR (field (x, y, 0, 2) / u, c.c, 0.05f) << c.name;
    }
}

TEST (AnisotropicSmoothing, SmoothsAlongTheStructureAndKeepsItsEdges)
{
    // 1024 wide: the field's scale is 1. Each pipeline takes a good part of the noise
    // along the stripes away and keeps the step across each edge, which a plain blur as
    // strong would halve.
    const int w = 1024, h = 40;
    const auto source = noisyStripes (w, h, 31);
    const auto maskOf = [&]
    {
        auto m = std::make_unique<SxImageAlphaByte> (w, h);
        std::copy (source.begin(), source.end(), m->getData());
        return m;
    };
    const auto before = measureStripes (w, h, [&] (int x, int y)
                                        { return source[(std::size_t) (y * w + x)]; });
    ASSERT_GT (before.contrast, 140.0);
    ASSERT_GT (before.noise, 10.0);

    const struct
    {
        const char* name;
        std::function<void (SxImageAlphaByte&)> run;
    } masks[] = {
        { "style 0", [] (SxImageAlphaByte& m)
          { smoothMaskAnisotropic (&m, 1.0f, 1.0f, false, 0, 1); } },
        { "style 1", [] (SxImageAlphaByte& m)
          { smoothMaskAnisotropic (&m, 1.0f, 1.0f, false, 1, 1); } },
        { "style 2, two passes", [] (SxImageAlphaByte& m)
          { smoothMaskAnisotropic (&m, 1.0f, 1.0f, false, 2, 2); } },
        { "passes", [] (SxImageAlphaByte& m)
          { smoothMaskAnisotropicPasses (&m, 1.0f, 0.5f, 2); } },
    };

    for (const auto& c : masks)
    {
        auto m = maskOf();
        c.run (*m);
        const auto after = measureStripes (w, h, [&] (int x, int y)
                                           { return m->getValue (x, y); });
        EXPECT_GT (after.contrast, 0.95 * before.contrast) << c.name;
        EXPECT_LT (after.noise, 0.75 * before.noise) << c.name;
    }

    SxImageRgbaBytes picture (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = source[(std::size_t) (y * w + x)];
            picture.setPixel (SxRgbaPixel ((std::uint8_t) x, v, (std::uint8_t) (255 - v), v), x, y);
        }
    smoothRgbaAnisotropic (&picture, 1.0f, 0.5f, 1);
    for (int c = 0; c < 3; ++c)
    {
        const auto after = measureStripes (w, h, [&] (int x, int y)
                                           { const auto p = picture.getPixel (x, y); return c == 0 ? p.r : c == 1 ? 255 - p.g : p.b; });
        EXPECT_GT (after.contrast, 0.95 * before.contrast) << "channel " << c;
        EXPECT_LT (after.noise, 0.75 * before.noise) << "channel " << c;
    }
    for (int x = 0; x < w; ++x)
        ASSERT_EQ (picture.getPixel (x, 7).a, (std::uint8_t) x);
}

TEST (TensorDiffusion, ExplicitStepsInScanOrderByHand)
{
    // A field of 3 x 2 cells over a 6 x 5 mask, read at truncated scaled positions. The
    // tensors are dyadic, so every sum below is exact and only the step's 0.3 rounds.
    const float tensors[2][3][3] = { { { 1.0f, 0.25f, 0.5f }, { 0.5f, -0.375f, 1.0f }, { 1.5f, 0.5f, 0.25f } },
                                     { { 0.125f, 0.0f, 0.75f }, { 1.0f, -0.5f, 1.0f }, { 0.25f, 0.125f, 1.5f } } };
    CImgFloats field (3, 2, 1, 3);
    for (int fy = 0; fy < 2; ++fy)
        for (int fx = 0; fx < 3; ++fx)
            for (int k = 0; k < 3; ++k)
                field (fx, fy, 0, k) = tensors[fy][fx][k];

    const auto source = randomMask (6, 5, 41);
    source->setValue (255, 1, 1); // a bright pixel among dark ones reaches the clamps
    source->setValue (0, 2, 1);
    source->setValue (255, 3, 1);

    // 6 pixels wide: trunc (12 x time x 6 / 1024) + 1 iterations.
    for (const auto& [time, iterations] : { std::pair { 0.0f, 1 }, std::pair { 30.0f, 3 } })
    {
        std::vector<std::int64_t> v;
        for (std::size_t i = 0; i < source->getNumPixels(); ++i)
            v.push_back (source->getData()[i] * 256 + 255);
        const auto at = [&] (int x, int y)
        { return (float) v[(std::size_t) (std::clamp (y, 0, 4) * 6 + std::clamp (x, 0, 5))]; };

        for (int it = 0; it < iterations; ++it)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x)
                {
                    const float* t = tensors[y * 2 / 5][x * 3 / 6];
                    const float m = at (x, y);
                    const float ixx = at (x + 1, y) + at (x - 1, y) - 2.0f * m;
                    const float iyy = at (x, y + 1) + at (x, y - 1) - 2.0f * m;
                    const float ixy = 0.25f * (at (x + 1, y + 1) + at (x - 1, y - 1) - at (x + 1, y - 1) - at (x - 1, y + 1));
                    const float next = m + 0.3f * (t[0] * ixx + 2.0f * t[1] * ixy + t[2] * iyy);
                    v[(std::size_t) (y * 6 + x)] = std::clamp ((std::int64_t) next, (std::int64_t) 0, (std::int64_t) 65535);
                }

        std::vector<std::uint8_t> want;
        for (const auto value : v)
            want.push_back ((std::uint8_t) (value >> 8));

        SxImageAlphaByte mask (*source);
        tensorDiffuseAlpha (&mask, time, &field);
        EXPECT_EQ (bytesOf (mask), want) << iterations << " iterations";
    }

    // The picture form diffuses each channel with the one field of its grey picture.
    auto picture = randomPicture (30, 20, 42);
    const auto original = copyOf (*picture);
    tensorDiffuseRgba (picture.get(), 3.0f);
    const SxImageAlphaByte grey (original.get());
    CImgFloats greyField;
    tensorFieldFromGrey (greyField, &grey);
    for (int c = 1; c <= 3; ++c)
    {
        SxImageAlphaByte channel (30, 20), diffused (30, 20);
        original->extractChannel (&channel, c);
        tensorDiffuseAlpha (&channel, 3.0f, &greyField);
        picture->extractChannel (&diffused, c);
        EXPECT_EQ (bytesOf (diffused), bytesOf (channel)) << "channel " << c;
    }
    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        ASSERT_EQ (picture->getData()[i].a, original->getData()[i].a);
}

TEST (LineIntegral, StreamlineMeansOfARowByHand)
{
    // A field of (1, 0, 0) at the single angle 0 points right: the stored direction is
    // trunc (1.1 x 64 + 128) = 198, a step of 70 / 64 = 1.09375 pixels. With amplitude 2
    // the length is 1.09375 x sqrt (2 x 2) = 2.1875: samples at x, x + 1.09 and x + 2.19,
    // each rounded to its pixel, until the walk leaves the row. Half that length (by the
    // length scale or a length mask of 128) takes two samples.
    const int row[] = { 0, 30, 60, 90, 200, 10, 255, 40 };
    const int threeSamples[] = { 30, 60, 116, 100, 155, 132, 255, 40 };
    const int twoSamples[] = { 15, 45, 75, 145, 105, 132, 255, 40 };
    const struct
    {
        float amplitude, lengthScale;
        int lengthMask; // -1: none
        const int* expected;
    } cases[] = {
        { 2.0f, 1.0f, -1, threeSamples },
        { 8.0f, 0.5f, -1, threeSamples },
        { 2.0f, 0.5f, -1, twoSamples },
        { 2.0f, 1.0f, 128, twoSamples },
    };

    for (const auto& c : cases)
    {
        CImgBytes planes (8, 2, 1, 3);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
            {
                planes (x, y, 0, 0) = (unsigned char) row[x];
                planes (x, y, 0, 1) = (unsigned char) (255 - row[x]);
                planes (x, y, 0, 2) = 70;
            }
        SxImageAlphaByte lengths (8, 2);
        lengths.fill ((std::uint8_t) std::max (0, c.lengthMask));

        lineIntegralConvolve (planes, constantField (8, 2, 1.0f, 0.0f, 0.0f), c.amplitude, 1.0f, 360.0f, c.lengthScale, c.lengthMask < 0 ? nullptr : &lengths);

        // The green plane is 255 - red, so its means are the same sums from the other end.
        const int* sampled = c.expected;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
            {
                EXPECT_EQ ((int) planes (x, y, 0, 0), sampled[x]) << x << " amplitude " << c.amplitude << " scale " << c.lengthScale;
                EXPECT_TRUE (std::abs ((int) planes (x, y, 0, 1) - (255 - sampled[x])) <= 1) << x;
                EXPECT_EQ ((int) planes (x, y, 0, 2), 70);
            }
    }
}
