#pragma once

#include "effects/BlackWhite.h"

// An infrared-film look: before the grey conversion each colour channel is lightened
// toward a blurred luminance picture by its weight, screened with the input and blended
// back; the grey conversion then uses exaggerated weights (2.5 w - 0.5).
class CorvaneInfrared : public BlackWhite
{
public:
    CorvaneInfrared();
    ~CorvaneInfrared() override;

    juce::String getClassName() const override { return "CorvaneInfrared"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<CorvaneInfrared>(); }
    void resetParameters() override;
    juce::String getTypeName() const override { return "Infrared"; }
    juce::String getEffectName() const override { return "Infrared Photo"; }
    bool installFactoryPresets() override;
    void render (const LayerRenderRequest& request) override;
    const corvane::EffectParameterTable& getParameterTable() const override { return corvane::getInfraredParameterTable(); }

private:
    JUCE_DECLARE_NON_COPYABLE (CorvaneInfrared)
};
