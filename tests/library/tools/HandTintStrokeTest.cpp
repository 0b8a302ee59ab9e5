/*
 * Round-trips a hand-tint stroke through a property set and checks what loading makes of older and
 * damaged data. The stroke is saved as one nested set, held as XML under a single key, so the
 * helpers unpack that inner set or wrap a hand-edited one for the next load. The first test goes
 * from save to inspection of the stored keys, to load, to a second save. The others change the
 * inner set before loading, or rescale a stroke directly.
 */
#include "library/tools/addons/SxHandTintStroke.h"

#include "image/Base64Text.h"
#include "image/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Unpacks the nested set stored under key. The XML element from getXmlValue is a temporary that
// lives until the end of the full expression, long enough for fromXml to read it through the bare
// pointer.
SxPropertySet innerSet (const SxPropertySet& outer, const juce::String& key)
{
    SxPropertySet inner;
    inner.fromXml (outer.getXmlValue (key).get());
    return inner;
}

SxPropertySet holding (const SxPropertySet& inner)
{
    SxPropertySet outer;
    outer.setValue ("tint", inner.toXml().get());
    return outer;
}

// Packs a diameter list by hand: a 32-bit count, then the floats, as base-64 text. The count is
// written as given and never compared with the values, so a test can make it lie: a count of 3
// with one float gives 8 bytes where 16 would be needed.
juce::String diameterBlock (std::int32_t count, std::initializer_list<float> values)
{
    juce::MemoryOutputStream out;
    out.writeInt (count);
    for (auto v : values)
        out.writeFloat (v);
    return corvane::toBase64Text (out.getData(), out.getDataSize());
}

} // namespace

TEST (HandTintStroke, SavesAndLoadsItsKeys)
{
    SxHandTintStroke stroke;
    // A new stroke starts at a diameter of 10, which differs from the 50 that a load uses when the
    // saved diameter is absent or not finite.
    EXPECT_EQ (stroke.mDiameter, 10.0f);
    EXPECT_EQ (stroke.hueVariance, 0.0f);

    stroke.mLine = { SxPathPoint (1.0f, 2.0f, 0.5f), SxPathPoint (3.0f, 4.0f) };
    stroke.colorMaskColors = { SxRgbaPixel (255, 10, 20, 30).toWord(), SxRgbaPixel (128, 40, 50, 60).toWord() };
    stroke.hueVariance = 0.35f;
    stroke.brushDiameterList = { 12.0f, 13.5f, 14.0f };
    stroke.strokeStyle = 2;

    SxPropertySet set;
    stroke.save (set, "tint");
    const auto inner = innerSet (set, "tint");
    EXPECT_EQ (inner.getIntValue ("count"), 2);
    for (const char* key : { "colorMaskColor0.red", "colorMaskColor0.green", "colorMaskColor0.blue", "colorMaskColor0.alpha", "colorMaskColor1.red", "colorMaskColor1.green", "colorMaskColor1.blue", "colorMaskColor1.alpha" })
    {
        EXPECT_TRUE (inner.containsKey (key)) << key;
    }
    // The first constructor argument of the pixel is its alpha, so the second colour comes back
    // with 128 here.
    EXPECT_EQ (inner.getIntValue ("colorMaskColor1.alpha"), 128);

    // 4 + 8n bytes: the count and the floats, then 4n zero bytes.
    juce::MemoryBlock block;
    ASSERT_TRUE (corvane::fromBase64Text (inner.getValue ("brushDiameterList"), block));
    ASSERT_EQ (block.getSize(), 28u);
    juce::MemoryOutputStream expected;
    expected.writeInt (3);
    for (float d : { 12.0f, 13.5f, 14.0f })
        expected.writeFloat (d);
    // With three diameters the count and the floats fill bytes 0 to 15, and the zeros fill bytes
    // 16 to 27.
    EXPECT_EQ (std::memcmp (block.getData(), expected.getData(), 16), 0);
    for (std::size_t i = 16; i < 28; ++i)
    {
        EXPECT_EQ (static_cast<const char*> (block.getData())[i], 0);
    }

    SxHandTintStroke loaded;
    loaded.load (set, "tint");
    EXPECT_EQ (loaded.colorMaskColors, stroke.colorMaskColors);
    EXPECT_EQ (loaded.brushDiameterList, stroke.brushDiameterList);
    EXPECT_EQ (loaded.hueVariance, 0.35f);
    EXPECT_EQ (loaded.strokeStyle, 2);
    ASSERT_EQ (loaded.mLine.size(), 2u);
    EXPECT_EQ (loaded.mLine[0].weight, 0.5f);

    // Saving again gives the same text, byte for byte.
    SxPropertySet again;
    loaded.save (again, "tint");
    EXPECT_EQ (again.getValue ("tint"), set.getValue ("tint"));

    // Loaded through its base: the virtual load reads the hand-tint keys too.
    SxHandTintStroke viaBase;
    static_cast<SxStroke&> (viaBase).load (set, "tint");
    EXPECT_EQ (viaBase.colorMaskColors.size(), 2u);

    // Loading from a key the set does not hold keeps the diameters the stroke already had, rather
    // than emptying them.
    SxHandTintStroke untouched = loaded;
    untouched.load (set, "missing");
    EXPECT_EQ (untouched.brushDiameterList, stroke.brushDiameterList);
}

