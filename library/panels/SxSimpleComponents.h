#pragma once

#include "widgets/SxComponent.h"

class SxPaintComponent;

// The owner of an SxPaintComponent paints it.
class SxPaintComponentCallback
{
public:
    virtual ~SxPaintComponentCallback() = default;
    virtual void paintComponent (SxPaintComponent* component, juce::Graphics& g) = 0;
};

// A container whose update() reaches its direct children that take updates.
class SxUIComponent : public SxComponent
{
public:
    explicit SxUIComponent (const juce::String& name);

    void update() override;
};

// Hands its painting to a delegate that outlives it.
class SxPaintComponent : public SxComponent
{
public:
    SxPaintComponent (const juce::String& name, SxPaintComponentCallback* delegate);

    void paint (juce::Graphics&) override;

    SxPaintComponentCallback* delegate;
};

// A box framed black inside and in its border colour outside; the inside is not filled.
class SxBorderComponent : public SxComponent
{
public:
    explicit SxBorderComponent (juce::Colour borderColour);

    void paint (juce::Graphics&) override;

    juce::Colour borderColour;
};

// A rule one pixel wide along the left edge, whatever the width.
class ScColorVerticalBar : public SxComponent
{
public:
    ScColorVerticalBar();

    // Bytes alpha, red, green, blue in memory order; the owner repaints.
    virtual void setColor (juce::uint32 colour);

    void paint (juce::Graphics&) override;

    juce::uint8 color[4] = { 255, 255, 255, 255 };
};

// A round red badge reading "13+" over its background colour.
class SxNotificationCircleComponent : public SxComponent
{
public:
    SxNotificationCircleComponent();

    // Bytes alpha, red, green, blue in memory order; the owner repaints.
    virtual void setColor (juce::uint32 colour);

    void paint (juce::Graphics&) override;

    // The badge text laid out for a component of that size, its ink centred vertically.
    static juce::GlyphArrangement layoutBadgeText (int width, int height);

    juce::uint8 color[4] = { 255, 255, 255, 255 };
};
