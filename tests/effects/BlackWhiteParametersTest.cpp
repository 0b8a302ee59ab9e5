/*
 * Checks the parameter tables of the black and white effects by letting the tables drive the
 * tests: for each effect kind a layer is made, its rows say what to store and what to expect, and
 * the result is read back through getParameters. Values enter by loadSettings, setParameters or
 * randomizeParameters, so a row added to a table is picked up by the loops. The test of the draw
 * order is the exception: it spells out each draw by hand and relies on reseeding the shared
 * generator before each pass over it.
 */
#include "EffectTestSupport.h"

#include "effects/BlackWhiteParameters.h"
#include "effects/RandomSources.h"
#include "image/SxPropertySet.h"

#include <gtest/gtest.h>

#include <array>

using namespace corvane;
using namespace corvane::test;

namespace
{
class BlackWhiteParameterTable : public ::testing::Test
{
protected:
    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
    LayerSettingsOptions plain { false, false, false };
};

// Gives a row's value as text whatever its type, so that one comparison serves the rows that must
// match exactly. row.text is a pointer to member and is applied to p only for text rows.
juce::String textOf (const EffectParameter& row, const BlackWhiteParameters& p)
{
    return row.type == ParameterType::text ? p.*row.text : juce::String (row.getValue (p));
}

} // namespace

TEST_F (BlackWhiteParameterTable, MissingOrNonFiniteKeysLoadTheirDefaultAndOthersAreClamped)
{
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        const auto layer = kind.make();
        const auto& table = layer->getParameterTable();

        // Nothing stored: every row takes the default of this effect's table.
        layer->loadSettings (SxPropertySet(), plain);
        auto p = layer->getParameters();

        for (const auto& row : table.rows)
        {
            SCOPED_TRACE (row.key);
            if (row.type == ParameterType::text)
            {
                EXPECT_EQ (p.*row.text, juce::String (row.defaultText));
            }
            else
            {
                EXPECT_EQ (row.getValue (p), row.defaultValue);
            }
        }

        // The stored string is both the trace label and the selector. "below" and "above" are
        // never written to the set themselves; they stand for a number worked out from each row's
        // range.
        struct Case
        {
            const char* stored;
            float expected (const EffectParameter& row) const
            {
                const juce::String text (stored);
                if (text == "below")
                    return row.minValue;
                if (text == "above")
                    return row.maxValue;
                return row.defaultValue;
            }
        };

        for (const auto& c : { Case { "nan" }, Case { "inf" }, Case { "-inf" }, Case { "below" }, Case { "above" } })
        {
            SCOPED_TRACE (c.stored);
            SxPropertySet set;

            for (const auto& row : table.rows)
            {
                // The offsets leave the range whatever its width. With a maximum of 1 the stored
                // value is 4, and with a maximum of 0 the added 1 still lifts it above.
                if (juce::String (c.stored) == "below")
                    set.setFloat (row.key, row.minValue - 7.5f);
                else if (juce::String (c.stored) == "above")
                    set.setFloat (row.key, row.maxValue * 3.0f + 1.0f);
                else
                    set.setValue (row.key, c.stored);
            }

            layer->loadSettings (set, plain);
            p = layer->getParameters();

            for (const auto& row : table.rows)
            {
                SCOPED_TRACE (row.key);
                if (row.type != ParameterType::text)
                {
                    EXPECT_EQ (row.getValue (p), c.expected (row));
                }
            }
        }
    }

    // The defaults that differ between the effects.
    EXPECT_EQ (CorvaneBlackWhite().getParameterTable().find ("contrastOutsideStrength")->defaultValue, 0.45f);
    EXPECT_EQ (CorvaneInfrared().getParameterTable().find ("brightnessOutsideStrength")->defaultValue, 0.85f);
    EXPECT_FALSE (CorvaneBlackWhite().getParameterTable().find ("brightnessStrength")->readByRender);
}

TEST_F (BlackWhiteParameterTable, EveryRowRoundTripsInTableOrder)
{
    auto picture = makePicture (320, 200);
    PictureCallback callback (picture.get());

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        auto layer = kind.make();
        // Both the saving and the loading layer get this callback, so the two sides of the round
        // trip see the same picture.
        layer->setLayerCallback (&callback);
        const auto& table = layer->getParameterTable();

        // A distinct value inside each row's range, away from the default.
        BlackWhiteParameters p;
        int n = 0;
        for (const auto& row : table.rows)
        {
            // Text rows count too, so the fraction follows the position in the table: the first
            // row sits at 5% of its range, the tenth halfway. Rows with equal ranges thus differ,
            // and a swapped key shows. The values stay in range up to 20 rows; a 21st would land
            // at 105%.
            ++n;
            if (row.type == ParameterType::text)
                p.*row.text = "Grain-02";
            else
                row.setValue (p, row.minValue + (row.maxValue - row.minValue) * (0.05f * (float) n));
        }
        layer->setParameters (p);

        SxPropertySet set;
        layer->saveSettings (set, plain);

        // The keys follow the table, after the layer's own keys.
        const auto& keys = set.getAllProperties().getAllKeys();
        // indexOf gives -1 for a missing key, and the assertion stops the test before that could
        // be used as an offset. From there the rows must follow one another without a gap.
        const int first = keys.indexOf (table.rows.front().key);
        ASSERT_GE (first, 0);
        for (size_t i = 0; i < table.rows.size(); ++i)
            EXPECT_EQ (keys[first + (int) i], table.rows[i].key);

        auto loaded = kind.make();
        loaded->setLayerCallback (&callback);
        loaded->loadSettings (set, plain);
        const auto q = loaded->getParameters();

        for (const auto& row : table.rows)
        {
            SCOPED_TRACE (row.key);
            // Plain numbers get a small tolerance for their way through the stored form. The other
            // types have to come back exactly.
            if (row.type == ParameterType::number)
            {
                EXPECT_NEAR (row.getValue (q), row.getValue (p), 1.0e-6f);
            }
            else
            {
                EXPECT_EQ (textOf (row, q), textOf (row, p));
            }
        }
    }
}

