#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
// A compiled-in interface image by name (drawn at twice the screen resolution),
// or a null image when there is none of that name. Widgets draw a plain stand-in
// for a null image.
juce::Image getInterfaceImage (const juce::String& name);

// How a stand-in for missing artwork is drawn.
enum class StandIn
{
    flat,
    rounded,
    frame
};

// The named image, or, while there is none of that name, a plain stand-in of the
// artwork's pixel size, so that sizes taken from the image stay right.
juce::Image getInterfaceImageOrStandIn (const juce::String& name, int width, int height, juce::Colour colour, StandIn shape = StandIn::flat);

} // namespace corvane
