#include "InterfaceImages.h"

#include "image/SxResourceCatalog.h"

namespace corvane
{
juce::Image getInterfaceImage (const juce::String& name)
{
    return SxResourceCatalog::getInstance().getImage (name);
}

juce::Image getInterfaceImageOrStandIn (const juce::String& name, int width, int height, juce::Colour colour, StandIn shape)
{
    auto image = getInterfaceImage (name);

    if (image.isValid() || width <= 0 || height <= 0)
        return image;

    image = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (colour);

    const auto area = image.getBounds().toFloat();

    switch (shape)
    {
        case StandIn::rounded:
            g.fillRoundedRectangle (area.reduced (1.0f), (float) juce::jmin (width, height) * 0.25f);
            break;
        case StandIn::frame:
            g.drawRect (area, (float) juce::jmax (2, juce::jmin (width, height) / 18));
            break;
        case StandIn::flat:
            g.fillAll();
            break;
    }

    return image;
}

} // namespace corvane
