/*
 * Smooths masks and pictures along their edges, steered by a field of tensors estimated from the
 * image's gradients. A field has three channels, xx, xy and yy, and may be smaller than the
 * picture, in which case positions are mapped into it. It drives one of three methods: CImg's
 * anisotropic blur, repeated diffusion steps on a 16-bit plane, or averaging along paths that
 * follow the field. The field must be complete before the smoothing that reads it starts, and
 * several entries build one themselves when the caller passes none.
 */
#include "library/filters/AnisotropicSmoothing.h"
#include "library/filters/ContourSketch.h"
#include "library/filters/MedianFilters.h"
#include "library/filters/TensorSmoothing.h"

#include "effects/MoreBlurs.h"
#include "image/ParallelRows.h"

// These two macros take effect only if they stand before the CImg include.
#define cimg_display 0
#define cimg_verbosity 0
#include <CImg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace corvane
{
using namespace cimg_library;

namespace
{
    void resizeNearest (CImgFloats& image, const int width, const int height)
    {
        // Interpolation 1 is nearest neighbour, so no tensor is mixed with its neighbours; -100
        // keeps depth and channels at 100 percent.
        image.resize (width, height, -100, -100, 1, 0);
    }

    template <typename T>
    CImgFloats floatCopy (const CImg<T>& image)
    {
        return CImgFloats (image, false);
    }

    // The field of bytes planes (0..255) on the proxy, times the picture scale, at full
    // size unless asked otherwise.
    CImgFloats estimateField (const CImgBytes& planes, const float sigma, const float alpha, const bool resizeBack, const bool fullResolution)
    {
        const int w = planes.width(), h = planes.height();
        auto work = floatCopy (planes);

        if (! fullResolution)
        {
            // The proxy's longer side is 1001 pixels whatever the picture's size, so a small
            // picture is enlarged: 500 x 250 is analysed at 1001 x 501. This makes the blur radii
            // below cover a similar share of different pictures.
            const auto proxy = proxySizeForFrame (w, h, 1000);
            resizeNearest (work, proxy.width, proxy.height);
        }

        CImgFloats field;
        // One is added to sigma so that the tensors are smoothed even when the caller asks for 0.
        diffusionTensorsOf (field, work, alpha, sigma + 1.0f);
        // The factor comes from the picture's size, not the proxy's, so larger pictures get
        // stronger tensors and hence longer smoothing.
        field *= pictureScale (w, h);

        if (resizeBack)
            resizeNearest (field, w, h);

        return field;
    }

    // Repeats the mask in three planes so that it goes through the same estimate as a grey picture
    // would, with the gradients of three channels summed.
    void copyIntoThreePlanes (CImgBytes& planes, const SxImageAlphaByte* mask)
    {
        const int w = mask->getWidth(), h = mask->getHeight();
        planes.assign ((unsigned) w, (unsigned) h, 1, 3);

        for (int c = 0; c < 3; ++c)
            std::memcpy (planes.data (0, 0, 0, c), mask->getData(), mask->getNumPixels());
    }

    // Settings for CImg's anisotropic blur: dl is the spatial step, da the angle between
    // directions in degrees, precision the extent of the Gaussian. A larger da means fewer
    // directions and a faster, coarser result.
    struct AnisotropicPass
    {
        float dl, da, precision;
    };

    void blurAlong (CImgBytes& image, const CImgFloats& field, const float amplitude, const AnisotropicPass pass)
    {
        // 0 selects nearest-neighbour sampling and true CImg's fast approximation.
        image.blur_anisotropic (field, amplitude, pass.dl, pass.da, pass.precision, 0, true);
    }

    void medianFromCopy (SxImageAlphaByte* mask, const int radius)
    {
        const SxImageAlphaByte copy (*mask);
        // The limit keeps a window of 2 x radius + 1 inside the mask: a 9 x 5 mask allows at most
        // min (4, 2, 240) = 2. The copy serves as the source so that the output does not overwrite
        // its input.
        medianFilterAlpha (&copy, mask, std::clamp (radius, 0, std::min ({ (mask->getWidth() - 1) / 2, (mask->getHeight() - 1) / 2, 240 })));
    }

    void blurAndSharpen (CImgBytes& image, const float u)
    {
        image.blur (0.3f * u, 0.3f * u, 0.0f, 1, false);
        image.sharpen (4000.0f, false, 1.0f, 0.0f, 0.0f);
    }

    // Field positions of picture positions.
    struct FieldLookup
    {
        int fieldWidth, fieldHeight, width, height;

        // Equal sizes return x directly and avoid float rounding. Otherwise x is scaled and
        // truncated: in a field 701 wide for a picture 1400 wide, x = 1000 gives 500.7 and so 500.
        // The minimum guards the last column against rounding up.
        int fx (int x) const noexcept { return fieldWidth == width ? x : std::min (fieldWidth - 1, (int) ((float) x * (float) fieldWidth / (float) width)); }
        int fy (int y) const noexcept { return fieldHeight == height ? y : std::min (fieldHeight - 1, (int) ((float) y * (float) fieldHeight / (float) height)); }
    };

    // Takes explicit diffusion steps of size 0.3, adding the second derivatives weighted by the
    // tensor. Sixteen bits let changes smaller than one byte level build up over the iterations.
    void diffuseShortPlane (ShortPlane& plane, const CImgFloats& field, const int iterations)
    {
        const int w = plane.width, h = plane.height;
        const FieldLookup look { field.width(), field.height(), w, h };
        const float* fa = field.data (0, 0, 0, 0);
        const float* fb = field.data (0, 0, 0, 1);
        const float* fc = field.data (0, 0, 0, 2);
        const auto fw = (std::size_t) field.width();

        for (int it = 0; it < iterations; ++it)
        {
            // In place in scan order: left and upper neighbours already hold new values.
            for (int y = 0; y < h; ++y)
            {
                std::uint16_t* row = plane.row (y);
                // Rows and columns outside the plane are replaced by the nearest one inside.
                const std::uint16_t* up = plane.row (std::max (0, y - 1));
                const std::uint16_t* down = plane.row (std::min (h - 1, y + 1));
                const std::size_t fieldRow = (std::size_t) look.fy (y) * fw;

                for (int x = 0; x < w; ++x)
                {
                    const int xl = std::max (0, x - 1), xr = std::min (w - 1, x + 1);
                    const float m = row[x];
                    const float ixx = (float) row[xr] + (float) row[xl] - 2.0f * m;
                    const float iyy = (float) down[x] + (float) up[x] - 2.0f * m;
                    const float ixy = 0.25f * ((float) down[xr] + (float) up[xl] - (float) up[xr] - (float) down[xl]);
                    const std::size_t f = fieldRow + (std::size_t) look.fx (x);
                    // The mixed term counts twice because the tensor is symmetric and stores it
                    // once. With m = 1000, both side neighbours 2000, fa = 0.5 and the other
                    // weights 0, ixx is 2000 and v becomes 1000 + 0.3 x 1000 = 1300.
                    const float v = m + 0.3f * (fa[f] * ixx + 2.0f * fb[f] * ixy + fc[f] * iyy);
                    // The negated comparison also sends NaN to 0, so the cast sees only values
                    // that fit 16 bits.
                    row[x] = ! (v > 0.0f) ? 0 : (v >= 65535.0f ? 65535 : (std::uint16_t) v);
                }
            }
        }
    }

    int diffusionIterations (const float time, const float u) noexcept
    {
        // The count grows with picture size so that the effect reaches a similar share of the
        // picture: time 1 on a 2048-pixel side gives 24 + 1 = 25 iterations.
        const float product = 12.0f * time * u;

        if (! std::isfinite (product) || product < 0.0f)
            return 0;

        // Capped before the cast, which could not represent a huge product. A time of 0 still
        // gives one iteration.
        return (int) std::min (product, 1.0e6f) + 1;
    }
} // namespace

//==============================================================================
ProxySize proxySizeForFrame (const int width, const int height, const int frame) noexcept
{
    if (width <= 0 || height <= 0)
        return { 1, 1 };

    // The width is tried at the full frame first, in 64 bits so the product cannot overflow. For a
    // frame of 1000, 4000 x 3000 gives a height of 750 and fits; 3000 x 4000 gives 1333, so the
    // height is set to 1000 and the width becomes 750.
    std::int64_t h = (std::int64_t) height * frame / width, w = frame;

    if (h > frame)
    {
        w = (std::int64_t) width * frame / height;
        h = frame;
    }

    // The added pixel keeps a very thin picture from getting a side of 0; 4000 x 3000 therefore
    // yields 1001 x 751.
    return { (int) w + 1, (int) h + 1 };
}

float pictureScale (const int width, const int height) noexcept
{
    return (float) std::max (width, height) / 1024.0f;
}

// Builds a structure tensor per pixel, smooths it, then replaces it with a diffusion tensor that
// is strong along edges and weak across them. The input planes are left alone and the field takes
// their size.
void diffusionTensorsOf (CImgFloats& field, const CImgFloats& planes, const float alpha, const float sigma)
{
    const int w = planes.width(), h = planes.height(), channels = planes.spectrum();
    field.assign ((unsigned) w, (unsigned) h, 1, 3, 0.0f);

    if (planes.is_empty())
        return;

    CImgFloats img (planes);
    // Normalising after the blur stretches the planes together to 0..255, so low-contrast images
    // steer the smoothing as firmly as high-contrast ones.
    img.blur (alpha, 1, false).normalize (0.0f, 255.0f);

    // Forward/backward differences, the channels summed in a fixed order so that every
    // thread count gives the same sums.
    forEachRowBand (h, 16, [&] (int begin, int end)
                    {
        // A band writes only its own field rows and reads neighbouring rows from img, which no
        // band changes.
        for (int y = begin; y < end; ++y)
        {
            const int yp = std::max (0, y - 1), yn = std::min (h - 1, y + 1);
            float* a = field.data (0, y, 0, 0);
            float* b = field.data (0, y, 0, 1);
            float* c = field.data (0, y, 0, 2);

            for (int ch = 0; ch < channels; ++ch)
            {
                const float* rp = img.data (0, yp, 0, ch);
                const float* rc = img.data (0, y, 0, ch);
                const float* rn = img.data (0, yn, 0, ch);

                for (int x = 0; x < w; ++x)
                {
                    const int xp = std::max (0, x - 1), xn = std::min (w - 1, x + 1);
                    // The squares average the forward and backward differences so that a one-pixel
                    // line still counts: for values 0, 10, 0 the central difference is 0, but (100
                    // + 100) / 2 = 100. Only the mixed term uses central differences.
                    const float ixf = rc[xn] - rc[x], ixb = rc[x] - rc[xp], ixc = (rc[xn] - rc[xp]) / 2;
                    const float iyf = rn[x] - rc[x], iyb = rc[x] - rp[x], iyc = (rn[x] - rp[x]) / 2;
                    a[x] += (ixf * ixf + ixb * ixb) / 2;
                    b[x] += ixc * iyc;
                    c[x] += (iyf * iyf + iyb * iyb) / 2;
                }
            }
        } });

    // Smoothing the tensors rather than the gradients keeps opposite slopes of one edge from
    // cancelling. It needs all rows and so stands between the two parallel loops.
    field.blur (sigma, 1, false);

    // Sharpness 0 (CImg's floor 1e-5) and anisotropy 1, without the square root.
    const float power1 = 1e-5f;
    // In single precision 1e-7 + 1 - 1 comes out near 1.19e-7, which makes power2 about 84.
    // Cancelling the two ones would make it 100 and change the results, so the order of the sum
    // matters.
    const float power2 = power1 / (1e-7f + 1.0f - 1.0f);

    forEachRowBand (h, 16, [&] (int begin, int end)
                    {
        // Scratch matrices belong to the band, so threads do not share them.
        CImg<float> val (2), vec (2, 2);

        for (int y = begin; y < end; ++y)
        {
            float* p0 = field.data (0, y, 0, 0);
            float* p1 = field.data (0, y, 0, 1);
            float* p2 = field.data (0, y, 0, 2);

            for (int x = 0; x < w; ++x)
            {
                field.get_tensor_at ((unsigned) x, (unsigned) y).symmetric_eigen (val, vec);
                // CImg sorts eigenvalues in decreasing order, so val[0] and column 0 of vec belong
                // to the direction across the edge and column 1 to the one along it. Rounding can
                // leave a slightly negative eigenvalue, which the maximum removes.
                const float l1 = std::max (0.0f, val[1]), l2 = std::max (0.0f, val[0]);
                const float ux = vec (1, 0), uy = vec (1, 1), vx = vec (0, 0), vy = vec (0, 1);
                const auto n1 = (float) std::pow (1 + l1 + l2, -power1);
                // In a flat area both eigenvalues are 0, both weights are 1 and the tensor is the
                // identity, smoothing equally in all directions. With l1 + l2 = 0.1, n1 stays
                // close to 1 while n2 falls to about 0.0003, leaving smoothing along the edge
                // only.
                const auto n2 = (float) std::pow (1 + l1 + l2, -power2);
                p0[x] = n1 * ux * ux + n2 * vx * vx;
                p1[x] = n1 * ux * uy + n2 * vx * vy;
                p2[x] = n1 * uy * uy + n2 * vy * vy;
            }
        } });
}

void smoothMaskAnisotropic (SxImageAlphaByte* mask, const float sigma, const float preStrength, const bool preFilter, const int style, const int passes)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const int w = mask->getWidth(), h = mask->getHeight();
    const float u = pictureScale (w, h);

    if (preFilter)
    {
        // The scale is truncated to a radius, so masks with a longer side under 1024 get radius 0.
        medianFromCopy (mask, (int) u);
        contourSketchMask (mask, mask, u * preStrength, 1.0f, 0.2f);
    }

    const AnisotropicPass pass = style == 2   ? AnisotropicPass { 2.0f, 70.0f, 1.1f }
                                 : style == 1 ? AnisotropicPass { 2.0f, 95.0f, 1.1f }
                                              : AnisotropicPass { 2.0f, 130.0f, 0.65f };
    CImgBytes image;
    cimgFromAlpha (image, mask);
    CImgFloats field;

    // The proxy is used only when it is narrower than the mask. Otherwise the tensors are taken at
    // full size and are not multiplied by the picture scale.
    if (proxySizeForFrame (w, h, 1000).width < w)
        field = estimateField (image, sigma, 0.0f, true, false);
    else
        diffusionTensorsOf (field, floatCopy (image), 0.0f, sigma + 1.0f);

    blurAlong (image, field, 30.0f, pass);

    // Later passes take new tensors from the already smoothed image, at full size and unscaled.
    // The first pass has run by now, so a count of 1 or less still smooths once.
    for (int i = 1; i < passes; ++i)
    {
        diffusionTensorsOf (field, floatCopy (image), 0.0f, sigma + 1.0f);
        blurAlong (image, field, 30.0f, pass);
    }

    alphaFromCimg (image, mask);
}

