#include "library/filters/lighting/TextureRelief.h"
#include "LightingTestSupport.h"
#include "library/filters/lighting/SxLight.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
SxImageAlphaByte gradientTexture (int w, int h)
{
    SxImageAlphaByte t (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.setValue ((std::uint8_t) (x * 40 + y * 7), x, y);
    return t;
}
} // namespace

TEST (TextureRelief, FillTiledTexture)
{
    const auto texture = gradientTexture (5, 3);
    SxImageAlphaByte target (12, 7);
    corvane::fillTiledTexture (&target, &texture, 1.0f, 0.0f, 0.0f);

    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (target.getValue (x, y), texture.getValue (x % 5, y % 3)) << x << ", " << y;

    // Negative offsets wrap into the texture.
    corvane::fillTiledTexture (&target, &texture, 1.0f, -2.0f, -1.0f);
    EXPECT_EQ (target.getValue (0, 0), texture.getValue (3, 2));
    EXPECT_EQ (target.getValue (2, 1), texture.getValue (0, 0));

    // Tiny scales keep at least one texel. At 0.01 the 5 x 3 texture shrinks to its
    // corner texel (0) and fills everything; at 0.3 too (1.5 x 0.9 keeps 1 x 1). At 0.45
    // it is 2 x 1, its end points the texels (0, 0) = 0 and (4, 0) = 160, tiled from
    // x - 7 wrapped into 0..1: 160 on even columns, 0 on odd ones, in every row.
    for (const float scale : { 0.01f, 0.3f })
    {
        target.fill (9);
        corvane::fillTiledTexture (&target, &texture, scale, -7.0f, 3.0f);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ (target.getValue (x, y), 0) << scale << " at " << x << ", " << y;
    }
    corvane::fillTiledTexture (&target, &texture, 0.45f, -7.0f, 3.0f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (target.getValue (x, y), x % 2 == 0 ? 160 : 0) << x << ", " << y;

    target.fill (9);
    for (const float scale : { 0.0f, -1.0f })
        corvane::fillTiledTexture (&target, &texture, scale, 0.0f, 0.0f);
    EXPECT_EQ (target.getValue (4, 4), 9);
}

TEST (TextureRelief, LightPixel)
{
    const SxLight overhead (SxLight::Degrees {}, 0.0, 90.0, SxRgbaPixel (255, 100, 200, 255));
    // Degrees: elevation 90 becomes 0.25.
    EXPECT_FLOAT_EQ (overhead.elevation, 0.25f);

    SxRgbaPixel flat (17, 50, 50, 50);
    corvane::lightPixel (flat, { 0.0f, 0.0f, 1.0f }, 1.0f, overhead, 0.1f, 0.0f);
    EXPECT_EQ (flat, SxRgbaPixel (17, 75, 75, 75)); // brightness 0.1 x 255 only

    // Facing the light more than a flat surface brightens by the light's bytes.
    const auto& l = overhead.direction;
    SxRgbaPixel facing (17, 50, 50, 50);
    corvane::lightPixel (facing, l, 1.0f, overhead, 0.0f, 0.0f);
    const float t = 1.0f - l.z;
    EXPECT_EQ (facing.r, (std::uint8_t) (50.0f + 100.0f * t));
    EXPECT_EQ (facing.g, (std::uint8_t) (50.0f + 200.0f * t));
    EXPECT_EQ (facing.a, 17);

    SxRgbaPixel away (17, 50, 50, 50);
    corvane::lightPixel (away, { -l.x, -l.y, l.z }, 1.0f, overhead, 0.0f, 0.0f);
    EXPECT_LT (away.b, 50);
}

TEST (TextureRelief, EmbossByTexture)
{
    const auto original = noisePicture (20, 12, 4);
    SxImageAlphaByte constant (20, 12);
    constant.fill (120);

    auto picture = std::make_unique<SxImageRgbaBytes> (original.get());
    corvane::embossByTexture (picture.get(), &constant, nullptr, 1.0f, -45.0f, 55.0f, 1.0f, 0.0f, 0.5f, nullptr);
    EXPECT_TRUE (samePictures (*original, *picture));

    // A constant texture changes nothing but the brightness offset.
    corvane::embossByTexture (picture.get(), &constant, nullptr, 1.0f, -45.0f, 55.0f, 1.0f, 0.02f, 0.5f, nullptr);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const auto a = original->getPixel (x, y), b = picture->getPixel (x, y);
            ASSERT_EQ (b.r, std::min (255, a.r + 5));
            ASSERT_EQ (b.a, a.a);
        }

    // A relief changes the rectangle only, a mask of 255 keeps pixels, and the right
    // border's narrowed stencil stays inside the texture.
    const auto texture = gradientTexture (7, 5);
    SxImageAlphaByte mask (20, 12);
    mask.fill (255);
    mask.fillRect (0.0f, 0.0f, 19.0f, 5.0f, 0);
    auto relief = std::make_unique<SxImageRgbaBytes> (original.get());
    const SxPixelRect rect (10.0f, 0.0f, 30.0f, 30.0f);
    corvane::embossByTexture (relief.get(), &texture, &mask, 1.0f, -45.0f, 55.0f, 3.0f, 0.0f, 0.5f, &rect);

    int changed = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const bool same = relief->getPixel (x, y) == original->getPixel (x, y);
            if (x < 10 || y > 5)
            {
                ASSERT_TRUE (same) << x << ", " << y;
            }
            changed += same ? 0 : 1;
        }
    EXPECT_GT (changed, 0);
}

