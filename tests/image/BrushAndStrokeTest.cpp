/*
 * Checks the dab masks that SxBrush builds and the way SxStroke and its point list are saved and
 * loaded. The brush tests read sizes and single pixel values from getScaledMask, with diameters,
 * scales and opacities both inside and outside the useful range. The stroke tests pass through
 * SxPropertySet, where a whole stroke is one XML text under a key and its points are a Base64
 * block inside that. The helpers build such sets and blocks by hand, so that older and damaged
 * forms reach the loaders without going through save.
 */
#include "image/Base64Text.h"
#include "image/SxBrush.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Measures from the pixel's index, not its middle. In a 40 by 40 mask the centre is therefore
// exactly pixel (20, 20), with index 0 at distance 20 and index 39 at distance 19.
double distanceFromCentre (int x, int y, int w, int h)
{
    return std::hypot ((double) x - w * 0.5, (double) y - h * 0.5);
}

// A brush with a tip picture, as the pencil brushes of the filters install one.
class TipBrush : public SxBrush
{
public:
    TipBrush (int brushDiameter, int tipWidth, int tipHeight) : SxBrush (brushDiameter, 1.0f, 1.0f)
    {
        // The solid tip has no shape of its own, so a zero in a mask made from it comes from the
        // round limit of the brush.
        tipImage = std::make_unique<SxImageAlphaByte> (tipWidth, tipHeight);
        tipImage->fill (255);
    }
};

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value. The bytes are
// copied out, since the block ends with the call.
std::vector<std::uint8_t> decodedBlock (const SxPropertySet& set, const juce::String& key)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (corvane::fromBase64Text (set.getValue (key), block));
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

// writeInt is little-endian, as the stored blocks are. The extra zero bytes stand for point data,
// so a test can state a count that does not match the bytes after it.
juce::String blockText (std::initializer_list<std::int32_t> words, std::size_t extraBytes = 0)
{
    juce::MemoryOutputStream out;
    for (auto w : words)
        out.writeInt (w);
    for (std::size_t i = 0; i < extraBytes; ++i)
        out.writeByte (0);
    return corvane::toBase64Text (out.getData(), out.getDataSize());
}

// Puts the inner set under the key "stroke" just as given, so a test decides which keys the stroke
// lacks.
SxPropertySet nestedSetWith (const SxPropertySet& inner)
{
    SxPropertySet outer;
    outer.setValue ("stroke", inner.toXml().get());
    return outer;
}

} // namespace