void smoothMaskSharpened (SxImageAlphaByte* mask, const float sigma, const bool equalize)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const float u = pictureScale (mask->getWidth(), mask->getHeight());
    medianFromCopy (mask, (int) ((u + 1.0f) * 0.5f));

    CImgBytes image;
    cimgFromAlpha (image, mask);
    blurAndSharpen (image, u);
    const CImgFloats field = estimateField (image, sigma, 0.0f, true, false);

    cimgFromAlpha (image, mask);
    blurAndSharpen (image, u);
    blurAlong (image, field, 30.0f, { 0.8f, 30.0f, 1.1f });

    // Equalising spreads the histogram over 256 levels; the normalisation after it stretches the
    // darkest and brightest remaining values to 0 and 255.
    if (equalize)
    {
        unsigned char lo = 0;
        const unsigned char hi = image.max_min (lo);

        // A flat image has no range to equalise over.
        if (lo != hi)
            image.equalize (256);

        image.normalize (0, 255);
    }

    alphaFromCimg (image, mask);
}

void smoothMaskAnisotropicPasses (SxImageAlphaByte* mask, const float sigma, const float alpha, const int passes)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    CImgBytes image;
    cimgFromAlpha (image, mask);
    // One field serves all passes, so repeated blurring keeps following the edges of the original
    // mask. The first pass uses finer steps than those after it.
    const CImgFloats field = estimateField (image, sigma, alpha, true, false);
    blurAlong (image, field, 30.0f, { 1.1f, 75.0f, 1.1f });

    for (int i = 1; i < passes; ++i)
        blurAlong (image, field, 30.0f, { 2.0f, 135.0f, 0.65f });

    alphaFromCimg (image, mask);
}

