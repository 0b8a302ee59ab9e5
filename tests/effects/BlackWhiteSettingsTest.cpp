/*
 * Checks the settings of three black-and-white effect layers: their names, their random start
 * values, saving to and loading from property sets, and how their spotlights follow a picture. The
 * layers share one spotlight list, so ellipses set through one layer show up in another; a load
 * with the isolated options instead gives the layer a list of its own. Saved spotlight coordinates
 * are thousandths of the width and height of the picture behind the layer's callback, so a test
 * sets that callback before it saves or loads in this frame.
 */
#include "EffectTestSupport.h"

#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/EffectPrototypes.h"
#include "effects/LayerFactory.h"
#include "effects/RandomSources.h"
#include "image/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace corvane;
using namespace corvane::test;

namespace
{
// GoogleTest builds a new fixture for each test, so the scoped members are made and destroyed
// around every body. The option flags are positional: the second one is what separates isolated
// from plain, and IsolatedLoadsKeepTheirOwnList shows its effect.
class BlackWhiteSettings : public ::testing::Test
{
protected:
    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
    LayerSettingsOptions plain { false, false, false };
    LayerSettingsOptions isolated { false, true, false };
};

// The tolerance is in pixels and covers centre and radii, which are rescaled on their way through
// the thousand frame. Orientation is an angle that this scaling does not touch, so it gets a
// fixed, much tighter limit.
void expectSameSpotlight (const SpotlightEllipse& a, const SpotlightEllipse& b, float tolerance)
{
    EXPECT_NEAR (a.center.x, b.center.x, tolerance);
    EXPECT_NEAR (a.center.y, b.center.y, tolerance);
    EXPECT_NEAR (a.radius.x, b.radius.x, tolerance);
    EXPECT_NEAR (a.radius.y, b.radius.y, tolerance);
    EXPECT_NEAR (a.orientation, b.orientation, 1.0e-5);
}

} // namespace

TEST_F (BlackWhiteSettings, NamesAndPrototypesInOrder)
{
    auto effects = createBlackWhiteEffects();
    // The size is asserted because the loop below indexes effects, kinds and both name arrays with
    // the same i; their order has to agree.
    ASSERT_EQ (effects.size(), 3u);

    const char* typeNames[] = { "Black & White", "Corvane B&W", "Infrared" };
    const char* effectNames[] = { "Black & White", "Corvane Black & White", "Infrared Photo" };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (effects[i]->getClassName(), kinds[i].name);
        EXPECT_EQ (effects[i]->getTypeName(), typeNames[i]);
        EXPECT_EQ (effects[i]->getEffectName(), effectNames[i]);
        EXPECT_EQ (effects[i]->createInstance()->getClassName(), kinds[i].name);
    }

    // Static, so the objects registered here live on after this test has returned.
    static auto prototypes = createBlackWhiteEffects();
    registerEffectPrototypes (prototypes);
    const auto registered = getLayerPrototypes();
    // The registry may already hold other prototypes, so the new ones are looked up from its end.
    // With fewer than three entries the unsigned size() - 3 would wrap round, hence the assert.
    ASSERT_GE (registered.size(), 3u);
    EXPECT_EQ (registered[registered.size() - 3]->getClassName(), "BlackWhite");
    EXPECT_EQ (registered[registered.size() - 1]->getClassName(), "CorvaneInfrared");
    EXPECT_NE (dynamic_cast<CorvaneInfrared*> (createLayerByClassName ("CorvaneInfrared").get()), nullptr);
}

