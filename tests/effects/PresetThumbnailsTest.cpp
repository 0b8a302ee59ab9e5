/*
 * Renders factory presets as thumbnails and checks that a batch gives the same bytes as rendering
 * them one at a time. The presets are read from the built-in tables as XML and turned into
 * property sets, which both render calls share. A second test checks that rendering leaves the
 * shared ellipse list and the model effect's parameters unchanged.
 */
#include "EffectTestSupport.h"

#include "effects/FactoryPresets.h"
#include "effects/PresetThumbnails.h"
#include "image/ParallelRows.h"
#include "image/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace corvane;
using namespace corvane::test;

namespace
{
constexpr float thumbnailScale = 300.0f / 1024.0f;

// The effect's factory presets, every other one with the test pack's noise grain so that
// the grain step runs too.
std::vector<SxPropertySet> presetsOf (FactoryPresetSet which)
{
    const auto& table = getFactoryPresetTable (which);
    std::vector<SxPropertySet> presets;

    // Takes entries 1, 3, 5 and so on, so a table of 40 or 41 entries gives the 20 presets that
    // the first test asserts.
    for (int i = 1; i < table.count; i += 2)
    {
        const auto& entry = table.entries[i];
        const auto xml = juce::parseXML (juce::String::fromUTF8 (*entry.data, entry.size));
        SxPropertySet set;
        set.fromXml (xml.get());

        // The size is read before the push, so results 0, 2, 4, which are table entries 1, 5, 9,
        // get the grain.
        if (presets.size() % 2 == 0)
        {
            set.setString ("grainFileName", "Grain-01");
            set.setFloat ("grainStrength", 0.6f);
        }

        presets.push_back (set);
    }

    return presets;
}

bool sameBytes (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    // Sizes are compared first because 10x20 and 20x10 have equal pixel counts, and so that memcmp
    // stays within both buffers.
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && std::memcmp (a.getData(), b.getData(), a.getNumPixels() * sizeof (SxRgbaPixel)) == 0;
}

} // namespace

class PresetThumbnails : public ::testing::Test
{
protected:
    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
};

TEST_F (PresetThumbnails, PerThreadEqualsOneByOne)
{
    // Indexed by the same k as kinds, so the order must match and a further kind needs its own
    // entry here.
    const FactoryPresetSet sets[] = { FactoryPresetSet::blackWhite, FactoryPresetSet::corvane, FactoryPresetSet::infrared };
    auto source = makeScene (150, 150);

    for (size_t k = 0; k < std::size (kinds); ++k)
    {
        SCOPED_TRACE (kinds[k].name);
        const auto effect = kinds[k].make();
        const auto presets = presetsOf (sets[k]);
        ASSERT_EQ (presets.size(), 20u);

        const auto together = renderPresetThumbnails (*effect, *source, presets, thumbnailScale, 7u);
        ASSERT_EQ (together.size(), presets.size());

        int differing = 0;

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto alone = renderPresetThumbnail (*effect, *source, presets[i], thumbnailScale, 7u);
            ASSERT_NE (alone, nullptr);
            ASSERT_NE (together[i], nullptr);
            // The scale does not resize the result: a source 150 wide gives a thumbnail 150 wide.
            EXPECT_EQ (alone->getWidth(), 150);
            EXPECT_TRUE (sameBytes (*alone, *together[i])) << "preset " << i;

            // 20 presets make 19 neighbouring pairs, so the limit of 15 lets up to four pairs look
            // alike.
            if (i > 0 && ! sameBytes (*together[i], *together[i - 1]))
                ++differing;
        }

        // Every preset is its own look.
        EXPECT_GE (differing, 15);
    }

    // The same on one thread: row bands inside a thumbnail split nothing differently.
    const auto effect = kinds[1].make();
    const auto presets = presetsOf (sets[1]);
    const auto together = renderPresetThumbnails (*effect, *source, presets, thumbnailScale, 7u);
    // Created after the batch, so only the single renders below run under it; moved above, it
    // would cover both sides of the comparison.
    const ScopedSingleThreadRows oneThread;

    // Samples presets 0, 5, 10 and 15, of which 0 and 10 carry the grain.
    for (size_t i = 0; i < presets.size(); i += 5)
    {
        const auto alone = renderPresetThumbnail (*effect, *source, presets[i], thumbnailScale, 7u);
        EXPECT_TRUE (sameBytes (*alone, *together[i])) << "preset " << i;
    }
}

TEST_F (PresetThumbnails, LeaveTheLiveLayersAlone)
{
    auto source = makeScene (60, 40);
    const auto live = makeEllipse (30.0f, 20.0f, 10.0f, 8.0f);
    {
        // The inner block releases the lock before rendering starts, so code there that takes it
        // cannot wait on this thread.
        const std::scoped_lock lock (BlackWhite::getSharedEllipsesLock());
        BlackWhite::getSharedEllipses() = { live };
    }

    BlackWhite effect;
    auto p = plainParameters();
    // A marker value, read back after rendering; it is only stored and copied, so the exact float
    // comparison holds.
    p.contrastOutsideStrength = 0.9f;
    effect.setParameters (p);

    const auto presets = presetsOf (FactoryPresetSet::blackWhite);
    const auto thumbnails = renderPresetThumbnails (effect, *source, presets, thumbnailScale, 1u);
    EXPECT_EQ (thumbnails.size(), presets.size());

    // The presets' spotlights went to the thumbnails' own layers, not to the shared list,
    // and the effect given as the model keeps its settings.
    const auto shared = effect.copyEllipses();
    // Stops the test here on a wrong count, since the next checks index element 0.
    ASSERT_EQ (shared.size(), 1u);
    EXPECT_EQ (shared[0].center.x, live.center.x);
    EXPECT_EQ (shared[0].radius.y, live.radius.y);
    EXPECT_EQ (effect.getParameters().contrastOutsideStrength, 0.9f);

    // Nothing to render: nothing, or null where the source is empty.
    EXPECT_TRUE (renderPresetThumbnails (effect, *source, {}, thumbnailScale, 1u).empty());
    SxImageRgbaBytes empty (0, 0);
    // An empty source still gives one slot per preset, so results keep matching their presets by
    // index.
    const auto none = renderPresetThumbnails (effect, empty, std::span (presets).first (3), thumbnailScale, 1u);
    ASSERT_EQ (none.size(), 3u);
    EXPECT_EQ (none[0], nullptr);
}
