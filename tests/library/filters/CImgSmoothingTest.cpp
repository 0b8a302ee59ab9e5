#include "library/filters/AnisotropicSmoothing.h"
#include "library/filters/CImgBridge.h"
#include "library/filters/MedianFilters.h"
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

namespace
{
// The recipes of the pipelines, step by step from CImg's own calls with the settings
// the pipelines are defined by; a setting changed in a pipeline shows as other bytes.
CImgBytes planeOf (const SxImageAlphaByte& m)
{
    CImgBytes plane;
    cimgFromAlpha (plane, &m);
    return plane;
}

CImgFloats tensorsOf (const CImgFloats& planes, float alpha, float sigma)
{
    CImgFloats field;
    diffusionTensorsOf (field, planes, alpha, sigma);
    return field;
}

// Estimated on the proxy of frame 1000, times the picture scale, back at full size.
CImgFloats proxyField (const CImgBytes& image, float sigma, float alpha)
{
    const int w = image.width(), h = image.height();
    const auto proxy = proxySizeForFrame (w, h, 1000);
    CImgFloats work (image, false);
    work.resize (proxy.width, proxy.height, -100, -100, 1, 0);
    auto field = tensorsOf (work, alpha, sigma + 1.0f);
    field *= pictureScale (w, h);
    field.resize (w, h, -100, -100, 1, 0);
    return field;
}

void along (CImgBytes& image, const CImgFloats& field, float amplitude, float dl, float da, float precision)
{
    image.blur_anisotropic (field, amplitude, dl, da, precision, 0, true);
}

std::vector<std::uint8_t> bytesOfPlane (const CImgBytes& plane)
{
    return { plane.data(), plane.data() + plane.size() };
}

Mask stripesMask (int w, int h, unsigned seed)
{
    auto m = std::make_unique<SxImageAlphaByte> (w, h);
    const auto v = noisyStripes (w, h, seed);
    std::copy (v.begin(), v.end(), m->getData());
    return m;
}
} // namespace

TEST (AnisotropicSmoothing, EachPipelineFollowsItsOwnSettings)
{
    const int w = 40, h = 30;
    const auto source = stripesMask (w, h, 12);

    // The three styles: amplitude 30, dl 2, and their angular steps and precisions;
    // the field at full size (the mask is narrower than the proxy), recomputed before
    // each later pass.
    const struct
    {
        int style;
        float da, precision;
    } styles[] = { { 0, 130.0f, 0.65f }, { 1, 95.0f, 1.1f }, { 2, 70.0f, 1.1f }, { 5, 130.0f, 0.65f } };
    std::vector<std::vector<std::uint8_t>> byStyle;
    for (const auto& s : styles)
    {
        auto image = planeOf (*source);
        for (int pass = 0; pass < 2; ++pass)
            along (image, tensorsOf (CImgFloats (image, false), 0.0f, 2.0f), 30.0f, 2.0f, s.da, s.precision);

        SxImageAlphaByte mask (*source);
        smoothMaskAnisotropic (&mask, 1.0f, 1.0f, false, s.style, 2);
        EXPECT_EQ (bytesOf (mask), bytesOfPlane (image)) << "style " << s.style;
        byStyle.push_back (bytesOf (mask));
    }
    EXPECT_NE (byStyle[0], byStyle[1]);
    EXPECT_NE (byStyle[0], byStyle[2]);
    EXPECT_NE (byStyle[1], byStyle[2]);

    // The field from the proxy comes times the picture scale: at 1024 pixels it is 1, and
    // the later pipelines are felt.
    const int wide = 1024, high = 10;
    const auto long1024 = stripesMask (wide, high, 14);

    // Sharpened: (u + 1) / 2 truncates to a median of radius 1, a blur of 0.3 u, the
    // inverse-diffusion sharpening of amplitude 4000, the field of that on the proxy, the
    // same again from the mask, one pass of 30, 0.8, 30, 1.1; then optionally equalised.
    for (const bool equalize : { false, true })
    {
        const float u = pictureScale (wide, high);
        SxImageAlphaByte medianed (wide, high);
        medianFilterAlpha (long1024.get(), &medianed, 1);
        const auto sharpened = [&]
        {
            auto image = planeOf (medianed);
            image.blur (0.3f * u, 0.3f * u, 0.0f, 1, false);
            image.sharpen (4000.0f, false, 1.0f, 0.0f, 0.0f);
            return image;
        };
        const auto field = proxyField (sharpened(), 1.0f, 0.0f);
        auto image = sharpened();
        along (image, field, 30.0f, 0.8f, 30.0f, 1.1f);
        if (equalize)
            image.equalize (256).normalize (0, 255);

        SxImageAlphaByte mask (*long1024);
        smoothMaskSharpened (&mask, 1.0f, equalize);
        EXPECT_EQ (bytesOf (mask), bytesOfPlane (image)) << "equalize " << equalize;
        EXPECT_NE (bytesOf (mask), bytesOf (*long1024));
    }

    // Passes: one of 30, 1.1, 75, 1.1, then the later ones of 30, 2, 135, 0.65, all on
    // one field from the proxy with the given alpha.
    {
        auto image = planeOf (*long1024);
        const auto field = proxyField (image, 1.0f, 0.5f);
        along (image, field, 30.0f, 1.1f, 75.0f, 1.1f);
        along (image, field, 30.0f, 2.0f, 135.0f, 0.65f);
        along (image, field, 30.0f, 2.0f, 135.0f, 0.65f);

        SxImageAlphaByte mask (*long1024);
        smoothMaskAnisotropicPasses (&mask, 1.0f, 0.5f, 3);
        EXPECT_EQ (bytesOf (mask), bytesOfPlane (image));
        EXPECT_NE (bytesOf (mask), bytesOf (*long1024));
    }

    // The picture: amplitude 60, dl 0.8, da 30, precision 1.1 on the field of red, green
    // and blue, alpha kept.
    {
        auto picture = randomPicture (wide, high, 13);
        for (int y = 0; y < high; ++y)
            for (int x = 0; x < wide; ++x)
            {
                auto& p = picture->getLinePointer (y)[x];
                p.r = long1024->getValue (x, y);
                p.b = (std::uint8_t) (255 - p.r);
            }
        const auto original = copyOf (*picture);
        CImgBytes planes;
        cimgFromRgba (planes, picture.get());
        const auto field = proxyField (planes, 1.0f, 0.5f);
        along (planes, field, 60.0f, 0.8f, 30.0f, 1.1f);
        along (planes, field, 60.0f, 0.8f, 30.0f, 1.1f);
        auto expected = copyOf (*picture);
        rgbaFromCimg (planes, expected.get());

        smoothRgbaAnisotropic (picture.get(), 1.0f, 0.5f, 2);
        EXPECT_TRUE (samePixels (*picture, *expected));
        EXPECT_FALSE (samePixels (*picture, *original));
    }
}

