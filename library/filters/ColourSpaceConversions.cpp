/*
 * Converts colours between gamma-encoded sRGB and television, cylindrical, CIE and integer spaces,
 * one colour at a time or over whole pictures. The television spaces and CAT02 LMS are a constant
 * matrix with an offset, the cylindrical ones share two hue helpers, and the CIE ones pass through
 * XYZ. The picture functions walk the overlap of source and target row by row and send each pixel
 * through the same L*a*b* code as single colours, with a lookup table for linearising bytes. That
 * table is the only shared state; it is built on first use and only read afterwards.
 */
#include "library/filters/ColourSpaceConversions.h"

#include "library/filters/FilterRows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane
{
namespace
{
    // out = m x (in - offset), every step in double, narrowed when stored.
    struct Matrix
    {
        // Row i holds the weights that give output i, so the rows of a forward matrix read like
        // the written formulas.
        double m[3][3];
        // Kept in the encoded space for both directions: forward() adds it last and apply()
        // subtracts it first, so a pair of matrices carries the same three numbers.
        double offset[3];

        // The inputs arrive by value, so an output may be the same variable as one of the caller's
        // inputs.
        void apply (float& o1, float& o2, float& o3, double i1, double i2, double i3) const noexcept
        {
            i1 -= offset[0];
            i2 -= offset[1];
            i3 -= offset[2];
            o1 = (float) (m[0][0] * i1 + m[0][1] * i2 + m[0][2] * i3);
            o2 = (float) (m[1][0] * i1 + m[1][1] * i2 + m[1][2] * i3);
            o3 = (float) (m[2][0] * i1 + m[2][1] * i2 + m[2][2] * i3);
        }
    };

    // Forward matrices add their offsets after the product.
    void forward (const Matrix& f, float& o1, float& o2, float& o3, double i1, double i2, double i3) noexcept
    {
        // With studioForward, white (1, 1, 1) gives 16 + 65.481 + 128.553 + 24.966 = 235 for the
        // first output, and 128 for the other two because their rows sum to 0.
        o1 = (float) (f.offset[0] + f.m[0][0] * i1 + f.m[0][1] * i2 + f.m[0][2] * i3);
        o2 = (float) (f.offset[1] + f.m[1][0] * i1 + f.m[1][1] * i2 + f.m[1][2] * i3);
        o3 = (float) (f.offset[2] + f.m[2][0] * i1 + f.m[2][1] * i2 + f.m[2][2] * i3);
    }

    // The first row sums to 1 and the other two to 0, so a grey keeps its value as y and has u = v
    // = 0, up to rounding. A changed weight has to keep these sums, and yuvInverse has to change
    // with it.
    constexpr Matrix yuvForward { { { 0.299, 0.587, 0.114 }, { -0.147, -0.289, 0.436 }, { 0.615, -0.515, -0.100 } }, { 0, 0, 0 } };
    // The first column is 1, so with u = v = 0 all three channels equal y.
    constexpr Matrix yuvInverse { { { 1.0, -0.00003945707070708279, 1.139827967171717 },
                                    { 1.0, -0.39461016414141414, -0.5805003156565657 },
                                    { 1.0, 2.0319996843434343, -0.0004813762626262513 } },
                                  { 0, 0, 0 } };

    // Takes channels in 0 .. 1 but gives byte-scaled results: the first output runs 16 .. 235, the
    // other two 128 plus or minus 112.
    constexpr Matrix studioForward { { { 65.481, 128.553, 24.966 }, { -37.797, -74.203, 112.0 }, { 112.0, -93.786, -18.214 } }, { 16, 128, 128 } };
    // The first column is 1 / 219, the inverse of the 16 .. 235 span, so the results are back in 0
    // .. 1.
    constexpr Matrix studioInverse { { { 0.004566210045662101, 1.1808799897946416e-9, 0.006258928969943936 },
                                       { 0.004566210045662101, -0.0015363236860449021, -0.003188110949655707 },
                                       { 0.004566210045662101, 0.007910716233554741, 1.1977497040190077e-8 } },
                                     { 16, 128, 128 } };

    // Shared by the jpeg and ypbpr matrices, which differ only in their offsets; an edit here
    // changes both spaces and needs new jpegInverseRows.
    constexpr double jpegRows[3][3] = { { 0.299, 0.587, 0.114 }, { -0.1687367, -0.331264, 0.5 }, { 0.5, -0.418688, -0.081312 } };
    // The first column is 1 only to about six decimals, so a round trip should be compared with a
    // tolerance and not for equality.
    constexpr double jpegInverseRows[3][3] = { { 0.9999999999991468, -0.0000012188941887145875, 1.401999588656144 },
                                               { 0.9999997591050251, -0.34413567816504304, -0.7141364933164679 },
                                               { 1.0000012404000462, 1.772000066072304, 0.0000021453384174593273 } };
    // The offset of 0.5 puts neutral chroma in the middle, so all three outputs lie in about 0 ..
    // 1 for channels in that range.
    constexpr Matrix jpegForward { { { jpegRows[0][0], jpegRows[0][1], jpegRows[0][2] }, { jpegRows[1][0], jpegRows[1][1], jpegRows[1][2] }, { jpegRows[2][0], jpegRows[2][1], jpegRows[2][2] } }, { 0, 0.5, 0.5 } };
    constexpr Matrix jpegInverse { { { jpegInverseRows[0][0], jpegInverseRows[0][1], jpegInverseRows[0][2] }, { jpegInverseRows[1][0], jpegInverseRows[1][1], jpegInverseRows[1][2] }, { jpegInverseRows[2][0], jpegInverseRows[2][1], jpegInverseRows[2][2] } }, { 0, 0.5, 0.5 } };
    // No offset: chroma is signed, about -0.5 .. 0.5, with greys at 0.
    constexpr Matrix ypbprForward { { { jpegRows[0][0], jpegRows[0][1], jpegRows[0][2] }, { jpegRows[1][0], jpegRows[1][1], jpegRows[1][2] }, { jpegRows[2][0], jpegRows[2][1], jpegRows[2][2] } }, { 0, 0, 0 } };
    constexpr Matrix ypbprInverse { { { jpegInverseRows[0][0], jpegInverseRows[0][1], jpegInverseRows[0][2] }, { jpegInverseRows[1][0], jpegInverseRows[1][1], jpegInverseRows[1][2] }, { jpegInverseRows[2][0], jpegInverseRows[2][1], jpegInverseRows[2][2] } }, { 0, 0, 0 } };

    // The chroma rows sum to 0 as in yuvForward but have larger weights, so db and dr reach plus
    // or minus 1.333.
    constexpr Matrix ydbdrForward { { { 0.299, 0.587, 0.114 }, { -0.45, -0.883, 1.333 }, { -1.333, 1.116, 0.217 } }, { 0, 0, 0 } };
    constexpr Matrix ydbdrInverse { { { 1.0, 0.000092303716147657, -0.5259126306618653 },
                                      { 1.0, -0.12913289889050927, 0.26789932820759876 },
                                      { 1.0, 0.6646790599789548, -0.000079202543533108 } },
                                    { 0, 0, 0 } };

    constexpr Matrix yiqForward { { { 0.299, 0.587, 0.114 }, { 0.595716, -0.274453, -0.321263 }, { 0.211456, -0.522591, 0.311135 } }, { 0, 0, 0 } };
    constexpr Matrix yiqInverse { { { 1.0, 0.9562957197589482, 0.6210244164652611 },
                                    { 1.0, -0.27212209931851045, -0.647380596825695 },
                                    { 1.0, -1.1069890167364902, 1.7046149983646481 } },
                                  { 0, 0, 0 } };

    // Works on XYZ, not on RGB. Each row sums to 1, so equal X, Y and Z give three equal responses
    // of the same size.
    constexpr Matrix cat02Forward { { { 0.7328, 0.4296, -0.1624 }, { -0.7036, 1.6975, 0.0061 }, { 0.0030, 0.0136, 0.9834 } }, { 0, 0, 0 } };
    constexpr Matrix cat02Inverse { { { 1.096123820835514, -0.278869000218287, 0.182745179382773 },
                                      { 0.454369041975359, 0.473533154307412, 0.072097803717229 },
                                      { -0.009627608738429, -0.005698031216113, 1.015325639954543 } },
                                    { 0, 0, 0 } };

    // The white point with Y = 1; its Y needs no constant because it would only multiply by 1.
    constexpr double whiteX = 0.950456, whiteZ = 1.088754;
    // The chromaticity of that white: 4X / (X + 15Y + 3Z) and 9Y / (X + 15Y + 3Z). They have to be
    // recomputed if whiteX or whiteZ changes, or greys would no longer have u = v = 0.
    constexpr double whiteU = 0.19783940212891712, whiteV = 0.46834220078579497;
    constexpr double degreesToRadians = 0.017453292519943295;

    // The inverse of the L*a*b* companding.
    double labCurveInverse (double u) noexcept
    {
        // A cube above 6/29 and a straight line below it; both give about 0.008856 at the joint,
        // so the curve has no step. The line crosses 0 at 4/29, which is the value that L* = 0
        // produces.
        return u >= 0.20689655172413793 ? u * u * u : (u - 0.13793103448275862) * 0.12841854934601665;
    }

    // The linear branch also takes negative input, so pow never sees a negative base. Nothing is
    // limited at the top: 1 gives 1, and larger input gives more than 1.
    double srgbFromLinear (double t) noexcept
    {
        return t <= 0.0031306684425005883 ? 12.92 * t : 1.055 * std::pow (t, 0.4166666567325592) - 0.055;
    }

    // Undoes L* = 116 fy - 16, a* = 500 (fx - fy) and b* = 200 (fy - fz). For L* = 100 and a* = b*
    // = 0 all three are 1, which gives the white point itself.
    void labToXyzDouble (double l, double a, double bStar, double& x, double& y, double& z) noexcept
    {
        const double fy = (l + 16.0) / 116.0;
        const double fx = fy + a / 500.0;
        const double fz = fy - bStar / 200.0;
        x = whiteX * labCurveInverse (fx);
        y = labCurveInverse (fy);
        z = whiteZ * labCurveInverse (fz);
    }

    // Hue sector of the cylindrical spaces, in degrees; delta > 0.
    float hueDegrees (float r, float g, float b, float mx, float delta) noexcept
    {
        float sector;

        // mx has to be exactly one of the three channels, since it is found by equality; ties go
        // to red, then green. Adding 6 keeps the red sector from going negative: (1, 0, 0.5) gives
        // -0.5 + 6 = 5.5, or 330 degrees. A tiny negative value can round up to 360, which
        // chromaToRgb wraps to 0.
        if (r == mx)
            sector = (g - b) / delta + (b > g ? 6.0f : 0.0f);
        else if (g == mx)
            sector = (b - r) / delta + 2.0f;
        else
            sector = (r - g) / delta + 4.0f;

        return sector * 60.0f;
    }

    // Both cylindrical inverses: the sextant of the wrapped hue picks the channel order.
    void chromaToRgb (float& r, float& g, float& b, float h, float c, float m) noexcept
    {
        // Wraps a hue from any turn into one circle, then counts in sextants: -30 becomes 330 and
        // hp = 5.5.
        const float hp = (h - 360.0f * std::floor (h / 360.0f)) / 60.0f;
        // The middle channel rises over even sextants and falls over odd ones. For hp = 5.5 the
        // term in abs is 5.5 - 4 - 1 = 0.5, so x is half of c.
        const float x = c * (1.0f - std::abs (hp - 2.0f * std::floor (hp / 2.0f) - 1.0f));
        // Compared as a float: a NaN hue never reaches an int conversion.
        const float sextant = std::trunc (hp);

        // c + m is the largest channel, x + m the middle one and m the smallest. A NaN or infinite
        // hue matches no sextant and ends as black.
        if (sextant == 0.0f)
            r = c + m, g = x + m, b = m;
        else if (sextant == 1.0f)
            r = x + m, g = c + m, b = m;
        else if (sextant == 2.0f)
            r = m, g = c + m, b = x + m;
        else if (sextant == 3.0f)
            r = m, g = x + m, b = c + m;
        else if (sextant == 4.0f)
            r = x + m, g = m, b = c + m;
        else if (sextant == 5.0f)
            r = c + m, g = m, b = x + m;
        else
            r = g = b = 0.0f;
    }

    // Clamped to 0 .. 255 and truncated; NaN gives 0.
    std::uint8_t toByte (double v) noexcept
    {
        // Written as a negation because a NaN fails every comparison and so leaves here, along
        // with zero and the negatives.
        if (! (v > 0.0))
            return 0;

        // The top is tested before the cast, since converting a double beyond the byte's range is
        // undefined. Fractions are dropped: 127.9 gives 127.
        return v >= 255.0 ? (std::uint8_t) 255 : (std::uint8_t) v;
    }

    // sRGB channel byte / 255 (as a float) linearised, the value rgbToXyz computes.
    const std::array<double, 256>& linearTable() noexcept
    {
        // A local static, so the language runs the initialiser once even when several threads make
        // the first call together.
        static const auto table = []
        {
            std::array<double, 256> t {};
            // The division is done in float before widening, as for a caller who passes byte /
            // 255.0f to rgbToXyz. Dividing in double would shift the last digits of some entries,
            // and the byte and float paths would no longer agree.
            for (int v = 0; v < 256; ++v)
                t[(std::size_t) v] = srgbToLinear ((double) ((float) v / 255.0f));
            return t;
        }();
        return table;
    }

    // rgbToLab of the bytes divided by 255.
    void bytesToLab (const std::array<double, 256>& linear, SxRgbaPixel p, float& l, float& a, float& bStar) noexcept
    {
        double dx, dy, dz;
        // XYZ is narrowed to float before the L*a*b* step because rgbToLab stores it as floats
        // too; keeping doubles here would make the two results differ slightly.
        linearRgbToXyz (linear[p.r], linear[p.g], linear[p.b], dx, dy, dz);
        xyzToLab (l, a, bStar, (float) dx, (float) dy, (float) dz);
    }

    // labToRgb, each channel times 255 into a byte.
    void labToBytes (float l, float a, float bStar, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) noexcept
    {
        float fr, fg, fb;
        labToRgb (fr, fg, fb, l, a, bStar);
        // xyzToRgb leaves values above 1 alone, so bright out-of-gamut colours are cut off here.
        // Truncation means that a channel coming back as 199.99 is stored as 199.
        r = toByte ((double) fr * 255.0);
        g = toByte ((double) fg * 255.0);
        b = toByte ((double) fb * 255.0);
    }

} // namespace

//==============================================================================
void rgbToYuv (float& y, float& u, float& v, float r, float g, float b) noexcept { forward (yuvForward, y, u, v, r, g, b); }
void yuvToRgb (float& r, float& g, float& b, float y, float u, float v) noexcept { yuvInverse.apply (r, g, b, y, u, v); }
void rgbToYcbcr (float& y, float& cb, float& cr, float r, float g, float b) noexcept { forward (studioForward, y, cb, cr, r, g, b); }
void ycbcrToRgb (float& r, float& g, float& b, float y, float cb, float cr) noexcept { studioInverse.apply (r, g, b, y, cb, cr); }
void rgbToJpegYcbcr (float& y, float& cb, float& cr, float r, float g, float b) noexcept { forward (jpegForward, y, cb, cr, r, g, b); }
void jpegYcbcrToRgb (float& r, float& g, float& b, float y, float cb, float cr) noexcept { jpegInverse.apply (r, g, b, y, cb, cr); }
void rgbToYpbpr (float& y, float& pb, float& pr, float r, float g, float b) noexcept { forward (ypbprForward, y, pb, pr, r, g, b); }
void ypbprToRgb (float& r, float& g, float& b, float y, float pb, float pr) noexcept { ypbprInverse.apply (r, g, b, y, pb, pr); }
void rgbToYdbdr (float& y, float& db, float& dr, float r, float g, float b) noexcept { forward (ydbdrForward, y, db, dr, r, g, b); }
void ydbdrToRgb (float& r, float& g, float& b, float y, float db, float dr) noexcept { ydbdrInverse.apply (r, g, b, y, db, dr); }
void rgbToYiq (float& y, float& i, float& q, float r, float g, float b) noexcept { forward (yiqForward, y, i, q, r, g, b); }
void yiqToRgb (float& r, float& g, float& b, float y, float i, float q) noexcept { yiqInverse.apply (r, g, b, y, i, q); }

//==============================================================================
void rgbToHsv (float& h, float& s, float& v, float r, float g, float b) noexcept
{
    const float mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const float delta = mx - mn;
    v = mx;

    // Greys leave before hueDegrees divides by delta; the negated test sends a NaN delta the same
    // way.
    if (! (delta > 0.0f))
    {
        h = s = 0.0f;
        return;
    }

    h = hueDegrees (r, g, b, mx, delta);
    // For channels in 0 .. 1 a positive delta means that mx is positive too. (0.5, 0.25, 0.25)
    // gives hue 0, s = 0.25 / 0.5 = 0.5 and v = 0.5.
    s = delta / mx;
}

void hsvToRgb (float& r, float& g, float& b, float h, float s, float v) noexcept
{
    // c is the delta of rgbToHsv and v - c its smallest channel: s = 0.5 and v = 0.5 give 0.25 for
    // both, so hue 0 returns (0.5, 0.25, 0.25).
    const float c = s * v;
    chromaToRgb (r, g, b, h, c, v - c);
}

void rgbToHsl (float& h, float& s, float& l, float r, float g, float b) noexcept
{
    const float mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const float delta = mx - mn;
    l = (mx + mn) * 0.5f;

    if (! (delta > 0.0f))
    {
        h = s = 0.0f;
        return;
    }

    h = hueDegrees (r, g, b, mx, delta);
    // Divides by the largest delta possible at this lightness, which shrinks towards black and
    // white. (1, 0.5, 0.5) has l = 0.75 and delta = 0.5, so s = 0.5 / 0.5 = 1.
    s = l <= 0.5f ? delta / (2.0f * l) : delta / (2.0f - 2.0f * l);
}

void hslToRgb (float& r, float& g, float& b, float h, float s, float l) noexcept
{
    // Turns the relative saturation back into the delta; l lies midway between largest and
    // smallest, hence l - c / 2 as the base. s = 1 and l = 0.75 give c = 0.5 and a base of 0.5.
    const float c = s * (l <= 0.5f ? 2.0f * l : 2.0f - 2.0f * l);
    chromaToRgb (r, g, b, h, c, l - c / 2.0f);
}

void rgbToHsi (float& h, float& s, float& i, float r, float g, float b) noexcept
{
    i = (r + g + b) / 3.0f;

    // Intensity is the divisor below, so black, negative sums and NaN stop here. Other greys need
    // no branch: both atan2 arguments are 0, which gives hue 0, and s comes out at about 0.
    if (! (i > 0.0f))
    {
        h = s = 0.0f;
        return;
    }

    s = 1.0f - std::min ({ r, g, b }) / i;
    // The channels are projected onto two perpendicular axes, with red along the first. atan2
    // gives -180 .. 180, so the next line moves negatives up a turn. Pure green gives atan2
    // (0.866, -0.5), or 120 degrees.
    const double angle = std::atan2 (0.866025403784439 * (double) (g - b), 0.5 * (double) (2.0f * r - g - b)) * 57.29577951308232;
    h = (float) (angle < 0.0 ? angle + 360.0 : angle);
}

void hsiToRgb (float& r, float& g, float& b, float h, float s, float i) noexcept
{
    h = h - 360.0f * std::floor (h / 360.0f);
    // The smallest channel, from s = 1 - min / i. Which channel it is depends on the 120-degree
    // sector.
    const float a = (1.0f - s) * i;
    const auto lifted = [&] (float angle)
    {
        // The angle is measured from the start of the sector and stays in 0 .. 120, so the cosine
        // in the divisor is at least 0.5. With angle 0, s = 1 and i = 1/3 the result is 1/3 x (1 +
        // 1 / 0.5) = 1.
        return (float) ((double) i * (1.0 + (double) s * std::cos (angle * degreesToRadians) / std::cos ((60.0 - angle) * degreesToRadians)));
    };

    if (h < 120.0f)
    {
        b = a;
        r = lifted (h);
        // The third channel is what remains of the sum 3i, so the mean of the three stays i; it
        // has to be computed after the other two.
        g = 3.0f * i - r - b;
    }
    else if (h < 240.0f)
    {
        r = a;
        g = lifted (h - 120.0f);
        b = 3.0f * i - r - g;
    }
    else
    {
        // A hue that the wrap rounds up to 360 also lands here: lifted (120) equals a, and red
        // gets the rest, just as for hue 0.
        g = a;
        b = lifted (h - 240.0f);
        r = 3.0f * i - g - b;
    }
}

//==============================================================================
void rgbToXyz (float& x, float& y, float& z, float r, float g, float b) noexcept
{
    double dx, dy, dz;
    // The double outputs select the effects' overload, so this is not a call to itself.
    rgbToXyz ((double) r, (double) g, (double) b, dx, dy, dz);
    x = (float) dx;
    y = (float) dy;
    z = (float) dz;
}

void xyzToRgb (float& r, float& g, float& b, float x, float y, float z) noexcept
{
    const double dx = x, dy = y, dz = z;
    double lr = 3.2406 * dx - 1.5372 * dy - 0.4986 * dz;
    double lg = -0.9689 * dx + 1.8758 * dy + 0.0415 * dz;
    double lb = 0.0557 * dx - 0.2040 * dy + 1.0570 * dz;

    // Out of gamut below: lift all three so that the smallest is 0; the top is never clipped.
    const double smallest = std::min ({ lr, lg, lb });

    // The same amount goes to all three, which mixes in grey rather than cutting one channel:
    // (-0.1, 0.4, 0.5) becomes (0, 0.5, 0.6). The colour gets lighter and less saturated, so such
    // colours do not survive a round trip.
    if (smallest < 0.0)
    {
        lr -= smallest;
        lg -= smallest;
        lb -= smallest;
    }

    r = (float) srgbFromLinear (lr);
    g = (float) srgbFromLinear (lg);
    b = (float) srgbFromLinear (lb);
}

void xyzToLab (float& l, float& a, float& bStar, float x, float y, float z) noexcept
{
    double dl, da, db;
    xyzToLab ((double) x, (double) y, (double) z, dl, da, db);
    l = (float) dl;
    a = (float) da;
    bStar = (float) db;
}

void labToXyz (float& x, float& y, float& z, float l, float a, float bStar) noexcept
{
    double dx, dy, dz;
    labToXyzDouble (l, a, bStar, dx, dy, dz);
    x = (float) dx;
    y = (float) dy;
    z = (float) dz;
}

void xyzToLuv (float& l, float& u, float& v, float x, float y, float z) noexcept
{
    const double dx = x, dy = y, dz = z;
    const double d = dx + 15.0 * dy + 3.0 * dz;
    // Black has d = 0 and no chromaticity. The zeros avoid 0 / 0, and the lightness factor below
    // brings u and v to about 0 there.
    const double up = d > 0.0 ? 4.0 * dx / d : 0.0;
    const double vp = d > 0.0 ? 9.0 * dy / d : 0.0;

    // L* is the one of L*a*b*: 116 f(Y) - 16.
    double lightness, unusedA, unusedB;
    xyzToLab (dx, dy, dz, lightness, unusedA, unusedB);

    l = (float) lightness;
    u = (float) (13.0 * lightness * (up - whiteU));
    v = (float) (13.0 * lightness * (vp - whiteV));
}

void luvToXyz (float& x, float& y, float& z, float l, float u, float v) noexcept
{
    const double dl = l;
    double du = u, dv = v;
    const double dy = labCurveInverse ((dl + 16.0) / 116.0);

    // At L* = 0 the division is skipped; with u = v = 0 the white chromaticity then remains, and
    // the zero luminance makes the result black.
    if (dl != 0.0)
    {
        du /= dl;
        dv /= dl;
    }

    const double up = du / 13.0 + whiteU, vp = dv / 13.0 + whiteV;
    // Solves the two chromaticity formulas of xyzToLuv for X, and below for Z, with Y known from
    // the lightness.
    x = (float) (dy * 9.0 * up / (4.0 * vp));
    y = (float) dy;
    z = (float) (dy * ((3.0 - 0.75 * up) / vp - 5.0));
}

void xyzToLch (float& l, float& c, float& h, float x, float y, float z) noexcept
{
    double dl, da, db;
    xyzToLab ((double) x, (double) y, (double) z, dl, da, db);
    // Close to grey, c is almost 0 and the angle comes from rounding noise, so the hue carries no
    // meaning there.
    const double hue = std::atan2 (db, da) * 180.0 / 3.141592653589793;

    l = (float) dl;
    c = (float) std::sqrt (da * da + db * db);
    h = (float) (hue < 0.0 ? hue + 360.0 : hue);
}

void lchToXyz (float& x, float& y, float& z, float l, float c, float h) noexcept
{
    // Sine and cosine repeat by themselves, so the hue needs no wrapping first.
    const double angle = (double) h * degreesToRadians;
    double dx, dy, dz;
    labToXyzDouble (l, (double) c * std::cos (angle), (double) c * std::sin (angle), dx, dy, dz);
    x = (float) dx;
    y = (float) dy;
    z = (float) dz;
}

void xyzToCat02Lms (float& l, float& m, float& s, float x, float y, float z) noexcept { forward (cat02Forward, l, m, s, x, y, z); }
void cat02LmsToXyz (float& x, float& y, float& z, float l, float m, float s) noexcept { cat02Inverse.apply (x, y, z, l, m, s); }

void rgbToLab (float& l, float& a, float& bStar, float r, float g, float b) noexcept
{
    // The float intermediates set the precision that bytesToLab reproduces; change both together.
    float x, y, z;
    rgbToXyz (x, y, z, r, g, b);
    xyzToLab (l, a, bStar, x, y, z);
}

void labToRgb (float& r, float& g, float& b, float l, float a, float bStar) noexcept
{
    float x, y, z;
    labToXyz (x, y, z, l, a, bStar);
    xyzToRgb (r, g, b, x, y, z);
}

void rgbToLuv (float& l, float& u, float& v, float r, float g, float b) noexcept
{
    float x, y, z;
    rgbToXyz (x, y, z, r, g, b);
    xyzToLuv (l, u, v, x, y, z);
}

void luvToRgb (float& r, float& g, float& b, float l, float u, float v) noexcept
{
    float x, y, z;
    luvToXyz (x, y, z, l, u, v);
    xyzToRgb (r, g, b, x, y, z);
}

void rgbToLch (float& l, float& c, float& h, float r, float g, float b) noexcept
{
    float x, y, z;
    rgbToXyz (x, y, z, r, g, b);
    xyzToLch (l, c, h, x, y, z);
}

void lchToRgb (float& r, float& g, float& b, float l, float c, float h) noexcept
{
    float x, y, z;
    lchToXyz (x, y, z, l, c, h);
    xyzToRgb (r, g, b, x, y, z);
}

void rgbToCat02Lms (float& l, float& m, float& s, float r, float g, float b) noexcept
{
    float x, y, z;
    rgbToXyz (x, y, z, r, g, b);
    xyzToCat02Lms (l, m, s, x, y, z);
}

void cat02LmsToRgb (float& r, float& g, float& b, float l, float m, float s) noexcept
{
    float x, y, z;
    cat02LmsToXyz (x, y, z, l, m, s);
    xyzToRgb (r, g, b, x, y, z);
}

//==============================================================================
void hsvIntsToRgb (int& hueToRed, int& saturationToGreen, int& valueToBlue) noexcept
{
    // Leaves before the hue is looked at, so any hue is accepted for a grey.
    if (saturationToGreen == 0)
    {
        hueToRed = valueToBlue;
        saturationToGreen = valueToBlue;
        return;
    }

    const double h = (hueToRed == 360 ? 0.0 : (double) hueToRed) / 60.0;
    const double sextant = std::floor (h);
    const double f = h - sextant;
    const double v = (double) valueToBlue / 255.0, s = (double) saturationToGreen / 255.0;
    // p is the smallest channel, q falls across a sextant and t rises. Hue 30 with saturation and
    // value 255 has f = 0.5, so p = 0 and t = 0.5, giving (255, 128, 0) after rounding.
    const double p = (1.0 - s) * v, q = (1.0 - f * s) * v, t = (1.0 - (1.0 - f) * s) * v;

    double r = 0.0, g = 0.0, b = 0.0;

    // The sextant is compared as a double: a hue far outside the circle never reaches an
    // int conversion.
    if (sextant == 0.0)
        r = v, g = t, b = p;
    else if (sextant == 1.0)
        r = q, g = v, b = p;
    else if (sextant == 2.0)
        r = p, g = v, b = t;
    else if (sextant == 3.0)
        r = p, g = q, b = v;
    else if (sextant == 4.0)
        r = t, g = p, b = v;
    else if (sextant == 5.0)
        r = v, g = p, b = q;
    else
        return;

    hueToRed = (int) std::lround (r * 255.0);
    saturationToGreen = (int) std::lround (g * 255.0);
    valueToBlue = (int) std::lround (b * 255.0);
}

void rgbToHslDegreeInts (int& redToHue, int& greenToSaturation, int& blueToLightness) noexcept
{
    // Copies, because the parameters are overwritten with the results at the end.
    const int r = redToHue, g = greenToSaturation, b = blueToLightness;
    const int mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const double l = (mx + mn) / 2.0;
    double h = 0.0, s = 0.0;

    if (mx != mn)
    {
        const double d = mx - mn;
        // Saturation is the spread relative to what the lightness allows. For (200, 100, 50) the
        // spread is 150 and l = 125, so s = 150 x 255 / 250 = 153; the hue is 50 / 150 x 60 = 20.
        s = l < 128.0 ? d * 255.0 / (mx + mn) : d * 255.0 / (511 - mx - mn);

        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;

        h *= 60.0;

        if (h < 0.0)
            h += 360.0;
        else if (h > 360.0)
            h -= 360.0;
    }

    redToHue = (int) (h + 0.5);
    greenToSaturation = (int) (s + 0.5);
    blueToLightness = (int) (l + 0.5);
}

void hslDegreeIntsToRgb (int& hueToRed, int& saturationToGreen, int& lightnessToBlue) noexcept
{
    const int h = hueToRed, s = saturationToGreen, l = lightnessToBlue;

    if (s == 0)
    {
        hueToRed = saturationToGreen = lightnessToBlue = l;
        return;
    }

    // m2 is the largest channel and m1 the smallest, both in 0 .. 1; 65025 is 255 x 255. For hue
    // 20, saturation 153 and lightness 125, m2 = 408 x 125 / 65025 = 200 / 255 and m1 = 50 / 255.
    const double m2 = l < 128 ? (double) (s + 255) * l / 65025.0 : ((double) l + s - (double) l * s / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;

    const auto channel = [m1, m2] (double hue)
    {
        // One turn of correction is enough for hues in 0 .. 360, because the callers below shift
        // by at most 120.
        if (hue < 0.0)
            hue += 360.0;
        else if (hue > 360.0)
            hue -= 360.0;

        // Stays for hues from 240 up, where the channel is at its smallest.
        double value = m1;

        if (hue < 60.0)
            value = m1 + (m2 - m1) * hue / 60.0;
        else if (hue < 180.0)
            value = m2;
        else if (hue < 240.0)
            value = m1 + (m2 - m1) * (240.0 - hue) / 60.0;

        return (int) (value * 255.0 + 0.5);
    };

    // Each channel reads the same curve 120 degrees apart. In the example red reads 140 and gets
    // 200, green reads 20 and gets 50 + 150 / 3 = 100, and blue reads -100, wrapped to 260, and
    // gets 50.
    hueToRed = channel (h + 120.0);
    saturationToGreen = channel (h);
    lightnessToBlue = channel (h - 120.0);
}

void cmykIntsToRgb (int& cyanToRed, int& magentaToGreen, int& yellowToBlue, int black) noexcept
{
    if (black != 0)
    {
        // Folds black into each ink, scaling the ink into the room that black leaves. Cyan 100
        // with black 128 gives (128 x 100 >> 8) + 128 = 178, so red becomes 77; black 255 gives 0
        // in all three channels for inks in 0 .. 255.
        cyanToRed = (((256 - black) * cyanToRed) >> 8) + black;
        magentaToGreen = (((256 - black) * magentaToGreen) >> 8) + black;
        yellowToBlue = (((256 - black) * yellowToBlue) >> 8) + black;
    }

    cyanToRed = 255 - cyanToRed;
    magentaToGreen = 255 - magentaToGreen;
    yellowToBlue = 255 - yellowToBlue;
}

void rgbToCmykInts (int& redToCyan, int& greenToMagenta, int& blueToYellow, int& pullOutToBlack) noexcept
{
    int c = 255 - redToCyan, m = 255 - greenToMagenta, y = 255 - blueToYellow;

    if (pullOutToBlack != 0)
    {
        // Black is the given percentage of the ink common to all three. (55, 105, 155) at 100 has
        // inks 200, 150 and 100, so k = 100, and cyan becomes 100 x 256 / 156 = 164. Both
        // directions truncate, so cmykIntsToRgb returns red 56 and not 55.
        const int k = std::min ({ c, m, y, 255 }) * std::clamp (pullOutToBlack, 0, 100) / 100;
        // k stays below 256 for channels in 0 .. 255, so the divisor is positive.
        c = (int) (((std::int64_t) (c - k) * 256) / (256 - k));
        m = (int) (((std::int64_t) (m - k) * 256) / (256 - k));
        y = (int) (((std::int64_t) (y - k) * 256) / (256 - k));
        // The percentage is replaced by the black amount, so a caller looping over pixels has to
        // set it again before each call.
        pullOutToBlack = k;
    }

    redToCyan = c;
    greenToMagenta = m;
    blueToYellow = y;
}

//==============================================================================
void rgbaImageToLabFloat (const SxImageRgbaBytes* source, SxImageRgbaFloat* target)
{
    if (source == nullptr || target == nullptr)
        return;

    const auto extent = filterrows::overlapOf (source, target);
    // Fetched once before the rows, so that pixels do not go through the static's initialisation
    // check.
    const auto& linear = linearTable();

    // Each call touches only line y of the two pictures and otherwise reads shared constants, so
    // no row depends on another.
    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = source->getLinePointer (y);
        auto* out = target->getLinePointer (y);

        for (int x = 0; x < extent.width; ++x)
        {
            const auto p = in[x];
            float l, a, b;
            bytesToLab (linear, p, l, a, b);
            out[x].v[0] = (float) p.a;
            out[x].v[1] = l;
            out[x].v[2] = a;
            out[x].v[3] = b;
        } });
}

