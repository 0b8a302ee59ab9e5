/*
 * Draws and searches colour lists, finds connected regions in a mask, computes a few filter
 * parameters and applies colour recipes to whole pictures. The two flood fills share scanLineFill
 * and differ in what they write; that written value is also the record of visited pixels, so a
 * fill enters just those pixels whose label or output byte is still 0. labelMaskRegions walks the
 * mask and starts floodFillLabel at each unlabelled pixel it meets. The recipes check their
 * pictures first, and the per-pixel ones then work in bands of rows that share read-only tables
 * and write separate rows.
 */
#include "effects/ColourListsAndRegions.h"

#include "effects/BoxBlurs.h"
#include "effects/DormantToneOps.h"
#include "effects/GreyAndContrast.h"
#include "effects/PixelMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace corvane
{
using namespace pixelmath;

namespace
{
    // Enough rows for a band to hold about parallelRowsMinPixels pixels, and at least one row when
    // a single row is wider than that. The inner max keeps a width of 0 from dividing by zero.
    int rowsPerBand (int width) noexcept
    {
        return std::max (1, (int) (parallelRowsMinPixels / std::max (1, width)));
    }

    // Scan-line flood fill over 4-connected pixels for which fillable (x, y) holds;
    // mark (x, y) must make the pixel no longer fillable. One seed is pushed per run of
    // fillable pixels in the rows above and below a filled run; the fill stops after
    // width x height seeds.
    template <typename Fillable, typename Mark>
    void scanLineFill (int width, int height, int startX, int startY, SxPixelRect& bounds, Fillable&& fillable, Mark&& mark)
    {
        // A start that is outside or not fillable returns before bounds is written, so the
        // caller's rectangle keeps its old value.
        if (startX < 0 || startY < 0 || startX >= width || startY >= height || ! fillable (startX, startY))
            return;

        struct Seed
        {
            int x, y;
        };

        std::vector<Seed> stack { { startX, startY } };
        // Counted in 64 bits because width x height can exceed an int. Seeds are counted as they
        // are popped, including those that turn out to be filled already.
        const auto seedLimit = (std::int64_t) width * height;
        std::int64_t taken = 0;
        int left = startX, right = startX, top = startY, bottom = startY;

        // Looks at columns from .. to of one row and pushes the first pixel of each run there. A
        // run may reach beyond either end; the widening loops find its full extent once its seed
        // is popped.
        const auto pushRuns = [&] (int y, int from, int to)
        {
            if (y < 0 || y >= height)
                return;

            bool inRun = false;
            for (int x = from; x <= to; ++x)
            {
                const bool f = fillable (x, y);
                if (f && ! inRun)
                    stack.push_back ({ x, y });
                inRun = f;
            }
        };

        while (! stack.empty() && taken < seedLimit)
        {
            const auto seed = stack.back();
            stack.pop_back();
            ++taken;

            // One run can be seeded more than once, for instance from the row above and the row
            // below, and may have been filled since this seed was pushed.
            if (! fillable (seed.x, seed.y))
                continue;

            int from = seed.x, to = seed.x;
            while (from > 0 && fillable (from - 1, seed.y))
                --from;
            while (to < width - 1 && fillable (to + 1, seed.y))
                ++to;

            for (int x = from; x <= to; ++x)
                mark (x, seed.y);

            left = std::min (left, from);
            right = std::max (right, to);
            top = std::min (top, seed.y);
            bottom = std::max (bottom, seed.y);

            pushRuns (seed.y - 1, from, to);
            pushRuns (seed.y + 1, from, to);
        }

        // Right and bottom are the last filled column and row, not one past them: a lone pixel at
        // (3, 4) gives 3, 4, 3, 4.
        bounds = { (float) left, (float) top, (float) right, (float) bottom };
    }

    // The curve of adjustBrightnessContrast as a table, read off a grey ramp.
    std::array<std::uint8_t, 256> toneMapOf (float brightness, float contrast)
    {
        // Pixel i of the ramp is grey i, so after the adjustment its red byte is the curve's value
        // at i. One table then serves all three channels, and the curve is worked out for 256
        // pixels instead of the whole picture.
        SxImageRgbaBytes ramp (256, 1);
        for (int i = 0; i < 256; ++i)
            ramp.setPixel ({ 255, (std::uint8_t) i, (std::uint8_t) i, (std::uint8_t) i }, i, 0);

        adjustBrightnessContrast (&ramp, &ramp, brightness, contrast);

        std::array<std::uint8_t, 256> map {};
        for (int i = 0; i < 256; ++i)
            map[(std::size_t) i] = ramp.getPixel (i, 0).r;
        return map;
    }

} // namespace

//==============================================================================
void drawColourSwatchGrid (SxImageRgbaBytes* picture, const std::vector<SxRgbaPixel>& colours)
{
    if (! allPresent (picture))
        return;

    picture->fill ({ 255, 0, 0, 0 });

    const int n = (int) colours.size();
    if (n == 0)
        return;

    // For 7 colours: trunc(sqrt(7)) = 2 rows, 7 / 2 = 3 columns, and as 2 x 3 < 7 a third row is
    // added. One extra row is enough, since the remainder of n / rows0 is smaller than the number
    // of columns.
    const int rows0 = (int) std::sqrt ((double) n);
    const int columns = n / rows0;
    const int rows = rows0 * columns < n ? rows0 + 1 : rows0;
    // Whole-number cells leave a black strip at the right or bottom: 100 pixels in 3 columns give
    // cells of 33 and one column over. With more columns than pixels the cells are 0 wide and
    // nothing is drawn.
    const int cellWidth = picture->getWidth() / columns, cellHeight = picture->getHeight() / rows;

    for (int i = 0; i < n; ++i)
    {
        const int row = i / columns, column = i % columns;
        const int x0 = column * cellWidth, y0 = row * cellHeight;
        const int x1 = std::min (x0 + cellWidth, picture->getWidth());
        const int y1 = std::min (y0 + cellHeight, picture->getHeight());

        for (int y = y0; y < y1; ++y)
            std::fill (picture->getLinePointer (y) + x0, picture->getLinePointer (y) + x1, colours[(std::size_t) i]);
    }
}

int findColourIndex (const std::vector<SxRgbaPixel>& colours, SxRgbaPixel colour)
{
    const auto found = std::find (colours.begin(), colours.end(), colour);
    return found == colours.end() ? -1 : (int) (found - colours.begin());
}

int findNearestColour (const std::vector<SxRgbaPixel>& ramp, SxRgbaPixel& colour)
{
    if (ramp.size() < 2)
        return 0;

    const double c[3] = { (double) colour.r, (double) colour.g, (double) colour.b };
    // Above the largest squared distance between two RGB colours, 3 x 255 x 255 = 195075, so the
    // first segment replaces it.
    double best = 16581375.0;
    double nearest[3] = { c[0], c[1], c[2] };
    int bestIndex = 0;

    for (std::size_t i = 1; i < ramp.size(); ++i)
    {
        const double a[3] = { (double) ramp[i - 1].r, (double) ramp[i - 1].g, (double) ramp[i - 1].b };
        const double b[3] = { (double) ramp[i].r, (double) ramp[i].g, (double) ramp[i].b };
        const double d[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
        const double lengthSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];

        // Two equal neighbours form a segment of no length; t stays 0, which measures to the point
        // itself and avoids dividing by zero.
        double t = 0.0;
        if (lengthSquared > 0.0)
            t = std::clamp (((c[0] - a[0]) * d[0] + (c[1] - a[1]) * d[1] + (c[2] - a[2]) * d[2]) / lengthSquared, 0.0, 1.0);

        // From black to white, the colour 255, 0, 0 has t = 65025 / 195075 = 1/3, so p is 85, 85,
        // 85. The clamp of t keeps p between the two entries when the projection falls outside
        // them.
        const double p[3] = { a[0] + d[0] * t, a[1] + d[1] * t, a[2] + d[2] * t };
        const double distance = (c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1]) + (c[2] - p[2]) * (c[2] - p[2]);

        if (distance < best)
        {
            best = distance;
            std::copy (p, p + 3, nearest);
            bestIndex = (int) i;
        }
    }

    colour = { 255, truncDoubleToByte (nearest[0]), truncDoubleToByte (nearest[1]), truncDoubleToByte (nearest[2]) };
    return bestIndex;
}

