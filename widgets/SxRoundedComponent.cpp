/*
 * Draws a rounded panel with an optional shadow, header and footer band. Sizes are turned into
 * paths in rebuildShapes, on construction and on each resize, and paint only fills and strokes
 * them. A change to a value used for the paths therefore needs rebuildShapes, while the header and
 * footer switches need just a repaint.
 */
#include "SxRoundedComponent.h"

SxRoundedComponent::SxRoundedComponent (const juce::String& name, float, bool header, bool topOnly, bool shadow, bool footerBand)
    : SxComponent (name), showHeader (header), roundTopOnly (topOnly), showFooterBand (footerBand), showShadow (shadow)
{
    rebuildShapes();
}

void SxRoundedComponent::resized() { rebuildShapes(); }

void SxRoundedComponent::rebuildShapes()
{
    repaint();
    bodyPath.clear();
    headerPath.clear();
    footerPath.clear();

    auto r = getLocalBounds().toFloat();
    const float inset = showShadow ? 30.0f : 2.0f;
    // With a shadow, a 200 x 120 component gets a body of 140 x 60 at (30, 30). Sizes are clamped
    // at zero because the constructor runs this before any size is set.
    r = { r.getX() + inset, r.getY() + inset, juce::jmax (r.getWidth() - 2.0f * inset, 0.0f), juce::jmax (r.getHeight() - 2.0f * inset, 0.0f) };

    if (plainBody)
        bodyPath.addRectangle (r);
    else
        bodyPath.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 10.0f, 10.0f, true, true, ! roundTopOnly, ! roundTopOnly);

    headerPath.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), 25.0f, 10.0f, 10.0f, true, true, false, false);
    footerPath.addRectangle (25.0f, (float) (getHeight() - 30 - footerHeight), (float) (getWidth() - 50), (float) footerHeight);

    // The shadow is rendered once, at the first non-empty size; afterwards paint stretches that
    // image to the current bounds.
    if (showShadow && getWidth() > 0 && getHeight() > 0 && shadowImage.isNull())
    {
        shadowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (shadowImage);
        juce::DropShadow (juce::Colours::black, 25, {}).drawForPath (g, bodyPath);
    }
}

void SxRoundedComponent::paint (juce::Graphics& g)
{
    if (showShadow)
        g.drawImage (shadowImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (juce::Colour (0xff353535));
    g.fillPath (bodyPath);

    if (showFooterBand)
    {
        // The band is wider than a shadowed body, so it is cut to the body's outline. The clip
        // also stays in force for the header and the outline drawn below.
        g.reduceClipRegion (bodyPath);
        g.setColour (juce::Colour (0xff3d3d3d));
        g.fillPath (footerPath);
    }

    if (showHeader)
    {
        g.setColour (juce::Colour (0xff4d4d4d));
        g.fillPath (headerPath);
    }

    g.setColour (juce::Colour (0xccffffff));
    g.strokePath (bodyPath, juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
