/*
 * Tests grain textures along their whole way: generated from an index, looked up by name in a
 * content pack, shared between callers, and held by an effect layer. The pack in use is global
 * state, so each test that needs its own installs one through a scoped object that puts things
 * back at the end. Sharing is proved by comparing pointers, and equal content by comparing bytes.
 */
#include "EffectTestSupport.h"

#include "effects/GrainTextures.h"
#include "image/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace corvane;
using namespace corvane::test;

TEST (GrainTextures, GeneratedFromFixedSeedsAroundTheMiddle)
{
    EXPECT_GE (getGeneratedGrainCount(), 6);
    // Names count from 1 and are padded to two digits, so index 0 is 01 and index 11 is 12.
    EXPECT_EQ (getGrainTextureName (0), "Grain-01");
    EXPECT_EQ (getGrainTextureName (11), "Grain-12");

    // The first and last valid index stand for the range; the two calls at the end step just
    // outside it.
    for (int index : { 0, getGeneratedGrainCount() - 1 })
    {
        const auto a = generateGrainTexture (index);
        const auto b = generateGrainTexture (index);
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (std::memcmp (a->getData(), b->getData(), a->getNumPixels()), 0);

        double sum = 0.0, squares = 0.0;
        for (size_t i = 0; i < a->getNumPixels(); ++i)
        {
            sum += a->getData()[i];
            squares += (double) a->getData()[i] * a->getData()[i];
        }

        // The spread is the square root of the mean square minus the squared mean. More than 20
        // rules out an almost flat texture that would still average 127.
        const double n = (double) a->getNumPixels(), mean = sum / n;
        EXPECT_NEAR (mean, 127.0, 2.0);
        EXPECT_GT (std::sqrt (squares / n - mean * mean), 20.0);

        const auto thumbnail = generateGrainThumbnail (index);
        ASSERT_NE (thumbnail, nullptr);
        // Equal values at equal coordinates mean the thumbnail shows the grain at full scale; a
        // shrunken copy would have another sample here.
        EXPECT_EQ (thumbnail->getValue (5, 7), a->getValue (5, 7));
    }

    EXPECT_EQ (generateGrainTexture (-1), nullptr);
    EXPECT_EQ (generateGrainTexture (getGeneratedGrainCount()), nullptr);
}

TEST (GrainTextures, LookedUpByNameInThePack)
{
    ScopedGrainPack pack;
    EXPECT_EQ (getGrainTextureCount(), 2);
    EXPECT_EQ (getGrainTextureNames(), juce::StringArray ({ "Grain-01", "Grain-02" }));

    const corvane::Retained<SxImageAlphaByte> flat (loadGrainTexture ("Grain-02"));
    ASSERT_NE (flat, nullptr);
    EXPECT_EQ (flat->getWidth(), 64);
    EXPECT_EQ (flat->getValue (10, 10), 127);

    EXPECT_EQ (loadGrainTexture ("Grain-03"), nullptr);
    EXPECT_EQ (loadGrainTexture ({}), nullptr);
}

TEST (GrainTextures, SharedTexturesAreDecodedOncePerItem)
{
    struct BackToTheProductPack
    {
        // A destructor does the reset because a failing ASSERT returns from the test early, and
        // later tests would otherwise find this pack.
        ~BackToTheProductPack() { useGrainTexturePack (nullptr); }
    } restore;

    TempFolder folder;
    ContentPackBuilder builder (1);
    const auto noise = makeNoiseMask (40, 30, 5);
    builder.addItem (grainPackName, "Grain-01", encodeGreyPng (*noise));
    builder.addItem (grainPackName, "grains\\Grain-02.png", encodeGreyPng (*makeMask (8, 8, 200)));
    builder.addItem (grainPackName, "Grain-02", encodeGreyPng (*makeMask (8, 8, 10))); // shadowed by the item above
    const auto file = folder.file ("grains.bin");
    builder.writeTo (file);
    useGrainTexturePack (std::make_shared<ContentPack> (ContentPack::read (file)));

    // Threads asking at once all get the one texture.
    std::vector<Retained<SxImageAlphaByte>> got (6);
    {
        std::vector<std::thread> threads;
        for (auto& slot : got)
            threads.emplace_back ([&slot]
                                  { slot = getSharedGrainTexture ("Grain-01"); });
        for (auto& t : threads)
            t.join();
    }

    ASSERT_NE (got[0], nullptr);
    for (const auto& texture : got)
        EXPECT_EQ (texture.get(), got[0].get());

    // The bytes of a texture decoded on its own.
    const Retained<SxImageAlphaByte> alone (loadGrainTexture ("Grain-01"));
    ASSERT_NE (alone, nullptr);
    ASSERT_EQ (got[0]->getNumPixels(), alone->getNumPixels());
    EXPECT_EQ (std::memcmp (got[0]->getData(), alone->getData(), alone->getNumPixels()), 0);
    // loadGrainTexture decodes anew on each call, so the bytes agree but the object is another
    // one.
    EXPECT_NE (got[0].get(), alone.get());

    // Short and whole names reach the first item that matches either, as loading does.
    const auto byShort = getSharedGrainTexture ("Grain-02");
    ASSERT_NE (byShort, nullptr);
    EXPECT_EQ (byShort.get(), getSharedGrainTexture ("grains\\Grain-02.png").get());
    // 200 is the grey of the item added first; 10 would mean that the later exact match had won.
    EXPECT_EQ (byShort->getValue (3, 3), 200);

    EXPECT_EQ (getSharedGrainTexture ("Grain-03"), nullptr);
    EXPECT_EQ (getSharedGrainTexture ({}), nullptr);

    // Another pack forgets the decoded textures; a holder keeps its own alive.
    const auto* held = got[0].get();
    {
        ScopedGrainPack other;
        const auto replaced = getSharedGrainTexture ("Grain-01");
        ASSERT_NE (replaced, nullptr);
        EXPECT_NE (replaced.get(), held);
        EXPECT_EQ (replaced->getWidth(), 64);
    }
    EXPECT_EQ (got[0]->getWidth(), 40);
}

TEST (GrainTextures, LoadingAPresetAgainKeepsTheDecodedTexture)
{
    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
    BlackWhite layer;

    SxPropertySet set;
    set.setString ("grainFileName", "Grain-01");
    set.setFloat ("grainStrength", 0.5f);
    layer.loadSettings (set, { false, true, false });
    const auto first = layer.getGrainTexture();
    ASSERT_NE (first, nullptr);

    layer.loadSettings (set, { false, true, false });
    // first keeps the old texture alive, so an equal pointer shows that the second load did not
    // decode again.
    EXPECT_EQ (layer.getGrainTexture().get(), first.get());

    // Another layer of the same grain shares it; an unknown name still clears the name.
    BlackWhite other;
    other.loadSettings (set, { false, true, false });
    EXPECT_EQ (other.getGrainTexture().get(), first.get());

    // The pack has no such item. The layer must drop the texture it held, not go on showing the
    // previous grain.
    set.setString ("grainFileName", "Grain-07");
    other.loadSettings (set, { false, true, false });
    EXPECT_EQ (other.getGrainTexture(), nullptr);
    EXPECT_TRUE (other.getParameters().grainFileName.isEmpty());
}
