#include "library/filters/PaperGrain.h"

#include "FakeContentPack.h"
#include "FilterTestSupport.h"
#include "library/filters/lighting/TextureRelief.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace corvane::test;
} // namespace

TEST (PaperGrain, ComputedOncePerSize)
{
    // A size no other test uses, so the cache starts elsewhere.
    const int before = corvane::getPaperGrainComputationCount();
    // The size must differ from the one kept when the test starts, or the first call would be
    // served from the cache and the count would not rise.
    SxImageAlphaByte a (97, 61), b (97, 61);
    corvane::cachedPaperGrain (&a, 4, 1.0f);
    corvane::cachedPaperGrain (&b, 9, 2.0f); // seed and scale of a kept size are not read
    EXPECT_EQ (corvane::getPaperGrainComputationCount(), before + 1);
    EXPECT_TRUE (sameValues (a, b));

    std::size_t tones = 0;
    int seen[256] = {};
    // Counts distinct values: the post-increment gives 0 only the first time a value turns up, so
    // bytes 5, 5, 9 add 1, 0, 1. A flat mask would give 1.
    for (std::size_t i = 0; i < a.getNumPixels(); ++i)
        tones += seen[a.getData()[i]]++ == 0 ? 1 : 0;
    EXPECT_GT (tones, 10u);

    // Another size replaces the grain; the first size is then computed again.
    SxImageAlphaByte other (40, 30);
    corvane::cachedPaperGrain (&other, 4, 1.0f);
    EXPECT_EQ (corvane::getPaperGrainComputationCount(), before + 2);
    SxImageAlphaByte again (97, 61);
    corvane::cachedPaperGrain (&again, 4, 1.0f);
    EXPECT_EQ (corvane::getPaperGrainComputationCount(), before + 3);
    // Seed and scale match the first call, so the recomputed grain must be identical.
    EXPECT_TRUE (sameValues (again, a));
}

TEST (PaperGrain, ThreadsShareOneComputation)
{
    const int before = corvane::getPaperGrainComputationCount();
    std::vector<std::unique_ptr<SxImageAlphaByte>> outputs;
    // The list is filled before any thread starts, because each thread keeps a reference to its
    // element and growing the vector would invalidate it.
    for (int i = 0; i < 4; ++i)
        outputs.push_back (std::make_unique<SxImageAlphaByte> (83, 59));

    std::vector<std::thread> threads;
    for (auto& out : outputs)
        threads.emplace_back ([&out]
                              { corvane::cachedPaperGrain (out.get(), 2, 1.0f); });
    // Joining first ensures that the outputs are complete and the count is final before they are
    // checked.
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (corvane::getPaperGrainComputationCount(), before + 1);
    for (const auto& out : outputs)
        EXPECT_TRUE (sameValues (*out, *outputs[0]));
}

TEST (PaperGrain, NoiseIsRepeatableOnAnyNumberOfThreads)
{
    SxImageAlphaByte reference (301, 203);
    {
        // Limited to this block, so the single thread applies to the reference only.
        const corvane::ScopedRowBandThreadCount one (1);
        corvane::noiseTexture (&reference, 40.0f, 1.5f, 7);
    }

    int seen[256] = {};
    std::size_t tones = 0;
    for (std::size_t i = 0; i < reference.getNumPixels(); ++i)
        tones += seen[reference.getData()[i]]++ == 0 ? 1 : 0;
    // Rules out a nearly flat mask, which would make the equality checks below say very little.
    EXPECT_GT (tones, 30u);

    for (int threads : { 2, 4, 8 })
    {
        const corvane::ScopedRowBandThreadCount count (threads);
        SxImageAlphaByte mask (301, 203);
        corvane::noiseTexture (&mask, 40.0f, 1.5f, 7);
        EXPECT_TRUE (sameValues (mask, reference)) << threads << " threads";
    }

    SxImageAlphaByte otherSeed (301, 203);
    corvane::noiseTexture (&otherSeed, 40.0f, 1.5f, 8);
    EXPECT_FALSE (sameValues (otherSeed, reference));

    // Cells of no size, of no number or too small for the lattice leave the mask alone.
    for (const float scale : { 0.0f, -1.0f, std::nanf (""), 1.0e-12f })
    {
        SxImageAlphaByte kept (20, 10);
        kept.fill (33);
        corvane::noiseTexture (&kept, 6.0f, scale, 1);
        // Bounds with the minimum at the size and the maximum at 0 are empty, so no pixel exceeds
        // 33. The single pixel read below shows that the value was not lowered there either.
        EXPECT_EQ (kept.getBoundsAbove (33), (SxIntBounds { 20, 10, 0, 0 })) << scale;
        EXPECT_EQ (kept.getValue (7, 7), 33) << scale;
    }
}

TEST (PaperGrain, GrainTextureTiledFromThePack)
{
    const auto texture = greyTexture (90, 60, 3);
    {
        // The pack lives only in this block, so it is destroyed before the second one is
        // installed.
        FakeContentPack pack;
        pack.add ("General_Pellinor_Content", "GrainF_t", texture);
        ASSERT_TRUE (pack.install());

        // A tile 675 x scale wide, shifted by whole tiles.
        SxImageAlphaByte mask (120, 80), expected (120, 80);
        corvane::applyGrainTexture (&mask, 2, 0.2f);
        // The scale is 4500 / 90 * 0.15 * 0.2 = 1.5, which makes the 90 px texture 135 px wide,
        // the same as 675 * 0.2. The shifts of 180 and 120 are twice the texture's width and
        // height.
        corvane::fillTiledTexture (&expected, &texture, 4500.0f / 90.0f * 0.15f * 0.2f, 180.0f, 120.0f);
        EXPECT_TRUE (sameValues (mask, expected));
    }

    // Without the item the mask stays as it was.
    FakeContentPack empty;
    empty.add ("General_Pellinor_Content", "Other", texture);
    ASSERT_TRUE (empty.install());
    SxImageAlphaByte mask (50, 40);
    mask.fill (77);
    corvane::applyGrainTexture (&mask, 1, 1.0f);
    EXPECT_EQ (mask.getBoundsAbove (77), (SxIntBounds { 50, 40, 0, 0 }));
    EXPECT_EQ (mask.getValue (3, 3), 77);
}
