/*
 * Checks how a light turns its two angles into a unit direction and how it comes through copying,
 * saving and loading. The direction is derived: after a change to the angles or the modifiers it
 * is stale until updateDirection runs, while loading a stored light brings it up to date. A light
 * is saved as a nested property set, kept as XML under a single key, and the last test feeds that
 * form with missing and unusable numbers.
 */
#include "image/SxPropertySet.h"
#include "library/filters/lighting/SxLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
void expectDirection (const SxVector3& d, float x, float y, float z)
{
    EXPECT_NEAR (d.x, x, 1.0e-6f);
    EXPECT_NEAR (d.y, y, 1.0e-6f);
    EXPECT_NEAR (d.z, z, 1.0e-6f);
}

SxLight makeLight()
{
    SxLight light (0.125f, 0.4f, SxRgbaPixel (200, 10, 20, 30));
    light.lightType = 1;
    light.lightStrength = 0.7f;
    light.shadowColor = SxRgbaPixel (128, 1, 2, 3);
    light.shadowStrength = 0.2f;
    light.shadowHeight = 15.5f;
    light.shadowRadius = 3.25f;
    light.featherDistance = 0.5f;
    light.selected = true;
    light.lightElevationLowerModifier = 0.35f;
    light.lightElevationUpperModifier = 0.9f;
    // The modifiers were set after the constructor ran, so the direction has to be worked out
    // again.
    light.updateDirection();
    return light;
}

} // namespace

TEST (SxLight, DirectionFromTheAngles)
{
    // Azimuth counts in full turns, so 0.25 points along y; elevation counts in quarter turns, so
    // 1 is straight up.
    struct Case
    {
        float azimuth, elevation, lower, upper;
        float x, y, z;
    };

    const float c = std::cos (0.35f * std::numbers::pi_v<float> / 2.0f), s = std::sin (0.35f * std::numbers::pi_v<float> / 2.0f);
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { 0.37f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }, // straight above whatever the azimuth
        { 0.25f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 0.0f, 0.0f, 0.35f, 1.0f, c, 0.0f, s }, // the lower modifier lifts the horizon
    };

    for (const auto& k : cases)
    {
        SxLight light (k.azimuth, k.elevation, {});
        light.lightElevationLowerModifier = k.lower;
        light.lightElevationUpperModifier = k.upper;
        light.updateDirection();
        expectDirection (light.direction, k.x, k.y, k.z);
    }
}

TEST (SxLight, ConstructorsAndCopy)
{
    const SxLight byDefault;
    EXPECT_EQ (byDefault.azimuth, -0.375f);
    EXPECT_EQ (byDefault.elevation, 0.5f);
    EXPECT_EQ (byDefault.lightColor, SxRgbaPixel (127, 255, 255, 255));
    EXPECT_EQ (byDefault.shadowColor, SxRgbaPixel (255, 0, 0, 0));
    EXPECT_NEAR (std::hypot (byDefault.direction.x, byDefault.direction.y, byDefault.direction.z), 1.0f, 1.0e-6f);

    // The azimuth is not a plain share of the circle: 135 / 360 would be 0.375, while 0.125 is
    // expected. The second angle is: 90 / 360 = 0.25.
    const SxLight degrees (SxLight::Degrees(), 135.0, 90.0, {});
    EXPECT_FLOAT_EQ (degrees.azimuth, 0.125f);
    EXPECT_FLOAT_EQ (degrees.elevation, 0.25f);

    auto light = makeLight();
    light.shadingColor[2] = 0.5f;
    const SxLight copy (light);
    // makeLight sets selected, so this shows that a copy drops it, while shadingColor and the
    // upper modifier come along.
    EXPECT_FALSE (copy.selected);
    EXPECT_EQ (copy.shadingColor[2], 0.5f);
    EXPECT_EQ (copy.lightElevationUpperModifier, 0.9f);
    expectDirection (copy.direction, light.direction.x, light.direction.y, light.direction.z);
}

