#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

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

// For a run that never paints (a batch): from then on the artwork comes as clear images
// of its pixel size, read from the file's header instead of decoding it.
void useBlankInterfaceImages (bool blank) noexcept;

// The width and height a PNG file's header gives; false for anything else.
bool readPngSize (const void* bytes, std::size_t size, int& width, int& height) noexcept;

} // namespace corvane