void smoothRgbaAnisotropic (SxImageRgbaBytes* image, const float sigma, const float alpha, const int passes)
{
    if (image == nullptr || image->isEmpty())
        return;

    CImgBytes planes;
    cimgFromRgba (planes, image);
    const CImgFloats field = estimateField (planes, sigma, alpha, true, false);

    // At least one pass runs, and all of them follow the edges of the unsmoothed picture.
    for (int i = 0; i < std::max (1, passes); ++i)
        blurAlong (planes, field, 60.0f, { 0.8f, 30.0f, 1.1f });

    rgbaFromCimg (planes, image);
}

void diffusionTensorsFromRgba (CImgFloats& field, const SxImageRgbaBytes* image, const float sigma, const float alpha, const bool resizeBack, const bool fullResolution)
{
    if (image == nullptr || image->isEmpty())
    {
        // An empty field tells the caller there was nothing to measure; tensorDiffuseAlpha rejects
        // such a field for a mask that has pixels.
        field.assign();
        return;
    }

    CImgBytes planes;
    cimgFromRgba (planes, image);
    field = estimateField (planes, sigma, alpha, resizeBack, fullResolution);
}

void diffusionTensorsFromAlpha (CImgFloats& field, const SxImageAlphaByte* mask, const float sigma, const float alpha, const bool resizeBack, const bool fullResolution)
{
    if (mask == nullptr || mask->isEmpty())
    {
        field.assign();
        return;
    }

    CImgBytes planes;
    copyIntoThreePlanes (planes, mask);
    field = estimateField (planes, sigma, alpha, resizeBack, fullResolution);
}