TEST (Brush, DabMaskShapes)
{
    SxBrush soft (40, 1.0f, 1.0f);
    soft.rebuildMask();
    auto* mask = soft.getScaledMask (1.0f, 0.0f);
    ASSERT_EQ (mask->getWidth(), 40);
    ASSERT_EQ (mask->getHeight(), 40);
    EXPECT_EQ (mask->getValue (20, 20), 255);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // The first row and column are at least 20 from the centre and must be empty, while
            // row and column 39 may hold paint.
            if (x == 0 || y == 0 || distanceFromCentre (x, y, 40, 40) >= 20.0)
            {
                EXPECT_EQ (mask->getValue (x, y), 0) << x << ", " << y;
            }
            // The centre is the one pixel nearer than 1, so a fully soft dab has to fall off from
            // the first pixel outwards.
            if (distanceFromCentre (x, y, 40, 40) >= 1.0)
            {
                EXPECT_LT (mask->getValue (x, y), 255) << x << ", " << y;
            }
        }

    SxBrush hard (40, 0.0f, 0.6f);
    mask = hard.getScaledMask (1.0f, 0.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // With softness 0 there is no fall-off: 0.6 * 255 gives 153 right up to the radius,
            // then 0.
            EXPECT_EQ (mask->getValue (x, y), distanceFromCentre (x, y, 40, 40) < 20.0 ? (int) (0.6f * 255.0f) : 0) << x << ", " << y;
        }

    struct SizeCase
    {
        float diameter;
        int side;
    };
    // Diameters come from files: none may make a huge or broken mask.
    for (const auto& c : { SizeCase { 0.5f, 1 }, SizeCase { 10.2f, 11 }, SizeCase { 0.0f, 1 }, SizeCase { -30.0f, 1 }, SizeCase { 1.0e9f, SxBrush::maxSide } })
    {
        // The constructor takes an int, so a fraction such as 10.2 can be set only through the
        // inherited field. It has to go in before the first getScaledMask. Sides round up, 10.2 to
        // 11, and are held between 1 and maxSide.
        struct Setter : SxBrush
        {
            using SxBrush::SxBrush;
            void set (float d) { diameter = d; }
        };
        Setter exact ((int) c.diameter, 1.0f, 1.0f);
        exact.set (c.diameter);
        auto* m = exact.getScaledMask (1.0f, 0.0f);
        EXPECT_EQ (m->getWidth(), c.side) << c.diameter;
        EXPECT_EQ (m->getHeight(), c.side) << c.diameter;
    }
    for (float bad : { NAN, INFINITY })
    {
        struct Setter : SxBrush
        {
            using SxBrush::SxBrush;
            void set (float d) { diameter = d; }
        };
        // Converting NaN or infinity to int is undefined, so the brush starts from a valid 10 and
        // takes the bad value afterwards.
        Setter brush (10, 1.0f, 1.0f);
        brush.set (bad);
        EXPECT_EQ (brush.getScaledMask (1.0f, 0.0f)->getWidth(), 1);
    }

    // Opacity above 1 is held at 255 rather than wrapping.
    SxBrush strong (10, 0.0f, 3.0f);
    // 3.0 * 255 is 765, which would wrap to 253 in a byte.
    EXPECT_EQ (strong.getScaledMask (1.0f, 0.0f)->getValue (5, 5), 255);

    TipBrush tip (20, 8, 16);
    // The tip's width is fitted to the diameter and its height follows the proportions: 16 * 20 /
    // 8 = 40.
    mask = tip.getScaledMask (1.0f, 0.0f);
    ASSERT_EQ (mask->getWidth(), 20);
    ASSERT_EQ (mask->getHeight(), 40);
    EXPECT_EQ (mask->getValue (10, 20), 255);
    EXPECT_EQ (mask->getValue (10, 9), 0); // radius 10 around (10, 20)
    // 8 from the centre and so inside the radius, where (10, 9) is 11 away.
    EXPECT_GT (mask->getValue (10, 12), 0);
}

TEST (Brush, ScaledCopies)
{
    SxBrush brush (40, 0.5f, 1.0f);
    auto* full = brush.getScaledMask (1.0f, 0.0f); // builds the mask on first use
    EXPECT_EQ (full->getWidth(), 40);
    // At scale 1 the full mask itself comes back, whatever the second argument is.
    EXPECT_EQ (brush.getScaledMask (1.0f, 1.0f), full);

    // 40 * 0.01 is 0.4, yet a mask keeps at least one pixel. Asking again for the same scale must
    // return the same copy.
    auto* tiny = brush.getScaledMask (0.01f, 0.0f);
    EXPECT_NE (tiny, full);
    EXPECT_EQ (tiny->getWidth(), 1);
    EXPECT_EQ (brush.getScaledMask (0.01f, 0.0f), tiny);

    auto* half = brush.getScaledMask (0.5f, 0.0f);
    EXPECT_EQ (half->getWidth(), 20);
    // Reads the scaled mask fetched last, with the fractions cut off, so (10.7, 10.2) is pixel
    // (10, 10). Positions outside its 20 pixels give 0.
    EXPECT_EQ (brush.getScaledValueAt (10.7f, 10.2f), half->getValue (10, 10));
    EXPECT_EQ (brush.getScaledValueAt (25.0f, 1.0f), 0);
    EXPECT_EQ (brush.getScaledValueAt (-1.0f, 1.0f), 0);

    // New settings of the same size: the rebuilt brush scales its new dab, not the old copy.
    const auto centre = half->getValue (10, 10);
    // The centre value was taken beforehand because `half` must not be read once the mask is
    // rebuilt. Halving the opacity halves the centre, for example from 255 to 127.
    brush.setShape (40.0f, 0.5f, 0.5f);
    brush.rebuildMask();
    EXPECT_EQ (brush.getScaledMask (0.5f, 0.0f)->getValue (10, 10), centre / 2);

    for (float bad : { NAN, -2.0f, 0.0f })
    {
        EXPECT_EQ (brush.getScaledMask (bad, 0.0f)->getWidth(), 1) << bad;
    }
}

