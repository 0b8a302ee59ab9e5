/*
 * Checks the shadows that cut-out objects throw onto a relief. renderProjectedShadows takes the
 * objects from a mask or, in the overload without one, from the picture, draws in place and
 * returns a box, which is the empty marker when the input is refused or the rectangle is empty.
 * Solid object pixels must stay as they are, while pixels beside them take the shadow colour of
 * the light. A rectangle limits what is drawn, and projectedShadowBounds must give an area that
 * covers each changed pixel.
 */
#include "LightingTestSupport.h"
#include "library/filters/lighting/SxShading.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// Alpha comes first. The two colours differ in red, green and blue alike, so object and shadow
// cannot be mistaken for each other.
constexpr SxRgbaPixel object (255, 250, 10, 10);
constexpr SxRgbaPixel shadowRgb (255, 0, 40, 80);

// A transparent picture with an opaque square 8 .. 19.
std::unique_ptr<SxImageRgbaBytes> stickerPicture()
{
    auto p = filledPicture (32, 32, SxRgbaPixel (0, 0, 0, 0));
    // Both ends are included, so the square is 12 pixels wide.
    p->fillRect ({ 8.0f, 8.0f, 19.0f, 19.0f }, object);
    return p;
}

// Light from +x: shadows fall toward -x.
SxShading shadowShading (float shadowHeight, float shadowRadius = 0.0f)
{
    // The elevation stays at the light's default of 0.5, so the tests steer the shift of the
    // shadow through shadowHeight.
    SxShading shading;
    auto* light = shading.getLight (0);
    light->azimuth = 0.0f;
    light->shadowColor = shadowRgb;
    light->shadowHeight = shadowHeight;
    light->shadowRadius = shadowRadius;
    return shading;
}

bool isObject (int x, int y)
{
    return x >= 8 && x <= 19 && y >= 8 && y <= 19;
}
} // namespace

TEST (ProjectedShadows, OneLightWithoutAnObjectMask)
{
    auto picture = stickerPicture();
    const auto field = flatField (32, 32);
    const auto shading = shadowShading (10.0f);
    const auto box = shading.renderProjectedShadows (picture.get(), &field, nullptr, 1.0f, 1.0f);
    EXPECT_FALSE (box.isEmptyMarker());

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (isObject (x, y))
            {
                ASSERT_EQ (picture->getPixel (x, y), object) << x << ", " << y;
            }

    // Beside the object toward -x a transparent pixel takes the shadow colour.
    const auto under = picture->getPixel (5, 14);
    // Compared exactly: the pixel was transparent black, and none of that black may be mixed into
    // the shadow's colour.
    EXPECT_EQ (under.r, shadowRgb.r);
    EXPECT_EQ (under.g, shadowRgb.g);
    EXPECT_EQ (under.b, shadowRgb.b);
    EXPECT_GT (under.a, 100);

    // Nothing lands on the lit side.
    EXPECT_EQ (picture->getPixel (26, 14).a, 0);
}

TEST (ProjectedShadows, FlatReliefWithoutHeightShowsTheSoftRimOnly)
{
    auto picture = stickerPicture();
    const auto field = flatField (32, 32);
    // Height and radius are both 0, so what shows is the softness the renderer adds by itself.
    shadowShading (0.0f).renderProjectedShadows (picture.get(), &field, nullptr, 1.0f, 1.0f);

    // The shadow lies under the object: around it on every side alike, not beyond the blur.
    EXPECT_GT (picture->getPixel (7, 14).a, 0);
    EXPECT_GT (picture->getPixel (20, 14).a, 0);
    EXPECT_EQ (picture->getPixel (0, 0).a, 0);
    EXPECT_EQ (picture->getPixel (14, 14), object);
}

TEST (ProjectedShadows, NothingToAdd)
{
    const auto original = stickerPicture();
    const auto field = flatField (32, 32);

    auto noStrength = shadowShading (10.0f);
    noStrength.getLight (0)->shadowStrength = 0.0f;
    // This copy must stay equal to the original, which lets the refused calls below use it as
    // well.
    auto a = std::make_unique<SxImageRgbaBytes> (original.get());
    noStrength.renderProjectedShadows (a.get(), &field, nullptr, 1.0f, 1.0f);
    EXPECT_TRUE (samePictures (*original, *a));

    // Fields and masks smaller than the picture are refused.
    const auto smallField = flatField (31, 32);
    // The field is one column short and the mask two rows; either is enough for a refusal.
    SxImageAlphaByte smallMask (32, 30);
    const auto shading = shadowShading (10.0f);
    EXPECT_TRUE (shading.renderProjectedShadows (a.get(), &smallField, nullptr, 1.0f, 1.0f).isEmptyMarker());
    EXPECT_TRUE (shading.renderProjectedShadows (a.get(), &smallMask, &field, nullptr, 1.0f, 1.0f, true).isEmptyMarker());
    EXPECT_TRUE (samePictures (*original, *a));
}