void rgbaImageToLabBytes (const SxImageRgbaBytes* source, SxImageRgbaBytes* target)
{
    if (source == nullptr || target == nullptr)
        return;

    const auto extent = filterrows::overlapOf (source, target);
    const auto& linear = linearTable();

    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = source->getLinePointer (y);
        auto* out = target->getLinePointer (y);

        for (int x = 0; x < extent.width; ++x)
        {
            // A copy, because source and target may be the same picture and the write below would
            // replace the pixel.
            const auto p = in[x];
            float l, a, b;
            bytesToLab (linear, p, l, a, b);
            // L* lands in the red byte, a* in green and b* in blue. L* = 50 gives 127.5, stored as
            // 127; a* and b* outside -128 .. 127 are cut off at the ends of the byte.
            out[x] = SxRgbaPixel (p.a, toByte ((double) l * 2.55), toByte ((double) a + 128.0), toByte ((double) b + 128.0));
        } });
}

void labFloatImageToRgba (SxImageRgbaBytes* target, const SxImageRgbaFloat* source)
{
    if (source == nullptr || target == nullptr)
        return;

    const auto extent = filterrows::overlapOf (source, target);

    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = source->getLinePointer (y);
        auto* out = target->getLinePointer (y);

        for (int x = 0; x < extent.width; ++x)
        {
            SxRgbaPixel p;
            labToBytes (in[x].v[1], in[x].v[2], in[x].v[3], p.r, p.g, p.b);
            // Alpha is already on the 0 .. 255 scale and is not multiplied; only its fraction is
            // lost.
            p.a = toByte (in[x].v[0]);
            out[x] = p;
        } });
}