TEST (Stroke, RoundTripsEveryField)
{
    SxStroke stroke;
    EXPECT_TRUE (stroke.mLine.empty());
    EXPECT_EQ (stroke.mColor, SxRgbaPixel (255, 255, 255, 255));
    EXPECT_EQ (stroke.mDiameter, 10.0f);

    SxPathPoint odd (1.5f, -2.25f, 0.125f);
    odd.extra[0] = 0x7fc00001u; // a NaN pattern: the bits must survive
    odd.extra[1] = 0xffffffffu;
    odd.extra[2] = 42;
    stroke.mLine = { odd, SxPathPoint (1.0e7f, 3.0f) };
    stroke.mColor = { 10, 20, 30, 40 };
    stroke.mOpacity = 0.3f;
    stroke.mDiameter = 17.5f;
    stroke.mSoftness = 0.2f;
    stroke.strokeStyle = 1;

    SxPropertySet set;
    stroke.save (set, "stroke");
    EXPECT_TRUE (set.getValue ("stroke").startsWith ("<?xml"));

    SxStroke loaded;
    loaded.load (set, "stroke");
    ASSERT_EQ (loaded.mLine.size(), 2u);
    // Comparing raw bytes covers the extra words too, which have to come back bit for bit.
    EXPECT_EQ (std::memcmp (loaded.mLine.data(), stroke.mLine.data(), 2 * sizeof (SxPathPoint)), 0);
    EXPECT_EQ (loaded.mColor, stroke.mColor);
    // Exact equality is meant: the text form must hold enough digits to give back the same float.
    EXPECT_EQ (loaded.mOpacity, 0.3f);
    EXPECT_EQ (loaded.mDiameter, 17.5f);
    EXPECT_EQ (loaded.mSoftness, 0.2f);
    EXPECT_EQ (loaded.strokeStyle, 1);

    // A missing key leaves everything as it was, points included.
    loaded.load (set, "other");
    EXPECT_EQ (loaded.mLine.size(), 2u);
    EXPECT_EQ (loaded.mDiameter, 17.5f);

    // The empty list is the 8-byte block 258, 0.
    SxPropertySet points;
    corvane::savePointList ({}, points, "mLine");
    // 258 is 0x0102, which is stored low byte first as 2, 1, 0, 0.
    EXPECT_EQ (decodedBlock (points, "mLine"), (std::vector<std::uint8_t> { 2, 1, 0, 0, 0, 0, 0, 0 }));
    // Starts with one point, to show that loading an empty list clears what was there.
    std::vector<SxPathPoint> list { SxPathPoint (1.0f, 1.0f) };
    corvane::loadPointList (list, points, "mLine");
    EXPECT_TRUE (list.empty());

    SxStroke copy (loaded);
    loaded.mLine.clear();
    EXPECT_EQ (copy.mLine.size(), 2u);
}

TEST (Stroke, ReadsOlderForms)
{
    // Without the diameter and colour keys: 50 and opaque white.
    SxPropertySet inner;
    // A new stroke has diameter 10, so the 50 below can come only from what load uses for a
    // missing key.
    inner.setFloat ("mOpacity", 0.5f);
    SxStroke stroke;
    stroke.mColor = { 1, 2, 3, 4 };
    stroke.load (nestedSetWith (inner), "stroke");
    EXPECT_EQ (stroke.mDiameter, 50.0f);
    EXPECT_EQ (stroke.mColor, SxRgbaPixel (255, 255, 255, 255));
    EXPECT_EQ (stroke.mOpacity, 0.5f);

    // Colour ints keep their low byte.
    inner.setInt ("mColor.red", 256 + 7);
    stroke.load (nestedSetWith (inner), "stroke");
    EXPECT_EQ (stroke.mColor.r, 7);

    // The nested "Count" form, points in index order with the default weight.
    SxPropertySet old;
    old.setInt ("Count", 2);
    old.setFloat ("Item=0ValueX", 1.5f);
    old.setFloat ("Item=0ValueY", 2.5f);
    old.setFloat ("Item=1ValueX", 3.0f);
    old.setFloat ("Item=1ValueY", 4.0f);
    SxPropertySet holder;
    holder.setValue ("mLine", old.toXml().get());
    std::vector<SxPathPoint> points;
    corvane::loadPointList (points, holder, "mLine");
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].x, 1.5f);
    EXPECT_EQ (points[1].y, 4.0f);
    EXPECT_EQ (points[1].weight, 1.0f);

    // The block without marker: a count, then (x, y) pairs.
    juce::MemoryOutputStream pairs;
    pairs.writeInt (2);
    for (float v : { 1.0f, 2.0f, 3.0f, 4.0f })
        pairs.writeFloat (v);
    SxPropertySet plain;
    plain.setValue ("mLine", juce::var (corvane::toBase64Text (pairs.getData(), pairs.getDataSize())));
    corvane::loadPointList (points, plain, "mLine");
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[1].x, 3.0f);
    EXPECT_EQ (points[1].y, 4.0f);
    EXPECT_EQ (points[1].weight, 1.0f);

    SxStroke fitted;
    fitted.mLine = { SxPathPoint (10.0f, 10.0f) };
    // The new size comes first, then the old: x grows by 200 / 100 and y shrinks by 50 / 100. The
    // diameter takes the factor 2, from 10 to 20.
    fitted.fitToSize ({ 200.0f, 50.0f }, { 100.0f, 100.0f });
    EXPECT_EQ (fitted.mLine[0].x, 20.0f);
    EXPECT_EQ (fitted.mLine[0].y, 5.0f);
    EXPECT_EQ (fitted.mDiameter, 20.0f);
    EXPECT_EQ (corvane::fitPointsToSize (fitted.mLine, { 1.0f, 1.0f }, { 1.0f, 1.0f }, 1), 1);
}

