/*
 * Paints a slider as a bar running through the hues, with two facing triangles marking the value.
 * Both drawing methods work from getSliderThumbRadius: the background insets the bar by it, and
 * the thumb derives the size of its triangles from it.
 */
#include "SxSliderLookAndFeel.h"

juce::ColourGradient SxHueSelectSliderLookAndFeel::makeHueGradient (float x1, float y1, float x2, float y2)
{
    juce::ColourGradient gradient;
    gradient.point1 = { x1, y1 };
    gradient.point2 = { x2, y2 };
    gradient.isRadial = false;

    // Summed in single precision: the last stop lands just below 1.
    for (float position = 0.0f; position <= 1.0f; position += 0.02f)
        gradient.addColour ((double) position, juce::Colour::fromHSV (position, 1.0f, 1.0f, 1.0f));

    return gradient;
}

juce::Path SxHueSelectSliderLookAndFeel::makeMarkers (int x, int y, int sliderHeight, float size)
{
    const float fx = (float) x, fy = (float) y, h = (float) sliderHeight;
    juce::Path path;
    // The upper triangle points down and the lower one up. Their tips share the x position x +
    // size, so a caller that wants the tips at a position passes that position less size.
    path.addTriangle (fx, fy, fx + size, fy + size, fx + 2.0f * size, fy);
    path.addTriangle (fx, h, fx + size, h - size, fx + 2.0f * size, h);
    return path;
}

void SxHueSelectSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float r = (float) getSliderThumbRadius (slider);
    g.setGradientFill (makeHueGradient (0.0f, r, (float) slider.getWidth(), (float) slider.getHeight() - r));
    g.fillRect (slider.getLocalBounds().toFloat().reduced (r));
}

void SxHueSelectSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int, float sliderPos, float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float f = (float) (getSliderThumbRadius (slider) - 2);
    float markerX = 0.0f, markerY = 0.0f;

    if (style == juce::Slider::LinearHorizontal)
    {
        // Puts the tips on the value: a thumb radius of 8 makes f 6, and sliderPos 50 then gives a
        // left edge of 44 and tips at 44 + 6 = 50.
        markerX = sliderPos - f;
        markerY = (float) y;
    }
    else if (style == juce::Slider::LinearVertical)
    {
        markerX = (float) x + (float) width / 2.0f;
        markerY = sliderPos;
    }
    else
    {
        // Other styles get no marker.
        return;
    }

    const auto markers = makeMarkers ((int) markerX, (int) markerY, slider.getHeight(), f);
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillPath (markers);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (markers, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
