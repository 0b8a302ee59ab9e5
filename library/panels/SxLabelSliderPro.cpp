/*
 * Keeps a slider and a typed number showing the same value, in whichever direction the change
 * comes. Slider movements and model updates end in updateNumberText, while typed numbers pass
 * through takeTypedValue, which converts them to slider units first. The row's own listener is not
 * registered with the slider: the row calls it at the end of a drag and when number editing
 * finishes. The brush variant replaces the handler for slider changes, adding a preview that a
 * timer closes again.
 */
#include "SxLabelSliderPro.h"

#include "EditableNumber.h"
#include "SxColorPickerWithHistory.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxLabel.h"

#include <cmath>

using corvane::setBoundsFromExpression;

SxLabelSliderPro::SxLabelSliderPro (const juce::String& name, juce::Component* popupParent, const juce::String& captionText)
    : SxSlider (name, popupParent)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 34");

    caption = new SxLabel ("SxLabelSliderProLabel", captionText);
    caption->setFont (juce::Font (12.0f));
    caption->setColour (juce::Label::textColourId, captionColour);
    caption->setJustificationType (juce::Justification::right);
    caption->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
    caption->setBounds (0, 0, 80, 23);

    // In a row 300 px wide the slider runs from 80 to 259 and the number box from 263 to 299.
    setBoundsFromExpression (*slider, juce::String (80) + ", -4, parent.width - 41, top + 34");

    numberBox = new EditableNumber ("+0", this);
    addAndMakeVisible (numberBox);
    setBoundsFromExpression (*numberBox, "parent.width - 1 - 36, 2, left + 36, top + 18");
    // The box's background is the hover highlight.
    numberBox->background->setVisible (false);

    // Moving onto a child takes the pointer away from the row itself, so the row listens to the
    // children too and keeps its highlight while the pointer is over them.
    for (juce::Component* watched : { (juce::Component*) caption, (juce::Component*) numberBox->label, (juce::Component*) numberBox->editor, (juce::Component*) slider })
        watched->addMouseListener (this, true);

    // Changes are reported during the drag so that the number follows the thumb; the row's
    // listener still waits for the end of the drag.
    slider->setChangeNotificationOnlyOnRelease (false);
    slider->setPopupDisplayEnabled (false, false, nullptr);
}

SxLabelSliderPro::~SxLabelSliderPro()
{
    // Has to come before the children are deleted, since it reaches the label and editor through
    // numberBox.
    for (juce::Component* watched : { (juce::Component*) caption, (juce::Component*) numberBox->label, (juce::Component*) numberBox->editor, (juce::Component*) slider })
        watched->removeMouseListener (this);

    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void SxLabelSliderPro::setSliderListener (juce::Slider::Listener* listener) { sliderListener = listener; }

void SxLabelSliderPro::setValue (double value, juce::NotificationType notification)
{
    slider->setValue (value, notification);
    // Needed here because a silent change does not reach sliderValueChanged.
    updateNumberText();
}

void SxLabelSliderPro::setRange (double minimum, double maximum, double step)
{
    slider->setRange (minimum, maximum, step);
    // A range of 0 to 1 is shown in percent, 0 to 200 as plain numbers. This call sets the slider
    // range again with a step of 0, so the step given above does not stay in force.
    setNumberRange (minimum, maximum, maximum <= 1.0);
    updateNumberText();
}

// Does not refresh the displayed number; a direct caller follows it with updateNumberText, as
// setRange does.
void SxLabelSliderPro::setNumberRange (double minimum, double maximum, bool percent)
{
    numberMinimum = (int) minimum;
    numberMaximum = (int) maximum;
    percentMode = percent;
    slider->setRange (minimum, maximum, 0.0);

    // Percent bounds are scaled before rounding: 0..0.5 types 0 to 50.
    if (percentMode)
        numberBox->setRange (std::round (minimum * 100.0), std::round (maximum * 100.0));
    else
        numberBox->setRange (numberMinimum, numberMaximum);
}

void SxLabelSliderPro::updateNumberText()
{
    auto v = slider->getValue();

    if (percentMode)
        v = std::round (v * 100.0);

    const auto text = juce::String ((int) v);
    // Both texts are set silently, so showing a value is not taken for typing one.
    numberBox->label->setText (text, juce::dontSendNotification);
    numberBox->editor->setText (text, false);
}

void SxLabelSliderPro::update()
{
    slider->refreshFromModel();
    updateNumberText();
}

void SxLabelSliderPro::sliderValueChanged (juce::Slider*) { updateNumberText(); }

void SxLabelSliderPro::sliderDragEnded (juce::Slider* s)
{
    if (s == slider && sliderListener != nullptr)
        sliderListener->sliderValueChanged (slider);
}

void SxLabelSliderPro::takeTypedValue (int value)
{
    // The slider writes its binding at once and tells its listeners later, so the
    // update below already reads the typed value.
    slider->setValue (percentMode ? value / 100.0 : (double) value, juce::sendNotificationAsync);
    update();
}

void SxLabelSliderPro::numberEntered (juce::String, int value) { takeTypedValue (value); }

void SxLabelSliderPro::numberEditFinished (juce::String, int value)
{
    const juce::Component::SafePointer<SxLabelSliderPro> self (this);
    takeTypedValue (value);

    // The row is checked for being alive before its members are read again, in case handling the
    // value has deleted it.
    if (self != nullptr && sliderListener != nullptr)
        sliderListener->sliderValueChanged (slider);
}

void SxLabelSliderPro::showHover (bool over)
{
    caption->setColour (juce::Label::textColourId, over ? hoverColour : captionColour);
    numberBox->background->setVisible (over);
}

void SxLabelSliderPro::mouseEnter (const juce::MouseEvent&) { showHover (true); }

void SxLabelSliderPro::mouseExit (const juce::MouseEvent&) { showHover (false); }

//==============================================================================
SxProBrushSizeSlider::SxProBrushSizeSlider (const juce::String& name, juce::Component* popupParent, const juce::String& captionText)
    : SxLabelSliderPro (name, popupParent, captionText),
      previewCallOut ([] (int size) -> juce::Component*
                      { return new SxBrushSizeComponent (size); },
                      [] (juce::Component& preview, int size)
                      {
                          // An open preview is resized in place instead of being created anew.
                          if (auto* dot = dynamic_cast<SxBrushSizeComponent*> (&preview))
                              dot->setBrushSize (size);
                      })
{
}

SxProBrushSizeSlider::~SxProBrushSizeSlider()
{
    // Stopped first, so that no timer callback arrives while the row is being taken down.
    stopTimer (closeTimerId);
    previewCallOut.close();
}

void SxProBrushSizeSlider::sliderValueChanged (juce::Slider*)
{
    previewCallOut.show (*this, (int) slider->getValue());
    // Starting a running timer restarts its interval, so the preview closes 1000 ms after the last
    // change, not after the first.
    startTimer (closeTimerId, 1000);
    updateNumberText();
}

void SxProBrushSizeSlider::timerCallback (int timerId)
{
    // A MultiTimer repeats until it is stopped; this makes it fire once.
    stopTimer (timerId);

    if (timerId == closeTimerId)
        previewCallOut.close();
}