TEST (TextureRelief, EmbossByTiledTexture)
{
    const auto original = filledPicture (16, 10, SxRgbaPixel (200, 100, 100, 100));
    const auto texture = gradientTexture (4, 4);

    auto flatLight = std::make_unique<SxImageRgbaBytes> (original.get());
    corvane::embossByTiledTexture (flatLight.get(), &texture, 1.0f, 45.0f, 0.0f, 1.0f, 50.0f);
    EXPECT_TRUE (samePictures (*original, *flatLight));

    // Constant texture: shade = Lz, so c becomes c x int (255.9 sin e) / (255 sin e).
    SxImageAlphaByte constant (3, 3);
    constant.fill (80);
    auto lit = std::make_unique<SxImageRgbaBytes> (original.get());
    corvane::embossByTiledTexture (lit.get(), &constant, 1.0f, 45.0f, 90.0f, 1.0f, 50.0f);
    EXPECT_EQ (lit->getPixel (3, 3).r, 100);
    EXPECT_EQ (lit->getPixel (3, 3).a, 200);
    EXPECT_EQ (lit->getPixel (3, 0), original->getPixel (3, 0)); // row 0 is not embossed
}

TEST (TextureRelief, DropShadows)
{
    // An opaque square on a transparent picture casts its alpha down and right.
    auto picture = filledPicture (24, 24, SxRgbaPixel (0, 0, 0, 0));
    picture->fillRect ({ 4.0f, 4.0f, 9.0f, 9.0f }, SxRgbaPixel (255, 255, 255, 255));
    const SxRgbaPixel black (200, 0, 0, 0);

    auto shadowed = std::make_unique<SxImageRgbaBytes> (picture.get());
    corvane::dropShadowFromAlpha (shadowed.get(), black, 2.0f, 6, 6);
    EXPECT_GT (shadowed->getPixel (14, 14).a, 0);
    EXPECT_EQ (shadowed->getPixel (1, 20).a, 0);

    SxImageAlphaByte mask (24, 24);
    mask.fillRect (4.0f, 4.0f, 9.0f, 9.0f, 255);

    // Moved wholly outside the picture: nothing changes.
    for (const auto& offset : { std::pair { 40.0f, 0.0f }, std::pair { 0.0f, -40.0f } })
    {
        auto p = std::make_unique<SxImageRgbaBytes> (picture.get());
        corvane::dropShadowFromMask (p.get(), &mask, black, 3.0f, offset.first, offset.second, nullptr);
        EXPECT_TRUE (samePictures (*picture, *p));
        corvane::dropShadowFromAlpha (p.get(), black, 3.0f, (int) offset.first, (int) offset.second);
        EXPECT_TRUE (samePictures (*picture, *p));
    }

    // A rectangle gives the same shadow inside it as the whole picture does.
    auto whole = std::make_unique<SxImageRgbaBytes> (picture.get());
    corvane::dropShadowFromMask (whole.get(), &mask, black, 3.0f, 5.0f, 5.0f, nullptr);
    auto part = std::make_unique<SxImageRgbaBytes> (picture.get());
    const SxPixelRect rect (12.0f, 12.0f, 15.0f, 15.0f);
    corvane::dropShadowFromMask (part.get(), &mask, black, 3.0f, 5.0f, 5.0f, &rect);
    for (int y = 12; y <= 15; ++y)
        for (int x = 12; x <= 15; ++x)
            ASSERT_EQ (part->getPixel (x, y), whole->getPixel (x, y)) << x << ", " << y;

    for (const auto& inverted : { SxPixelRect (15.0f, 12.0f, 12.0f, 15.0f), SxPixelRect::emptyMarker() })
    {
        auto none = std::make_unique<SxImageRgbaBytes> (picture.get());
        corvane::dropShadowFromMask (none.get(), &mask, black, 3.0f, 5.0f, 5.0f, &inverted);
        EXPECT_TRUE (samePictures (*picture, *none));
    }

    // Mask just beyond the picture once moved still blurs into its border, as it does
    // when the whole mask is blurred.
    SxImageAlphaByte edge (24, 24);
    edge.fillRect (20.0f, 6.0f, 23.0f, 17.0f, 255);
    auto edgeShadow = std::make_unique<SxImageRgbaBytes> (picture.get());
    corvane::dropShadowFromMask (edgeShadow.get(), &edge, black, 4.0f, 4.0f, 0.0f, nullptr);
    auto edgeCopy = std::make_unique<SxImageRgbaBytes> (picture.get());
    corvane::dropShadowFromMaskCopy (edgeCopy.get(), &edge, black, 4.0f, 4, 0, 0, 0);
    EXPECT_GT (edgeShadow->getPixel (23, 12).a, 0);
    EXPECT_TRUE (samePictures (*edgeShadow, *edgeCopy));

    // The copy form reads the mask at (x + x2 - x1, y + y2 - y1).
    auto copied = std::make_unique<SxImageRgbaBytes> (picture.get());
    corvane::dropShadowFromMaskCopy (copied.get(), &mask, black, 3.0f, 5, 5, 0, 0);
    EXPECT_TRUE (samePictures (*whole, *copied));
}

TEST (TextureRelief, SameBytesOnAnyCpuCount)
{
    for (const int rows : { 7, 3, 1, 90 })
    {
        const auto input = noisePicture (300, rows, (unsigned) rows + 3);
        const auto texture = gradientTexture (13, 11);
        SxImageAlphaByte mask (300, rows);
        for (int i = 0; i < 300 * rows; ++i)
            mask.getData()[i] = (std::uint8_t) (i * 7);

        expectSameOnAnyCpuCount (*input,
                                 [&] (SxImageRgbaBytes& picture)
                                 {
                                     corvane::embossByTexture (&picture, &texture, &mask, 0.8f, -45.0f, 55.0f, 2.0f, 0.01f, 0.5f, nullptr);
                                     corvane::embossByTiledTexture (&picture, &texture, 0.3f, 30.0f, 40.0f, 1.0f, 40.0f);
                                     corvane::dropShadowFromMask (&picture, &mask, SxRgbaPixel (120, 0, 0, 0), 3.0f, 2.0f, 1.0f, nullptr);
                                 });
    }
}
