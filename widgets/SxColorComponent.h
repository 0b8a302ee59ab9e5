#pragma once

#include "widgets/SxComponent.h"

// Fills itself with one colour.
class SxColorComponent : public SxComponent
{
public:
    SxColorComponent();

    // colour: bytes alpha, red, green, blue in memory order. Callers repaint.
    virtual void setColour (juce::uint32 colour);

    void paint (juce::Graphics&) override;

    juce::uint32 colour = 0xffffffff;
};