TEST_F (BlackWhiteSettings, NewEffectsStartRandomWithinTheRanges)
{
    for (const auto& kind : kinds)
    {
        // The start values are random, so one draw says little about a range; twenty layers of
        // each kind give a bound a fair chance to fail.
        for (int round = 0; round < 20; ++round)
        {
            const auto layer = kind.make();
            const auto p = layer->getParameters();
            SCOPED_TRACE (kind.name);

            EXPECT_EQ (p.toneColor.a, 255);
            // Blue is not drawn by itself but takes what red and green leave of 1: red 0.4 and
            // green 0.35 give blue 0.25.
            EXPECT_FLOAT_EQ (p.blueColorOutsideStrength, 1.0f - (p.greenColorOutsideStrength + p.redColorOutsideStrength));
            EXPECT_LT (p.redColorOutsideStrength, 0.6f);
            EXPECT_GE (p.toneColor.r, 25);
            EXPECT_LT (p.toneColor.r, 70);
            EXPECT_LT (p.toneColorStrength, 0.35f);
            EXPECT_LT (p.grainStrength, 0.65f);
            EXPECT_GE (p.saturationOutsideStrength, 0.75f);
            EXPECT_GE (p.contrastOutsideStrength, 0.25f);
            EXPECT_GE (p.brightnessOutsideStrength, 0.5f);
            EXPECT_GE (p.blurOutsideStrength, -0.5f);
            EXPECT_LT (p.blurOutsideStrength, 0.5f);
            EXPECT_GE (p.brightnessStrength, -0.5f);
            EXPECT_TRUE (p.grainFileName == "Grain-01" || p.grainFileName == "Grain-02") << p.grainFileName;
        }
    }

    // The draws come from the shared generator: the same seed, the same settings.
    seedSharedRandom (77);
    const auto a = CorvaneInfrared().getParameters();
    // Without this second seeding b would carry on with the draws that follow those of a. The
    // comparisons are exact, since equal draws go through equal arithmetic.
    seedSharedRandom (77);
    const auto b = CorvaneInfrared().getParameters();
    EXPECT_EQ (a.contrastOutsideStrength, b.contrastOutsideStrength);
    EXPECT_EQ (a.brightnessStrength, b.brightnessStrength);
    EXPECT_EQ (a.toneColor, b.toneColor);
}

TEST_F (BlackWhiteSettings, SettingsRoundTripThroughPropertySets)
{
    auto picture = makePicture (640, 480);
    PictureCallback callback (picture.get());

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        auto layer = kind.make();
        layer->setLayerCallback (&callback);

        auto p = plainParameters();
        p.toneColor = { 255, 15, 39, 17 };
        p.toneColorStrength = 0.42f;
        p.grainFileName = "Grain-02";
        p.grainStrength = 0.31f;
        p.redColorOutsideStrength = 0.471924931f;
        p.greenColorOutsideStrength = 0.388334811f;
        p.blueColorOutsideStrength = 0.139740229f;
        p.saturationOutsideStrength = 0.9f;
        p.contrastOutsideStrength = 0.592453599f;
        p.brightnessOutsideStrength = 0.934744835f;
        p.blurOutsideStrength = -0.25f;
        p.brightnessStrength = 0.125f;
        layer->setParameters (p);
        // Two spotlights, so that both key forms occur: the first is stored under plain key names,
        // the second under names with the suffix 1.
        setEllipses (*layer, { makeEllipse (320.0f, 240.0f, 300.0f, 200.0f, -0.05), makeEllipse (100.0f, 60.0f, 40.0f, 30.0f, 1.0) });

        SxPropertySet set;
        layer->saveSettings (set, plain);
        EXPECT_EQ (set.getValue ("numberEllipses", {}), "2");
        // The centre lies at 320 of 640 pixels, so it is stored as 320 / 640 x 1000 = 500.
        EXPECT_EQ (set.getValue ("ellipseXValue", {}), "500");
        EXPECT_TRUE (set.containsKey ("mOrientation1"));
        // The count belongs to the whole list and therefore has no indexed form.
        EXPECT_FALSE (set.containsKey ("numberEllipses1"));

        const auto saved = layer->copyEllipses();
        // The list is shared, so without this the new layer would see the old spotlights even if
        // loading restored none. The copy in saved has to be taken before it.
        ScopedSharedSpotlights::clear();

        auto loaded = kind.make();
        loaded->setLayerCallback (&callback);
        loaded->loadSettings (set, plain);
        const auto q = loaded->getParameters();

        EXPECT_EQ (q.toneColor, p.toneColor);
        EXPECT_EQ (q.grainFileName, p.grainFileName);
        // The colour and the file name must match exactly; the floats may lose a last digit on
        // their way through the set, so a millionth is allowed.
        EXPECT_NEAR (q.toneColorStrength, p.toneColorStrength, 1.0e-6f);
        EXPECT_NEAR (q.grainStrength, p.grainStrength, 1.0e-6f);
        EXPECT_NEAR (q.redColorOutsideStrength, p.redColorOutsideStrength, 1.0e-6f);
        EXPECT_NEAR (q.greenColorOutsideStrength, p.greenColorOutsideStrength, 1.0e-6f);
        EXPECT_NEAR (q.blueColorOutsideStrength, p.blueColorOutsideStrength, 1.0e-6f);
        EXPECT_NEAR (q.saturationOutsideStrength, p.saturationOutsideStrength, 1.0e-6f);
        EXPECT_NEAR (q.contrastOutsideStrength, p.contrastOutsideStrength, 1.0e-6f);
        EXPECT_NEAR (q.brightnessOutsideStrength, p.brightnessOutsideStrength, 1.0e-6f);
        EXPECT_NEAR (q.blurOutsideStrength, p.blurOutsideStrength, 1.0e-6f);
        EXPECT_NEAR (q.brightnessStrength, p.brightnessStrength, 1.0e-6f);

        const auto back = loaded->copyEllipses();
        ASSERT_EQ (back.size(), 2u);
        expectSameSpotlight (back[0], saved[0], 0.05f);
        expectSameSpotlight (back[1], saved[1], 0.05f);
        // Selection is not taken over from the saved layer by this check: after a load the
        // spotlight under the plain keys is the selected one, and the indexed one is not.
        EXPECT_TRUE (back[0].selected);
        EXPECT_FALSE (back[1].selected);
        EXPECT_EQ (loaded->getLayerName(), loaded->getTypeName());
        EXPECT_EQ (loaded->getOpacity(), 1.0f);
    }
}

