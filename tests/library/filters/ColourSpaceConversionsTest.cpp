/*
 * Checks colour conversions at three levels: single float colours, single integer colours, and
 * whole pictures. The float tests pass function pointers through one helper, which lets a table
 * pair any forward conversion with its inverse and compare the result against fixed points or the
 * starting colour. The integer tests overwrite their arguments, so they work on copies of the
 * table rows. The picture tests use the per-colour functions as the reference for the picture
 * functions, which ties the two together: a change in the arithmetic of one has to be made in the
 * other as well.
 */
#include "library/filters/ColourSpaceConversions.h"

#include "FilterTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

using namespace corvane;
using namespace corvane::test;

namespace
{
using Conversion = void (*) (float&, float&, float&, float, float, float) noexcept;

// Three channels in the order the conversion takes or returns them. It is an aggregate so that the
// tables below can brace-initialise it, and the members carry no colour-space meaning because the
// same type holds RGB, hue triples and L*a*b*.
struct Triple
{
    float a, b, c;
};

// The results go into a separate Triple, so the references a conversion writes through never
// overlap its inputs. Returning by value lets the round-trip test nest one call inside another.
Triple convert (Conversion f, Triple in)
{
    Triple out {};
    f (out.a, out.b, out.c, in.a, in.b, in.c);
    return out;
}

// A tolerance of 0 is legal here and demands an exact match, since EXPECT_NEAR accepts a
// difference equal to its bound.
void expectNear (Triple actual, Triple expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR (actual.a, expected.a, tolerance) << what;
    EXPECT_NEAR (actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR (actual.c, expected.c, tolerance) << what;
}

} // namespace

TEST (FloatColourConversions, FixedPoints)
{
    const struct
    {
        const char* name;
        Conversion f;
        Triple in, out;
        // Absolute, and applied alike to the three channels, so it has to suit the largest of
        // them: a hue of 330 carries a coarser float step than a saturation of 1. Rows with 0 must
        // match exactly.
        float tolerance;
    } cases[] = {
        { "yuv red", rgbToYuv, { 1, 0, 0 }, { 0.299f, -0.147f, 0.615f }, 1e-6f },
        { "studio white", rgbToYcbcr, { 1, 1, 1 }, { 235, 128, 128 }, 1e-4f },
        { "studio black", rgbToYcbcr, { 0, 0, 0 }, { 16, 128, 128 }, 0 },
        { "jpeg black", rgbToJpegYcbcr, { 0, 0, 0 }, { 0, 0.5f, 0.5f }, 0 },
        { "ypbpr blue", rgbToYpbpr, { 0, 0, 1 }, { 0.114f, 0.5f, -0.081312f }, 1e-6f },
        { "ydbdr blue", rgbToYdbdr, { 0, 0, 1 }, { 0.114f, 1.333f, 0.217f }, 1e-6f },
        { "yiq green", rgbToYiq, { 0, 1, 0 }, { 0.587f, -0.274453f, -0.522591f }, 1e-6f },
        { "cat02 of equal xyz", xyzToCat02Lms, { 1, 1, 1 }, { 1, 1, 1 }, 1e-6f },
        { "hsv black", rgbToHsv, { 0, 0, 0 }, { 0, 0, 0 }, 0 },
        { "hsl black", rgbToHsl, { 0, 0, 0 }, { 0, 0, 0 }, 0 },
        { "hsi black", rgbToHsi, { 0, 0, 0 }, { 0, 0, 0 }, 0 },
        { "hsv dull red", rgbToHsv, { 0.5f, 0.25f, 0.25f }, { 0, 0.5f, 0.5f }, 1e-6f },
        { "hsv green", rgbToHsv, { 0, 1, 0 }, { 120, 1, 1 }, 1e-5f },
        { "hsv magenta side", rgbToHsv, { 1, 0, 0.5f }, { 330, 1, 1 }, 1e-4f },
        { "hsl red", rgbToHsl, { 1, 0, 0 }, { 0, 1, 0.5f }, 1e-6f },
        { "hsl light blue", rgbToHsl, { 0.5f, 0.5f, 1 }, { 240, 1, 0.75f }, 1e-4f },
        { "hsi green", rgbToHsi, { 0, 1, 0 }, { 120, 1, 1.0f / 3.0f }, 1e-4f },
        { "hsi red", rgbToHsi, { 1, 0, 0 }, { 0, 1, 1.0f / 3.0f }, 1e-6f },
        // The hue wraps into 0 .. 360 first: 360 is sextant 0, -60 sextant 5.
        { "hsv hue 360", hsvToRgb, { 360, 1, 1 }, { 1, 0, 0 }, 1e-6f },
        { "hsv hue -60", hsvToRgb, { -60, 1, 1 }, { 1, 0, 1 }, 1e-6f },
        { "hsl hue 720", hslToRgb, { 720, 1, 0.5f }, { 1, 0, 0 }, 1e-6f },
        { "lab black", rgbToLab, { 0, 0, 0 }, { 0, 0, 0 }, 1e-6f },
        { "lab white", rgbToLab, { 1, 1, 1 }, { 99.9983f, 0.0099f, -0.0166f }, 1e-4f },
        { "lab red", rgbToLab, { 1, 0, 0 }, { 53.23139f, 80.11626f, 67.21879f }, 1e-3f },
        { "lch red", rgbToLch, { 1, 0, 0 }, { 53.23139f, 104.58002f, 39.99717f }, 1e-3f },
        { "luv red", rgbToLuv, { 1, 0, 0 }, { 53.23139f, 175.06377f, 37.74361f }, 2e-3f },
        { "luv at L* 0", luvToXyz, { 0, 20, 30 }, { 0, 0, 0 }, 0 },
    };

    for (const auto& c : cases)
        expectNear (convert (c.f, c.in), c.out, c.tolerance, c.name);
}

TEST (FloatColourConversions, HsiHueIsPositiveDegrees)
{
    // atan2 of a negative angle gets 360 added.
    float h, s, i;
    // Red 1 with blue 0.5 lies on the magenta side of red, about 30 degrees before it. Without the
    // added 360 the hue would be near -30 and miss the lower bound; with it the hue is near 330.
    rgbToHsi (h, s, i, 1.0f, 0.0f, 0.5f);
    EXPECT_GT (h, 300.0f);
    EXPECT_LT (h, 360.0f);
}

TEST (FloatColourConversions, RoundTripsOverAGrid)
{
    // Pairs with exact inverses come back within 1e-5; the way back through xyzToRgb uses
    // its four-digit matrix, which is only close to the inverse of rgbToXyz.
    const struct
    {
        const char* name;
        Conversion forward, inverse;
        // The first grid value, shared by the three channels, and the largest error allowed on any
        // one of them. The last grid value is 1 for every pair.
        float low, tolerance;
    } pairs[] = {
        { "yuv", rgbToYuv, yuvToRgb, 0, 1e-5f },
        { "ycbcr", rgbToYcbcr, ycbcrToRgb, 0, 1e-5f },
        { "jpeg ycbcr", rgbToJpegYcbcr, jpegYcbcrToRgb, 0, 1e-5f },
        { "ypbpr", rgbToYpbpr, ypbprToRgb, 0, 1e-5f },
        { "ydbdr", rgbToYdbdr, ydbdrToRgb, 0, 1e-5f },
        { "yiq", rgbToYiq, yiqToRgb, 0, 1e-5f },
        { "hsv", rgbToHsv, hsvToRgb, 0, 1e-5f },
        { "hsl", rgbToHsl, hslToRgb, 0, 1e-5f },
        { "hsi", rgbToHsi, hsiToRgb, 0, 1e-5f },
        { "lab from xyz", xyzToLab, labToXyz, 0, 1e-5f },
        { "lch from xyz", xyzToLch, lchToXyz, 0, 1e-5f },
        { "cat02", xyzToCat02Lms, cat02LmsToXyz, 0, 1e-5f },
        // Y = 0 keeps no chromaticity, so the grid starts above it.
        { "luv from xyz", xyzToLuv, luvToXyz, 0.05f, 1e-5f },
        { "xyz", rgbToXyz, xyzToRgb, 0, 2e-3f },
        { "lab", rgbToLab, labToRgb, 0, 2e-3f },
        { "luv", rgbToLuv, luvToRgb, 0, 2e-3f },
        { "lch", rgbToLch, lchToRgb, 0, 2e-3f },
        { "cat02 from rgb", rgbToCat02Lms, cat02LmsToRgb, 0, 2e-3f },
    };

    for (const auto& pair : pairs)
    {
        // Only the largest error over the 11 x 11 x 11 grid is asserted, with the colour it came
        // from, so a failing pair gives one message instead of up to 1331.
        float worst = 0.0f;
        Triple worstAt {};

        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j)
                for (int k = 0; k <= 10; ++k)
                {
                    // Spreads 0 .. 10 evenly over low .. 1. With low = 0.05, n = 0 gives 0.05, n =
                    // 5 gives 0.525 and n = 10 gives 1.
                    const auto step = [&] (int n)
                    { return pair.low + (1.0f - pair.low) * (float) n / 10.0f; };
                    const Triple in { step (i), step (j), step (k) };
                    const auto back = convert (pair.inverse, convert (pair.forward, in));
                    const float error = std::max ({ std::abs (back.a - in.a), std::abs (back.b - in.b), std::abs (back.c - in.c) });

                    if (! (error <= worst))
                    {
                        worst = error;
                        worstAt = in;
                    }
                }

        EXPECT_LE (worst, pair.tolerance) << pair.name << " at " << worstAt.a << ", " << worstAt.b << ", " << worstAt.c;
    }
}

