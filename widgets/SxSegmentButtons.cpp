/*
 * Paints one segment from three images chosen by kind, height and state, or as a flat strip if an
 * image is missing. The selected flag and the owner are set from outside, and whoever changes
 * selected must call repaint, as the controller does.
 */
#include "SxSegmentButtons.h"

#include "widgets/InterfaceImages.h"

SxSegmentButton::SxSegmentButton (const juce::String& name, Kind k) : juce::Button (name), kind (k)
{
    repaint();
}

SxSegmentButton::~SxSegmentButton()
{
    // The title label is a child.
    deleteAllChildren();
}

juce::StringArray SxSegmentButton::imageNames (Kind kind, int height, bool active)
{
    // At 26 pixels the small set is used, from 27 on the phone set.
    const juce::String set = height < 27 ? "seg_small_" : "seg_phone_";
    const juce::String middle = active ? "center_active" : "center";

    switch (kind)
    {
        // The active caps of the left kind are spelled with a hyphen, those of the other kinds
        // with an underscore. These strings are lookup keys, so the spelling has to stay.
        case Kind::left:
            return active ? juce::StringArray { set + "L_left-active", set + middle, set + "L_right-active" }
                          : juce::StringArray { set + "L_left", set + middle, set + "L_right" };
        case Kind::centre:
            return active ? juce::StringArray { set + "C_left_active", set + middle, set + "C_right_active" }
                          : juce::StringArray { set + "C_left", set + middle, set + "C_right" };
        case Kind::right:
        default:
            return active ? juce::StringArray { set + "R_left_active", set + middle, set + "R_right_active" }
                          : juce::StringArray { set + "R_left", set + middle, set + "R_right" };
    }
}

void SxSegmentButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    // A pressed segment looks selected before the click is complete.
    const bool active = isButtonDown || selected;
    const auto names = imageNames (kind, getHeight(), active);
    const float opacity = owner != nullptr && ! owner->isEnabled() ? 0.4f : 1.0f;
    const int w = getWidth(), h = getHeight();

    const auto leftCap = corvane::getInterfaceImage (names[0]);
    const auto middle = corvane::getInterfaceImage (names[1]);
    const auto rightCap = corvane::getInterfaceImage (names[2]);

    // One missing image is enough to fall back to the drawn strip, so artwork and drawing don't
    // mix within a segment.
    if (leftCap.isValid() && middle.isValid() && rightCap.isValid())
    {
        g.setOpacity (opacity);
        // The middle fills what the two 6-pixel caps leave: 38 pixels of a 50-pixel segment.
        g.drawImage (middle, juce::Rectangle<float> (6.0f, 0.0f, (float) (w - 12), (float) h), juce::RectanglePlacement::stretchToFit);
        g.drawImage (leftCap, juce::Rectangle<float> (0.0f, 0.0f, 6.0f, (float) h), juce::RectanglePlacement::stretchToFit);
        g.drawImage (rightCap, juce::Rectangle<float> ((float) (w - 6), 0.0f, 6.0f, (float) h), juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Without artwork: a flat strip, rounded at the row's outer ends.
    const auto area = getLocalBounds().toFloat().reduced (0.5f, 2.5f);
    // A centre segment has neither side rounded, so neighbours meet with square corners.
    const bool roundLeft = kind == Kind::left, roundRight = kind == Kind::right;
    juce::Path strip;
    strip.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 6.0f, 6.0f, roundLeft, roundRight, roundLeft, roundRight);
    g.setColour (juce::Colour (active ? 0xff4fc3d4 : 0xff505456).withMultipliedAlpha (opacity));
    g.fillPath (strip);
    g.setColour (juce::Colour (0xff2a2c2d).withMultipliedAlpha (opacity));
    g.strokePath (strip, juce::PathStrokeType (1.0f));
}
