/*
 * Checks the shift that a height field gives to the sampling position of each pixel, first as a
 * formula on single points and then on whole pictures. Positive height times strength pulls the
 * sampled position toward the centre, so the content appears to move outward. Pictures are changed
 * in place, which is why the tests keep an untouched original to compare with. Fields that are
 * flat at zero, empty or null must leave every pixel as it was.
 */
#include "library/filters/lighting/HeightDisplacement.h"
#include "LightingTestSupport.h"
#include "library/filters/lighting/SxMaterial.h"

#include <gtest/gtest.h>

using namespace corvane::test;

TEST (HeightDisplacement, PointFormula)
{
    const auto unit = flatField (100, 40, 1.0f);
    const auto tall = flatField (100, 40, 1000.0f);

    struct Case
    {
        const SxHeightField* field;
        float x, y, strength, expectX, expectY;
    };

    // The shift is the offset from the centre over half the size, times height, strength and 2.75.
    // With height 1000 and strength -1 the point flies far outside, and the result is clamped to 0
    // .. width - 1 and 0 .. height - 1.
    const Case cases[] = {
        { &unit, 75.0f, 20.0f, 1.0f, 73.625f, 20.0f }, // 75 - 25 / 50 x 2.75
        { &unit, 50.0f, 20.0f, 1.0f, 50.0f, 20.0f }, // the centre never moves
        { &unit, 30.0f, 5.0f, 0.0f, 30.0f, 5.0f }, // strength 0
        { &tall, 99.0f, 39.0f, -1.0f, 99.0f, 39.0f }, // pushed out beyond the border: last column and row
        { &tall, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        float x = c.x, y = c.y;
        corvane::displaceByHeightFromCentre (x, y, c.field, c.strength);
        EXPECT_FLOAT_EQ (x, c.expectX) << c.x;
        EXPECT_FLOAT_EQ (y, c.expectY) << c.y;
    }

    float x = 10.0f, y = 10.0f;
    corvane::displaceByHeightPoint (x, y, 10.0f, 10.0f, &tall, 3.0f);
    EXPECT_EQ (x, 10.0f);
    EXPECT_EQ (y, 10.0f);
}

TEST (HeightDisplacement, ZeroFieldOrStrengthLeavesThePicture)
{
    const auto original = noisePicture (17, 9, 5);
    const auto zeros = flatField (17, 9);
    const auto raised = rampField (17, 9, 1.0f);

    SxMaterial moving;
    moving.textureDisplacement = 4.0f;
    SxMaterial still;

    // One copy goes through every call below, so a change made by an earlier call would still show
    // in the later comparisons.
    auto a = std::make_unique<SxImageRgbaBytes> (original.get());
    corvane::displaceByHeight (a.get(), &zeros, moving, 8.5f, 4.5f);
    EXPECT_TRUE (samePictures (*original, *a));

    corvane::displaceByHeight (a.get(), &raised, still, 8.5f, 4.5f);
    corvane::displaceByMaterial (a.get(), &raised, still);
    EXPECT_TRUE (samePictures (*original, *a));

    const SxHeightField empty;
    corvane::displaceByHeight (a.get(), &empty, moving, 8.5f, 4.5f);
    corvane::displaceByMaterial (a.get(), &empty, moving);
    corvane::displaceByHeight (a.get(), nullptr, moving, 8.5f, 4.5f);
    EXPECT_TRUE (samePictures (*original, *a));
}

TEST (HeightDisplacement, RaisedContentMovesOutward)
{
    // A bright column right of the centre: a raised field samples nearer the centre, so
    // the column's brightness shows up further right.
    auto picture = filledPicture (64, 8, SxRgbaPixel (255, 0, 0, 0));
    for (int y = 0; y < 8; ++y)
        picture->setPixel (SxRgbaPixel (255, 255, 255, 255), 40, y);

    const auto field = flatField (64, 8, 1.0f);
    SxMaterial material;
    material.setHeightField (&field, false);
    material.textureDisplacement = 16.0f; // 0.0625 x 16 = strength 1: 2.75 px at the border
    corvane::displaceByMaterial (picture.get(), &field, material);

    // Column 41 samples x = 40.23, column 40 samples 39.31.
    EXPECT_GT (picture->getPixel (41, 4).r, 190);
    // With the centre at 32, column 41 shifts by 9 / 32 x 2.75 = 0.77 and keeps about 77% of
    // column 40's brightness (197). Column 40 shifts by 0.69 and gets about 31% (80). Column 42
    // samples 41.14, already past the bright column.
    EXPECT_LT (picture->getPixel (40, 4).r, 90);
    EXPECT_EQ (picture->getPixel (42, 4).r, 0);
}

TEST (HeightDisplacement, SameBytesOnAnyCpuCount)
{
    for (const int rows : { 7, 3, 1, 40 })
    {
        const auto input = noisePicture (21, rows, (unsigned) rows + 100);
        const auto field = rampField (21, rows, 0.05f);
        SxMaterial material;
        material.textureDisplacement = 20.0f;
        // The centre (7, 2) is off the middle, and for the single-row picture it even lies below
        // the last row.
        expectSameOnAnyCpuCount (*input, [&] (SxImageRgbaBytes& p)
                                 { corvane::displaceByHeight (&p, &field, material, 7.0f, 2.0f); });
    }
}