//==============================================================================
void tensorFieldFromGrey (CImgFloats& field, const SxImageAlphaByte* grey)
{
    CImgBytes plane;
    cimgFromAlpha (plane, grey);
    const float u = pictureScale (grey->getWidth(), grey->getHeight());
    // Both blurs grow with the picture, so edges are judged at a similar relative scale without a
    // proxy. The field keeps the picture's size and is not multiplied by the scale.
    diffusionTensorsOf (field, floatCopy (plane), u, 1.1f * u);
}

void tensorDiffuseAlpha (SxImageAlphaByte* mask, const float time, const CImgFloats* field)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const int w = mask->getWidth(), h = mask->getHeight();
    const int iterations = diffusionIterations (time, pictureScale (w, h));
    CImgFloats own;

    if (field == nullptr)
    {
        CImgBytes plane;
        cimgFromAlpha (plane, mask);
        auto work = floatCopy (plane);
        const auto proxy = proxySizeForFrame (w, h, 700);
        resizeNearest (work, proxy.width, proxy.height);
        diffusionTensorsOf (own, work, 1.1f, 1.1f);
        // Strength found on the proxy is raised by the reduction: a 1400 x 700 mask has a proxy
        // 701 wide, a factor of about 2. The field is then brought to the mask's size and lives in
        // own until the function ends.
        own *= (float) w / (float) proxy.width;
        resizeNearest (own, w, h);
        field = &own;
    }

    if (field->is_empty() || field->spectrum() < 3)
        throw std::invalid_argument ("a tensor field has three channels");

    ShortPlane plane (w, h);

    // The byte fills the upper half and 255 the lower, so an unchanged value returns exactly: 200
    // becomes 51455, and 51455 >> 8 is 200. A fall of up to 255 keeps the byte; a rise of 1
    // already moves it to 201.
    for (std::size_t i = 0, n = mask->getNumPixels(); i < n; ++i)
        plane.values[i] = (std::uint16_t) (mask->getData()[i] * 256 + 255);

    diffuseShortPlane (plane, *field, iterations);

    for (std::size_t i = 0, n = mask->getNumPixels(); i < n; ++i)
        mask->getData()[i] = (std::uint8_t) (plane.values[i] >> 8);
}

