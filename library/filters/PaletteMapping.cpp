/*
 * Reduces pictures to fewer colours or hues in place, and grows a colour selection in a mask. The
 * row-based functions reject input they cannot work on, build the lookup data the rows share, then
 * let forEachRow call a lambda that writes only its own row. Palette mapping has one core,
 * mapToEntries, reached directly from mapImageToPalette or through one thread per row view in
 * replaceColorsInImage; a sort must finish before it starts, because the order of the entries
 * decides ties. The flood selection works from a stack instead and uses the mask both as its
 * result and as its record of visited pixels.
 */
#include "library/filters/PaletteMapping.h"

#include "effects/ColourListsAndRegions.h"
#include "effects/RandomSources.h"
#include "effects/UnsharpMasks.h"
#include "image/PixelRules.h"
#include "library/filters/ColourSpaceConversions.h"
#include "library/filters/FilterRows.h"
#include "platform/CpuCount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_set>

namespace corvane
{
namespace
{
    using filterrows::forEachRow;

    // value -> step x min(value / bucket, n - 1); the identity when n does not posterise.
    std::array<std::uint8_t, 256> posterizeTable (int levels) noexcept
    {
        std::array<std::uint8_t, 256> table {};
        const int n = std::clamp (levels, 2, 256);
        // Both divisions truncate, so a value can land past the last level and needs the cap: 5
        // levels give bucket 51 and step 63, 255 / 51 is 5, the cap makes it 4 and the output is
        // 252. The product never passes 255, so it fits the byte.
        const int bucket = 256 / n, step = 255 / (n - 1);

        for (int v = 0; v < 256; ++v)
            table[(std::size_t) v] = levels < 2 ? (std::uint8_t) v : (std::uint8_t) (step * std::min (v / bucket, n - 1));

        return table;
    }

    double luminance (SxRgbaPixel p) noexcept
    {
        return 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
    }

    void sortByLuminance (SxPalette& palette)
    {
        // Writing i + 1 < size rather than i < size - 1 keeps the unsigned bound from wrapping for
        // an empty palette. The work grows with the square of the palette size.
        for (std::size_t i = 0; i + 1 < palette.size(); ++i)
            for (std::size_t j = i + 1; j < palette.size(); ++j)
                if (luminance (palette[j]) < luminance (palette[i]))
                    std::swap (palette[i], palette[j]);
    }

    // Colour bytes only, for comparing pixels whose alpha the mapping ignores.
    std::uint32_t colourOf (SxRgbaPixel p) noexcept
    {
        return p.toWord() >> 8;
    }

    int hueOf (SxRgbaPixel p) noexcept
    {
        // rgbToHsvInts rewrites its arguments in place: h goes in as red and comes out as the hue.
        int h = p.r, s = p.g, v = p.b;
        rgbToHsvInts (h, s, v);
        return h;
    }

    std::uint8_t clampedByte (int v) noexcept
    {
        return (std::uint8_t) std::clamp (v, 0, 255);
    }

} // namespace

//==============================================================================
void posterizeRgba (SxImageRgbaBytes* picture, int levels)
{
    if (picture == nullptr || picture->isEmpty() || levels < 2)
        return;

    const auto table = posterizeTable (levels);
    const int width = picture->getWidth();

    forEachRow (width, picture->getHeight(), [&] (int y)
                {
        SxRgbaPixel* row = picture->getLinePointer (y);

        for (int x = 0; x < width; ++x)
            row[x] = { row[x].a, table[row[x].r], table[row[x].g], table[row[x].b] }; });
}

void posterizeAlpha (SxImageAlphaByte* mask, int levels)
{
    if (mask == nullptr || mask->isEmpty() || levels < 2)
        return;

    const auto table = posterizeTable (levels);
    const int width = mask->getWidth();

    forEachRow (width, mask->getHeight(), [&] (int y)
                {
        std::uint8_t* row = mask->getLinePointer (y);

        for (int x = 0; x < width; ++x)
            row[x] = table[row[x]]; });
}

// Entries already in the palette count as seen, so calls over several pictures can build up one
// list. The same colour with two alphas makes two entries, and a noisy picture can add one entry
// per pixel.
void collectDistinctColours (SxPalette& palette, const SxImageRgbaBytes* picture)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    // The list keeps first-seen order; the set answers membership in constant time.
    std::unordered_set<std::uint32_t> seen;

    for (const auto& entry : palette)
        seen.insert (entry.toWord());

    const SxRgbaPixel* pixels = picture->getData();

    // The second member of the result is true only for a value not met before, so one call both
    // tests and records it.
    for (std::size_t i = 0, n = picture->getNumPixels(); i < n; ++i)
        if (seen.insert (pixels[i].toWord()).second)
            palette.push_back (pixels[i]);
}

