/*
 * Checks the functions that move a picture's colours onto a limited set: posterising, collecting
 * distinct colours, mapping to the nearest palette entry, a jittered mapping along a path of
 * colours, gradient maps, hue snapping and a soft flood selection. Most results are compared with
 * hand-worked values or a plain search written in the test. Several functions change their
 * arguments, the picture in place and in some cases the palette by sorting it, so the cases copy
 * both before a call. Many also repeat the work on one thread through expectSameOnOneThread.
 */
#include "FilterTestSupport.h"

#include "image/PixelRules.h"
#include "library/filters/ColourSpaceConversions.h"
#include "library/filters/PaletteMapping.h"
#include "platform/CpuCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <utility>

using namespace corvane;
using namespace corvane::test;

namespace
{
// A picture whose pixels are drawn from a few colours, so that palettes meet repeats.
Picture pictureOfColours (int width, int height, const SxPalette& colours, unsigned seed)
{
    // The colour list must not be empty, since the index is taken modulo its size.
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    std::mt19937 rng (seed);

    for (std::size_t i = 0; i < p->getNumPixels(); ++i)
        p->getData()[i] = colours[rng() % colours.size()];

    return p;
}

SxPalette randomColours (std::size_t count, unsigned seed)
{
    std::mt19937 rng (seed);
    SxPalette colours;

    // A whole 32-bit word becomes the pixel, so alpha is random too.
    for (std::size_t i = 0; i < count; ++i)
        colours.push_back (SxRgbaPixel::fromWord ((std::uint32_t) rng()));

    return colours;
}

} // namespace

TEST (PaletteMapping, Posterisation)
{
    SxImageRgbaBytes ramp (256, 1);
    SxImageAlphaByte mask (256, 1);

    for (int v = 0; v < 256; ++v)
    {
        // Pixels are written as alpha, red, green, blue. Alpha, red and blue rise with v while
        // green falls, so a mix-up between green and another channel would show.
        ramp.setPixel ({ (std::uint8_t) v, (std::uint8_t) v, (std::uint8_t) (255 - v), (std::uint8_t) v }, v, 0);
        mask.setValue ((std::uint8_t) v, v, 0);
    }

    auto three = copyOf (ramp);
    posterizeRgba (three.get(), 3);

    for (int v = 0; v < 256; ++v)
    {
        // Three levels are 255 / 2 = 127 apart in whole numbers, which makes the top one 254 and
        // not 255. The bands are 85 values wide, and v = 255 still belongs to the third although
        // 255 / 85 is 3.
        const int expected = v < 85 ? 0 : v < 170 ? 127
                                                  : 254;
        const auto p = three->getPixel (v, 0);
        ASSERT_EQ (p.r, expected) << v;
        ASSERT_EQ (p.a, v);
        // Green at v started as 255 - v, the red value of the mirrored column, so the two must end
        // up equal.
        ASSERT_EQ (p.g, three->getPixel (255 - v, 0).r);
    }

    auto two = std::make_unique<SxImageAlphaByte> (&mask);
    posterizeAlpha (two.get(), 2);

    for (int v = 0; v < 256; ++v)
        ASSERT_EQ (two->getValue (v, 0), v < 128 ? 0 : 255) << v;

    // Level counts that cannot posterise leave every value.
    for (int levels : { -3, 0, 1, 256, 257, 100000 })
    {
        auto p = copyOf (ramp);
        posterizeRgba (p.get(), levels);
        EXPECT_TRUE (samePixels (*p, ramp)) << levels;

        SxImageAlphaByte m (&mask);
        posterizeAlpha (&m, levels);
        EXPECT_TRUE (sameValues (m, mask)) << levels;
    }

    expectSameOnOneThread (*randomPicture (300, 251, 9), [] (SxImageRgbaBytes& p)
                           { posterizeRgba (&p, 5); });
}

TEST (PaletteMapping, DistinctColoursInFirstSeenOrder)
{
    // Colours differing only in alpha are distinct.
    const SxPalette colours { { 1, 2, 3, 4 }, { 2, 2, 3, 4 }, { 255, 0, 0, 0 }, { 0, 0, 0, 0 }, { 9, 9, 9, 9 } };
    const auto picture = pictureOfColours (61, 37, colours, 10);

    SxPalette reference;
    // A linear search that keeps the first occurrence in scan order; it defines the order that
    // collectDistinctColours must follow.
    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        if (std::find (reference.begin(), reference.end(), picture->getData()[i]) == reference.end())
            reference.push_back (picture->getData()[i]);

    SxPalette found;
    collectDistinctColours (found, picture.get());
    EXPECT_EQ (found, reference);
    EXPECT_EQ (found.size(), colours.size());

    // Entries already in the list are not repeated.
    SxPalette seeded { colours[4] };
    collectDistinctColours (seeded, picture.get());
    // The list starts with one of the five colours and must end with five, with the seeded entry
    // still in front.
    EXPECT_EQ (seeded.size(), colours.size());
    EXPECT_EQ (seeded.front(), colours[4]);
}

