#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace corvane
{
// Bound colours are four bytes in memory order alpha, red, green, blue; as one
// 32-bit value that puts alpha in the lowest byte on the machines we build for.
inline juce::Colour colourFromArgbBytes (const juce::uint8* bytes)
{
    return juce::Colour (bytes[1], bytes[2], bytes[3], bytes[0]);
}

inline juce::Colour colourFromArgbBytes (juce::uint32 value)
{
    juce::uint8 bytes[4];
    std::memcpy (bytes, &value, 4);
    return colourFromArgbBytes (bytes);
}

inline juce::uint32 argbBytesFromColour (juce::Colour colour)
{
    const juce::uint8 bytes[4] = { colour.getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue() };
    juce::uint32 value;
    std::memcpy (&value, bytes, 4);
    return value;
}

} // namespace corvane

namespace corvane
{
// The 32-bit value of the four bytes alpha, red, green, blue in memory order.
inline juce::uint32 argbBytes (juce::uint8 alpha, juce::uint8 red, juce::uint8 green, juce::uint8 blue)
{
    return argbBytesFromColour (juce::Colour (red, green, blue, alpha));
}

// The same for a colour written as an ARGB hexadecimal number (0xAARRGGBB).
inline juce::uint32 argbBytesFromHex (juce::uint32 argb)
{
    return argbBytesFromColour (juce::Colour (argb));
}

} // namespace corvane