TEST (ProjectedShadows, ObjectMaskAndSeveralLights)
{
    const auto field = rampField (32, 32, 0.02f);
    SxImageAlphaByte mask (32, 32);
    mask.fillRect (8.0f, 8.0f, 19.0f, 19.0f, 255);
    mask.fillRect (8.0f, 20.0f, 19.0f, 22.0f, 128); // half an object

    auto shading = shadowShading (6.0f, 1.0f);
    // Azimuth 0.5 is half a turn, so this light comes from -x and its shadow falls toward +x,
    // opposite to the first.
    auto second = std::make_unique<SxLight> (0.5f, 0.3f, SxRgbaPixel (127, 255, 255, 255));
    second->shadowColor = SxRgbaPixel (255, 200, 0, 0);
    shading.addLight (std::move (second));

    for (const bool supersample : { true, false })
    {
        auto picture = filledPicture (32, 32, SxRgbaPixel (255, 255, 255, 255));
        shading.renderProjectedShadows (picture.get(), &mask, &field, nullptr, 1.0f, 1.0f, supersample);

        for (int y = 8; y <= 19; ++y)
            for (int x = 8; x <= 19; ++x)
                ASSERT_EQ (picture->getPixel (x, y), SxRgbaPixel (255, 255, 255, 255));

        // Both sides are shadowed, each in its own light's colour.
        const auto left = picture->getPixel (4, 14), right = picture->getPixel (24, 14);
        // The alpha is taken from the result and so left open here. The colour must be the pure
        // shadow colour, with nothing of the white picture left outside the mask.
        EXPECT_EQ (left, SxRgbaPixel (left.a, 0, 40, 80));
        EXPECT_GT (left.a, 0);
        EXPECT_EQ (right, SxRgbaPixel (right.a, 200, 0, 0));
        EXPECT_GT (right.a, 0);
    }
}

TEST (ProjectedShadows, ARectangleLimitsTheRenderToItself)
{
    const auto original = stickerPicture();
    const auto field = rampField (32, 32, 0.05f);

    for (const int lightCount : { 1, 2 })
    {
        auto shading = shadowShading (6.0f, 1.0f);
        if (lightCount == 2)
            shading.addLight (std::make_unique<SxLight> (0.3f, 0.2f, SxRgbaPixel (127, 255, 255, 255)));

        SxImageRgbaBytes whole (original.get());
        shading.renderProjectedShadows (&whole, &field, nullptr, 1.0f, 1.0f);

        SxImageRgbaBytes part (original.get());
        // The rectangle cuts through the object and its shadow. Pixels that match the whole render
        // right up to its edge mean that softening has to take in values from beyond it.
        const SxPixelRect rect (2.0f, 10.0f, 12.0f, 25.0f);
        shading.renderProjectedShadows (&part, &field, &rect, 1.0f, 1.0f);

        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // The right and bottom edges belong to the rectangle.
                const bool inside = x >= 2 && x <= 12 && y >= 10 && y <= 25;
                ASSERT_EQ (part.getPixel (x, y), inside ? whole.getPixel (x, y) : original->getPixel (x, y)) << lightCount << ": " << x << ", " << y;
            }

        // The empty marker (what the bounds give for no change) renders nothing.
        SxImageRgbaBytes none (original.get());
        // Null stands for the whole picture, the marker for no pixel at all, so the two must not
        // be confused.
        const auto marker = SxPixelRect::emptyMarker();
        EXPECT_TRUE (shading.renderProjectedShadows (&none, &field, &marker, 1.0f, 1.0f).isEmptyMarker());
        EXPECT_TRUE (samePictures (none, *original));
    }
}

TEST (ProjectedShadows, BoundsCoverWhatARenderChanges)
{
    const auto original = stickerPicture();
    const auto field = rampField (32, 32, 0.05f);
    // Soft enough that the mask is not supersampled.
    auto shading = shadowShading (4.0f, 5.0f);
    shading.addLight (std::make_unique<SxLight> (0.3f, 0.2f, SxRgbaPixel (127, 255, 255, 255)));

    SxPixelRect bounds;
    // Only the object's box is given, not its shape, so the bounds may be larger than the change
    // but must not miss a pixel of it.
    shading.projectedShadowBounds (bounds, { 8.0f, 8.0f, 19.0f, 19.0f }, &field, 1.0f, 1.0f);

    SxImageRgbaBytes picture (original.get());
    shading.renderProjectedShadows (&picture, &field, nullptr, 1.0f, 1.0f);

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (picture.getPixel (x, y) != original->getPixel (x, y))
            {
                ASSERT_TRUE ((float) x >= bounds.left && (float) x <= bounds.right && (float) y >= bounds.top && (float) y <= bounds.bottom) << x << ", " << y;
            }
}

TEST (ProjectedShadows, SameBytesOnAnyCpuCount)
{
    for (const int rows : { 7, 3, 1, 90 })
    {
        const auto input = noisePicture (120, rows, (unsigned) rows + 40);
        const auto field = rampField (120, rows, 0.01f);
        SxImageAlphaByte objects (120, rows);
        // Columns 30 .. 59 are solid object; elsewhere the values are spread over many levels, so
        // partly covered pixels take part as well.
        for (int i = 0; i < 120 * rows; ++i)
            objects.getData()[i] = (std::uint8_t) ((i % 120) / 30 == 1 ? 255 : (i * 13) % 256);

        for (const int lightCount : { 1, 2 })
        {
            auto shading = shadowShading (3.0f, 1.0f);
            if (lightCount == 2)
                shading.addLight (std::make_unique<SxLight> (0.3f, 0.2f, SxRgbaPixel (127, 255, 255, 255)));

            // The runs can share one shading because rendering leaves it unchanged; only the
            // picture is copied for each.
            expectSameOnAnyCpuCount (*input, [&] (SxImageRgbaBytes& picture)
                                     { shading.renderProjectedShadows (&picture, &objects, &field, nullptr, 1.0f, 1.0f, true); });
        }
    }
}