TEST (PaletteMapping, NearestPaletteIndex)
{
    struct Case
    {
        SxPalette palette;
        SxRgbaPixel pixel;
        int expected;
    };

    // The figures in the comments fit squared weighted differences: (0.3 x 20)^2 = 36 against
    // (0.59 x 11)^2 = 42.1, and (0.11 x 40)^2 = 19.4 against (0.3 x 16)^2 = 23. An empty palette
    // also gives 0, so a caller has to rule that out before using the index.
    const Case cases[] = {
        { {}, { 255, 10, 10, 10 }, 0 },
        // Equal entries and equal distances: the first wins.
        { { { 0, 5, 5, 5 }, { 0, 5, 5, 5 } }, { 255, 5, 5, 5 }, 0 },
        { { { 0, 0, 0, 0 }, { 0, 20, 0, 0 } }, { 0, 10, 0, 0 }, 0 },
        // Green weighs most: red 20 away (36) is nearer than green 11 away (42.1).
        { { { 0, 0, 11, 0 }, { 0, 20, 0, 0 } }, { 0, 0, 0, 0 }, 1 },
        // Blue weighs least (40 away: 19, red 16 away: 23), and alpha not at all.
        { { { 255, 0, 0, 0 }, { 0, 0, 0, 40 }, { 0, 16, 0, 0 } }, { 255, 0, 0, 0 }, 0 },
        { { { 0, 9, 9, 9 }, { 0, 0, 0, 40 }, { 0, 16, 0, 0 } }, { 255, 0, 0, 0 }, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearestPaletteIndex (c.palette, &c.pixel), c.expected);
}

TEST (PaletteMapping, MappingSortsAndWritesWholeEntries)
{
    const SxRgbaPixel white { 10, 255, 255, 255 }, black { 20, 0, 0, 0 }, grey { 30, 128, 128, 128 };
    SxPalette palette { white, black, grey };

    auto picture = solidPicture (3, 2, { 255, 250, 240, 250 });
    // The odd alpha values here must vanish: a mapped pixel takes the whole entry, so (0, 0) ends
    // with black's alpha of 20 and (1, 1) with grey's 30.
    picture->setPixel ({ 255, 5, 0, 9 }, 0, 0);
    picture->setPixel ({ 0, 120, 140, 130 }, 1, 1);

    mapImageToPalette (picture.get(), palette, true);
    // The palette is passed by reference and comes back sorted from dark to light.
    EXPECT_EQ (palette, (SxPalette { black, grey, white }));
    EXPECT_EQ (picture->getPixel (0, 0), black);
    EXPECT_EQ (picture->getPixel (1, 1), grey);
    EXPECT_EQ (picture->getPixel (2, 1), white);

    // Without the sort the palette keeps its order; an empty palette leaves the picture.
    SxPalette unsorted { white, black, grey };
    mapImageToPalette (picture.get(), unsorted, false);
    EXPECT_EQ (unsorted, (SxPalette { white, black, grey }));

    auto untouched = randomPicture (5, 4, 11);
    const auto before = copyOf (*untouched);
    SxPalette empty;
    mapImageToPalette (untouched.get(), empty, true);
    replaceColorsInImage (untouched.get(), empty, true);
    EXPECT_TRUE (samePixels (*untouched, *before));
}

TEST (PaletteMapping, ThreadedReplacementEqualsTheMapping)
{
    const auto colours = randomColours (16, 12);

    for (const auto& [width, height] : { std::pair { 64, 48 }, std::pair { 7, 1 }, std::pair { 1, 3 }, std::pair { 33, 9 } })
    {
        // Runs of equal pixels and random ones.
        auto source = pictureOfColours (width, height, randomColours (40, 13), 14);
        const auto noise = randomPicture (width, height, 15);
        // Each third pixel is replaced by noise.
        for (std::size_t i = 0; i < source->getNumPixels(); i += 3)
            source->getData()[i] = noise->getData()[i];

        auto expected = copyOf (*source);
        SxPalette sortedOnce = colours;
        mapImageToPalette (expected.get(), sortedOnce, true);

        // The mapping against a plain per-pixel search.
        for (std::size_t i = 0; i < source->getNumPixels(); ++i)
            ASSERT_EQ (expected->getData()[i], sortedOnce[(std::size_t) nearestPaletteIndex (sortedOnce, &source->getData()[i])]);

        for (int cpus : { 1, 2, 4, 8 })
        {
            const ScopedCpuCountOverride count (cpus);
            auto threaded = copyOf (*source);
            // A new copy for each run, because the call sorts the palette it is given; reusing one
            // would hand later runs a sorted list.
            SxPalette palette = colours;
            replaceColorsInImage (threaded.get(), palette, true);
            EXPECT_EQ (palette, sortedOnce);
            EXPECT_TRUE (samePixels (*threaded, *expected)) << width << " x " << height << " on " << cpus;
        }
    }

    expectSameOnOneThread (*randomPicture (300, 250, 16), [&] (SxImageRgbaBytes& p)
                           {
        // The mapping takes a palette it may change, so each run works on its own copy.
        SxPalette palette = colours;
        mapImageToPalette (&p, palette, false); });
}

TEST (PaletteMapping, ReplacementThreadMapsItsViewWithoutSorting)
{
    // A view of rows 3 .. 7 of a picture: the thread maps those rows to the palette as it
    // stands (no sorting, the palette left as it was) and touches no other row.
    const auto source = randomPicture (11, 10, 21);
    auto picture = copyOf (*source);
    const SxPalette colours = randomColours (6, 22);
    SxPalette palette = colours;
    // The view has no pixels of its own: it starts at row 3 of picture's memory and covers 5 rows,
    // so whatever the thread writes appears in picture, which has to outlive it.
    SxImageRgbaBytes view (11, 5, picture->getLinePointer (3));

    ReplaceColorsInImageThread thread (&view, palette);
    EXPECT_EQ (thread.getThreadName(), "ReplaceColorsInImageThread");
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (-1));

    EXPECT_EQ (palette, colours);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 11; ++x)
        {
            const auto original = source->getPixel (x, y);
            // Expected colours come from source, since picture has been overwritten by now. Rows 0
            // to 2 and 8 to 9 lie outside the view.
            const auto want = y < 3 || y >= 8 ? original : colours[(std::size_t) nearestPaletteIndex (colours, &original)];
            ASSERT_EQ (picture->getPixel (x, y), want) << x << "," << y;
        }
}

