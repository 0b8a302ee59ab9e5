/*
 * Stores strokes and their point lists as text in a property set, reads them back, and scales them
 * to a new size. Saving packs the points into a base-64 block, puts it beside the other fields in
 * a nested set, and stores that set's XML under one key; loading reverses this. The point reader
 * also takes an XML list and a shorter block without a marker. Floats kept as text share one
 * parser that replaces non-finite and too large values with a default.
 */
#include "image/SxStroke.h"

#include "image/Base64Text.h"
#include "image/SxPropertySet.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
constexpr int pointBlockMarker = 258;

// Builds the word lowest byte first, matching writeInt's little-endian output on any host and at
// any alignment.
std::uint32_t readWord (const std::uint8_t* bytes) noexcept
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16) | ((std::uint32_t) bytes[3] << 24);
}

float readFloat (const std::uint8_t* bytes) noexcept
{
    const auto word = readWord (bytes);
    float v;
    std::memcpy (&v, &word, sizeof (v));
    return v;
}

void writeWord (juce::MemoryOutputStream& out, std::uint32_t word)
{
    out.writeInt ((int) word);
}

std::uint32_t wordOf (float v) noexcept
{
    std::uint32_t word;
    std::memcpy (&word, &v, sizeof (word));
    return word;
}

// Values outside 0..255 wrap instead of clamping: 300 gives 44 and -1 gives 255.
std::uint8_t lowByte (const SxPropertySet& set, const juce::String& key, int defaultValue)
{
    return (std::uint8_t) (set.getIntValue (key, defaultValue) & 0xff);
}

} // namespace

SxStroke::SxStroke (std::vector<SxPathPoint> points, SxRgbaPixel colour, float opacity)
    : mLine (std::move (points)), mColor (colour), mOpacity (opacity)
{
}

SxStroke::~SxStroke() = default;

void SxStroke::fitToSize (SxPathPoint newSize, SxPathPoint oldSize)
{
    corvane::fitPointsToSize (mLine, newSize, oldSize, 1);
    // A zero, negative, NaN or infinite old width gives no usable ratio, so the diameter then
    // stays as it is. Otherwise only the width counts: going from 100 to 200 wide turns 50 into
    // 100.
    if (oldSize.x > 0.0f && std::isfinite (oldSize.x))
        mDiameter *= newSize.x / oldSize.x;
}

void SxStroke::saveBaseKeys (SxPropertySet& set) const
{
    corvane::savePointList (mLine, set, "mLine");
    set.setInt ("mColor.red", mColor.r);
    set.setInt ("mColor.green", mColor.g);
    set.setInt ("mColor.blue", mColor.b);
    set.setInt ("mColor.alpha", mColor.a);
    set.setFloat ("mOpacity", mOpacity);
    set.setFloat ("mDiameter", mDiameter);
    set.setFloat ("mSoftness", mSoftness);
    set.setInt ("strokeStyle", strokeStyle);
}

// Replaces each saved field: a missing key sets its default and a missing line empties the points,
// so nothing of the earlier stroke remains in them.
void SxStroke::loadBaseKeys (const SxPropertySet& set)
{
    corvane::loadPointList (mLine, set, "mLine");
    mColor.r = lowByte (set, "mColor.red", 255);
    mColor.g = lowByte (set, "mColor.green", 255);
    mColor.b = lowByte (set, "mColor.blue", 255);
    mColor.a = lowByte (set, "mColor.alpha", 255);
    mOpacity = corvane::readStoredFloat (set, "mOpacity", 1.0f);
    mDiameter = corvane::readStoredFloat (set, "mDiameter", 50.0f);
    mSoftness = corvane::readStoredFloat (set, "mSoftness", 1.0f);
    strokeStyle = set.getIntValue ("strokeStyle", 0);
}

void SxStroke::save (SxPropertySet& target, const juce::String& key) const
{
    SxPropertySet nested;
    saveBaseKeys (nested);
    target.setValue (key, nested.toXml().get());
}

void SxStroke::load (const SxPropertySet& source, const juce::String& key)
{
    auto xml = source.getXmlValue (key);
    // Missing or unreadable XML leaves the stroke untouched, whereas a readable set lacking keys
    // resets those fields to their defaults.
    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.fromXml (xml.get());
    loadBaseKeys (nested);
}