//==============================================================================
RegionLabelMap::RegionLabelMap (int w, int h)
    : width (std::max (0, w)), height (std::max (0, h)), labels ((std::size_t) width * (std::size_t) height, 0)
{
}

void floodFillLabel (const SxImageAlphaByte* mask, RegionLabelMap& map, int threshold, SxPixelRect& bounds, int x, int y, std::uint16_t label)
{
    // Label 0 is refused because it means unlabelled: pixels marked with it would stay fillable.
    if (! allPresent (mask) || map.width != mask->getWidth() || map.height != mask->getHeight() || label == 0)
        return;

    const int width = mask->getWidth();
    auto* labels = map.labels.data();
    const auto* bytes = mask->getData();

    scanLineFill (
        width,
        mask->getHeight(),
        x,
        y,
        bounds,
        [=] (int px, int py)
        {
            // The mask and the map are both indexed as y x width + x, so this relies on mask rows
            // that follow one another without padding.
            const auto i = (std::size_t) py * (std::size_t) width + (std::size_t) px;
            return bytes[i] >= threshold && labels[i] == 0; },
        [=] (int px, int py)
        { labels[(std::size_t) py * (std::size_t) width + (std::size_t) px] = label; });
}

void floodFillGradedMask (const SxImageAlphaByte* mask, SxImageAlphaByte* output, int threshold, SxPixelRect& bounds, int x, int y)
{
    // The output is not cleared here. Its non-zero bytes block the fill, so several fills can
    // gather in one output, and a new one needs zeros wherever it should spread.
    if (! allPresent (mask, output) || output->getWidth() != mask->getWidth() || output->getHeight() != mask->getHeight())
        return;

    const int width = mask->getWidth();
    const auto* bytes = mask->getData();
    auto* out = output->getData();

    scanLineFill (
        width,
        mask->getHeight(),
        x,
        y,
        bounds,
        [=] (int px, int py)
        {
            const auto i = (std::size_t) py * (std::size_t) width + (std::size_t) px;
            return bytes[i] >= threshold && out[i] == 0; },
        [=] (int px, int py)
        {
            const auto i = (std::size_t) py * (std::size_t) width + (std::size_t) px;
            // At a threshold of 255 every visited byte is full.
            const int w = threshold >= 255 ? 255 : (int) ((float) (bytes[i] - threshold) / (float) (255 - threshold) * 255.0f);
            // The result must be at least 1, or the pixel would still count as fillable. At a
            // threshold of 100, byte 100 gives w = 0 and is stored as 1, byte 178 gives 128 and is
            // stored as 129, and byte 255 gives 255.
            out[i] = w >= 255 ? (std::uint8_t) 255 : (std::uint8_t) std::clamp (w + 1, 1, 255); });
}