TEST (PaletteMapping, ViewRows)
{
    // Two views split at height / 2; a one-row picture maps in the bottom view only.
    struct Case
    {
        int height, count, index, first, end;
    };

    // The expected rows follow height x index / count, rounded down: 10 rows in 4 views give view
    // 2 the rows from 20 / 4 = 5 up to, not including, 30 / 4 = 7. One view's end is the next
    // one's first, so no row is lost or done twice. With 3 rows in 8 views the first is empty. An
    // index equal to the count gives an empty range.
    const Case cases[] = {
        { 1, 2, 0, 0, 0 },
        { 1, 2, 1, 0, 1 },
        { 7, 2, 0, 0, 3 },
        { 7, 2, 1, 3, 7 },
        { 3, 8, 0, 0, 0 },
        { 3, 8, 7, 2, 3 },
        { 10, 4, 2, 5, 7 },
        { 5, 2, 2, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto rows = paletteViewRows (c.height, c.count, c.index);
        EXPECT_EQ (rows.first, c.first) << c.height << " " << c.count << " " << c.index;
        EXPECT_EQ (rows.end, c.end) << c.height << " " << c.count << " " << c.index;
    }
}

TEST (PaletteMapping, JitteredMappingStaysNearThePath)
{
    // The path black to white: a grey projects onto itself (truncated, so one below at worst).
    const SxPalette path { { 255, 0, 0, 0 }, { 255, 255, 255, 255 } };
    auto picture = solidPicture (40, 30, { 77, 100, 100, 100 });
    // One black pixel at the very start of the path, with an alpha of its own, so the jitter is
    // also tried where a channel cannot go below 0.
    picture->setPixel ({ 5, 0, 0, 0 }, 3, 3);
    mapToNearestColourJittered (picture.get(), path);

    bool moved = false;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto p = picture->getPixel (x, y);
            const int centre = x == 3 && y == 3 ? 0 : 100;
            ASSERT_EQ (p.a, x == 3 && y == 3 ? 5 : 77);

            for (int c : { (int) p.r, (int) p.g, (int) p.b })
            {
                // Two levels cover the truncation and the jitter together.
                ASSERT_LE (std::abs (c - centre), 2) << x << ", " << y;
                moved = moved || c != centre;
            }
        }

    // Without this, a mapping that applies no jitter at all would pass.
    EXPECT_TRUE (moved);

    // A colour off the path moves onto it: pure red onto the grey line.
    auto red = solidPicture (1, 1, { 255, 255, 0, 0 });
    mapToNearestColourJittered (red.get(), path);
    // The nearest point to (255, 0, 0) on the line of greys is the mean of its channels, 255 / 3 =
    // 85.
    EXPECT_LE (std::abs (red->getPixel (0, 0).r - 85), 2);
    EXPECT_LE (std::abs (red->getPixel (0, 0).g - 85), 2);
}

