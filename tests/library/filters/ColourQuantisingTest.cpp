/*
 * Exercises palette reduction, remapping to a given palette, mask reduction and posterising on
 * small synthetic pictures. The functions change the picture they are given, so a test keeps its
 * input, works on a copy and compares the two afterwards. The palette functions may change colour
 * but must bring alpha back untouched, while posterising puts alpha on the same levels as the
 * colours. A scoped probe reads the size of the sample that the palette search used, or makes the
 * search fail.
 */
#include "library/filters/ColourQuantising.h"

#include "FilterTestSupport.h"

#include <set>

namespace corvane::test
{
namespace
{
    // Alpha sits in the low byte of the word, so the mask drops it and pixels that differ only in
    // alpha count as one colour.
    std::set<std::uint32_t> coloursOf (const SxImageRgbaBytes& p)
    {
        std::set<std::uint32_t> colours;

        for (std::size_t i = 0; i < p.getNumPixels(); ++i)
            colours.insert (p.getData()[i].toWord() & 0xffffff00u);

        return colours;
    }

    // The loop runs over the pixels of a, so b must have at least as many.
    bool sameAlpha (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
    {
        for (std::size_t i = 0; i < a.getNumPixels(); ++i)
            if (a.getData()[i].a != b.getData()[i].a)
                return false;

        return true;
    }

    // Smooth gradients with a few alpha levels, so the picture has many colours.
    Picture gradientPicture (int width, int height)
    {
        // Alpha cycles through 255, 195, 135 and 75 with x, red rises with x, green with y and
        // blue with their sum. The max (1, ...) divisors keep a picture one pixel wide or high
        // from dividing by zero.
        auto p = std::make_unique<SxImageRgbaBytes> (width, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p->setPixel ({ (std::uint8_t) (255 - (x % 4) * 60), (std::uint8_t) (x * 255 / std::max (1, width - 1)), (std::uint8_t) (y * 255 / std::max (1, height - 1)), (std::uint8_t) ((x + y) % 256) }, x, y);

        return p;
    }
} // namespace

TEST (ColourQuantising, PalettesAreSmallAndEveryPixelTakesAnEntry)
{
    struct Case
    {
        int colours;
        bool dither;
        std::size_t atMost;
    };

    // The limits are not always the number asked for: a request for 1 may give two entries, and
    // one for 300 stops at 256, as many as a one-byte index can tell apart.
    const Case cases[] = { { 4, false, 4 }, { 16, true, 16 }, { 1, false, 2 }, { 300, true, 256 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.colours << " dither " << c.dither);
        const auto input = gradientPicture (97, 61);
        auto out = copyOf (*input);
        SxImageAlphaByte indices (97, 61);
        const auto palette = quantizeImageColors (out.get(), c.colours, c.dither, &indices);

        ASSERT_FALSE (palette.empty());
        EXPECT_LE (palette.size(), c.atMost);
        EXPECT_TRUE (sameAlpha (*out, *input));

        for (std::size_t i = 0; i < out->getNumPixels(); ++i)
        {
            const auto p = out->getData()[i];
            // The index must be checked before it is used, since the next statement reads the
            // palette with it.
            ASSERT_LT (indices.getData()[i], palette.size());
            const auto entry = palette[indices.getData()[i]];
            // The pixel must be exactly the entry its index names, with the input's alpha in place
            // of the entry's, which is 255.
            ASSERT_EQ (p, (SxRgbaPixel { input->getData()[i].a, entry.r, entry.g, entry.b }));
            ASSERT_EQ (entry.a, 255);
        }
    }
}

TEST (ColourQuantising, LargePicturesAreSearchedOnASample)
{
    struct Case
    {
        // The sides decide the sample, not the area: 500 x 10 has only 5000 pixels yet is searched
        // at 250 x 250, while 499 x 499 with 249001 is searched whole.
        int width, height, sampleWidth, sampleHeight;
    };

    // Above 4 megapixels the library remaps by rows and loses a row buffer, which the
    // leak check sees unless it is taken back.
    const Case cases[] = { { 499, 499, 499, 499 }, { 500, 10, 250, 250 }, { 10, 500, 250, 250 }, { 3, 2, 3, 2 }, { 2100, 2000, 250, 250 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << "x" << c.height);
        // Blocks of few colours keep the library's search short.
        auto input = std::make_unique<SxImageRgbaBytes> (c.width, c.height);

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                input->setPixel ({ 255, (std::uint8_t) (x / 64 * 30), (std::uint8_t) (y / 64 * 30), 90 }, x, y);

        // Path 0 recolours a copy and path 1 only computes a palette; both must search a sample of
        // the same size. Each gets its own probe, so the sizes read belong to that call.
        for (int path = 0; path < 2; ++path)
        {
            ScopedQuantiserProbe probe;
            auto out = copyOf (*input);
            const auto palette = path == 0 ? quantizeImageColors (out.get(), 8, false) : computePalette (input.get(), 8, 8);
            EXPECT_FALSE (palette.empty());
            EXPECT_EQ (probe.sampleWidth, c.sampleWidth);
            EXPECT_EQ (probe.sampleHeight, c.sampleHeight);
        }
    }
}

TEST (ColourQuantising, FailedSearchLeavesThePictureAsItWas)
{
    const auto input = gradientPicture (64, 40);
    SxImageAlphaByte mask (64, 40);
    mask.fill (77);
    const SxColourPalette given { { 255, 10, 20, 30 }, { 255, 200, 100, 0 } };

    ScopedQuantiserProbe probe;
    probe.abortSearch = true;

    // One copy goes through all four calls and is compared once at the end, so a change left by
    // any of them shows.
    auto out = copyOf (*input);
    EXPECT_TRUE (quantizeImageColors (out.get(), 8, true).empty());
    EXPECT_TRUE (quantizeImageColorsFrom (out.get(), 8, false, input.get()).empty());
    EXPECT_TRUE (computePalette (out.get(), 8, 6).empty());
    remapToPalette (out.get(), given, false);
    EXPECT_TRUE (samePixels (*out, *input));

    quantizeMask (&mask, 4, false);
    EXPECT_EQ (mask.getValue (3, 3), 77);
}

TEST (ColourQuantising, ByteOrderSurvivesEveryPath)
{
    // Opaque pure colours: a rotated byte order would show as a different colour.
    auto input = std::make_unique<SxImageRgbaBytes> (30, 20);
    const SxRgbaPixel colours[] = { { 255, 250, 0, 0 }, { 255, 0, 250, 0 }, { 255, 0, 0, 250 }, { 255, 20, 40, 200 } };

    // Blocks of 8 x 10 pixels, with the lower row shifted by one colour: x = 24 takes colour 3 at
    // the top and, as (3 + 1) % 4, colour 0 below.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            input->setPixel (colours[(x / 8 + y / 10) % 4], x, y);

    // The library works in its own light, so a colour may come back a level or two off.
    const auto near = [] (SxRgbaPixel a, SxRgbaPixel b)
    { return std::abs (a.r - b.r) <= 2 && std::abs (a.g - b.g) <= 2 && std::abs (a.b - b.b) <= 2; };

    // An ASSERT inside the lambda leaves only the lambda, so after a failure the test goes on to
    // the next path.
    const auto expectClose = [&] (const SxImageRgbaBytes& out)
    {
        for (std::size_t i = 0; i < out.getNumPixels(); ++i)
        {
            ASSERT_EQ (out.getData()[i].a, input->getData()[i].a);
            ASSERT_TRUE (near (out.getData()[i], input->getData()[i])) << std::hex << out.getData()[i].toWord();
        }
    };

    auto quantised = copyOf (*input);
    ASSERT_FALSE (quantizeImageColors (quantised.get(), 4, false).empty());
    expectClose (*quantised);

    auto from = copyOf (*input);
    ASSERT_FALSE (quantizeImageColorsFrom (from.get(), 4, true, input.get()).empty());
    expectClose (*from);

    const auto palette = computePalette (input.get(), 4, 6);
    ASSERT_EQ (palette.size(), 4u);

    // The order of the entries is free, so each is looked up among the input colours; near ignores
    // alpha.
    for (const auto entry : palette)
        EXPECT_TRUE (std::any_of (std::begin (colours), std::end (colours), [&] (SxRgbaPixel c)
                                  { return near (c, entry); }))
            << std::hex << entry.toWord();
}

TEST (ColourQuantising, RemapUsesTheGivenPalette)
{
    const auto input = gradientPicture (50, 37);

    // One colour: every pixel takes it, alpha stays.
    auto single = copyOf (*input);
    remapToPalette (single.get(), { { 255, 1, 2, 3 } }, true);
    // The expected word is built with alpha 0 because coloursOf has cleared that byte.
    EXPECT_EQ (coloursOf (*single), (std::set<std::uint32_t> { SxRgbaPixel (0, 1, 2, 3).toWord() }));
    EXPECT_TRUE (sameAlpha (*single, *input));

    // Five colours come back exactly; each pixel takes one of them.
    const SxColourPalette five { { 255, 0, 0, 0 }, { 255, 255, 255, 255 }, { 255, 200, 30, 30 }, { 255, 30, 200, 30 }, { 255, 30, 30, 200 } };

    for (const bool dither : { false, true })
    {
        auto out = copyOf (*input);
        remapToPalette (out.get(), five, dither);
        EXPECT_TRUE (sameAlpha (*out, *input));
        std::set<std::uint32_t> allowed;

        for (const auto entry : five)
            allowed.insert (entry.toWord() & 0xffffff00u);

        for (const auto colour : coloursOf (*out))
            EXPECT_TRUE (allowed.count (colour) == 1) << std::hex << colour;
    }

    // Pixels already in the palette keep their colour.
    auto exact = solidPicture (8, 8, { 255, 200, 30, 30 });
    remapToPalette (exact.get(), five, false);
    EXPECT_EQ (exact->getPixel (4, 4), (SxRgbaPixel { 255, 200, 30, 30 }));
}

TEST (ColourQuantising, MasksKeepFewGreyLevels)
{
    SxImageAlphaByte mask (64, 16);

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            mask.setValue ((std::uint8_t) (x * 4), x, y);

    quantizeMask (&mask, 4, false);
    std::set<int> levels (mask.getData(), mask.getData() + mask.getNumPixels());
    // At most four levels may remain, but at least two, so a mask flattened to one grey fails. The
    // ramp runs from 0 to 63 x 4 = 252, and its dark end must stay darker than its bright end.
    EXPECT_LE (levels.size(), 4u);
    EXPECT_GE (levels.size(), 2u);
    EXPECT_LT (mask.getValue (0, 0), mask.getValue (63, 0));
}

TEST (ColourQuantising, PosterizeKeepsEndsAndClearsTransparentPixels)
{
    auto input = gradientPicture (64, 33);
    // Fully transparent but still coloured: it must come back as a default pixel. The opaque pixel
    // set next holds both 0 and 255, so the two end levels are sure to occur in the input and it
    // must pass unchanged.
    input->setPixel ({ 0, 90, 90, 90 }, 1, 1);
    input->setPixel ({ 255, 0, 255, 0 }, 2, 1);

    for (const int levels : { 2, 3, 6 })
    {
        for (const bool dither : { false, true })
        {
            SCOPED_TRACE (testing::Message() << levels << " dither " << dither);
            auto out = copyOf (*input);
            posterizeOptimal (out.get(), levels, dither);

            EXPECT_EQ (out->getPixel (1, 1), SxRgbaPixel());
            EXPECT_EQ (out->getPixel (2, 1), (SxRgbaPixel { 255, 0, 255, 0 }));

            std::set<int> values;

            for (std::size_t i = 0; i < out->getNumPixels(); ++i)
            {
                const auto p = out->getData()[i];

                // Input alpha goes down to 75, so posterising may turn further pixels transparent;
                // they must be cleared too. They are left out of the set, so the 0 required below
                // has to come from a visible pixel.
                if (p.a == 0)
                {
                    ASSERT_EQ (p, SxRgbaPixel());
                    continue;
                }

                // All four channels go into one set, so the limit holds for alpha and colour
                // together: with 2 levels, only 0 and 255 may appear.
                values.insert ({ p.a, p.r, p.g, p.b });
            }

            EXPECT_LE (values.size(), (std::size_t) levels);
            EXPECT_TRUE (values.count (0) == 1 && values.count (255) == 1);

            // The same on one thread.
            auto single = copyOf (*input);
            {
                // The inner block ends the single-thread setting before the next round, which must
                // run with the usual threads again. The result, dithered or not, may not depend on
                // how the rows are shared out.
                const ScopedSingleThreadRows oneThread;
                posterizeOptimal (single.get(), levels, dither);
            }
            EXPECT_TRUE (samePixels (*single, *out));
        }
    }
}

TEST (ColourQuantising, PosterizeKeepsLevelsThatNoValueReaches)
{
    // Four levels start at 0, 85, 170 and 255; no grey maps to 85 at first. It keeps its
    // place and later takes 137, so 137 and 197 each become a level of their own.
    struct Grey
    {
        std::uint8_t value, expected;
        int pixels;
    };
    // The ends stay fixed, so 61 falls to 0 and 253 rises to 255, while the two inner levels
    // settle exactly on 137 and 197.
    const Grey greys[] = { { 197, 197, 5 }, { 253, 255, 47 }, { 137, 137, 3 }, { 61, 0, 6 } };

    // The width is the sum of the runs, 5 + 47 + 3 + 6 = 61, so they fill the row exactly and x
    // stays inside it.
    SxImageRgbaBytes picture (61, 1);
    int x = 0;

    for (const auto& g : greys)
        for (int i = 0; i < g.pixels; ++i)
            picture.setPixel ({ 255, g.value, g.value, g.value }, x++, 0);

    posterizeOptimal (&picture, 4, false);
    // The second walk takes the runs in the same order, so x meets each grey where it was written.
    x = 0;

    for (const auto& g : greys)
        for (int i = 0; i < g.pixels; ++i, ++x)
            ASSERT_EQ (picture.getPixel (x, 0), (SxRgbaPixel { 255, g.expected, g.expected, g.expected })) << (int) g.value;
}

} // namespace corvane::test