TEST (FloatColourConversions, OutOfGamutIsLiftedNotClipped)
{
    // X, Y, Z whose linear red is about -0.494.
    const float x = 0.1f, y = 0.5f, z = 0.1f;
    // The linear channels worked out independently in double: about -0.494 for red, 0.845 for
    // green and 0.009 for blue. The expected results below are built from these, so the
    // coefficients must stay equal to the ones xyzToRgb uses.
    const double lr = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double lg = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double lb = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    // The rest of the test only means something when red is negative; a changed x, y or z that
    // brought it into gamut would stop here.
    ASSERT_LT (lr, 0.0);

    // Only the power segment of the sRGB curve is written out. That is enough because both values
    // passed in, about 1.340 and 0.504, lie far above the short linear segment near black.
    const auto encode = [] (double t)
    { return (float) (1.055 * std::pow (t, 0.4166666567325592) - 0.055); };

    float r, g, b;
    // The negative red is subtracted from all three channels, which puts red at exactly 0 and
    // raises the others by 0.494. Green becomes 1.340 and encodes to about 1.137, blue becomes
    // 0.504 and encodes to about 0.738. Clipping red alone would leave green and blue at their
    // unlifted values.
    xyzToRgb (r, g, b, x, y, z);
    EXPECT_EQ (r, 0.0f);
    EXPECT_FLOAT_EQ (g, encode (lg - lr));
    EXPECT_FLOAT_EQ (b, encode (lb - lr));
    EXPECT_GT (g, 1.0f);

    // The byte picture shows the channel above 1 as 255.
    SxImageRgbaFloat lab (1, 1);
    // In a float L*a*b* pixel v[0] holds alpha on the 0 .. 255 scale and v[1] to v[3] hold L*, a*
    // and b*. That is why 200.0 comes back below as the alpha byte 200.
    auto& pixel = lab.getLinePointer (0)[0];
    pixel.v[0] = 200.0f;
    xyzToLab (pixel.v[1], pixel.v[2], pixel.v[3], x, y, z);

    SxImageRgbaBytes out (1, 1);
    labFloatImageToRgba (&out, &lab);
    EXPECT_EQ (out.getPixel (0, 0).a, 200);
    EXPECT_EQ (out.getPixel (0, 0).r, 0);
    EXPECT_EQ (out.getPixel (0, 0).g, 255);
}