TEST (PaletteMapping, GradientMap)
{
    const SxPalette colours { { 255, 0, 0, 0 }, { 200, 255, 0, 0 }, { 150, 0, 255, 0 }, { 100, 0, 0, 255 }, { 50, 255, 255, 255 } };

    // Fewer than five colours leave the picture.
    auto picture = randomPicture (9, 9, 17);
    const auto before = copyOf (*picture);
    gradientMap (picture.get(), SxPalette (colours.begin(), colours.begin() + 4));
    EXPECT_TRUE (samePixels (*picture, *before));

    // On flat pictures the sharpening changes nothing: grey v reads entry trunc(v x 255 / 252)
    // of the 252-entry table (63 steps a segment), clamped to the last.
    const auto entry = [&] (int index)
    {
        // Five colours make four segments of 63 steps, 252 entries. Index 129 lies in segment 2 at
        // step 3, so it is colour 2 moved 3 / 63 of the way to colour 3. The index must stay at
        // 251 or below: 252 / 63 = 4 would read a sixth colour.
        SxRgbaPixel e = colours[(std::size_t) (index / 63)];
        lerpPixel (&e, colours[(std::size_t) (index / 63 + 1)], (float) (index % 63) / 63.0f);
        return e;
    };

    struct Case
    {
        std::uint8_t grey;
        int index;
    };

    // 128 x 255 / 252 = 129.5 gives entry 129, and 249 gives 251.96 and so entry 251. Grey 255
    // comes to 258, beyond the table, and is held at 251.
    for (const auto& c : { Case { 0, 0 }, Case { 62, 62 }, Case { 63, 63 }, Case { 128, 129 }, Case { 249, 251 }, Case { 255, 251 } })
    {
        for (const auto& [w, h] : { std::pair { 1, 1 }, std::pair { 300, 20 } })
        {
            auto flat = solidPicture (w, h, { 255, c.grey, c.grey, c.grey });
            gradientMap (flat.get(), colours);
            EXPECT_EQ (flat->getPixel (w - 1, h - 1), entry (c.index)) << (int) c.grey;
        }
    }

    EXPECT_EQ (entry (0), colours[0]);

    expectSameOnOneThread (*randomPicture (400, 200, 18), [&] (SxImageRgbaBytes& p)
                           { gradientMap (&p, colours); });
}

