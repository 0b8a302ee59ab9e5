/*
 * Paints the toolkit's sliders, makes their text boxes and hands out the one look-and-feel object
 * they share. drawLinearSlider clears the background, then either paints a bar style itself and
 * stops, or has the track drawn first and the thumb over it. The shared object is a singleton,
 * created on the first request and deleted by the framework's shutdown list.
 */
#include "SxSliderLookAndFeel.h"

#include "widgets/InterfaceImages.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// The framework's base colour of a button in a given state (the helper is
// private to the framework).
juce::Colour buttonBaseColour (juce::Colour colour, bool highlighted, bool down)
{
    auto base = colour.withMultipliedSaturation (0.9f);

    if (down)
        return base.contrasting (0.2f);
    if (highlighted)
        return base.contrasting (0.1f);
    return base;
}

struct SharedSliderLookAndFeel : public SxSliderLookAndFeel,
                                 public juce::DeletedAtShutdown
{
    // Resets the singleton pointer when the shutdown list deletes this object, so it is not left
    // dangling.
    ~SharedSliderLookAndFeel() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SharedSliderLookAndFeel)
};

JUCE_IMPLEMENT_SINGLETON (SharedSliderLookAndFeel)
} // namespace

SxSliderLookAndFeel::SxSliderLookAndFeel()
{
    setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
    // White captions need the dark panel behind them: the framework's light grey
    // background would leave them unreadable.
    setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
}

void SxSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        const bool over = slider.isMouseOverOrDragging() && slider.isEnabled();
        auto thumb = slider.findColour (juce::Slider::thumbColourId).withMultipliedSaturation (slider.isEnabled() ? 1.0f : 0.5f);
        // Passing the hover state as "down" too gives a hovered bar the stronger contrast step of
        // 0.2.
        g.setColour (buttonBaseColour (thumb, over, over || slider.isMouseButtonDown()));
        g.fillRect (juce::Rectangle<float> ((float) x, (float) y, sliderPos - (float) x, (float) height));
        return;
    }

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SxSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The track's overhang follows the thumb: a radius of 9 gives r = 7, so the value line starts
    // 3.5 px left of x.
    const auto r = (float) (getSliderThumbRadius (slider) - 2);
    const bool enabled = slider.isEnabled();
    const juce::Colour value (enabled ? valueColour : disabledValueColour);
    const juce::Colour rest (enabled ? restColour : disabledRestColour);

    if (slider.isHorizontal())
    {
        // The line lies just above the middle: with y = 0 and height 34 it covers 15 to 17, while
        // the thumb is centred on 17.
        const auto top = (float) y + (float) height * 0.5f - 2.0f;
        g.setColour (value);
        // The value colour is laid along the whole length; the rest colour then covers it from
        // just past the thumb, so this order matters.
        g.fillRoundedRectangle ((float) x - r / 2.0f, top, (float) width + r, 2.0f, 1.0f);
        g.setColour (rest);
        g.fillRoundedRectangle (sliderPos + r / 2.0f, top, (float) width - (sliderPos - (float) x - r / 2.0f), 2.0f, 1.0f);
    }
    else
    {
        // A vertical track has no split at the thumb: one bar, r wide, in the value colour.
        const auto left = (float) x + (float) width * 0.5f - r / 2.0f;
        g.setColour (value);
        g.fillRoundedRectangle (left, (float) y - r / 2.0f, r, (float) height + r, 2.0f);
    }
}

void SxSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // sliderPos is a coordinate along the slider's axis, not a value; the other coordinate is the
    // middle of the area. Other styles get no thumb.
    juce::Point<float> centre;

    if (style == juce::Slider::LinearHorizontal)
        centre = { sliderPos, (float) y + (float) height * 0.5f };
    else if (style == juce::Slider::LinearVertical)
        centre = { (float) x + (float) width * 0.5f, sliderPos };
    else
        return;

    // The casts cut to whole pixels: a centre at 50 gives 40.5, hence a square from 40 to 59.
    const juce::Rectangle<int> area ((int) (centre.x - 9.5f), (int) (centre.y - 9.5f), 19, 19);
    const float opacity = slider.isEnabled() ? 1.0f : 0.5f;
    auto thumb = corvane::getInterfaceImage ("ui_slider_thumb_phone");

    if (thumb.isValid())
    {
        g.setOpacity (opacity);
        g.drawImage (thumb, area.toFloat(), juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Without the picture a plain disc is drawn. The 1 px inset keeps its outline inside the 19 px
    // square.
    auto disc = area.toFloat().reduced (1.0f);
    g.setColour (juce::Colour (0xfff0f0f0).withMultipliedAlpha (opacity));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (0xff5a5a5a).withMultipliedAlpha (opacity));
    g.drawEllipse (disc, 1.0f);
}

juce::Label* SxSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar || slider.getSliderStyle() == juce::Slider::LinearBarVertical;
    // The slider asking for the box takes ownership of it.
    auto* label = new SxSliderLabelComp();
    label->setFont (juce::Font (11.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // A bar's text lies over the bar itself, so its background stays transparent to let the fill
    // show through; the editor opened on it is 70 percent opaque.
    label->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId, slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return label;
}

int SxSliderLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // All four sides are allowed, which lets the bubble choose one with room.
    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left | juce::BubbleComponent::right;
}

namespace corvane
{
SxSliderLookAndFeel* getSharedSliderLookAndFeel()
{
    // This kind of singleton takes no lock, so ask for it on the message thread alone.
    return SharedSliderLookAndFeel::getInstance();
}

} // namespace corvane
