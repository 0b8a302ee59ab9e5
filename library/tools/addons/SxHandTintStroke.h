#pragma once

#include "image/SxStroke.h"

#include <cstdint>
#include <vector>

// A stroke of the hand-tint add-on: also the colours of the colour-selection mask it
// was painted through, their variance, and the brush diameter of every segment.
// Style 2 paints with the colour of the unedited picture.
class SxHandTintStroke : public SxStroke
{
public:
    SxHandTintStroke() = default;
    SxHandTintStroke (const SxHandTintStroke&) = default;
    SxHandTintStroke (SxHandTintStroke&&) = default;
    SxHandTintStroke& operator= (const SxHandTintStroke&) = default;
    SxHandTintStroke& operator= (SxHandTintStroke&&) = default;
    ~SxHandTintStroke() override;

    // Stretches the path; the diameters follow the width ratio.
    void fitToSize (SxPathPoint newSize, SxPathPoint oldSize) override;
    void save (SxPropertySet& target, const juce::String& key) const override;
    void load (const SxPropertySet& source, const juce::String& key) override;

    // Colours as words, bytes alpha, red, green, blue in memory.
    std::vector<std::uint32_t> colorMaskColors;
    float hueVariance = 0.0f;
    std::vector<float> brushDiameterList;
};