TEST (PaletteMapping, NearestHue)
{
    struct Case
    {
        std::vector<int> hues;
        int hue, expected;
    };

    // Distances go round the circle: from 355 to 10 is 15 degrees, while 300 is 55 away. Without a
    // list the hue itself comes back.
    const Case cases[] = {
        { { 10, 300 }, 355, 10 },
        { { 300, 10 }, 355, 10 },
        { { 10, 350 }, 0, 10 }, // a tie: the first
        { { 350, 10 }, 0, 350 },
        { { 120 }, 240, 120 },
        { {}, 77, 77 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearestHue (c.hues, c.hue), c.expected) << c.hue;
}

TEST (PaletteMapping, HueSnapping)
{
    auto picture = solidPicture (4, 3, { 90, 255, 0, 0 });
    picture->setPixel ({ 255, 128, 128, 128 }, 1, 0);
    picture->setPixel ({ 17, 0, 0, 0 }, 2, 0);
    const auto before = copyOf (*picture);

    // Red to green; greys and black stay, alpha stays.
    snapHuesToList ({ 120 }, picture.get());
    // Only the hue changes. Pure red is fully saturated at full value, so hue 120 turns it into
    // pure green.
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (90, 0, 255, 0));
    EXPECT_EQ (picture->getPixel (1, 0), before->getPixel (1, 0));
    EXPECT_EQ (picture->getPixel (2, 0), before->getPixel (2, 0));

    auto toBlue = copyOf (*before);
    // The palette entry lends its hue of 240 and nothing else: the result is full blue at 255, not
    // the entry's 200.
    snapHuesToPalette ({ { 255, 10, 10, 200 } }, toBlue.get());
    EXPECT_EQ (toBlue->getPixel (3, 2), SxRgbaPixel (90, 0, 0, 255));

    // An empty list leaves the picture.
    auto same = copyOf (*before);
    snapHuesToList ({}, same.get());
    snapHuesToPalette ({}, same.get());
    EXPECT_TRUE (samePixels (*same, *before));

    expectSameOnOneThread (*randomPicture (300, 250, 19), [] (SxImageRgbaBytes& p)
                           { snapHuesToList ({ 0, 60, 200 }, &p); });
}

TEST (PaletteMapping, IntegerHsvToRgb)
{
    struct Case
    {
        int h, s, v, r, g, b;
    };

    // At hue 30 green is halfway up, 127.5, and expected as 128. Saturation 128 at value 200 gives
    // 200 x (1 - 128 / 255) = 99.6, expected as 100. A hue of 360 counts as 0, but 420 is not
    // wrapped round.
    const Case cases[] = {
        { 0, 255, 255, 255, 0, 0 },
        { 360, 255, 255, 255, 0, 0 },
        { 120, 255, 255, 0, 255, 0 },
        { 240, 255, 255, 0, 0, 255 },
        { 30, 255, 255, 255, 128, 0 },
        { 300, 128, 200, 200, 100, 200 },
        { 77, 0, 93, 93, 93, 93 },
        // A sextant outside 0 .. 5 leaves the values.
        { -60, 255, 255, -60, 255, 255 },
        { 420, 10, 20, 420, 10, 20 },
    };

    for (const auto& c : cases)
    {
        // The function works in place: hue, saturation and value go in through the same three
        // variables that bring back red, green and blue.
        int r = c.h, g = c.s, b = c.v;
        hsvIntsToRgb (r, g, b);
        EXPECT_EQ (r, c.r) << c.h << " " << c.s << " " << c.v;
        EXPECT_EQ (g, c.g) << c.h << " " << c.s << " " << c.v;
        EXPECT_EQ (b, c.b) << c.h << " " << c.s << " " << c.v;
    }

    // Through the whole-degree hue and back, a colour moves at most a little.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 13)
            {
                int h = r, s = g, v = b;
                rgbToHsvInts (h, s, v);
                hsvIntsToRgb (h, s, v);
                // The limit of 6 is for the three channel errors added together, not for each one.
                ASSERT_LE (std::abs (h - r) + std::abs (s - g) + std::abs (v - b), 6) << r << " " << g << " " << b;
            }
}

namespace
{
// The 4-connected component of the seed among pixels whose closeness beats the mask.
SxImageAlphaByte referenceFlood (const SxImageRgbaBytes& picture, const SxImageAlphaByte& start, int sx, int sy, int tr, int tg, int tb, int ta)
{
    SxImageAlphaByte out (&start);
    const auto seed = picture.getPixel (sx, sy);
    const auto closeness = [&] (int x, int y)
    {
        const auto p = picture.getPixel (x, y);
        const auto term = [] (int v, int s, int t)
        {
            // A tolerance of 0 becomes 0.0001 to avoid dividing by zero. A difference of one level
            // then counts as 10000 tolerances, so just the identical value still matches.
            const double q = (double) (v - s) / (t == 0 ? 0.0001 : (double) t);
            return q * q;
        };
        // The seed's own colour gives 255, and a difference of a full tolerance gives 0. An alpha
        // 55 away with a tolerance of 60 gives 255 - 255 x 55 / 60 = 21.25, which is stored as 21.
        const double e = 255.0 - 255.0 * std::sqrt (term (p.a, seed.a, ta) + term (p.r, seed.r, tr) + term (p.g, seed.g, tg) + term (p.b, seed.b, tb));
        // Anything further off becomes -1, which is below all mask values and so cannot be
        // selected, not even where the mask is 0.
        return e > -1.0 ? (int) e : -1;
    };

    std::deque<std::pair<int, int>> queue;
    std::vector<bool> seen (picture.getNumPixels());
    const auto visit = [&] (int x, int y)
    {
        // The bounds tests come first because the index into seen is valid only inside the
        // picture.
        if (x < 0 || y < 0 || x >= picture.getWidth() || y >= picture.getHeight() || seen[(std::size_t) (y * picture.getWidth() + x)])
            return;

        seen[(std::size_t) (y * picture.getWidth() + x)] = true;

        // Compared with the mask as it was at the start, not with out. Pixels that fail are not
        // queued, so the fill cannot pass through them; they were marked seen above and are not
        // tested again.
        if (closeness (x, y) > start.getValue (x, y))
        {
            out.setValue ((std::uint8_t) closeness (x, y), x, y);
            queue.emplace_back (x, y);
        }
    };

    visit (sx, sy);

    while (! queue.empty())
    {
        const auto [x, y] = queue.front();
        queue.pop_front();
        visit (x + 1, y);
        visit (x - 1, y);
        visit (x, y + 1);
        visit (x, y - 1);
    }

    return out;
}

} // namespace

