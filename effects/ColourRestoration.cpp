/*
 * Gives a colour a new luminance h while keeping its hue as far as the byte range allows.
 * restoreColourLuminance handles one pixel: greys and near-blacks become plain grey, and the mode
 * picks either the route through CIE XYZ, where fitChromaticityToGamut limits brightened colours,
 * or a scaling of the differences from the luminance. Some modes then pull light or dark source
 * colours toward grey. restoreColoursFour does the common cases of modes 0 to 3 on four pixels and
 * reports which ones it did; the rest need the single-pixel function. Both routes must keep the
 * same constants, precision and order of operations to give equal bytes.
 */
#include "effects/ColourRestoration.h"

#include "image/PixelLanes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace corvane
{
namespace
{
    // The white that fitChromaticityToGamut moves colours toward. They are doubles, so the float
    // chromaticities are widened before comparison; fitsWithoutChange does the same.
    constexpr double whiteX = 0.3128, whiteY = 0.329;

    std::uint8_t byteOf (double v) noexcept
    {
        // Written as a negated test so that NaN also becomes 0.
        if (! (v > 0.0))
            return 0;

        return v >= 255.0 ? (std::uint8_t) 255 : (std::uint8_t) (int) v;
    }

    std::int64_t scaled (std::int64_t value, std::int64_t h, std::int64_t y) noexcept
    {
        // Multiplies before dividing to keep the precision: 120 x 50 / 100 = 60, where 50 / 100
        // first would give 0.
        return y != 0 ? value * h / y : 0;
    }

    // Pulls dark colours toward the grey of their new luminance.
    void darkPixelStep (RestoredColour& c, int r, int g, int b, int g8) noexcept
    {
        // Darkness is judged by the source colour, not by the restored one in c.
        const int mx = std::max ({ r, g, b });

        if (mx >= 127)
            return;

        // The cube makes the pull fade quickly: black gets weight 1, a maximum of 51 gets 0.8^3 =
        // 0.512, and 126 gets about 0.13. From 127 on there is none.
        const double f = (255.0 - mx) / 255.0;
        const float wt = (float) (f * f * f);
        const float grey = (float) g8 * wt;
        c.r = byteOf ((float) c.r * (1.0f - wt) + grey);
        c.g = byteOf ((float) c.g * (1.0f - wt) + grey);
        c.b = byteOf ((float) c.b * (1.0f - wt) + grey);
    }

    RestoredColour throughTristimulus (int r, int g, int b, int h, bool allowDesaturation) noexcept
    {
        const auto X = (std::int64_t) (0.392453 * r + 0.37758 * g + 0.180423 * b);
        const auto Y = (std::int64_t) luminanceOf ((std::uint8_t) r, (std::uint8_t) g, (std::uint8_t) b);
        const auto Z = (std::int64_t) (0.009334 * r + 0.119193 * g + 0.950227 * b);

        double x2, y2, z2;

        if (h <= Y)
        {
            // Darkening scales X, Y and Z by one factor, which keeps the chromaticity, so no gamut
            // check is needed here. A negative h counts as 0.
            const std::int64_t hh = std::max (h, 0);
            x2 = (double) scaled (X, hh, Y);
            z2 = (double) scaled (Z, hh, Y);
            y2 = (double) hh;
        }
        else
        {
            const float sum = (float) (X + Y + Z);
            float x = (float) X / sum, y = (float) Y / sum;

            // This call may change x, y and h. A non-zero return means that the chromaticity
            // moved, so X and Z are rebuilt from it; with 0 the original X and Z are scaled
            // instead, to an h that may have been lowered.
            if (fitChromaticityToGamut (x, y, h, allowDesaturation) != 0)
            {
                // A very small y makes these quotients huge; the clamp keeps them within what the
                // whole-number cast can hold.
                x2 = (double) (std::int64_t) std::clamp ((float) h * x / y, -1.0e9f, 1.0e9f);
                z2 = (double) (std::int64_t) std::clamp ((1.0 - x - y) * h / y, -1.0e9, 1.0e9);
            }
            else
            {
                x2 = (double) scaled (X, h, Y);
                z2 = (double) scaled (Z, h, Y);
            }

            y2 = (double) h;
        }

        // The 0.5 turns byteOf's truncation into rounding, and values outside 0 .. 255 are cut off
        // there.
        return { byteOf (3.240479 * x2 - 1.53715 * y2 - 0.498535 * z2 + 0.5),
                 byteOf (-0.969256 * x2 + 1.876992 * y2 + 0.041556 * z2 + 0.5),
                 byteOf (0.055648 * x2 - 0.204043 * y2 + 1.057311 * z2 + 0.5) };
    }

    RestoredColour throughDifferences (int r, int g, int b, int g8) noexcept
    {
        const int Y = luminanceOf ((std::uint8_t) r, (std::uint8_t) g, (std::uint8_t) b);
        const double dr = r - Y, dg = g - Y, db = b - Y;
        const double maxD = std::max ({ dr, dg, db }), minD = std::min ({ dr, dg, db });
        // Compares the room for the differences at the new grey with that at the old luminance;
        // the 1 avoids a division by zero. With Y = 100, differences of 50 and -20 and g8 = 50,
        // this is min(2500, 4100) / (min(5000, 3100) + 1) = 0.806, so the largest channel becomes
        // 50 + 50 x 0.806 = 90.
        const double factor = std::min (maxD * g8, (255.0 - g8) * std::abs (minD))
                              / (std::min (maxD * Y, (255.0 - Y) * std::abs (minD)) + 1.0);
        return { byteOf (g8 + dr * factor), byteOf (g8 + dg * factor), byteOf (g8 + db * factor) };
    }

    // byteOf on four lanes: clamped to 0 .. 255 (NaN to 0), then truncated.
    __attribute__ ((target ("avx2"))) inline __m128i bytesOf (__m256d v) noexcept
    {
        // The operand order matters: max returns its second operand when the first is NaN, which
        // is how NaN becomes 0.
        return _mm256_cvttpd_epi32 (_mm256_min_pd (_mm256_max_pd (v, _mm256_setzero_pd()), _mm256_set1_pd (255.0)));
    }

    __attribute__ ((target ("avx2"))) inline __m128i bytesOf (__m128 v) noexcept
    {
        return _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (v, _mm_setzero_ps()), _mm_set1_ps (255.0f)));
    }

    __attribute__ ((target ("avx2"))) inline __m256d times (double k, __m256d v) noexcept
    {
        return _mm256_mul_pd (_mm256_set1_pd (k), v);
    }

    __attribute__ ((target ("avx2"))) inline __m256d truncated (__m256d v) noexcept
    {
        // Stands for the casts to a whole number in the single-pixel code while the lanes stay
        // doubles.
        return _mm256_round_pd (v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }

    // darkPixelStep's pull of one channel toward the grey where the pixel is dark.
    __attribute__ ((target ("avx2"))) inline __m128i darkStepped (__m128i c, __m128 keep, __m128 greyPart, __m128i isDark) noexcept
    {
        return _mm_blendv_epi8 (c, bytesOf (_mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (c), keep), greyPart)), isDark);
    }

    __attribute__ ((target ("avx2"))) inline __m256d over (double k, __m256d v, __m256d w) noexcept
    {
        return _mm256_div_pd (times (k, v), w);
    }

    // Where a brighter colour's luminance h leaves fitChromaticityToGamut nothing to change:
    // h at most the reachable luminance, from the chromaticity in single precision and the
    // limiting channel's ratio in double, as there.
    __attribute__ ((target ("avx2"))) inline __m256d fitsWithoutChange (__m256d X, __m256d Y, __m256d Z, __m256d h) noexcept
    {
        // Summed as doubles and narrowed once, like the whole-number sum that throughTristimulus
        // converts to float; narrowing the parts first could round differently.
        const __m128 sum = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_add_pd (X, Y), Z));
        const __m256d x = _mm256_cvtps_pd (_mm_div_ps (_mm256_cvtpd_ps (X), sum));
        const __m256d y = _mm256_cvtps_pd (_mm_div_ps (_mm256_cvtpd_ps (Y), sum));
        const __m256d dx = _mm256_sub_pd (x, _mm256_set1_pd (whiteX)), dy = _mm256_sub_pd (y, _mm256_set1_pd (whiteY));

        // The same choice of region as in fitChromaticityToGamut, made as masks. inSecond excludes
        // the lanes above the white's y, so a lane is never in both.
        const __m256d above = _mm256_cmp_pd (y, _mm256_set1_pd (whiteY), _CMP_GT_OQ);
        const __m256d first = _mm256_or_pd (_mm256_cmp_pd (x, _mm256_set1_pd (whiteX), _CMP_LE_OQ),
                                            _mm256_cmp_pd (_mm256_div_pd (times (0.176247, dx), _mm256_set1_pd (0.10651899999999997)), dy, _CMP_LE_OQ));
        const __m256d second = _mm256_cmp_pd (_mm256_div_pd (times (0.008145999999999987, dy), _mm256_set1_pd (-0.17480500000000002)), dx, _CMP_GT_OQ);
        const __m256d inFirst = _mm256_and_pd (above, first), inSecond = _mm256_andnot_pd (above, second);

        const __m256d z = _mm256_sub_pd (_mm256_sub_pd (_mm256_set1_pd (1.0), x), y);
        const __m256d d0 = _mm256_sub_pd (_mm256_sub_pd (over (3.240479, x, y), _mm256_set1_pd (1.53715)), over (0.498535, z, y));
        const __m256d d1 = _mm256_add_pd (_mm256_sub_pd (_mm256_set1_pd (1.876992), over (0.969256, x, y)), over (0.041556, z, y));
        const __m256d d2 = _mm256_sub_pd (_mm256_add_pd (over (1.057311, z, y), over (0.055648, x, y)), _mm256_set1_pd (0.204043));
        // Starts from region 0 and replaces the lanes that belong to region 1 or 2.
        const __m256d d = _mm256_blendv_pd (_mm256_blendv_pd (d0, d1, inFirst), d2, inSecond);

        // l = trunc (255 / d) for d above 1e-6 (finite), else unlimited; a whole h is at
        // most trunc (v) exactly where it is at most v.
        const __m256d limited = _mm256_and_pd (_mm256_cmp_pd (d, _mm256_set1_pd (1.0e-6), _CMP_GT_OQ), _mm256_cmp_pd (d, _mm256_set1_pd (HUGE_VAL), _CMP_LT_OQ));
        // Lanes without a limit pass for any h. With d = 2 the bound is 127.5, so h = 127 passes
        // and 128 does not.
        return _mm256_or_pd (_mm256_andnot_pd (limited, _mm256_castsi256_pd (_mm256_set1_epi64x (-1))),
                             _mm256_cmp_pd (h, _mm256_div_pd (_mm256_set1_pd (255.0), d), _CMP_LE_OQ));
    }

    // throughTristimulus where h <= Y or fitChromaticityToGamut changes nothing, and
    // darkPixelStep with darkStep, on four lanes: the same products and sums in the same
    // order. X h / Y is a whole-number division of numbers below 2^40 by at most 255: its
    // double quotient truncates to the same number.
    __attribute__ ((target ("avx2"))) int restoreFourLanes (const SxRgbaPixel* p, const int* h, bool darkStep, RestoredColour* out) noexcept
    {
        // The shifts below take red, green and blue from the second, third and fourth byte of a
        // pixel. The load needs no alignment, but p and h must each have four readable entries.
        const __m128i words = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
        const __m128i byte = _mm_set1_epi32 (0xff);
        const __m128i ri = _mm_and_si128 (_mm_srli_epi32 (words, 8), byte), gi = _mm_and_si128 (_mm_srli_epi32 (words, 16), byte), bi = _mm_srli_epi32 (words, 24);
        const __m256d r = _mm256_cvtepi32_pd (ri), g = _mm256_cvtepi32_pd (gi), b = _mm256_cvtepi32_pd (bi);
        const __m128i hWords = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (h));
        const __m256d hd = _mm256_cvtepi32_pd (hWords);

        const __m256d X = truncated (_mm256_add_pd (_mm256_add_pd (times (0.392453, r), times (0.37758, g)), times (0.180423, b)));
        const __m256d Y = truncated (luminanceSums (r, g, b));
        const __m256d Z = truncated (_mm256_add_pd (_mm256_add_pd (times (0.009334, r), times (0.119193, g)), times (0.950227, b)));

        // Grey and near-black lanes are left out, because restoreColourLuminance returns plain
        // grey for them instead of a converted colour.
        const __m256d grey = _mm256_and_pd (_mm256_cmp_pd (r, g, _CMP_EQ_OQ), _mm256_cmp_pd (g, b, _CMP_EQ_OQ));
        const __m256d nearBlack = _mm256_and_pd (_mm256_and_pd (_mm256_cmp_pd (r, _mm256_set1_pd (5.20209854658134), _CMP_LT_OQ), _mm256_cmp_pd (g, _mm256_set1_pd (1.898288494882264), _CMP_LT_OQ)),
                                                 _mm256_cmp_pd (b, _mm256_set1_pd (14.356364921226566), _CMP_LT_OQ));
        // The chromaticity's limit costs a dozen divisions: only where a pixel got brighter.
        __m256d road = _mm256_cmp_pd (hd, Y, _CMP_LE_OQ);
        if (_mm256_movemask_pd (road) != 0xf)
            road = _mm256_or_pd (road, fitsWithoutChange (X, Y, Z, hd));
        // The quotients below divide by Y, so lanes where it is 0 are left to the single-pixel
        // code.
        road = _mm256_and_pd (road, _mm256_cmp_pd (Y, _mm256_setzero_pd(), _CMP_GT_OQ));
        // Bit i is set where out[i] will be valid. When no bit is set, out is not written at all.
        const int taken = _mm256_movemask_pd (_mm256_andnot_pd (_mm256_or_pd (grey, nearBlack), road));

        if (taken == 0)
            return 0;

        const __m256d y2 = _mm256_max_pd (hd, _mm256_setzero_pd());
        const __m256d x2 = truncated (_mm256_div_pd (_mm256_mul_pd (X, y2), Y));
        const __m256d z2 = truncated (_mm256_div_pd (_mm256_mul_pd (Z, y2), Y));
        const __m256d half = _mm256_set1_pd (0.5);

        __m128i cr = bytesOf (_mm256_add_pd (_mm256_sub_pd (_mm256_sub_pd (times (3.240479, x2), times (1.53715, y2)), times (0.498535, z2)), half));
        __m128i cg = bytesOf (_mm256_add_pd (_mm256_add_pd (_mm256_add_pd (times (-0.969256, x2), times (1.876992, y2)), times (0.041556, z2)), half));
        __m128i cb = bytesOf (_mm256_add_pd (_mm256_add_pd (_mm256_sub_pd (times (0.055648, x2), times (0.204043, y2)), times (1.057311, z2)), half));

        if (darkStep)
        {
            const __m128i mx = _mm_max_epi32 (ri, _mm_max_epi32 (gi, bi));
            const __m128i isDark = _mm_cmplt_epi32 (mx, _mm_set1_epi32 (127));
            const __m256d f = _mm256_div_pd (_mm256_sub_pd (_mm256_set1_pd (255.0), _mm256_cvtepi32_pd (mx)), _mm256_set1_pd (255.0));
            const __m128 wt = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_mul_pd (f, f), f));
            // The same grey as g8 in restoreColourLuminance: h limited to 0 .. 255.
            const __m128 g8 = _mm_cvtepi32_ps (_mm_min_epi32 (_mm_max_epi32 (hWords, _mm_setzero_si128()), _mm_set1_epi32 (255)));
            const __m128 greyPart = _mm_mul_ps (g8, wt);
            const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), wt);
            cr = darkStepped (cr, keep, greyPart, isDark);
            cg = darkStepped (cg, keep, greyPart, isDark);
            cb = darkStepped (cb, keep, greyPart, isDark);
        }

        alignas (16) int rs[4], gs[4], bs[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (rs), cr);
        _mm_store_si128 (reinterpret_cast<__m128i*> (gs), cg);
        _mm_store_si128 (reinterpret_cast<__m128i*> (bs), cb);

        // All four entries are written, including those of lanes whose bit is clear; the caller
        // must replace these.
        for (int i = 0; i < 4; ++i)
            out[i] = { (std::uint8_t) rs[i], (std::uint8_t) gs[i], (std::uint8_t) bs[i] };

        return taken;
    }

} // namespace

