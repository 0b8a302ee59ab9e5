#pragma once

#include "effects/BlackWhite.h"

// The product's own, stronger look: local contrast by the histogram-equalisation series
// in place of the plain effect's brightness, contrast and double unsharp mask, toning
// after it, then one gentler unsharp mask. It has no "Brighten" / "Darken" control;
// brightnessStrength is kept and saved but never used.
class CorvaneBlackWhite : public BlackWhite
{
public:
    CorvaneBlackWhite();
    ~CorvaneBlackWhite() override;

    juce::String getClassName() const override { return "CorvaneBlackWhite"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<CorvaneBlackWhite>(); }
    void resetParameters() override;
    juce::String getTypeName() const override { return "Corvane B&W"; }
    juce::String getEffectName() const override { return "Corvane Black & White"; }
    bool installFactoryPresets() override;
    void render (const LayerRenderRequest& request) override;
    const corvane::EffectParameterTable& getParameterTable() const override { return corvane::getCorvaneBlackWhiteParameterTable(); }

private:
    JUCE_DECLARE_NON_COPYABLE (CorvaneBlackWhite)
};