TEST (PaletteMapping, SoftColourFloodSelect)
{
    const SxRgbaPixel a { 255, 50, 60, 70 }, b { 255, 50, 60, 71 }, c { 255, 90, 20, 200 };

    // Tolerance 0: the seed and identical connected pixels get 255, nothing else.
    auto picture = solidPicture (12, 6, a);
    picture->fillRect ({ 5.0f, 0.0f, 5.0f, 5.0f }, c); // a wall
    picture->setPixel (b, 2, 2);
    SxImageAlphaByte mask (12, 6);
    // The seed (1.7, 4.2) falls in pixel (1, 4), left of the wall. The columns to the right have
    // the same colour but cannot be reached, and the pixel at (2, 2) is one blue level off.
    softColourFloodSelect (picture.get(), &mask, 1.7f, 4.2f, 0, 0, 0, 0);

    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (mask.getValue (x, y), x < 5 && ! (x == 2 && y == 2) ? 255 : 0) << x << ", " << y;

    // A mask at 255 stops at the seed; a seed outside selects nothing.
    SxImageAlphaByte full (12, 6);
    full.fill (255);
    softColourFloodSelect (picture.get(), &full, 1.0f, 1.0f, 50, 50, 50, 50);
    // Even the seed's 255 does not beat a mask value of 255, so the fill ends at once and the
    // whole mask keeps its value.
    EXPECT_EQ (full.getBoundsAbove (254), (SxIntBounds { 0, 0, 11, 5 }));

    // -0.5 must count as outside and not be truncated to column 0; 12 and 6 are the first
    // positions past the edges, and a NaN is no position at all.
    for (const auto& [x, y] : { std::pair { -0.5f, 1.0f }, std::pair { 12.0f, 1.0f }, std::pair { 1.0f, 6.0f }, std::pair { std::nanf (""), 1.0f } })
    {
        SxImageAlphaByte none (12, 6);
        softColourFloodSelect (picture.get(), &none, x, y, 50, 50, 50, 50);
        // These bounds, with the minimum at the mask size and the maximum at 0, are what an empty
        // selection returns.
        EXPECT_EQ (none.getBoundsAbove (0), (SxIntBounds { 12, 6, 0, 0 })) << x << ", " << y;
    }

    // Graded: the closeness of every connected pixel, as a plain breadth-first fill finds it.
    const SxPalette few { a, b, c, { 255, 60, 60, 70 }, { 200, 50, 60, 70 }, { 255, 0, 0, 0 } };

    for (unsigned seed = 20; seed < 26; ++seed)
    {
        const auto mixed = pictureOfColours (40, 30, few, seed);
        SxImageAlphaByte start (40, 30);
        // Each seventh pixel gets an obstacle of varying height: at i = 252 the mask holds 252, so
        // only a closeness of 253 or more passes.
        for (int i = 0; i < 1200; i += 7)
            start.getData()[i] = (std::uint8_t) (i % 256);

        // Copied so that start stays as it was for the reference fill, which reads it too.
        SxImageAlphaByte got (&start);
        softColourFloodSelect (mixed.get(), &got, 20.0f, 15.0f, 30, 40, 50, 60);
        const auto expected = referenceFlood (*mixed, start, 20, 15, 30, 40, 50, 60);
        EXPECT_TRUE (sameValues (got, expected)) << seed;
    }
}
