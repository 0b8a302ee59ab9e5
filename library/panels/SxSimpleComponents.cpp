/*
 * Draws small decorations and passes updates or painting on to others. The container forwards
 * update() to its children, and the painting component asks its delegate to draw. The bar and the
 * badge each keep four colour bytes that setColor writes and paint turns into a colour through
 * colourOfBytes; neither setter repaints, so a new colour shows at the next paint. The badge lays
 * its text out again for the current size on each paint.
 */
#include "SxSimpleComponents.h"

#include "framework_changes/FittedText.h"

#include <cstring>

namespace
{
juce::Colour colourOfBytes (const juce::uint8* bytes)
{
    // Alpha comes first in the bytes but last in fromFloatRGBA: 255, 255, 0, 0 gives opaque red.
    return juce::Colour::fromFloatRGBA ((float) bytes[1] / 255.0f, (float) bytes[2] / 255.0f, (float) bytes[3] / 255.0f, (float) bytes[0] / 255.0f);
}
} // namespace

//==============================================================================
SxUIComponent::SxUIComponent (const juce::String& name) : SxComponent (name) {}

void SxUIComponent::update()
{
    // Taken first: a child's update may add or remove siblings.
    juce::Array<juce::Component::SafePointer<juce::Component>> children;

    for (int i = getNumChildComponents(); --i >= 0;)
        children.add (getChildComponent (i));

    // A child deleted by an earlier update reads as null here, fails the cast and is skipped.
    for (auto& child : children)
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child.getComponent()))
            updatable->update();
}

//==============================================================================
SxPaintComponent::SxPaintComponent (const juce::String& name, SxPaintComponentCallback* paintDelegate)
    : SxComponent (name), delegate (paintDelegate)
{
}

void SxPaintComponent::paint (juce::Graphics& g)
{
    if (delegate != nullptr)
        delegate->paintComponent (this, g);
}

//==============================================================================
SxBorderComponent::SxBorderComponent (juce::Colour colour) : SxComponent ({}), borderColour (colour) {}

void SxBorderComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    // At 100 by 50 the black frame starts at (1, 1) and measures 98 by 48, just inside the outer
    // one.
    g.drawRect (1, 1, getWidth() - 2, getHeight() - 2, 1);
    g.setColour (borderColour);
    g.drawRect (0, 0, getWidth(), getHeight(), 1);
}

//==============================================================================
ScColorVerticalBar::ScColorVerticalBar() : SxComponent ({}) {}

void ScColorVerticalBar::setColor (juce::uint32 colour) { std::memcpy (color, &colour, 4); }

void ScColorVerticalBar::paint (juce::Graphics& g)
{
    g.setColour (colourOfBytes (color));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, (float) getHeight()));
}

//==============================================================================
SxNotificationCircleComponent::SxNotificationCircleComponent() : SxComponent ({}) {}

void SxNotificationCircleComponent::setColor (juce::uint32 colour) { std::memcpy (color, &colour, 4); }

juce::GlyphArrangement SxNotificationCircleComponent::layoutBadgeText (int width, int height)
{
    const float w = (float) width, h = (float) height;
    juce::GlyphArrangement glyphs;
    // In a 100 by 40 badge the text gets a 90 by 36 box, which then moves 5 right and 2 down.
    corvane::addShrinkToFitText (glyphs, juce::Font (26.0f), 3550.0f, 1.0f, "13+", 0.9f * w, 0.9f * h, juce::Justification::centred, 0.65f);
    // Centres the 90 % box in the component.
    glyphs.moveRangeOfGlyphs (0, 100, 0.05f * w, 0.05f * h);

    // The box centres the line with its descent, which digits and "+" leave empty, so
    // their ink would sit high: it is centred on its own outline instead.
    juce::Path ink;
    glyphs.createPath (ink);
    // Without an outline there is no centre to measure; otherwise, at height 40, ink centred at 17
    // moves down by 3.
    if (! ink.isEmpty())
        glyphs.moveRangeOfGlyphs (0, -1, 0.0f, 0.5f * h - ink.getBounds().getCentreY());
    return glyphs;
}

void SxNotificationCircleComponent::paint (juce::Graphics& g)
{
    // The ellipse leaves the corners uncovered, so the background is filled first.
    g.fillAll (colourOfBytes (color));
    g.setColour (juce::Colour (0xffff0000));
    g.fillEllipse (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    g.setColour (juce::Colours::white);
    layoutBadgeText (getWidth(), getHeight()).draw (g);
}