void labBytesImageToRgba (SxImageRgbaBytes* target, const SxImageRgbaBytes* source)
{
    if (source == nullptr || target == nullptr)
        return;

    const auto extent = filterrows::overlapOf (source, target);

    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = source->getLinePointer (y);
        auto* out = target->getLinePointer (y);

        for (int x = 0; x < extent.width; ++x)
        {
            const auto lab = in[x];
            SxRgbaPixel p;
            // The bytes are promoted to int before 128 is subtracted, so a* and b* can go
            // negative: byte 98 gives -30.
            labToBytes ((float) (lab.r / 2.55), (float) (lab.g - 128), (float) (lab.b - 128), p.r, p.g, p.b);
            p.a = lab.a;
            out[x] = p;
        } });
}

void colourToLabPixel (std::uint32_t colour, SxImageRgbaFloat::Pixel& pixel) noexcept
{
    const auto p = SxRgbaPixel::fromWord (colour);
    // Uses the same path as rgbaImageToLabFloat, so an equal colour in a converted picture has
    // exactly the same three floats.
    bytesToLab (linearTable(), p, pixel.v[1], pixel.v[2], pixel.v[3]);
}

void lightnessToAlpha (const SxImageRgbaFloat* source, SxImageAlphaByte* target)
{
    if (source == nullptr || target == nullptr)
        return;

    const auto extent = filterrows::overlapOf (source, target);

    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = source->getLinePointer (y);
        auto* out = target->getLinePointer (y);

        // Truncates like the other byte results: L* = 50 gives 127.5 and is stored as 127.
        for (int x = 0; x < extent.width; ++x)
            out[x] = toByte ((double) in[x].v[1] / 100.0 * 255.0); });
}

