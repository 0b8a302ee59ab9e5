#pragma once

#include "widgets/SxComponent.h"

// A dark card with rounded corners, an optional header strip, footer band and
// soft shadow.
class SxRoundedComponent : public SxComponent
{
public:
    // The float argument is accepted for callers that pass a corner size; the
    // corners are always 10.
    SxRoundedComponent (const juce::String& name, float, bool showHeader, bool roundTopOnly, bool showShadow, bool showFooterBand);

    virtual void rebuildShapes();

    void resized() override;
    void paint (juce::Graphics&) override;

    float outlineThickness = 3.0f;
    int footerHeight = 30;
    bool showHeader;
    bool roundTopOnly;
    bool showFooterBand;
    bool plainBody = false;
    bool showShadow;
    juce::Path bodyPath, headerPath, footerPath;
    juce::Image shadowImage;
};
