/*
 * Keeps a list of colours as packed 32-bit values and mirrors it to a properties file and to
 * property sets. Each mutating call saves at once and, apart from setColors, also tells the
 * listener; load replaces the list from the file without telling anyone. In storage a colour is
 * four integers under keys that end in its index, so reading and writing must agree on those
 * names.
 */
#include "ColorHistoryAddon.h"

#include "framework_changes/SettingsFile.h"
#include "platform/PlatformFolders.h"
#include "widgets/ColourBytes.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

namespace
{
const juce::String historyFileName ("Color History");

juce::String productName() { return corvane::getRunningApplicationName(); }

juce::uint32 colourFromInts (int alpha, int red, int green, int blue)
{
    return corvane::argbBytes ((juce::uint8) alpha, (juce::uint8) red, (juce::uint8) green, (juce::uint8) blue);
}

// Picks a byte by its place in memory: callers take 0 as alpha, 1 as red, 2 as green and 3 as
// blue. This must match the layout that argbBytes builds.
juce::uint8 byteAt (juce::uint32 colour, int index)
{
    juce::uint8 bytes[4];
    std::memcpy (bytes, &colour, 4);
    return bytes[index];
}

} // namespace

ColorHistoryAddon::ColorHistoryAddon() = default;

int ColorHistoryAddon::readColourCount (const juce::PropertySet& set, int whenAbsent)
{
    const auto text = set.getValue ("totalColors").trim();

    // Text that is no number gives whenAbsent, while a number is clamped: "-5" becomes 0. Clamping
    // the 64-bit value first keeps the cast to int in range.
    if (text.isEmpty() || ! text.containsOnly ("+-0123456789") || ! text.containsAnyOf ("0123456789"))
        return whenAbsent;

    const auto value = text.getLargeIntValue();
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) maximumProjectColors, value);
}

juce::File ColorHistoryAddon::getColorHistoryFile()
{
    return corvane::platform::getProductFolder (productName()).getChildFile (historyFileName + ".plist");
}

bool ColorHistoryAddon::contains (juce::uint32 colour) const
{
    return std::find (colours.begin(), colours.end(), colour) != colours.end();
}

void ColorHistoryAddon::tellListener()
{
    if (listener != nullptr)
        listener->colorHistoryChanged (colours);
}

void ColorHistoryAddon::addColor (juce::uint32 colour)
{
    // A colour already in the list keeps its place, and nothing is saved or reported.
    if (contains (colour))
        return;

    colours.insert (colours.begin(), colour);

    while ((int) colours.size() > capacity)
        colours.pop_back();

    save();
    tellListener();
}

void ColorHistoryAddon::removeColor (juce::uint32 colour)
{
    if (! contains (colour))
        return;

    // Removing B from A, B, C leaves A, C, 0: the zero at the end keeps the length unchanged.
    for (size_t i = 0; i < colours.size(); ++i)
    {
        if (colours[i] == colour)
        {
            colours.erase (colours.begin() + (std::ptrdiff_t) i);
            colours.push_back (0);
        }
    }

    save();
    tellListener();
}

void ColorHistoryAddon::setColors (const std::vector<juce::uint32>& newColours)
{
    colours = newColours;
    save();
}

void ColorHistoryAddon::clear()
{
    // A negative capacity would become a huge size_t, so it is raised to 0 first.
    colours.assign ((size_t) juce::jmax (0, capacity), 0);
    tellListener();
    save();
}

void ColorHistoryAddon::load()
{
    colours.clear();
    auto file = corvane::openProductPropertiesFile (productName(), historyFileName);

    // A key that is absent reads as 0, so a new file yields a list of zeros, capacity entries
    // long.
    for (int i = 0; i < capacity; ++i)
    {
        const auto index = juce::String (i);
        colours.push_back (colourFromInts (file->getIntValue ("alpha" + index),
                                           file->getIntValue ("red" + index),
                                           file->getIntValue ("green" + index),
                                           file->getIntValue ("blue" + index)));
    }
}

void ColorHistoryAddon::save()
{
    auto file = corvane::openProductPropertiesFile (productName(), historyFileName);

    for (size_t i = 0; i < colours.size(); ++i)
    {
        const auto index = juce::String ((int) i);
        file->setValue ("red" + index, (int) byteAt (colours[i], 1));
        file->setValue ("green" + index, (int) byteAt (colours[i], 2));
        file->setValue ("blue" + index, (int) byteAt (colours[i], 3));
        file->setValue ("alpha" + index, (int) byteAt (colours[i], 0));
    }

    file->saveIfNeeded();
}

void ColorHistoryAddon::readFromPropertySet (const juce::PropertySet& set)
{
    colours.clear();
    // Without a usable count, capacity entries are read, and those absent from the set become 0.
    const int count = readColourCount (set, capacity);

    for (int i = 0; i < count; ++i)
    {
        const auto index = juce::String (i);
        colours.push_back (colourFromInts (set.getIntValue ("ColorAlpha" + index),
                                           set.getIntValue ("ColorRed" + index),
                                           set.getIntValue ("ColorGreen" + index),
                                           set.getIntValue ("ColorBlue" + index)));
    }

    tellListener();
    save();
}

void ColorHistoryAddon::writeToPropertySet (juce::PropertySet& set) const
{
    set.setValue ("totalColors", (int) colours.size());

    for (size_t i = 0; i < colours.size(); ++i)
    {
        const auto index = juce::String ((int) i);
        set.setValue ("ColorRed" + index, (int) byteAt (colours[i], 1));
        set.setValue ("ColorGreen" + index, (int) byteAt (colours[i], 2));
        set.setValue ("ColorBlue" + index, (int) byteAt (colours[i], 3));
        set.setValue ("ColorAlpha" + index, (int) byteAt (colours[i], 0));
    }
}