TEST_F (BlackWhiteParameterTable, RandomValuesStayWithinEveryRow)
{
    const auto names = getGrainTextureNames();
    // Seeded once for all kinds, so the 200 rounds of each are the same on every run.
    seedSharedRandom (1234);

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        const auto layer = kind.make();

        for (int round = 0; round < 200; ++round)
        {
            layer->randomizeParameters();
            const auto p = layer->getParameters();

            for (const auto& row : layer->getParameterTable().rows)
            {
                SCOPED_TRACE (row.key);
                if (row.type == ParameterType::text)
                {
                    EXPECT_TRUE (names.contains (p.*row.text)) << p.*row.text;
                    continue;
                }

                EXPECT_GE (row.getValue (p), row.minValue);
                EXPECT_LE (row.getValue (p), row.maxValue);
            }

            // Lying within its row's range is not enough for the alpha: a random tone colour must
            // stay opaque.
            EXPECT_EQ (p.toneColor.a, 255);
        }
    }
}

// The draws take the generator's numbers in a fixed order (a seed gives the same settings
// in every version): pinned here against the numbers the generator hands out.
TEST_F (BlackWhiteParameterTable, RandomDrawsKeepTheirOrder)
{
    const auto names = getGrainTextureNames();
    // The expected file name below multiplies by 2, so it holds only for a pack of two textures.
    ASSERT_EQ (names.size(), 2);

    struct Case
    {
        const EffectKind& kind;
        int secondRound; // 0: none, 1: without the brightness, 2: with it
    };

    for (const auto& c : { Case { kinds[0], 0 }, Case { kinds[1], 1 }, Case { kinds[2], 2 } })
    {
        SCOPED_TRACE (c.kind.name);
        const auto layer = c.kind.make();

        seedSharedRandom (4242);
        // Recorded ahead of the layer's own draws. The array must be longer than the highest index
        // used below, which is 25.
        std::array<float, 32> r {};
        for (auto& v : r)
            v = sharedRandomFloat();

        // Rewinds the generator, so the layer draws the very numbers kept in r.
        seedSharedRandom (4242);
        layer->randomizeParameters();
        const auto p = layer->getParameters();

        BlackWhiteParameters e;
        // The cast truncates: a draw of 0.4 gives 0.8 and picks name 0, a draw of 0.6 gives 1.2
        // and picks name 1.
        e.grainFileName = names[(int) (r[0] * 2.0f)];
        e.grainStrength = r[1] * 0.65f;
        e.brightnessStrength = r[12] - 0.5f;
        // Without a second round the first one's values stay; the second starts at 13.
        const size_t i = c.secondRound == 0 ? 2 : 13;

        // Ten draws follow from i: r[2] to r[11] in the first round, with r[12] already taken for
        // the brightness above, or r[13] to r[22] in the second.
        e.toneColorStrength = r[i] * 0.35f;
        e.toneColor.r = (std::uint8_t) (int) (25.0f + r[i + 1] * 45.0f);
        e.toneColor.g = (std::uint8_t) (int) (25.0f + r[i + 2] * 45.0f);
        e.toneColor.b = (std::uint8_t) (int) (25.0f + r[i + 3] * 45.0f);
        e.redColorOutsideStrength = r[i + 4] * 0.6f;
        // Green takes a share of what red left and blue gets the rest, so the three sum to 1.
        // Draws of 0.5 and 0.5 give red 0.3, green 0.35 and blue 0.35. The comparison is exact, so
        // the order of the float operations matters.
        e.greenColorOutsideStrength = r[i + 5] * (1.0f - e.redColorOutsideStrength);
        e.blueColorOutsideStrength = 1.0f - (e.greenColorOutsideStrength + e.redColorOutsideStrength);
        e.saturationOutsideStrength = 0.75f + r[i + 6] * 0.25f;
        e.contrastOutsideStrength = 0.25f + r[i + 7] * 0.75f;
        e.brightnessOutsideStrength = 0.5f + r[i + 8] * 0.5f;
        e.blurOutsideStrength = r[i + 9] - 0.5f;

        if (c.secondRound == 2)
            e.brightnessStrength = r[i + 10] - 0.5f;

        // The second round draws the grain strength last, after the brightness if that is drawn:
        // r[23] without it, r[24] with it. The file name is still the one from r[0].
        if (c.secondRound != 0)
            e.grainStrength = r[c.secondRound == 2 ? i + 11 : i + 10] * 0.65f;

        // The next number after the draws: the counts of numbers taken agree too.
        const float next = sharedRandomFloat();
        const size_t used = c.secondRound == 0 ? 13 : (c.secondRound == 1 ? 24 : 25);
        EXPECT_EQ (next, r[used]);

        // The toneColorAlpha row is passed over because e gets no alpha from a draw.
        for (const auto& row : layer->getParameterTable().rows)
        {
            SCOPED_TRACE (row.key);
            if (row.type == ParameterType::text)
            {
                EXPECT_EQ (p.*row.text, e.*row.text);
            }
            else if (row.key != juce::String ("toneColorAlpha"))
            {
                EXPECT_EQ (row.getValue (p), row.getValue (e));
            }
        }
    }
}