TEST (HandTintStroke, OlderFormsAndFitting)
{
    // Saved by the plain stroke: one diameter per point, 50 without "mDiameter".
    SxStroke plain;
    plain.mLine = { SxPathPoint (1, 1), SxPathPoint (2, 2), SxPathPoint (3, 3) };
    SxPropertySet set;
    plain.save (set, "tint");
    auto inner = innerSet (set, "tint");
    // Without this key the load falls back to 50 and repeats it for the three points, since the
    // plain stroke stores no diameter list.
    inner.removeValue ("mDiameter");

    SxHandTintStroke stroke;
    stroke.load (holding (inner), "tint");
    EXPECT_EQ (stroke.brushDiameterList, (std::vector<float> { 50.0f, 50.0f, 50.0f }));
    EXPECT_TRUE (stroke.colorMaskColors.empty());

    stroke.mLine = { SxPathPoint (100.0f, 100.0f) };
    stroke.mDiameter = 40.0f;
    stroke.brushDiameterList = { 40.0f, 8.0f };
    // The new size comes first and the old size second: x is scaled by 500/1000, from 100 to 50,
    // and y by 1000/500, from 100 to 200. The diameters take the factor 0.5, so 40 becomes 20 and
    // 8 becomes 4.
    stroke.fitToSize ({ 500.0f, 1000.0f }, { 1000.0f, 500.0f });
    EXPECT_EQ (stroke.mLine[0].x, 50.0f);
    EXPECT_EQ (stroke.mLine[0].y, 200.0f);
    EXPECT_EQ (stroke.mDiameter, 20.0f);
    EXPECT_EQ (stroke.brushDiameterList, (std::vector<float> { 20.0f, 4.0f }));
}

TEST (HandTintStroke, RefusesDamagedInput)
{
    // One damaged input with the number of colours and diameters that must survive it.
    struct Case
    {
        const char* what;
        juce::String count;
        juce::String diameters;
        std::size_t colours, diameterCount;
    };
    // A stored count is an upper limit, not a promise: the entries really present decide. Two
    // billion colours give the one whose key exists, and 2^30 declared floats give the two that
    // the block holds. A negative count gives an empty list.
    const Case cases[] = {
        { "count far beyond its keys", "2000000000", diameterBlock (1, { 5.0f }), 1, 1 },
        { "negative count", "-3", diameterBlock (0, {}), 0, 0 },
        { "block declaring 2^30 floats", "1", diameterBlock (1 << 30, { 1.0f, 2.0f }), 1, 2 },
        { "negative diameter count", "1", diameterBlock (-7, { 1.0f }), 1, 0 },
        { "diameters cut short", "1", diameterBlock (3, { 1.0f }), 1, 1 },
        { "base-64 declaring more than it holds", "1", "-1.", 1, 0 },
    };
    for (const auto& c : cases)
    {
        SxPropertySet inner;
        inner.setValue ("count", juce::var (c.count));
        // A single channel key is enough for colour 0 to count as present, yet the case with a
        // count of -3 must still load no colours.
        inner.setInt ("colorMaskColor0.red", 1);
        inner.setValue ("brushDiameterList", juce::var (c.diameters));
        inner.setValue ("mDiameter", juce::var ("inf"));
        inner.setValue ("hueVariance", juce::var ("-nan"));

        SxHandTintStroke stroke;
        stroke.load (holding (inner), "tint");
        EXPECT_EQ (stroke.colorMaskColors.size(), c.colours) << c.what;
        EXPECT_EQ (stroke.brushDiameterList.size(), c.diameterCount) << c.what;
        // Infinity is replaced by the load default of 50, and the NaN variance below by 0, so
        // neither reaches the stroke.
        EXPECT_EQ (stroke.mDiameter, 50.0f) << c.what;
        EXPECT_EQ (stroke.hueVariance, 0.0f) << c.what;
    }
}