TEST_F (BlackWhiteSettings, SpotlightsAreSavedFromCopiesInTheThousandFrame)
{
    auto picture = makePicture (2000, 1000);
    PictureCallback callback (picture.get());
    BlackWhite layer;
    layer.setLayerCallback (&callback);
    // The first ellipse has round numbers for the checks below; the second has odd ones, whose
    // rounding would show if saving scaled the live list and then scaled it back.
    setEllipses (layer, { makeEllipse (1000.0f, 500.0f, 400.0f, 200.0f, 0.3), makeEllipse (333.3f, 777.7f, 123.4f, 56.7f, -2.0) });

    const auto before = layer.copyEllipses();
    SxPropertySet set;

    for (int i = 0; i < 100; ++i)
        layer.saveSettings (set, plain);

    // Each axis has its own scale: 400 of 2000 pixels across and 200 of 1000 down both become 200,
    // although the radii differ in pixels.
    EXPECT_EQ (set.getValue ("ellipseRadiusXValue", {}), "200");
    EXPECT_EQ (set.getValue ("ellipseRadiusYValue", {}), "200");
    EXPECT_EQ (set.getValue ("ellipseXValue", {}), "500");

    const auto after = layer.copyEllipses();
    ASSERT_EQ (after.size(), before.size());
    // Comparing bytes shows even a change in the last bit, which a hundred saves could otherwise
    // pile up into a visible drift.
    EXPECT_EQ (std::memcmp (after.data(), before.data(), sizeof (SpotlightEllipse) * after.size()), 0);

    // Without a picture the stored frame is taken as it is.
    BlackWhite detached;
    SxPropertySet noFrame;
    // This layer was given neither a callback nor ellipses. It writes the shared list that was
    // filled through the other layer, and 1000 and 400 are plain pixel values.
    detached.saveSettings (noFrame, plain);
    EXPECT_EQ (noFrame.getValue ("ellipseXValue", {}), "1000");
    EXPECT_EQ (noFrame.getValue ("ellipseRadiusXValue", {}), "400");
}