int nearestPaletteIndex (const SxPalette& palette, const SxRgbaPixel* pixel) noexcept
{
    // The largest distance is 150.45² + 76.5² + 28.05², far below the start value.
    std::int64_t best = 16581375;
    int index = 0;

    for (std::size_t i = 0; i < palette.size(); ++i)
    {
        const auto& e = palette[i];
        const double dg = 0.59 * (double) (pixel->g - e.g);
        const double dr = 0.3 * (double) (pixel->r - e.r);
        const double db = 0.11 * (double) (pixel->b - e.b);
        // The truncation makes small differences equal to an exact match: an entry 9 steps of blue
        // away gives (0.11 x 9)² = 0.98, stored as 0, and wins over an exact match that stands
        // later in the palette.
        const auto d = (std::int64_t) (dg * dg + dr * dr + db * db);

        if (d < best)
        {
            best = d;
            index = (int) i;
        }
    }

    return index;
}

namespace
{
    // The mapping without the sort; the palette is only read.
    void mapToEntries (SxImageRgbaBytes* picture, const SxPalette& entries)
    {
        // nearestPaletteIndex answers 0 for an empty palette, which would read past its end below,
        // so an empty list has to leave here.
        if (picture == nullptr || picture->isEmpty() || entries.empty())
            return;

        const int width = picture->getWidth();

        forEachRow (width, picture->getHeight(), [&] (int y)
                    {
        SxRgbaPixel* row = picture->getLinePointer (y);
        // Neighbours often share a colour: its entry is looked up once per run.
        std::uint32_t lastColour = colourOf (row[0]);
        SxRgbaPixel lastEntry = entries[(std::size_t) nearestPaletteIndex (entries, &row[0])];

        for (int x = 0; x < width; ++x)
        {
            // Read before the pixel is overwritten, so the run is tracked by original colours and
            // not by mapped ones. Pixels that differ only in alpha stay in the same run.
            const auto colour = colourOf (row[x]);

            if (colour != lastColour)
            {
                lastColour = colour;
                lastEntry = entries[(std::size_t) nearestPaletteIndex (entries, &row[x])];
            }

            row[x] = lastEntry;
        } });
    }

} // namespace

void mapImageToPalette (SxImageRgbaBytes* picture, SxPalette& palette, bool sortByLuminanceFirst)
{
    // The sort comes before any check of the picture, so the caller's palette is reordered even
    // when the picture is null or empty.
    if (sortByLuminanceFirst)
        sortByLuminance (palette);

    mapToEntries (picture, palette);
}

PaletteViewRows paletteViewRows (int height, int count, int index) noexcept
{
    if (height <= 0 || count <= 0 || index < 0 || index >= count)
        return {};

    // The end of one view is computed exactly like the start of the next, so the views leave no
    // gap and no overlap: 10 rows in 4 views give 0-2, 2-5, 5-7 and 7-10, ends excluded. The
    // 64-bit product keeps height x index from overflowing.
    return { (int) ((std::int64_t) height * index / count), (int) ((std::int64_t) height * (index + 1) / count) };
}

// Holds a bare pointer and a reference, so the view and the palette must both outlive the thread;
// a temporary palette would leave the reference dangling.
ReplaceColorsInImageThread::ReplaceColorsInImageThread (SxImageRgbaBytes* viewToMap, const SxPalette& paletteToUse)
    : juce::Thread ("ReplaceColorsInImageThread"), view (viewToMap), palette (paletteToUse)
{
}

void ReplaceColorsInImageThread::run()
{
    // Sorting is the caller's, before the threads start: the palette is shared.
    mapToEntries (view, palette);
}

void replaceColorsInImage (SxImageRgbaBytes* picture, SxPalette& palette, bool sortByLuminanceFirst)
{
    if (sortByLuminanceFirst)
        sortByLuminance (palette);

    if (picture == nullptr || picture->isEmpty() || palette.empty())
        return;

    const int width = picture->getWidth(), height = picture->getHeight();
    const int count = std::max (1, getCpuCount());

    // Members are destroyed in reverse order, so the thread goes before the rows it points to.
    struct View
    {
        std::unique_ptr<SxImageRgbaBytes> rows;
        std::unique_ptr<ReplaceColorsInImageThread> thread;
    };

    std::vector<View> views ((std::size_t) count);

    // The views share the picture's rows; an empty view maps nothing.
    for (int i = 0; i < count; ++i)
    {
        const auto rows = paletteViewRows (height, count, i);
        auto& view = views[(std::size_t) i];
        // The first row is below height for each index below count, so the row pointer is valid
        // even for a view without rows: 3 rows over 8 views give view 0 the range 0 to 0.
        view.rows = std::make_unique<SxImageRgbaBytes> (width, rows.end - rows.first, picture->getLinePointer (rows.first));
        view.thread = std::make_unique<ReplaceColorsInImageThread> (view.rows.get(), palette);

        // If the system refuses a thread, the view is mapped here on the calling thread, so its
        // rows are not left out.
        if (! view.thread->startThread())
            view.thread->run();
    }

    // Never destroyed while running: wait without a limit, in order.
    for (auto& view : views)
        view.thread->waitForThreadToExit (-1);
}