// Hue is in whole degrees, saturation and value in 0 .. 255. For 50, 100, 200 the largest channel
// is 200 and the spread 150, so saturation is 150 x 255 / 200 = 191 and hue is 240 + 60 x (50 -
// 100) / 150 = 220.
TEST (IntColourConversions, HsvTable)
{
    const struct
    {
        int in[3], out[3];
    } toHsv[] = {
        { { 255, 0, 0 }, { 0, 255, 255 } },
        { { 0, 0, 255 }, { 240, 255, 255 } },
        { { 128, 128, 128 }, { 0, 0, 128 } },
        { { 0, 0, 0 }, { 0, 0, 0 } },
        { { 255, 0, 1 }, { 0, 255, 255 } }, // 359.76 rounds to 360, which is 0
        { { 50, 100, 200 }, { 220, 191, 200 } },
    };

    for (const auto& c : toHsv)
    {
        // The conversion overwrites its arguments, so it gets copies and the table row stays
        // intact for the failure message.
        int a = c.in[0], b = c.in[1], d = c.in[2];
        rgbToHsvInts (a, b, d);
        EXPECT_EQ (a, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ (b, c.out[1]);
        EXPECT_EQ (d, c.out[2]);
    }

    // A hue of 360 is accepted as 0, but unlike the float hsvToRgb this one does not wrap other
    // hues: 400 and -30 must leave all three ints as they were. With saturation 0 the hue has no
    // effect, so 120, 0, 77 is plain grey 77.
    const struct
    {
        int in[3], out[3];
    } toRgb[] = {
        { { 0, 255, 255 }, { 255, 0, 0 } },
        { { 360, 255, 255 }, { 255, 0, 0 } },
        { { 240, 255, 255 }, { 0, 0, 255 } },
        { { 120, 0, 77 }, { 77, 77, 77 } },
        { { 220, 191, 200 }, { 50, 100, 200 } },
        { { 400, 255, 255 }, { 400, 255, 255 } }, // sextant 6: left alone
        { { -30, 255, 255 }, { -30, 255, 255 } },
    };

    for (const auto& c : toRgb)
    {
        int a = c.in[0], b = c.in[1], d = c.in[2];
        hsvIntsToRgb (a, b, d);
        EXPECT_EQ (a, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ (b, c.out[1]);
        EXPECT_EQ (d, c.out[2]);
    }
}

// Here the second int is saturation and the third lightness, both in 0 .. 255. Pure red has
// lightness (255 + 0) / 2 = 127.5, stored as 128, so the half goes up. For 255, 0, 128 the hue is
// 360 - 60 x 128 / 255 = 329.9, stored as 330.
TEST (IntColourConversions, HslDegreesTable)
{
    const struct
    {
        int in[3], out[3];
    } toHsl[] = {
        { { 255, 0, 0 }, { 0, 255, 128 } },
        { { 0, 255, 0 }, { 120, 255, 128 } },
        { { 100, 100, 100 }, { 0, 0, 100 } },
        { { 255, 128, 128 }, { 0, 253, 192 } },
        { { 255, 0, 128 }, { 330, 255, 128 } },
    };

    for (const auto& c : toHsl)
    {
        int a = c.in[0], b = c.in[1], d = c.in[2];
        rgbToHslDegreeInts (a, b, d);
        EXPECT_EQ (a, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ (b, c.out[1]);
        EXPECT_EQ (d, c.out[2]);
    }

    // The way back is not an exact inverse: red was coded as 0, 255, 128 above and decodes to 255,
    // 1, 1 because the lightness had been rounded up. For 120, 255, 64 the high channel is 2 x 64
    // = 128 and the low ones are 0.
    const struct
    {
        int in[3], out[3];
    } toRgb[] = {
        { { 0, 0, 90 }, { 90, 90, 90 } },
        // m1 = 128 / 127.5 - 1 leaves 1 in the two low channels.
        { { 0, 255, 128 }, { 255, 1, 1 } },
        { { 120, 255, 64 }, { 0, 128, 0 } },
    };

    for (const auto& c : toRgb)
    {
        int a = c.in[0], b = c.in[1], d = c.in[2];
        hslDegreeIntsToRgb (a, b, d);
        EXPECT_EQ (a, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ (b, c.out[1]);
        EXPECT_EQ (d, c.out[2]);
    }
}

TEST (IntColourConversions, CmykTable)
{
    // Each colour int is the complement of the ink scaled by what black leaves: for ink 100 and
    // black 128 that is (255 - 100) x (255 - 128) / 255 = 77, and for ink 0 it is 127.
    const struct
    {
        int in[4], out[4];
    } toRgb[] = {
        { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } },
        { { 255, 0, 0, 0 }, { 0, 255, 255, 0 } },
        { { 100, 0, 255, 128 }, { 77, 127, 0, 128 } },
    };

    for (const auto& c : toRgb)
    {
        int v[4] = { c.in[0], c.in[1], c.in[2], c.in[3] };
        cmykIntsToRgb (v[0], v[1], v[2], v[3]);
        EXPECT_EQ (v[0], c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3];
        EXPECT_EQ (v[1], c.out[1]);
        EXPECT_EQ (v[2], c.out[2]);
    }

    // The fourth int is a percentage on the way in and the black ink on the way out. For 0, 100,
    // 200 at 50 the complements are 255, 155, 55; half of the smallest, cut to 27, becomes black,
    // and the rest is stretched over what remains: (155 - 27) x 255 / (255 - 27) = 143. At 0
    // percent the complements come out unchanged.
    const struct
    {
        int in[4], out[4];
    } toCmyk[] = {
        { { 255, 0, 0, 0 }, { 0, 255, 255, 0 } },
        { { 10, 20, 30, 0 }, { 245, 235, 225, 0 } },
        { { 100, 100, 100, 100 }, { 0, 0, 0, 155 } },
        { { 0, 100, 200, 50 }, { 254, 143, 31, 27 } },
        { { 0, 100, 200, 500 }, { 254, 127, 0, 55 } }, // pull-out clamped to 100
    };

    for (const auto& c : toCmyk)
    {
        int v[4] = { c.in[0], c.in[1], c.in[2], c.in[3] };
        rgbToCmykInts (v[0], v[1], v[2], v[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (v[i], c.out[i]) << i << ": " << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3];
    }
}

TEST (LabPictures, TablePathMatchesThePerColourConversion)
{
    // Of the 1261 random pixels the loop below replaces the first 256, which fill rows 0 and 1 and
    // part of row 2. Blue runs downwards while red and green run upwards, so each channel still
    // takes all 256 values.
    auto picture = randomPicture (97, 13, 23);

    // Every grey level too, so that each byte of the linearisation table is read.
    for (int v = 0; v < 256; ++v)
        picture->setPixel ({ (std::uint8_t) v, (std::uint8_t) v, (std::uint8_t) (255 - v), (std::uint8_t) v }, v % 97, v / 97);

    SxImageRgbaFloat lab (97, 13);
    SxImageRgbaBytes labBytes (97, 13);
    rgbaImageToLabFloat (picture.get(), &lab);
    rgbaImageToLabBytes (picture.get(), &labBytes);

    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 97; ++x)
        {
            const auto p = picture->getPixel (x, y);
            float l, a, b;
            // The comparison below is for equal floats, not near ones, so the picture path must
            // produce the same bits as this call. Dividing by 255 in float is part of that
            // agreement.
            rgbToLab (l, a, b, (float) p.r / 255.0f, (float) p.g / 255.0f, (float) p.b / 255.0f);

            const auto& f = lab.getLinePointer (y)[x];
            ASSERT_EQ (f.v[0], (float) p.a);
            ASSERT_EQ (f.v[1], l) << x << "," << y;
            ASSERT_EQ (f.v[2], a);
            ASSERT_EQ (f.v[3], b);

            const auto coded = labBytes.getPixel (x, y);
            // The byte form keeps L* in red, a* in green and b* in blue, and cuts the fraction off
            // instead of rounding. For pure red, L* 53.231 gives 135, a* 80.116 gives 208 and b*
            // 67.219 gives 195.
            ASSERT_EQ (coded.r, (int) std::clamp ((double) l * 2.55, 0.0, 255.0));
            ASSERT_EQ (coded.g, (int) std::clamp ((double) a + 128.0, 0.0, 255.0));
            ASSERT_EQ (coded.b, (int) std::clamp ((double) b + 128.0, 0.0, 255.0));

            SxImageRgbaFloat::Pixel single;
            // A marker outside the alpha range: colourToLabPixel fills only the three colour
            // floats and must leave v[0] to its caller.
            single.v[0] = -1.0f;
            colourToLabPixel (p.toWord(), single);
            ASSERT_EQ (single.v[0], -1.0f);
            ASSERT_EQ (single.v[1], l);
            ASSERT_EQ (single.v[3], b);
        }
}

TEST (LabPictures, RoundTripsKeepColours)
{
    auto picture = randomPicture (61, 47, 5);
    // Needed because the way back writes into picture, leaving this copy as the only record of the
    // starting colours.
    auto original = copyOf (*picture);

    // Float L*a*b* loses at most the truncation of the way back.
    SxImageRgbaFloat lab (61, 47);
    rgbaImageToLabFloat (picture.get(), &lab);
    labFloatImageToRgba (picture.get(), &lab);

    // Byte-coded L*a*b* decodes as L* = byte / 2.55, a* and b* = byte - 128; near the
    // gamut's edge the lift of a negative channel moves all three, so the way back is
    // compared with the float conversion of the decoded values.
    auto coded = copyOf (*original);
    // Source and target are the same picture here and in the decoding below, so in-place use is
    // covered too. The coded bytes are copied in between, before decoding overwrites them.
    rgbaImageToLabBytes (coded.get(), coded.get());
    auto lab8 = copyOf (*coded);
    labBytesImageToRgba (coded.get(), coded.get());

    int worstFloat = 0;

    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 61; ++x)
        {
            const auto o = original->getPixel (x, y), f = picture->getPixel (x, y), b = coded->getPixel (x, y);
            ASSERT_EQ (f.a, o.a);
            worstFloat = std::max ({ worstFloat, std::abs (f.r - o.r), std::abs (f.g - o.g), std::abs (f.b - o.b) });

            const auto l = lab8->getPixel (x, y);
            float r, g, bl;
            labToRgb (r, g, bl, (float) (l.r / 2.55), (float) (l.g - 128), (float) (l.b - 128));
            // Cuts the fraction off as the picture function does. Rounding here would make the
            // exact comparison below fail for many pixels.
            const auto byte = [] (float v)
            { return (int) std::clamp ((double) v * 255.0, 0.0, 255.0); };
            ASSERT_EQ (b, SxRgbaPixel (o.a, (std::uint8_t) byte (r), (std::uint8_t) byte (g), (std::uint8_t) byte (bl))) << x << "," << y;
        }

    // A channel that returns a hair under its old value drops to the next byte when cut, for
    // example 119.999 to 119, hence one level of slack.
    EXPECT_LE (worstFloat, 1);

    // A grey comes back within the coding's steps.
    SxImageRgbaBytes grey (1, 1);
    grey.setPixel ({ 9, 120, 120, 120 }, 0, 0);
    rgbaImageToLabBytes (&grey, &grey);
    labBytesImageToRgba (&grey, &grey);
    EXPECT_NEAR (grey.getPixel (0, 0).g, 120, 2);
    EXPECT_EQ (grey.getPixel (0, 0).a, 9);

    // The random colours are read directly as L*a*b* codes, which works because any three bytes
    // decode to some colour, many of them out of gamut.
    expectSameOnOneThread (*original, [] (SxImageRgbaBytes& p)
                           { labBytesImageToRgba (&p, &p); });
}

// The byte is L* x 2.55 with the fraction cut off, so 50 gives 127 and not 128. Values outside 0
// .. 100 are held at the ends, and NaN must become 0.
TEST (LabPictures, LightnessAndMaskBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float lightness;
        int byte;
    } cases[] = { { 0, 0 }, { 50, 127 }, { 100, 255 }, { -5, 0 }, { 150, 255 }, { nan, 0 }, { 1.0e30f, 255 } };

    SxImageRgbaFloat lab (std::size (cases), 1);
    for (std::size_t i = 0; i < std::size (cases); ++i)
        lab.getLinePointer (0)[i].v[1] = cases[i].lightness;

    SxImageAlphaByte mask ((int) std::size (cases), 1);
    lightnessToAlpha (&lab, &mask);

    for (std::size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (mask.getLinePointer (0)[i], cases[i].byte) << cases[i].lightness;

    // Back into L*: value / 255 x 100; the other floats stay.
    mask.getLinePointer (0)[0] = 51;
    lab.getLinePointer (0)[0].v[2] = 7.0f;
    alphaToLightness (&lab, &mask);
    EXPECT_FLOAT_EQ (lab.getLinePointer (0)[0].v[1], 20.0f);
    EXPECT_EQ (lab.getLinePointer (0)[0].v[2], 7.0f);
    // Entry 2 still holds the byte 255 written for L* 100 by the first conversion, so this check
    // depends on the order of the cases.
    EXPECT_FLOAT_EQ (lab.getLinePointer (0)[2].v[1], 100.0f);
}

TEST (LabPictures, PixelBytes)
{
    SxImageRgbaBytes picture (3, 2);
    const std::uint8_t written[4] = { 1, 2, 3, 4 };
    setPixelBytes (&picture, written, 2, 1);
    EXPECT_EQ (picture.getPixel (2, 1), SxRgbaPixel (1, 2, 3, 4));

    // Filled with 9 so that bytes the call failed to write would show up.
    std::uint8_t read[4] = { 9, 9, 9, 9 };
    getPixelBytes (&picture, read, 2, 1);
    EXPECT_EQ (std::vector<int> (read, read + 4), (std::vector<int> { 1, 2, 3, 4 }));

    // Column 3 is the first one past a picture 3 wide. The read must overwrite the 1, 2, 3, 4 left
    // by the previous call with zeros.
    getPixelBytes (&picture, read, 3, 1);
    EXPECT_EQ (std::vector<int> (read, read + 4), (std::vector<int> { 0, 0, 0, 0 }));
}