void alphaToLightness (SxImageRgbaFloat* target, const SxImageAlphaByte* source)
{
    if (source == nullptr || target == nullptr)
        return;

    const auto extent = filterrows::overlapOf (target, source);

    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = source->getLinePointer (y);
        auto* out = target->getLinePointer (y);

        // The float L* can fall a hair below the exact value, and lightnessToAlpha truncates, so a
        // byte sent through both may drop by one: 11 comes back as 10.
        for (int x = 0; x < extent.width; ++x)
            out[x].v[1] = (float) ((double) in[x] / 255.0 * 100.0); });
}

void getPixelBytes (const SxImageRgbaBytes* image, std::uint8_t* bytes, int x, int y) noexcept
{
    // Goes through the named channels, so the order of the four bytes does not depend on how the
    // pixel is laid out. Unlike the picture conversions, this and setPixelBytes do not test their
    // pointers for null.
    const auto p = image->getPixel (x, y);
    bytes[0] = p.a;
    bytes[1] = p.r;
    bytes[2] = p.g;
    bytes[3] = p.b;
}

void setPixelBytes (SxImageRgbaBytes* image, const std::uint8_t* bytes, int x, int y) noexcept
{
    image->setPixel (SxRgbaPixel (bytes[0], bytes[1], bytes[2], bytes[3]), x, y);
}

} // namespace corvane