//==============================================================================
void mapToNearestColourJittered (SxImageRgbaBytes* picture, const SxPalette& palette)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    const int width = picture->getWidth();
    // With random numbers from 0 to 1 the offset is at most 1.5 either way, and the cast
    // truncates: 100 can become 98 to 101, but not 102. The clamp catches sums that leave the byte
    // range near black and white.
    const auto jitter = [] (std::uint8_t c)
    { return clampedByte ((int) ((float) c + (randomFloat() - 0.5f) * 3.0f)); };

    // Each thread draws from its own generator; the numbers are random either way.
    forEachRow (width, picture->getHeight(), [&] (int y)
                {
        SxRgbaPixel* row = picture->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            SxRgbaPixel colour = row[x];
            // The call rewrites the copy, so row[x] still holds the original alpha when the pixel
            // is put together below.
            findNearestColour (palette, colour);

            const auto r = jitter (colour.r);
            const auto g = jitter (colour.g);
            const auto b = jitter (colour.b);
            row[x] = { row[x].a, r, g, b };
        } });
}

void gradientMap (SxImageRgbaBytes* picture, const SxPalette& colours)
{
    if (picture == nullptr || picture->isEmpty() || colours.size() < 5)
        return;

    // Five colours give 255 / 4 = 63 steps and a table of 4 x 63 = 252 entries. From 257 colours
    // on the division gives 0, which the next check turns away before it could divide the weights.
    const int steps = 255 / ((int) colours.size() - 1);

    if (steps < 1)
        return;

    std::vector<SxRgbaPixel> table;
    table.reserve ((std::size_t) (4 * steps));

    for (std::size_t k = 0; k < 4; ++k)
        for (int i = 0; i < steps; ++i)
        {
            // The weights run from 0 to (steps - 1) / steps: each segment opens on its exact
            // colour and stops one step short of the next, which the following segment supplies,
            // so no colour is doubled at a joint.
            SxRgbaPixel entry = colours[k];
            lerpPixel (&entry, colours[k + 1], (float) i / (float) steps);
            table.push_back (entry);
        }

    const int width = picture->getWidth(), height = picture->getHeight();
    const float u = (float) std::max (width, height) / 1024.0f;

    // The sharpening runs in place on a grey copy and leaves the picture alone until the final
    // pass. Its size follows the longer side, so a 2048-pixel side gives u = 2 and passes 160.
    SxImageAlphaByte grey (picture);
    unsharpMaskBoxAlpha (&grey, &grey, (double) (u * 80.0f), 1.0);

    const double g = (double) table.size() / 255.0;
    const int last = (int) table.size() - 1;
    std::array<SxRgbaPixel, 256> byGrey {};

    for (int v = 0; v < 256; ++v)
        byGrey[(std::size_t) v] = table[(std::size_t) std::clamp ((int) ((double) v / g), 0, last)];

    forEachRow (width, height, [&] (int y)
                {
        const std::uint8_t* m = grey.getLinePointer (y);
        // The whole table pixel is stored, alpha included, so the picture's own alpha is replaced.
        SxRgbaPixel* row = picture->getLinePointer (y);

        for (int x = 0; x < width; ++x)
            row[x] = byGrey[m[x]]; });
}

//==============================================================================
int nearestHue (const std::vector<int>& hues, int hue) noexcept
{
    int best = 720, result = hue;

    for (const int e : hues)
    {
        // Shifting by 360 either way handles the wrap: hue 350 against entry 10 has d = 340, and
        // |340 - 360| = 20 beats entry 300 at distance 50. The 64-bit difference cannot overflow
        // for any two ints.
        const std::int64_t d = (std::int64_t) hue - e;
        const auto distance = std::min ({ std::abs (d), std::abs (d - 360), std::abs (d + 360) });

        if (distance < best)
        {
            best = (int) distance;
            result = e;
        }
    }

    return result;
}

void snapHuesToList (const std::vector<int>& hues, SxImageRgbaBytes* picture)
{
    if (picture == nullptr || picture->isEmpty() || hues.empty())
        return;

    const int width = picture->getWidth();

    forEachRow (width, picture->getHeight(), [&] (int y)
                {
        SxRgbaPixel* row = picture->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // The same three variables carry red, green and blue, then hue, saturation and value,
            // then red, green and blue again. Only the hue is replaced between the two
            // conversions.
            int h = row[x].r, s = row[x].g, v = row[x].b;
            rgbToHsvInts (h, s, v);
            h = nearestHue (hues, h);
            hsvIntsToRgb (h, s, v);
            row[x] = { row[x].a, clampedByte (h), clampedByte (s), clampedByte (v) };
        } });
}

