#include "EffectTestSupport.h"

#include "effects/GrainTextures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::test;

TEST (GrainTextures, GeneratedFromFixedSeedsAroundTheMiddle)
{
    EXPECT_GE (getGeneratedGrainCount(), 6);
    EXPECT_EQ (getGrainTextureName (0), "Grain-01");
    EXPECT_EQ (getGrainTextureName (11), "Grain-12");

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

        const double n = (double) a->getNumPixels(), mean = sum / n;
        EXPECT_NEAR (mean, 127.0, 2.0);
        EXPECT_GT (std::sqrt (squares / n - mean * mean), 20.0);

        const auto thumbnail = generateGrainThumbnail (index);
        ASSERT_NE (thumbnail, nullptr);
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