int labelMaskRegions (const SxImageAlphaByte* mask, RegionLabelMap* map, std::vector<SxPixelRect>& bounds, std::vector<SxPathPoint>& seeds, int threshold, bool separate, const SxPixelRect* region)
{
    if (! allPresent (mask))
        return 0;

    const int width = mask->getWidth(), height = mask->getHeight();

    // Owns the map made for a null argument until the function returns; the labels are then gone
    // and just the bounds and seeds remain with the caller.
    std::unique_ptr<RegionLabelMap> ownMap;
    if (map == nullptr)
    {
        ownMap = std::make_unique<RegionLabelMap> (width, height);
        map = ownMap.get();
    }

    if (map->width != width || map->height != height)
        return 0;

    const auto area = clampedArea (region, width, height, overlapOf (mask));
    if (area.isEmpty())
        return 0;

    int found = 0;

    if (separate)
    {
        // The region limits where fills may start, not how far they run: floodFillLabel works on
        // the whole mask, so a box can reach beyond the region.
        for (int y = area.rows.first; y <= area.rows.last; ++y)
        {
            const auto* row = mask->getLinePointer (y);

            for (int x = area.columns.first; x <= area.columns.last; ++x)
            {
                // Pixels of regions found earlier are skipped here, as are those already labelled
                // in a map the caller passes in.
                if (row[x] < threshold || map->at (x, y) != 0)
                    continue;

                // The limit counts the entries already in bounds when the call began: with 990
                // there, at most 10 more regions are found.
                if ((int) bounds.size() >= maxMaskRegions)
                    return found;

                SxPixelRect box;
                // Labels start at 1 in each call and fit 16 bits, because found stays below
                // maxMaskRegions. The start pixel has just passed the fill's own test, so box is
                // always set.
                floodFillLabel (mask, *map, threshold, box, x, y, (std::uint16_t) (found + 1));
                bounds.push_back (box);
                seeds.emplace_back ((float) x, (float) y, 1.0f);
                ++found;
            }
        }

        return found;
    }

    // An inverted box: the first pixel found replaces all four sides, and right still at -1 after
    // the loops means that there was none.
    int left = width, top = height, right = -1, bottom = -1;
    auto* labels = map->labels.data();

    for (int y = area.rows.first; y <= area.rows.last; ++y)
    {
        const auto* row = mask->getLinePointer (y);

        for (int x = area.columns.first; x <= area.columns.last; ++x)
        {
            if (row[x] < threshold)
                continue;

            labels[(std::size_t) y * (std::size_t) width + (std::size_t) x] = 1;
            left = std::min (left, x);
            right = std::max (right, x);
            top = std::min (top, y);
            bottom = std::max (bottom, y);
        }
    }

    if (right < 0)
        return 0;

    // One box for all the pixels, connected or not. Unlike the separate case, this one appends no
    // seed.
    bounds.push_back ({ (float) left, (float) top, (float) right, (float) bottom });
    return 1;
}