TEST (SxLight, SaveLoadRoundTrip)
{
    const auto light = makeLight();
    SxPropertySet set;
    light.saveToPropertySet (set, "light0");

    SxLight loaded;
    loaded.shadingColor[0] = 0.75f;
    loaded.loadFromPropertySet (set, "light0");

    EXPECT_EQ (loaded.lightType, 1);
    // Compared exactly: the text form must hold enough digits to give back the same float.
    EXPECT_EQ (loaded.azimuth, light.azimuth);
    EXPECT_EQ (loaded.elevation, light.elevation);
    EXPECT_EQ (loaded.lightColor, light.lightColor);
    EXPECT_EQ (loaded.lightStrength, light.lightStrength);
    EXPECT_EQ (loaded.shadowColor, light.shadowColor);
    EXPECT_EQ (loaded.shadowStrength, light.shadowStrength);
    EXPECT_EQ (loaded.shadowHeight, light.shadowHeight);
    EXPECT_EQ (loaded.shadowRadius, light.shadowRadius);
    EXPECT_EQ (loaded.featherDistance, light.featherDistance);
    EXPECT_TRUE (loaded.selected);
    EXPECT_EQ (loaded.lightElevationLowerModifier, light.lightElevationLowerModifier);
    EXPECT_EQ (loaded.lightElevationUpperModifier, light.lightElevationUpperModifier);
    expectDirection (loaded.direction, light.direction.x, light.direction.y, light.direction.z);
    EXPECT_EQ (loaded.shadingColor[0], 0.75f); // not touched by loading

    // The saved keys, in order.
    SxPropertySet nested;
    nested.fromXml (set.getXmlValue ("light0").get());
    const auto keys = nested.getAllProperties().getAllKeys();
    // The count fits one key for each field compared above and four for each colour. That leaves
    // none for the direction, which loading works out from the angles.
    ASSERT_EQ (keys.size(), 19);
    EXPECT_EQ (keys[0], "lightType");
    EXPECT_EQ (keys[3], "lightColor.red");
    EXPECT_EQ (keys[6], "lightColor.alpha");
    EXPECT_EQ (keys[16], "selected");
    EXPECT_EQ (keys[18], "lightElevationUpperModifier");
}

TEST (SxLight, MissingAndDamagedValues)
{
    // A key that holds nothing changes nothing, direction included.
    auto light = makeLight();
    const auto before = light.direction;
    SxPropertySet empty;
    light.loadFromPropertySet (empty, "light0");
    EXPECT_EQ (light.azimuth, 0.125f);
    expectDirection (light.direction, before.x, before.y, before.z);

    // A nested set that exists is applied even where it is incomplete, unlike the absent one
    // above: missing keys overwrite the light's values, and bad numbers are replaced field by
    // field.
    SxPropertySet nested;
    nested.setValue ("lightColor.red", "300");
    nested.setValue ("lightColor.green", "-1");
    nested.setValue ("lightColor.blue", "1e30");
    nested.setValue ("lightColor.alpha", "nan");
    nested.setValue ("lightDirection.azimuth", "inf");
    nested.setValue ("lightDirection.elevation", "1e300");
    nested.setValue ("lightType", "99999999999999999999");
    nested.setValue ("lightElevationUpperModifier", "nan");
    SxPropertySet parent;
    parent.setValue ("bad", nested.toXml().get());

    SxLight damaged;
    damaged.loadFromPropertySet (parent, "bad");
    EXPECT_EQ (damaged.lightColor.r, 44); // the low eight bits of 300
    // -1 has all of its low eight bits set, hence 255.
    EXPECT_EQ (damaged.lightColor.g, 255);
    EXPECT_EQ (damaged.lightColor.a, 0);
    EXPECT_EQ (damaged.azimuth, 0.0f);
    EXPECT_EQ (damaged.elevation, 0.0f);
    // For this field nan ends as 1, the top of the range, not as 0 like the alpha.
    EXPECT_EQ (damaged.lightElevationUpperModifier, 1.0f);
    EXPECT_EQ (damaged.lightElevationLowerModifier, 0.0f);
    EXPECT_EQ (damaged.shadowHeight, 0.0f); // missing reads as 0
    // A number too large for an int stops at the largest int.
    EXPECT_EQ (damaged.lightType, 2147483647);
    // Both angles ended as 0 and so did the lower modifier, so the light lies on the horizon along
    // x.
    expectDirection (damaged.direction, 1.0f, 0.0f, 0.0f);
}