int fitChromaticityToGamut (float& x, float& y, int& h, bool allowDesaturation) noexcept
{
    // Picks the channel that reaches 255 first as the colour brightens: 0 is red, 1 green and 2
    // blue, matching the matrix rows used for d below.
    int region;

    if (y > whiteY)
        region = (x <= whiteX || (x - whiteX) * 0.176247 / 0.10651899999999997 <= (y - whiteY)) ? 1 : 0;
    else
        region = ((y - whiteY) * 0.008145999999999987 / -0.17480500000000002 > (x - whiteX)) ? 2 : 0;

    // d is the limiting channel's value per unit of luminance, so 255 / d is the highest luminance
    // this chromaticity can show: d = 2 gives l = 127.
    const double z = 1.0 - x - y;
    double d;

    if (region == 0)
        d = 3.240479 * x / y - 1.53715 - 0.498535 * z / y;
    else if (region == 1)
        d = 1.876992 - 0.969256 * x / y + 0.041556 * z / y;
    else
        d = 1.057311 * z / y + 0.055648 * x / y - 0.204043;

    // A chromaticity that no channel limits can be as bright as asked.
    const int l = (std::isfinite (d) && d > 1.0e-6) ? (int) std::min (255.0 / d, (double) INT_MAX) : INT_MAX;

    if (h <= l)
        return 0;

    // Keeps the chromaticity and gives up brightness instead. The 0 tells the caller that x and y
    // are unchanged, although h is now lower.
    if (! allowDesaturation)
    {
        h = l;
        return 0;
    }

    const int excess = h - l;

    // At full luminance just white fits, so the colour becomes white and a larger h is cut to 255.
    if (h >= 255)
    {
        x = (float) whiteX;
        y = (float) whiteY;
        h = 255;
        return excess;
    }

    // Here h is between 1 and 254, because it exceeds l, which is not negative. m is the change of
    // x per unit of y on the line toward white, and o is the channel value per luminance that
    // lands on exactly 255.
    const double m = (whiteX - x) / (whiteY - y);
    const double o = 255.0 / h;
    double r;

    // Each branch solves for the y on that line where the limiting channel's ratio equals o. The
    // factors are sums of the matrix entries used for d, as in 3.240479 + 0.498535 = 3.739014, so
    // the two sets must change together.
    if (region == 0)
        r = (3.739014 * x - 3.739014 * m * y - 0.498535) / (o - 3.739014 * m + 1.53715 - 0.498535);
    else if (region == 1)
        r = (1.010812 * m * y - 1.010812 * x + 0.041556) / (o + 1.010812 * m - 1.876992 + 0.041556);
    else
        r = (1.001663 * m * y - 1.001663 * x + 1.057311) / (o + 1.001663 * m + 0.204043 + 1.057311);

    // x must be set first, since it uses the old y.
    x = (float) ((r - y) * m + x);
    y = (float) r;
    return excess;
}