TEST (Stroke, RefusesDamagedInput)
{
    struct DamagedPointList
    {
        const char* what;
        juce::String text;
        std::size_t points;
    };
    // The count is limited by the bytes present. With the marker 258 a point takes 24 bytes, so 24
    // bytes give one point although the count says 2. Without it a pair takes 8, so 17 bytes give
    // two points and the odd byte is dropped.
    const DamagedPointList cases[] = {
        { "count 2000000000 over 16 bytes", blockText ({ 258, 2000000000 }, 16), 0 },
        { "count 2 over one point", blockText ({ 258, 2 }, 24), 1 },
        { "negative count", blockText ({ 258, -5 }, 48), 0 },
        { "plain count beyond the pairs", blockText ({ 2000000000 }, 17), 2 },
        { "cut inside the header", blockText ({ 258 }), 0 },
        { "declared length beyond the text", "-1.", 0 },
        { "not base-64 at all", "hello", 0 },
        { "huge declared length", "99999999999.AAAA", 0 },
    };
    for (const auto& c : cases)
    {
        SxPropertySet set;
        set.setValue ("mLine", juce::var (c.text));
        std::vector<SxPathPoint> points { SxPathPoint() };
        corvane::loadPointList (points, set, "mLine");
        EXPECT_EQ (points.size(), c.points) << c.what;
    }

    // A "Count" far beyond its keys reads only the keys there are.
    SxPropertySet old;
    old.setInt ("Count", 2000000000);
    // Item 0 has no Y key and still counts as a point; reading stops at item 1, which has no keys.
    old.setFloat ("Item=0ValueX", 1.0f);
    SxPropertySet holder;
    holder.setValue ("mLine", old.toXml().get());
    std::vector<SxPathPoint> points;
    corvane::loadPointList (points, holder, "mLine");
    EXPECT_EQ (points.size(), 1u);

    // Non-finite floats read as the key's default.
    SxPropertySet inner;
    inner.setValue ("mDiameter", juce::var ("inf"));
    inner.setValue ("mOpacity", juce::var ("nan"));
    // 1e300 is finite as a double but too large for a float, so it has to be treated like "inf".
    inner.setValue ("mSoftness", juce::var ("1e300"));
    SxStroke stroke;
    stroke.load (nestedSetWith (inner), "stroke");
    EXPECT_EQ (stroke.mDiameter, 50.0f);
    EXPECT_EQ (stroke.mOpacity, 1.0f);
    EXPECT_EQ (stroke.mSoftness, 1.0f);

    // A value that is not XML, or XML with a document type, leaves the stroke as it was.
    SxPropertySet bad;
    bad.setValue ("stroke", juce::var ("<!DOCTYPE x [<!ENTITY a \"b\">]><plist/>"));
    stroke.mDiameter = 3.0f;
    stroke.load (bad, "stroke");
    EXPECT_EQ (stroke.mDiameter, 3.0f);
}