TEST (TensorDiffusion, OwnFieldsComeFromTheirFramesAndSettings)
{
    // The grey field: alpha u and sigma 1.1 u at full size, on values 0..255. At 2048
    // pixels u is 2, so the pre-blur (2) and the field's blur (2.2) are both felt.
    SxImageAlphaByte grey (2048, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2048; ++x)
            grey.setValue ((std::uint8_t) ((x / 5 + y) % 3 == 0 ? 40 : 180 + (x * 7) % 50), x, y);
    CImgFloats field;
    tensorFieldFromGrey (field, &grey);
    const auto planes = CImgFloats (planeOf (grey), false);
    const auto expected = tensorsOf (planes, 2.0f, 2.2f), swapped = tensorsOf (planes, 2.2f, 2.0f);
    ASSERT_EQ (field.size(), expected.size());
    EXPECT_TRUE (std::equal (field.begin(), field.end(), expected.begin()));
    EXPECT_FALSE (std::equal (swapped.begin(), swapped.end(), expected.begin()));

    // Without a field the mask's own comes from the proxy of frame 700 (longer side 701),
    // with alpha 1.1 and sigma 1.1, times width / proxy width, back at full size.
    const auto mask = stripesMask (48, 32, 5);
    const auto proxy = proxySizeForFrame (48, 32, 700);
    ASSERT_EQ (proxy.width, 701);
    CImgFloats work (planeOf (*mask), false);
    work.resize (proxy.width, proxy.height, -100, -100, 1, 0);
    auto own = tensorsOf (work, 1.1f, 1.1f);
    own *= 48.0f / (float) proxy.width;
    own.resize (48, 32, -100, -100, 1, 0);

    // 12 x 10 x 48 / 1024 = 5.6: six iterations.
    SxImageAlphaByte diffused (*mask), byField (*mask);
    tensorDiffuseAlpha (&diffused, 10.0f, nullptr);
    tensorDiffuseAlpha (&byField, 10.0f, &own);
    EXPECT_EQ (bytesOf (diffused), bytesOf (byField));
    EXPECT_NE (bytesOf (diffused), bytesOf (*mask));
}