void snapHuesToPalette (const SxPalette& palette, SxImageRgbaBytes* picture)
{
    std::vector<int> hues;
    hues.reserve (palette.size());

    for (const auto& colour : palette)
        hues.push_back (hueOf (colour));

    snapHuesToList (hues, picture);
}

//==============================================================================
void softColourFloodSelect (const SxImageRgbaBytes* picture,
                            SxImageAlphaByte* mask,
                            float seedX,
                            float seedY,
                            int toleranceRed,
                            int toleranceGreen,
                            int toleranceBlue,
                            int toleranceAlpha)
{
    if (picture == nullptr || mask == nullptr || picture->isEmpty()
        || mask->getWidth() != picture->getWidth() || mask->getHeight() != picture->getHeight())
        return;

    const int width = picture->getWidth(), height = picture->getHeight();

    // Outside the picture there is no seed pixel to grow from.
    if (! (seedX >= 0.0f && seedY >= 0.0f && seedX < (float) width && seedY < (float) height))
        return;

    // Negative and NaN seeds were turned away above, so truncation acts as a floor: 12.9 picks
    // column 12.
    const int sx = (int) seedX, sy = (int) seedY;
    const SxRgbaPixel seed = picture->getPixel (sx, sy);

    // ((v - seed) / tolerance)² per channel and value.
    const auto termTable = [] (int seedValue, int tolerance)
    {
        std::array<double, 256> t {};
        // A tolerance of 0 would divide by zero. With 0.0001 a difference of a single step already
        // counts as 10000 tolerances, so only the seed's exact value in that channel can pass.
        const double tol = tolerance == 0 ? 0.0001 : (double) tolerance;

        for (int v = 0; v < 256; ++v)
        {
            const double q = (double) (v - seedValue) / tol;
            t[(std::size_t) v] = q * q;
        }

        return t;
    };

    const auto ta = termTable (seed.a, toleranceAlpha), tr = termTable (seed.r, toleranceRed);
    const auto tg = termTable (seed.g, toleranceGreen), tb = termTable (seed.b, toleranceBlue);

    // The closeness E, or -1 where it falls below every mask byte.
    const auto closeness = [&] (int x, int y)
    {
        const SxRgbaPixel p = picture->getLinePointer (y)[x];
        // If one channel differs by 20 at tolerance 40 and the others match, the root is 0.5 and
        // the closeness trunc(127.5) = 127. A very small tolerance gives a value far below the
        // range of int, so the cast is made only above -1.
        const double e = 255.0 - 255.0 * std::sqrt (ta[p.a] + tr[p.r] + tg[p.g] + tb[p.b]);
        return e > -1.0 ? (int) e : -1;
    };

    const auto qualifies = [&] (int x, int y, int& e)
    {
        // The strict comparison ends the fill: once scan has stored e, the pixel no longer exceeds
        // its own mask byte. Bytes present in the mask beforehand stop the growth wherever they
        // equal or exceed the closeness.
        e = closeness (x, y);
        return e > (int) mask->getLinePointer (y)[x];
    };

    struct Position
    {
        int x, y;
    };

    std::vector<Position> stack { { sx, sy } };

    // From (x, y) along the row by dx while pixels qualify, marking them and pushing the
    // first qualifying pixel of each run above and below.
    const auto scan = [&] (int x, int y, int dx)
    {
        bool runAbove = false, runBelow = false;
        int e = 0;

        for (; x >= 0 && x < width && qualifies (x, y, e); x += dx)
        {
            mask->getLinePointer (y)[x] = (std::uint8_t) e;

            for (int ny : { y - 1, y + 1 })
            {
                if (ny < 0 || ny >= height)
                    continue;

                bool& inRun = ny < y ? runAbove : runBelow;
                int unused = 0;
                // The neighbour is only tested here; its byte is written when a scan of its own
                // row reaches it. One push per run is enough, since that scan spreads along the
                // row.
                const bool q = qualifies (x, ny, unused);

                if (q && ! inRun)
                    stack.push_back ({ x, ny });

                inRun = q;
            }
        }
    };

    for (int taken = 1; ! stack.empty() && taken < 100000; ++taken)
    {
        const Position p = stack.back();
        stack.pop_back();

        // The rightward scan covers the starting pixel, so the leftward one begins beside it. Each
        // starts with fresh run flags, so a neighbouring run that spans the start column can be
        // pushed twice; the later visit finds its starting pixel already marked.
        scan (p.x, p.y, 1);

        if (p.x > 0)
            scan (p.x - 1, p.y, -1);
    }
}

} // namespace corvane
