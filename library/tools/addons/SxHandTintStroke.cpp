/*
 * Scales a hand-tint stroke to a new picture size and moves it in and out of a property set.
 * Saving gathers the base stroke's keys, the mask colours, the hue variance and the diameters in a
 * nested set, stored as XML under one key. Loading reads the same keys back, so key names and the
 * binary diameter layout must match on both sides.
 */
#include "library/tools/addons/SxHandTintStroke.h"

#include "image/Base64Text.h"
#include "image/SxPropertySet.h"

#include <cmath>
#include <cstring>

namespace
{
juce::String colourKey (int index, const char* channel)
{
    return "colorMaskColor" + juce::String (index) + channel;
}

// Keeps the low eight bits, so 256 reads as 0 and -1 as 255; a missing key gives 0.
std::uint8_t lowByte (const SxPropertySet& set, const juce::String& key)
{
    return (std::uint8_t) (set.getIntValue (key, 0) & 0xff);
}

} // namespace

SxHandTintStroke::~SxHandTintStroke() = default;

void SxHandTintStroke::fitToSize (SxPathPoint newSize, SxPathPoint oldSize)
{
    SxStroke::fitToSize (newSize, oldSize);

    // A zero, negative, NaN or infinite old width leaves the diameters as they are. Otherwise
    // going from width 1000 to 500 turns a diameter of 120 into 60.
    if (oldSize.x > 0.0f && std::isfinite (oldSize.x))
        for (auto& d : brushDiameterList)
            d *= newSize.x / oldSize.x;
}

void SxHandTintStroke::save (SxPropertySet& target, const juce::String& key) const
{
    SxPropertySet nested;
    saveBaseKeys (nested);
    nested.setInt ("count", (int) colorMaskColors.size());

    for (int i = 0; i < (int) colorMaskColors.size(); ++i)
    {
        const auto colour = SxRgbaPixel::fromWord (colorMaskColors[(std::size_t) i]);
        nested.setInt (colourKey (i, ".red"), colour.r);
        nested.setInt (colourKey (i, ".green"), colour.g);
        nested.setInt (colourKey (i, ".blue"), colour.b);
        nested.setInt (colourKey (i, ".alpha"), colour.a);
    }

    nested.setFloat ("hueVariance", hueVariance);

    // The old writer sized the block for eight bytes a diameter and filled half of it.
    const auto n = brushDiameterList.size();
    juce::MemoryOutputStream out;
    out.writeInt ((int) n);
    for (auto d : brushDiameterList)
        out.writeFloat (d);
    // The unused tail stays zero: three diameters give a 28-byte block, with 16 bytes written.
    juce::MemoryBlock block (4 + 8 * n, true);
    block.copyFrom (out.getData(), 0, out.getDataSize());
    nested.setValue ("brushDiameterList", juce::var (corvane::toBase64Text (block)));

    target.setValue (key, nested.toXml().get());
}

void SxHandTintStroke::load (const SxPropertySet& source, const juce::String& key)
{
    auto xml = source.getXmlValue (key);
    // Without stored XML the stroke keeps its present contents.
    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.fromXml (xml.get());
    loadBaseKeys (nested);
    hueVariance = corvane::readStoredFloat (nested, "hueVariance", 0.0f);

    // The stored count is only believed as far as the keys go.
    colorMaskColors.clear();
    const int count = nested.getIntValue ("count", 0);
    for (int i = 0; i < count; ++i)
    {
        const auto red = colourKey (i, ".red"), green = colourKey (i, ".green");
        const auto blue = colourKey (i, ".blue"), alpha = colourKey (i, ".alpha");
        // One channel key is enough to keep a colour; the first index with none ends the list.
        if (! (nested.containsKey (red) || nested.containsKey (green) || nested.containsKey (blue) || nested.containsKey (alpha)))
            break;
        colorMaskColors.push_back (SxRgbaPixel (lowByte (nested, alpha), lowByte (nested, red), lowByte (nested, green), lowByte (nested, blue)).toWord());
    }

    brushDiameterList.clear();
    const auto text = nested.getValue ("brushDiameterList");

    if (text.isEmpty())
    {
        // Strokes stored without diameters get the stroke's single diameter for every point.
        brushDiameterList.assign (mLine.size(), mDiameter);
        return;
    }

    juce::MemoryBlock block;
    // From here on, an unreadable block leaves the list empty.
    if (! corvane::fromBase64Text (text, block) || block.getSize() < 4)
        return;

    juce::MemoryInputStream in (block, false);
    const int declared = in.readInt();
    if (declared <= 0)
        return;

    // The count is capped by the floats the block can hold: 28 bytes allow six, so a declared 3
    // reads three and skips the padding.
    const auto n = std::min ((std::size_t) declared, (block.getSize() - 4) / 4);
    brushDiameterList.reserve (n);
    for (std::size_t i = 0; i < n; ++i)
        brushDiameterList.push_back (in.readFloat());
}