void tensorDiffuseRgba (SxImageRgbaBytes* image, const float time)
{
    if (image == nullptr || image->isEmpty())
        return;

    const SxImageAlphaByte grey (image);
    CImgFloats field;
    // The field comes from the grey picture and is shared by the three channels, so colours are
    // moved along the same edges. The bands below only read it.
    tensorFieldFromGrey (field, &grey);

    const int w = image->getWidth(), h = image->getHeight();
    SxImageAlphaByte planes[3] = { SxImageAlphaByte (w, h), SxImageAlphaByte (w, h), SxImageAlphaByte (w, h) };

    for (int c = 0; c < 3; ++c)
        image->extractChannel (&planes[c], c + 1);

    // One channel per band: each channel's diffusion is sequential by nature.
    forEachRowBand (3, 1, [&] (int begin, int end)
                    {
        for (int c = begin; c < end; ++c)
            tensorDiffuseAlpha (&planes[c], time, &field); });

    for (int c = 0; c < 3; ++c)
        image->insertChannel (&planes[c], c + 1);
}

void lineIntegralConvolve (CImgBytes& image, const CImgFloats& field, const float amplitude, const float step, const float angleStep, const float lengthScale, const SxImageAlphaByte* lengthMask)
{
    // The negated comparisons catch NaN as well as zero and negative steps; in these cases the
    // image stays unchanged.
    if (! (angleStep > 0.0f) || ! (step > 0.0f) || ! std::isfinite (angleStep) || ! std::isfinite (step) || image.is_empty())
        return;

    if (field.is_empty() || field.spectrum() < 3)
        throw std::invalid_argument ("a tensor field has three channels");

    const int w = image.width(), h = image.height(), channels = image.spectrum();

    if (lengthMask != nullptr && (lengthMask->getWidth() != w || lengthMask->getHeight() != h))
        throw std::invalid_argument ("the length mask must have the picture's size");

    // The image becomes the accumulator, starting at 0, while the paths read the untouched copy.
    const CImgBytes source (image);
    image.fill (0);

    const int fw = field.width(), fh = field.height();
    const FieldLookup look { fw, fh, w, h };
    const float lengthFactor = std::sqrt (2.0f * amplitude);
    // The number of directions a full turn holds, by which each path's average is divided: steps
    // of 45 degrees give 8, so a uniform area of 200 adds 25 in each of 8 directions and returns
    // to 200.
    const float divisor = 360.0f / angleStep;
    const int n = std::max (1, (int) angleStep);
    CImgBytes directions ((unsigned) fw, (unsigned) fh, 1, 2);
    const std::size_t picturePlane = (std::size_t) w * (std::size_t) h;

    // Starting at half the remainder centres the angles: a step of 50 leaves 10, so they run from
    // 5 to 355.
    for (float theta = (float) (360 % n) / 2.0f; theta < 360.0f; theta += angleStep)
    {
        // A step too small to move the angle would never end.
        if (theta + angleStep <= theta)
            break;

        const float radians = theta * 3.14159265358979323846f / 180.0f;
        const float cs = std::cos (radians), sn = std::sin (radians);
        const float* fa = field.data (0, 0, 0, 0);
        const float* fb = field.data (0, 0, 0, 1);
        const float* fc = field.data (0, 0, 0, 2);
        unsigned char* du = directions.data (0, 0, 0, 0);
        unsigned char* dv = directions.data (0, 0, 0, 1);

        forEachRowBand (fh, 16, [&] (int begin, int end)
                        {
            for (std::size_t i = (std::size_t) begin * (std::size_t) fw; i < (std::size_t) end * (std::size_t) fw; ++i)
            {
                // Multiplying the tensor by the unit vector of this angle bends it toward the edge
                // direction, so paths for different angles run along an edge rather than across
                // it.
                const float u = fa[i] * cs + fb[i] * sn;
                const float v = fb[i] * cs + fc[i] * sn;
                const float k = 1.1f / std::sqrt (u * u + 0.00001f + v * v);
                // The vector has length 1.1 at most, so each part stays within 128 ± 70.4 and fits
                // a byte. A part of 1.1 is stored as 198 and read back as (198 - 128) / 64 = 1.09;
                // 0 is stored as 128.
                du[i] = (unsigned char) (int) (k * u * 64.0f + 128.0f);
                dv[i] = (unsigned char) (int) (k * v * 64.0f + 128.0f);
            } });

        // Starts after the directions are finished, since a path may enter any row of them. Output
        // is written only to the band's own rows.
        forEachRowBand (h, 8, [&] (int begin, int end)
                        {
            int sums[4] = {};

            for (int y = begin; y < end; ++y)
            {
                for (int x = 0; x < w; ++x)
                {
                    const std::size_t f = (std::size_t) look.fy (y) * (std::size_t) fw + (std::size_t) look.fx (x);
                    const float dx0 = ((float) du[f] - 128.0f) / 64.0f, dy0 = ((float) dv[f] - 128.0f) / 64.0f;
                    float length = std::sqrt (dx0 * dx0 + 0.00001f + dy0 * dy0) * lengthFactor * lengthScale;

                    if (lengthMask != nullptr)
                        length *= (float) lengthMask->getValue (x, y) / 255.0f;

                    // Skips paths without length, including NaN from a negative amplitude. A pixel
                    // whose length mask is 0 is skipped for every angle and ends at 0.
                    if (! (length > 0.0f))
                        continue;

                    std::fill (sums, sums + 4, 0);
                    float px = (float) x, py = (float) y, travelled = 0.0f;
                    int count = 0;

                    // The path starts on a pixel inside the image, so at least one sample is taken
                    // and count is not 0 at the division below. It runs one way only; the far side
                    // is covered by other angles.
                    while (px >= 0.0f && px <= (float) (w - 1) && py >= 0.0f && py <= (float) (h - 1))
                    {
                        const int sx = (int) (px + 0.5f), sy = (int) (py + 0.5f);
                        travelled += step;
                        ++count;
                        const std::size_t at = (std::size_t) sy * (std::size_t) w + (std::size_t) sx;

                        for (int c = 0; c < std::min (channels, 4); ++c)
                            sums[c] += source.data()[at + (std::size_t) c * picturePlane];

                        const std::size_t g = (std::size_t) look.fy (sy) * (std::size_t) fw + (std::size_t) look.fx (sx);
                        // A move is about 1.1 pixels whatever step is. The step only limits how
                        // many are made: a length of 10 with a step of 2 gives five samples.
                        px += ((float) du[g] - 128.0f) / 64.0f;
                        py += ((float) dv[g] - 128.0f) / 64.0f;

                        if (travelled >= length)
                            break;
                    }

                    const std::size_t at = (std::size_t) y * (std::size_t) w + (std::size_t) x;

                    for (int c = 0; c < std::min (channels, 4); ++c)
                    {
                        unsigned char& out = image.data()[at + (std::size_t) c * picturePlane];
                        const int added = (int) ((float) sums[c] / (float) count / divisor);
                        // Truncated shares are added up over the angles. The clamp is needed
                        // because a step that does not divide 360 can visit more angles than the
                        // divisor counts.
                        out = (unsigned char) std::clamp (added + (int) out, 0, 255);
                    }
                }
            } });
    }
}

void lineIntegralSmoothRgba (SxImageRgbaBytes* image, const float amplitude, const float step, const float angleStep, const float lengthScale, const CImgFloats* field, const SxImageAlphaByte* lengthMask)
{
    if (image == nullptr || image->isEmpty())
        return;

    CImgFloats own;

    // Without a field, one is measured from the picture's grey at full size; own is declared
    // outside the block so that the pointer stays valid for the convolution.
    if (field == nullptr)
    {
        const SxImageAlphaByte grey (image);
        tensorFieldFromGrey (own, &grey);
        field = &own;
    }

    CImgBytes planes;
    cimgFromRgba (planes, image);
    lineIntegralConvolve (planes, *field, amplitude, step, angleStep, lengthScale, lengthMask);
    rgbaFromCimg (planes, image);
}

} // namespace corvane