int restoreColoursFour (const SxRgbaPixel* p, const int* h, int colourMode, RestoredColour* out) noexcept
{
    // Returns 0 for other modes or without AVX2, so the caller does all four pixels one at a time.
    // The desaturation setting is not needed: the lanes taken are those where the gamut limit
    // changes nothing.
    if (colourMode < 0 || colourMode > 3 || ! lanes::hasAvx2())
        return 0;

    return restoreFourLanes (p, h, colourMode == 1 || colourMode == 3, out);
}

RestoredColour restoreColourLuminance (std::uint8_t r, std::uint8_t g, std::uint8_t b, int h, int colourMode) noexcept
{
    const auto g8 = (std::uint8_t) std::clamp (h, 0, 255);
    const RestoredColour grey { g8, g8, g8 };

    // For whole bytes the second test means red up to 5, green up to 1 and blue up to 14. It comes
    // before the mode is looked at, so these colours turn grey in every mode.
    if ((r == g && g == b) || (r < 5.20209854658134 && g < 1.898288494882264 && b < 14.356364921226566))
        return grey;

    RestoredColour c;

    switch (colourMode)
    {
        case 0:
        case 1:
            // The tristimulus route gets h unclamped and limits it itself, while the difference
            // route takes the clamped g8.
            c = throughTristimulus (r, g, b, h, true);
            break;
        case 2:
        case 3:
            c = throughTristimulus (r, g, b, h, false);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            c = throughDifferences (r, g, b, g8);
            break;
        // Mode 4 and values outside 0 .. 8 also give plain grey.
        default:
            return grey;
    }

    if (colourMode == 7 || colourMode == 8)
    {
        // The eighth power confines the pull to light source colours: a mean of half the range
        // gives a weight of about 0.004, nine tenths about 0.43, and white would give 1.
        const double f = (double) (r + g + b) / 765.0;
        const double f2 = f * f, f4 = f2 * f2;
        const float w = (float) (f4 * f4);
        const float greyPart = (float) g8 * w;
        c.r = byteOf ((float) c.r * (1.0f - w) + greyPart);
        c.g = byteOf ((float) c.g * (1.0f - w) + greyPart);
        c.b = byteOf ((float) c.b * (1.0f - w) + greyPart);
    }

    // Runs after the pull for light colours, so in mode 8 it works on that result.
    if (colourMode == 1 || colourMode == 3 || colourMode == 6 || colourMode == 8)
        darkPixelStep (c, r, g, b, g8);

    return c;
}

} // namespace corvane