//==============================================================================
double ratioPercentile (const std::uint8_t* a, const std::uint8_t* b, int count, double percentile, bool below)
{
    // Bins are 0.001 wide. The ratios kept are below 2, so the highest index is 1999; with below
    // set, just the first 750 bins can fill. A null input counts nothing.
    std::vector<int> histogram (2000, 0);
    std::int64_t counted = 0;

    for (int i = 0; a != nullptr && b != nullptr && i < count; ++i)
    {
        if (b[i] == 0)
            continue;

        const double ratio = (double) a[i] / (double) b[i];
        if (below ? ratio >= 0.75 : (ratio < 0.75 || ratio >= 2.0))
            continue;

        ++histogram[(std::size_t) (int) (1000.0 * ratio)];
        ++counted;
    }

    // With nothing to measure the two directions give opposite ends, 1.0 for below and 0.0
    // otherwise.
    if (percentile == 0.0 || counted == 0)
        return below ? 1.0 : 0.0;

    std::int64_t running = 0;
    for (int j = 0; j < 2000; ++j)
    {
        running += histogram[(std::size_t) j];
        // The first bin whose running share exceeds the percentile decides. With below set, one
        // ratio each in bins 500, 600 and 700 and a percentile of 0.5, the shares are 1/3 and then
        // 2/3, so j = 600 gives 0.75 - 0.6 = 0.15.
        if ((double) running / (double) counted > percentile)
            return below ? 0.75 - j / 1000.0 : j / 1000.0 - 0.75;
    }

    // Reached when no share exceeds the percentile, as with 1.0, because the running share ends at
    // exactly 1.
    return below ? 0.0 : 1.0;
}

void embossLightSetup (EmbossLight& light, double azimuth, double elevation, double depth)
{
    const double pi = 3.14159265358979323846;
    const double az = azimuth * pi / 180.0, el = elevation * pi / 180.0;
    // Converting a double that does not fit an int is undefined, so infinities and NaN become 0
    // and large values are limited first.
    const auto truncated = [] (double v)
    { return std::isfinite (v) ? (int) std::clamp (v, -1.0e9, 1.0e9) : 0; };

    light.lightX = truncated (std::cos (az) * std::cos (el) * 255.0);
    light.lightY = truncated (std::sin (az) * std::cos (el) * 255.0);
    light.lightZ = truncated (std::sin (el) * 255.0);
    // A depth of 1 or less, or NaN, counts as 1 and gives 1530; a depth of 3 gives 510. Larger
    // depths make the normal's fixed Z smaller.
    const int normalZ = truncated (1530.0 / (depth > 1.0 ? depth : 1.0));
    light.normalZSquared = normalZ * normalZ;
    light.lightZTimesNormalZ = light.lightZ * normalZ;
    light.sinElevation = std::sin (el);

    // The table starts as the identity, byte i to i.
    for (int i = 0; i < 256; ++i)
        light.table[i] = (std::uint8_t) i;
}