TEST_F (BlackWhiteSettings, SpotlightLoadingDropsWhatCannotBeDrawn)
{
    auto picture = makePicture (400, 200);
    PictureCallback callback (picture.get());
    BlackWhite layer;
    layer.setLayerCallback (&callback);

    // Only the indexed spotlights 1 and 2: the first, unsuffixed one reads as radius 0.
    SxPropertySet indexed;
    // The count includes the spotlight without a suffix, so 3 stands for the plain keys and the
    // suffixes 1 and 2.
    indexed.setFloat ("numberEllipses", 3.0f);
    for (const char* suffix : { "1", "2" })
    {
        indexed.setFloat (juce::String ("ellipseXValue") + suffix, 500.0f);
        indexed.setFloat (juce::String ("ellipseYValue") + suffix, 500.0f);
        indexed.setFloat (juce::String ("ellipseRadiusXValue") + suffix, 250.0f);
        indexed.setFloat (juce::String ("ellipseRadiusYValue") + suffix, 100.0f);
    }
    layer.loadSettings (indexed, plain);
    auto list = layer.copyEllipses();
    ASSERT_EQ (list.size(), 2u);
    // Back from the thousand frame: 500 / 1000 x 400 = 200 across, 500 / 1000 x 200 = 100 down,
    // and radius 250 / 1000 x 400 = 100.
    EXPECT_FLOAT_EQ (list[0].center.x, 200.0f);
    EXPECT_FLOAT_EQ (list[0].center.y, 100.0f);
    EXPECT_FLOAT_EQ (list[0].radius.x, 100.0f);
    // The dropped spotlight was the one that gets selected. Its successor moves up to index 0
    // without inheriting the selection.
    EXPECT_FALSE (list[0].selected);

    // A huge count is capped and returns promptly; zero radii and NaN are left out.
    SxPropertySet damaged;
    damaged.setFloat ("numberEllipses", 1.0e9f);
    damaged.setFloat ("ellipseRadiusXValue", 10.0f);
    damaged.setFloat ("ellipseRadiusYValue", 10.0f);
    damaged.setValue ("ellipseXValue", "nan");
    for (int i = 1; i < 100; ++i)
    {
        damaged.setFloat ("ellipseRadiusXValue" + juce::String (i), 10.0f);
        // One zero radius is enough to drop a spotlight: number 5 still has a horizontal radius of
        // 10.
        damaged.setFloat ("ellipseRadiusYValue" + juce::String (i), i == 5 ? 0.0f : 10.0f);
    }
    layer.loadSettings (damaged, plain);
    list = layer.copyEllipses();
    // The set describes 100 spotlights, 98 of them usable. The expected 62 fits a limit of 64
    // entries read, less the one with the NaN centre and number 5. Entries without centre keys are
    // kept.
    EXPECT_EQ (list.size(), 62u);

    for (const auto& e : list)
    {
        // The inverse radii are stored with each spotlight, and a zero radius would make one of
        // them infinite.
        EXPECT_TRUE (std::isfinite (e.invRadiusX) && std::isfinite (e.invRadiusY));
        EXPECT_TRUE (std::isfinite (e.center.x));
    }

    // No spotlight keys: the list is emptied, and nothing is written back.
    layer.loadSettings (SxPropertySet(), plain);
    EXPECT_TRUE (layer.copyEllipses().empty());
    SxPropertySet none;
    layer.saveSettings (none, plain);
    // An empty list writes no count at all, not a count of 0.
    EXPECT_FALSE (none.containsKey ("numberEllipses"));
    EXPECT_FALSE (none.containsKey ("ellipseXValue"));
}

TEST_F (BlackWhiteSettings, StoredValuesAreClampedOrDefaulted)
{
    SxPropertySet set;
    set.setFloat ("toneColorRed", 300.0f);
    set.setFloat ("toneColorGreen", -1.0f);
    // This number does not fit an int, so a correct 255 needs the limit to be applied before the
    // conversion to a whole number.
    set.setValue ("toneColorBlue", "1e12");
    set.setValue ("toneColorAlpha", "inf");
    set.setFloat ("redColorOutsideStrength", 0.9f);
    set.setFloat ("greenColorOutsideStrength", 0.9f);
    set.setFloat ("blueColorOutsideStrength", 0.9f);
    set.setValue ("contrastOutsideStrength", "nan");
    set.setFloat ("brightnessStrength", 0.7f);
    set.setFloat ("blurOutsideStrength", -1.5f);
    set.setValue ("grainFileName", "Grain-02.PNG");

    CorvaneBlackWhite layer;
    layer.loadSettings (set, plain);
    auto p = layer.getParameters();

    EXPECT_EQ (p.toneColor.r, 255);
    EXPECT_EQ (p.toneColor.g, 0);
    EXPECT_EQ (p.toneColor.b, 255);
    EXPECT_EQ (p.toneColor.a, 255);
    // Weights inside their range are kept even when they do not sum to 1.
    EXPECT_FLOAT_EQ (p.redColorOutsideStrength, 0.9f);
    EXPECT_FLOAT_EQ (p.blueColorOutsideStrength, 0.9f);
    // A NaN is replaced by a fixed default. The exact comparison matters here, because a value
    // left over from the layer's random start would differ from run to run.
    EXPECT_EQ (p.contrastOutsideStrength, 0.45f);
    EXPECT_FLOAT_EQ (p.brightnessStrength, 0.7f);
    // Loading accepts a wider range than the random start draws from: blur stops at -1 here but
    // starts within half a unit of 0, and red may be 0.9 although it starts below 0.6.
    EXPECT_EQ (p.blurOutsideStrength, -1.0f);
    EXPECT_EQ (p.grainFileName, "Grain-02");
    // This key and the next one are absent from the set, and absent values also fall back to fixed
    // defaults.
    EXPECT_EQ (p.saturationOutsideStrength, 1.0f);
    EXPECT_EQ (p.brightnessOutsideStrength, 0.75f);

    set.setValue ("grainFileName", "Grain-02.tif");
    layer.loadSettings (set, plain);
    // Only the png ending was taken off above, in capitals too; another ending stays part of the
    // name.
    EXPECT_EQ (layer.getParameters().grainFileName, "Grain-02.tif");
}

