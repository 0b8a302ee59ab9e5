#include "InterfaceImages.h"

namespace corvane
{
juce::Image getInterfaceImage (const juce::String& name)
{
    juce::ignoreUnused (name);
    return {};
}

} // namespace corvane