void dericheCoefficients (DericheCoefficients& out, double sigma)
{
    // Cleared before the test, so a sigma that is zero, negative, infinite or NaN leaves zero
    // coefficients and a gain of 1.
    out = {};
    if (! (sigma > 0.0) || ! std::isfinite (sigma))
        return;

    const double pi = 3.14159265358979323846;
    const double scale = 1.0 / (sigma * std::sqrt (2.0 * pi));
    const double a0 = 1.6803 * scale, c0 = -0.6803 * scale, a1 = 3.735 * scale, c1 = -0.2598 * scale;
    const double w0 = 0.6318 / sigma, w1 = 1.997 / sigma;
    const double b0 = 1.783 / sigma, b1 = 1.723 / sigma;

    const double cw0 = std::cos (w0), sw0 = std::sin (w0), cw1 = std::cos (w1), sw1 = std::sin (w1);
    const double e0 = std::exp (-b0), e1 = std::exp (-b1);

    out.n[0] = a0 + c0;
    out.n[1] = e1 * (c1 * sw1 - (c0 + 2.0 * a0) * cw1) + e0 * (a1 * sw0 - (2.0 * c0 + a0) * cw0);
    out.n[2] = 2.0 * e0 * e1 * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) + c0 * e0 * e0 + a0 * e1 * e1;
    out.n[3] = e1 * e0 * e0 * (c1 * sw1 - c0 * cw1) + e0 * e1 * e1 * (a1 * sw0 - a0 * cw0);

    // The denominators are the product of two second-order factors, 1 - 2 e cos(w) z + e^2 z^2,
    // one for each damped cosine. The leading 1 is not stored, so d[0] belongs to the first
    // delayed output.
    out.d[0] = -2.0 * e1 * cw1 - 2.0 * e0 * cw0;
    out.d[1] = 4.0 * cw1 * cw0 * e0 * e1 + e1 * e1 + e0 * e0;
    out.d[2] = -2.0 * cw0 * e0 * e1 * e1 - 2.0 * cw1 * e1 * e0 * e0;
    out.d[3] = e0 * e0 * e1 * e1;

    // The backward pass is the forward response without its centre sample, which the forward pass
    // has already counted: taking n[0] times the denominator from the numerator leaves these
    // terms. The last one has no n[4] to start from.
    for (int k = 0; k < 3; ++k)
        out.m[k] = out.n[k + 1] - out.d[k] * out.n[0];
    out.m[3] = -out.d[3] * out.n[0];

    // The two passes of a constant signal together give the constant.
    const double denominator = 1.0 + out.d[0] + out.d[1] + out.d[2] + out.d[3];
    // The response of both passes to a constant 1 is the sum of all numerators over the sum of the
    // denominators; its inverse is the gain that the user of the coefficients multiplies by.
    const double total = (out.n[0] + out.n[1] + out.n[2] + out.n[3] + out.m[0] + out.m[1] + out.m[2] + out.m[3]) / denominator;
    out.gain = total != 0.0 ? 1.0 / total : 1.0;
}