namespace corvane
{
// Block layout: marker, point count, then x, y, weight and three extra words for each point. Two
// points take 8 + 2 * 24 = 56 bytes. loadPointList depends on this order and size.
void savePointList (const std::vector<SxPathPoint>& points, SxPropertySet& target, const juce::String& key)
{
    juce::MemoryOutputStream out;
    out.writeInt (pointBlockMarker);
    out.writeInt ((int) points.size());

    for (const auto& p : points)
    {
        writeWord (out, wordOf (p.x));
        writeWord (out, wordOf (p.y));
        writeWord (out, wordOf (p.weight));
        for (auto word : p.extra)
            writeWord (out, word);
    }

    target.setValue (key, juce::var (toBase64Text (out.getData(), out.getDataSize())));
}

void loadPointList (std::vector<SxPathPoint>& points, const SxPropertySet& source, const juce::String& key)
{
    points.clear();

    // Base-64 text is not XML, so a block falls through to the binary reader below. Points from
    // XML get x and y only; weight and extra keep their constructed values.
    if (auto xml = source.getXmlValue (key))
    {
        SxPropertySet nested;
        nested.fromXml (xml.get());
        const int count = nested.getIntValue ("Count", 0);

        // The stored count is only believed as far as the keys go.
        for (int i = 0; i < count; ++i)
        {
            const auto keyX = "Item=" + juce::String (i) + "ValueX";
            const auto keyY = "Item=" + juce::String (i) + "ValueY";
            // A single missing coordinate reads as 0; the list ends at the first index that has
            // neither.
            if (! nested.containsKey (keyX) && ! nested.containsKey (keyY))
                break;
            points.emplace_back (readStoredFloat (nested, keyX, 0.0f), readStoredFloat (nested, keyY, 0.0f));
        }
        return;
    }

    const auto text = source.getValue (key);
    juce::MemoryBlock block;
    if (text.isEmpty() || ! fromBase64Text (text, block) || block.getSize() < 4)
        return;

    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    const auto size = block.getSize();
    std::size_t pos = 0;
    std::size_t wordsPerPoint = 2;

    if ((int) readWord (bytes) == pointBlockMarker)
    {
        pos = 4;
        wordsPerPoint = 6;
    }

    if (size < pos + 4)
        return;

    const auto declared = (int) readWord (bytes + pos);
    pos += 4;

    if (declared <= 0)
        return;

    // Rounds down, so a cut-off last point is dropped, and limits the count before memory is
    // reserved. A marked block of 60 bytes declaring 5 points yields (60 - 8) / 24 = 2.
    const auto available = (size - pos) / (wordsPerPoint * 4);
    const auto count = std::min ((std::size_t) declared, available);
    points.reserve (count);

    for (std::size_t i = 0; i < count; ++i, pos += wordsPerPoint * 4)
    {
        SxPathPoint p (readFloat (bytes + pos), readFloat (bytes + pos + 4));
        if (wordsPerPoint == 6)
        {
            p.weight = readFloat (bytes + pos + 8);
            for (std::size_t w = 0; w < 3; ++w)
                p.extra[w] = readWord (bytes + pos + 12 + 4 * w);
        }
        points.push_back (p);
    }
}

int fitPointsToSize (std::vector<SxPathPoint>& points, SxPathPoint newSize, SxPathPoint oldSize, int mode)
{
    for (auto& p : points)
        p.fitToSize (newSize.x, newSize.y, oldSize.x, oldSize.y, mode);
    return (int) points.size();
}

float readStoredFloat (const SxPropertySet& set, const juce::String& key, float defaultValue)
{
    if (! set.containsKey (key))
        return defaultValue;

    return storedFloatFromText (set.getValue (key), defaultValue);
}

// The range check must precede the cast, because converting a double beyond float's range is
// undefined; "1e39" gives the default. Text that is not a number parses as 0 and returns 0, not
// the default.
float storedFloatFromText (const juce::String& text, float defaultValue)
{
    const auto v = text.getDoubleValue();
    return std::isfinite (v) && std::abs (v) <= (double) std::numeric_limits<float>::max() ? (float) v : defaultValue;
}

} // namespace corvane
