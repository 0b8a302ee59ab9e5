#include "InterfaceImages.h"

#include "image/SxResourceCatalog.h"

namespace corvane
{
juce::Image getInterfaceImage (const juce::String& name)
{
    return SxResourceCatalog::getInstance().getImage (name);
}

} // namespace corvane