TEST (DiffusionTensors, AreCImgsForwardBackwardTensorsBlurredAndMappedAsItDoes)
{
    // CImg's diffusion tensors of sharpness 0 and anisotropy 1 (without the square root),
    // but on the forward/backward structure tensors: the planes blurred by alpha and
    // stretched to 0..255, their tensors summed over the channels and blurred by sigma,
    // each mapped through its eigenvalues.
    const auto expectedTensors = [] (const CImgFloats& planes, float alpha, float sigma)
    {
        CImgFloats image (planes);
        image.blur (alpha, 1, false).normalize (0.0f, 255.0f);
        CImgFloats tensors = image.get_structure_tensors (true);
        tensors.blur (sigma, 1, false);

        const float sharpness = 1e-5f, anisotropy = 1.0f;
        const float power1 = sharpness, power2 = power1 / (1e-7f + 1 - anisotropy);
        CImgFloats field (tensors.width(), tensors.height(), 1, 3);
        CImgFloats val (2), vec (2, 2);
        cimg_forXY (tensors, x, y)
        {
            tensors.get_tensor_at ((unsigned) x, (unsigned) y).symmetric_eigen (val, vec);
            const float l1 = std::max (0.0f, val[1]), l2 = std::max (0.0f, val[0]);
            const float ux = vec (1, 0), uy = vec (1, 1), vx = vec (0, 0), vy = vec (0, 1);
            const auto n1 = (float) std::pow (1 + l1 + l2, -power1), n2 = (float) std::pow (1 + l1 + l2, -power2);
            field (x, y, 0, 0) = n1 * ux * ux + n2 * vx * vx;
            field (x, y, 0, 1) = n1 * ux * uy + n2 * vx * vy;
            field (x, y, 0, 2) = n1 * uy * uy + n2 * vy * vy;
        }
        return field;
    };
    const auto largestDifference = [] (const CImgFloats& a, const CImgFloats& b)
    {
        float most = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i)
            most = std::max (most, std::abs (a[i] - b[i]));
        return most;
    };

    // Three planes of stripes, each its own: the channels' tensors are summed.
    const int w = 24, h = 18;
    CImgFloats planes (w, h, 1, 3);
    for (int c = 0; c < 3; ++c)
    {
        const auto stripes = noisyStripes (w, h, 30u + (unsigned) c);
        cimg_forXY (planes, x, y) planes (x, y, 0, c) = (float) stripes[(std::size_t) (y * w + x)];
    }

    for (const auto& [alpha, sigma] : { std::pair { 0.0f, 1.3f }, std::pair { 0.7f, 1.3f }, std::pair { 1.6f, 0.4f } })
    {
        SCOPED_TRACE (testing::Message() << "alpha " << alpha << ", sigma " << sigma);
        const auto field = tensorsOf (planes, alpha, sigma);
        ASSERT_EQ (field.size(), (std::size_t) w * h * 3);
        EXPECT_LE (largestDifference (field, expectedTensors (planes, alpha, sigma)), 1e-6f);

        // The picture is one on which each setting shows.
        EXPECT_GT (largestDifference (field, expectedTensors (planes, alpha, sigma * 0.5f)), 1e-3f);
        EXPECT_GT (largestDifference (field, expectedTensors (planes, alpha + 0.5f, sigma)), 1e-3f);
    }
}

TEST (LineIntegral, AZeroDirectionStillSamplesItsOwnPixel)
{
    // A zero field stores the direction (128, 128), which decodes to 0: only the 0.00001
    // under the root gives such a pixel a length, so it samples itself once per angle
    // and keeps trunc (v / (360 / angleStep)) per angle, instead of receiving nothing.
    const auto source = randomPicture (9, 5, 17, true);
    for (const float angleStep : { 360.0f, 90.0f })
    {
        auto picture = copyOf (*source);
        const auto zero = constantField (9, 5, 0.0f, 0.0f, 0.0f);
        lineIntegralSmoothRgba (picture.get(), 2.0f, 1.0f, angleStep, 1.0f, &zero, nullptr);
        const int angles = (int) (360.0f / angleStep);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
            {
                const auto s = source->getPixel (x, y), p = picture->getPixel (x, y);
                ASSERT_EQ (p, SxRgbaPixel (s.a, (std::uint8_t) (angles * (s.r / angles)), (std::uint8_t) (angles * (s.g / angles)), (std::uint8_t) (angles * (s.b / angles))))
                    << x << "," << y << " at " << angleStep;
            }
    }
}