TEST_F (BlackWhiteSettings, IsolatedLoadsKeepTheirOwnList)
{
    BlackWhite live;
    setEllipses (live, { makeEllipse (10.0f, 10.0f, 5.0f, 5.0f) });

    SxPropertySet set;
    set.setFloat ("ellipseXValue", 500.0f);
    set.setFloat ("ellipseYValue", 500.0f);
    set.setFloat ("ellipseRadiusXValue", 100.0f);
    set.setFloat ("ellipseRadiusYValue", 100.0f);
    set.setFloat ("numberEllipses", 1.0f);

    BlackWhite preview;
    preview.loadSettings (set, isolated);
    EXPECT_TRUE (preview.usesOwnEllipses());
    EXPECT_EQ (preview.copyEllipses().size(), 1u);

    const auto shared = live.copyEllipses();
    ASSERT_EQ (shared.size(), 1u);
    // Both lists hold one spotlight, so the size alone could not tell them apart. The centre still
    // at 10, not 500, shows that the isolated load left the shared list as it was.
    EXPECT_FLOAT_EQ (shared[0].center.x, 10.0f);
}

TEST_F (BlackWhiteSettings, GeometryFollowsThePicture)
{
    BlackWhite layer;
    setEllipses (layer, { makeEllipse (100.0f, 50.0f, 40.0f, 20.0f) });
    auto small = makePicture (200, 100), large = makePicture (800, 200);

    layer.mapGeometry (small.get(), large.get());
    auto list = layer.copyEllipses();
    // From 200 x 100 to 800 x 200 the factors are 4 across and 2 down, so x goes from 100 to 400
    // and the vertical radius from 20 to 40.
    EXPECT_FLOAT_EQ (list[0].center.x, 400.0f);
    EXPECT_FLOAT_EQ (list[0].radius.y, 40.0f);

    // The arguments keep the order of mapGeometry; the method itself runs the factors backwards.
    layer.unmapGeometry (small.get(), large.get());
    list = layer.copyEllipses();
    EXPECT_FLOAT_EQ (list[0].center.x, 100.0f);
    EXPECT_FLOAT_EQ (list[0].radius.y, 20.0f);

    auto picture = makePicture (300, 120);
    PictureCallback callback (picture.get());
    layer.setLayerCallback (&callback);
    // Resetting replaces the list with a single selected spotlight in the middle of the picture, x
    // = 300 / 2, whose vertical radius is half the height, 120 / 2. Its tilt is random but small.
    layer.resetToolState();
    list = layer.copyEllipses();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_FLOAT_EQ (list[0].center.x, 150.0f);
    EXPECT_FLOAT_EQ (list[0].radius.y, 60.0f);
    EXPECT_TRUE (list[0].selected);
    EXPECT_LE (std::abs (list[0].orientation), 0.1);

    layer.imageChanged (picture.get(), false);
    EXPECT_TRUE (layer.copyEllipses().empty());
}

TEST_F (BlackWhiteSettings, HostModeSevenStartsSpotlightsLevel)
{
    auto picture = makePicture (300, 120);
    PictureCallback callback (picture.get());
    BlackWhite layer;
    layer.setLayerCallback (&callback);

    struct Case
    {
        int hostMode;
        bool level;
    };
    for (const auto& c : { Case { 0, false }, Case { 1, false }, Case { 7, true } })
    {
        SCOPED_TRACE (c.hostMode);
        callback.hostMode = c.hostMode;
        bool anyTilted = false;
        // A tilt is drawn anew at each reset, so one nonzero angle in eight resets counts as
        // tilted, while a level mode must give exactly 0 every time.
        for (int i = 0; i < 8; ++i)
        {
            layer.resetToolState();
            const auto orientation = layer.copyEllipses().at (0).orientation;
            EXPECT_LE (std::abs (orientation), 0.1);
            anyTilted = anyTilted || orientation != 0.0;
        }
        EXPECT_EQ (anyTilted, ! c.level);
    }
}
