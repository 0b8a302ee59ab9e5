#include "library/filters/PaperReliefs.h"

#include "FakeContentPack.h"
#include "FilterTestSupport.h"
#include "effects/RandomSources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace corvane::test;

constexpr const char* packName = "Test_Papers";

Picture photo (int width, int height)
{
    return randomPicture (width, height, 21, true);
}

// Stems "Paper", "Gouche" and "Realism-" with the numbers given, each item its own
// texture unless same is set.
void addStems (FakeContentPack& pack, std::initializer_list<int> numbers, bool same = false)
{
    for (const char* stem : { "Paper", "Gouche", "Realism-" })
        for (int n : numbers)
            pack.add (packName, juce::String (stem) + juce::String (n), greyTexture (48, 40, same ? 1u : (unsigned) n));
}

} // namespace

TEST (PaperReliefs, TexturePairFromItsOwnGenerator)
{
    // The draws of the shared generator seeded with the seed: first, second, a redraw of
    // the second when it repeats the first, then the blend.
    int repeats = 0;
    for (int seed = 0; seed < 300; ++seed)
    {
        float draws[4];
        corvane::drawSeededSharedRandom (seed, draws, 4);
        const int i = (int) (draws[0] * 4.0f + 1.0f);
        int j = (int) (draws[1] * 4.0f + 1.0f);
        float blend = draws[2];
        if (i == j)
        {
            j = (int) (draws[2] * 4.0f + 1.0f);
            blend = draws[3];
        }

        const auto choice = corvane::choosePaperTextures (seed);
        ASSERT_EQ (choice.first, i) << seed;
        ASSERT_EQ (choice.second, j) << seed;
        ASSERT_EQ (choice.blend, blend) << seed;
        EXPECT_GE (choice.first, 1);
        EXPECT_LE (choice.first, 4);
        EXPECT_GE (choice.second, 1);
        EXPECT_LE (choice.second, 4);
        repeats += choice.first == choice.second ? 1 : 0;
    }
    EXPECT_GT (repeats, 0); // the one redraw may repeat

    // Another thread drawing from the shared generator meanwhile changes nothing.
    std::atomic<bool> stop { false };
    std::thread other ([&stop]
                       {
        while (! stop.load())
        {
            corvane::seedSharedRandom (99);
            (void) corvane::sharedRandomFloat();
        } });
    for (int seed = 0; seed < 2000; ++seed)
    {
        const auto a = corvane::choosePaperTextures (seed % 7);
        const auto b = corvane::choosePaperTextures (seed % 7);
        ASSERT_TRUE (a.first == b.first && a.second == b.second && a.blend == b.blend);
    }
    stop = true;
    other.join();
}

TEST (PaperReliefs, ReliefsLightThePictureRepeatably)
{
    FakeContentPack pack;
    addStems (pack, { 1, 2, 3, 4 });
    ASSERT_TRUE (pack.install());

    const auto original = photo (90, 70);
    const std::function<void (SxImageRgbaBytes&)> reliefs[] = {
        [] (SxImageRgbaBytes& p)
        { corvane::applyPaperRelief (&p, 3, 0.7f, packName, "Paper", 0.5f); },
        [] (SxImageRgbaBytes& p)
        { corvane::applyGouacheRelief (&p, 3, 0.7f, 1.0f, packName, false, 2.0f); },
        [] (SxImageRgbaBytes& p)
        { corvane::applyGouacheRelief (&p, 3, 0.7f, 1.0f, packName, true, 2.0f); },
        [] (SxImageRgbaBytes& p)
        { corvane::applyRealismRelief (&p, 3, 0.7f, 1.0f, packName); },
    };

    std::vector<Picture> results;
    for (const auto& relief : reliefs)
    {
        auto once = copyOf (*original), twice = copyOf (*original);
        relief (*once);
        relief (*twice);
        EXPECT_FALSE (samePixels (*once, *original));
        EXPECT_TRUE (samePixels (*once, *twice));

        // The same on any number of threads.
        for (int threads : { 1, 2, 4, 8 })
        {
            const corvane::ScopedRowBandThreadCount count (threads);
            auto again = copyOf (*original);
            relief (*again);
            EXPECT_TRUE (samePixels (*again, *once)) << threads << " threads";
        }
        results.push_back (std::move (once));
    }

    // Keeping the detail weights the picture's own grey more than the textures.
    EXPECT_FALSE (samePixels (*results[1], *results[2]));
}

TEST (PaperReliefs, MissingItemsFallBack)
{
    const auto original = photo (64, 48);
    const int seed = 5;
    const auto choice = corvane::choosePaperTextures (seed);
    ASSERT_NE (choice.first, choice.second);

    // Four equal textures mix to that texture...
    Picture fromPair = copyOf (*original);
    {
        FakeContentPack pack;
        addStems (pack, { 1, 2, 3, 4 }, true);
        ASSERT_TRUE (pack.install());
        corvane::applyPaperRelief (fromPair.get(), seed, 0.8f, packName, "Paper", 1.0f);
        EXPECT_FALSE (samePixels (*fromPair, *original));
    }

    // ... which is what either one alone gives when the other is missing.
    for (int present : { choice.first, choice.second })
    {
        FakeContentPack pack;
        addStems (pack, { present }, true);
        ASSERT_TRUE (pack.install());
        auto alone = copyOf (*original);
        corvane::applyPaperRelief (alone.get(), seed, 0.8f, packName, "Paper", 1.0f);
        EXPECT_TRUE (samePixels (*alone, *fromPair)) << "only item " << present;
    }

    // Neither item: every relief leaves the picture as it is.
    {
        FakeContentPack pack;
        const int absent[] = { choice.first, choice.second };
        for (int n = 1; n <= 4; ++n)
            if (n != absent[0] && n != absent[1])
                addStems (pack, { n });
        ASSERT_TRUE (pack.install());

        auto picture = copyOf (*original);
        corvane::applyPaperRelief (picture.get(), seed, 0.8f, packName, "Paper", 1.0f);
        corvane::applyGouacheRelief (picture.get(), seed, 0.8f, 1.0f, packName, false, 1.0f);
        corvane::applyRealismRelief (picture.get(), seed, 0.8f, 1.0f, packName);
        corvane::applyPaperRelief (picture.get(), seed, 0.8f, "No_Such_Pack", "Paper", 1.0f);
        EXPECT_TRUE (samePixels (*picture, *original));
    }

    // Without "Gouche3", a pair that names it runs on the other texture.
    int seedWithThree = 0;
    const auto namesThreeOnce = [] (corvane::PaperTextureChoice c)
    { return (c.first == 3) != (c.second == 3); };
    while (! namesThreeOnce (corvane::choosePaperTextures (seedWithThree)))
        ++seedWithThree;
    FakeContentPack pack;
    addStems (pack, { 1, 2, 4 });
    ASSERT_TRUE (pack.install());
    auto gouache = copyOf (*original);
    corvane::applyGouacheRelief (gouache.get(), seedWithThree, 0.8f, 1.0f, packName, false, 1.0f);
    EXPECT_FALSE (samePixels (*gouache, *original));
}
