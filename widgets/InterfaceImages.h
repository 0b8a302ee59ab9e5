#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
// A compiled-in interface image by name (drawn at twice the screen resolution),
// or a null image when there is none of that name. Widgets draw a plain stand-in
// for a null image.
juce::Image getInterfaceImage (const juce::String& name);

} // namespace corvane