void pixelsToIndexedBytes (std::uint8_t* buffer, int count, int channels, bool withAlpha, const std::uint8_t* table)
{
    if (buffer == nullptr || table == nullptr || count <= 0 || channels <= 0)
        return;

    // Every pixel is read before any result is written back: the output overlaps the
    // input of later pixels, so the bands write into a reused scratch row first.
    thread_local std::vector<std::uint8_t> scratch;
    if (scratch.size() < (std::size_t) count)
        scratch.resize ((std::size_t) count);
    // The plain pointer is what the bands capture. Naming scratch inside the lambda would reach
    // the thread_local vector of whichever thread runs the band, which may be empty.
    auto* out = scratch.data();

    parallelRows (count, 1, [=] (int begin, int end)
                  {
        for (int i = begin; i < end; ++i)
        {
            const auto* p = buffer + (std::size_t) i * (std::size_t) channels;
            int index;

            if (channels < 3)
            {
                index = p[0];
                // Alpha scales the index, not the table's result: value 200 at alpha 128 looks up
                // 200 x 128 / 255 = 100.
                if (withAlpha && channels == 2)
                    index = index * p[1] / 255;
            }
            else
            {
                index = (int) (0.2126f * (float) p[0] + 0.7152f * (float) p[1] + 0.0722f * (float) p[2] + 0.5f);
                if (withAlpha && channels >= 4)
                    index = index * p[3] / 255;
            }

            out[i] = table[std::clamp (index, 0, 255)];
        } });

    // Just the first count bytes are replaced; with more than one channel the rest of the buffer
    // keeps its old pixel bytes.
    std::memcpy (buffer, out, (std::size_t) count);
}

//==============================================================================
void softGlowRecipe (SxImageRgbaBytes* picture, SxRgbaPixel tint, float tintStrength, float radius, float mix, float lift)
{
    if (! allPresent (picture))
        return;

    adjustBrightnessContrast (picture, picture, lift * 0.25f, lift * 0.45f);
    // Copied after the tone change and before the blur: the overlay needs the toned picture still
    // sharp, and the blur overwrites picture.
    std::unique_ptr<SxImageRgbaBytes> unblurred (picture->clone());
    boxBlurRgba (unblurred.get(), picture, radius);
    overlayAndTone (picture, unblurred.get(), unblurred.get(), 1.0f - mix, tint, tintStrength);
}

void toneAdjustHueTint (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, float brightness, float contrast, SxRgbaPixel tint, float tintAmount, float hueShift)
{
    if (! allPresent (dst, src) || dst->getWidth() != src->getWidth() || dst->getHeight() != src->getHeight())
        return;

    const auto map = toneMapOf (brightness, contrast);
    // Truncated once for the whole picture. When it comes to 0, the toning step is skipped for
    // every pixel.
    const auto tintAlpha = truncToByte ((float) tint.a * tintAmount);
    const SxRgbaPixel toning { tintAlpha, tint.r, tint.g, tint.b };
    const int width = dst->getWidth();

    forEachRowBand (dst->getHeight(), rowsPerBand (width), [&] (int begin, int end)
                    {
        for (int y = begin; y < end; ++y)
        {
            const auto* in = src->getLinePointer (y);
            auto* out = dst->getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                // A pixel is read whole before its place is written, which is what lets dst and
                // src be the same picture. The order matters as well: curve, then hue, then
                // toning, each working on the result of the one before.
                auto p = in[x];
                p.r = map[p.r];
                p.g = map[p.g];
                p.b = map[p.b];

                if (hueShift != 0.0f)
                    shiftHuePixel (&p, hueShift);

                if (tintAlpha != 0)
                    tintPixelByLuminanceTable (&p, toning);

                out[x] = p;
            }
        } });
}

void tintThroughMask (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, SxRgbaPixel colour)
{
    if (! allPresent (picture, mask) || picture->getWidth() != mask->getWidth() || picture->getHeight() != mask->getHeight())
        return;

    const int width = picture->getWidth();

    forEachRowBand (picture->getHeight(), rowsPerBand (width), [&] (int begin, int end)
                    {
        for (int y = begin; y < end; ++y)
        {
            auto* row = picture->getLinePointer (y);
            const auto* m = mask->getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                const auto old = row[x];
                auto p = old;
                // The shift divides by 256, not 255, so even a white tint darkens slightly: 255 x
                // 255 >> 8 = 254.
                p.r = (std::uint8_t) ((p.r * colour.r) >> 8);
                p.g = (std::uint8_t) ((p.g * colour.g) >> 8);
                p.b = (std::uint8_t) ((p.b * colour.b) >> 8);
                // A mask byte of 0 gives weight 1 and restores the old pixel. Mask and alpha both
                // at 255 give 65025 >> 8 = 254, so 1/255 of the old colour still remains.
                lerpPixel (&p, old, 1.0f - (float) ((m[x] * colour.a) >> 8) / 255.0f);
                row[x] = p;
            }
        } });
}

} // namespace corvane
