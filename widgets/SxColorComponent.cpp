/*
 * Keeps one packed colour and fills the component's whole area with it when painted.
 */
#include "SxColorComponent.h"

#include "widgets/ColourBytes.h"

SxColorComponent::SxColorComponent() : SxComponent ({}) {}

void SxColorComponent::setColour (juce::uint32 newColour) { colour = newColour; }

void SxColorComponent::paint (juce::Graphics& g)
{
    g.fillAll (corvane::colourFromArgbBytes (colour));
}
