/*
 * Turns mouse movement on a round pad into an angle and a distance, and builds slider rows that
 * place such a pad beside colour chips. A press or drag moves the marker first, then derives both
 * values from its position, writes them through the bound pointers and renews the bubble. update()
 * runs the other way, from the bound values to the marker, and writes nothing back. The rows place
 * their children with layout expressions and pass update() on to slider, chips and pad.
 */
#include "SxOffsetControl.h"

#include "SxSliderRowVariants.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxSliderRows.h"

#include <cmath>

using corvane::setBoundsFromExpression;

OffsetControlPopupDisplayComponent::OffsetControlPopupDisplayComponent (SxOffsetControl& pad)
    : owner (pad), font (15.0f, juce::Font::bold)
{
    setAlwaysOnTop (true);
}

void OffsetControlPopupDisplayComponent::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void OffsetControlPopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + 18;
    // The 15-point font gives a height of 24, and the 18 added to the width leaves 9 pixels on
    // either side of the centred text.
    height = (int) (font.getHeight() * 1.6f);
}

void OffsetControlPopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    // One line only: text too wide for the bubble is squeezed to at most 70 percent of its width
    // before it is cut short.
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}

// The pad deletes this very object here, so nothing may touch a member after the call.
void OffsetControlPopupDisplayComponent::timerCallback() { owner.deleteBubble(); }

//==============================================================================
SxOffsetControl::SxOffsetControl (const juce::String& name) : SxComponent (name)
{
    markerImage = corvane::getInterfaceImageOrStandIn ("ui_slider_thumb_marker", 38, 38, juce::Colours::white, corvane::StandIn::rounded);
}

SxOffsetControl::~SxOffsetControl() { deleteBubble(); }

// The marker is drawn at half its image's width, so a 38-pixel image at scale 1 gives a side of
// 19.
float SxOffsetControl::getMarkerSide() const { return (float) markerImage.getWidth() * 0.5f * markerScale; }

juce::Point<float> SxOffsetControl::getMarkerCentre() const
{
    const float half = getMarkerSide() / 2.0f;
    return { markerX + half, markerY + half };
}

void SxOffsetControl::setMarkerCentre (float x, float y)
{
    // markerX and markerY hold the top left corner of the marker square, while callers speak of
    // its centre, hence the shift by half a side.
    const float half = getMarkerSide() / 2.0f;
    markerX = x - half;
    markerY = y - half;
    repaint();
}

float SxOffsetControl::getMarkerAngle() const
{
    const auto c = getMarkerCentre();
    // With y pointing down, a marker to the right gives 0 and one straight below gives +pi/2. A
    // marker exactly at the centre gives 0 as well.
    return std::atan2 (c.y - (float) getHeight() / 2.0f, c.x - (float) getWidth() / 2.0f);
}

float SxOffsetControl::getMarkerDistance() const
{
    const auto c = getMarkerCentre();
    const float dx = (float) getWidth() / 2.0f - c.x;
    const float dy = (float) getHeight() / 2.0f - c.y;
    // Divides by the radius that the marker's centre can travel. On a pad 54 wide with a 19-pixel
    // marker that is 17.5, so a marker 3.5 pixels off centre reports 0.2. The pad must be wider
    // than its marker.
    return std::sqrt (dx * dx + dy * dy) / (((float) getWidth() - getMarkerSide()) / 2.0f);
}

juce::String SxOffsetControl::degreesText (float angle)
{
    // Adding a quarter turn moves zero from right to up: angle 0 becomes 90. Directions between up
    // and left come out negative and get a full turn added below.
    auto degrees = (int) ((angle + juce::MathConstants<float>::halfPi) / juce::MathConstants<float>::twoPi * 360.0f + 0.5f);

    if (degrees < 0)
        degrees += 360;

    return juce::String (degrees);
}

void SxOffsetControl::placeUnderMouse (juce::Point<float> position)
{
    const juce::Point<float> centre ((float) getWidth() / 2.0f, (float) getHeight() / 2.0f);
    const float radius = ((float) getWidth() - getMarkerSide()) / 2.0f;
    auto offset = position - centre;
    const float d = offset.getDistanceFromOrigin();

    // Outside the circle, or anywhere in rim mode, the offset is scaled to the radius and keeps
    // its direction: with radius 17.5, (30, 40) has length 50 and becomes (10.5, 14). A press
    // exactly on the centre in rim mode has no direction, so it goes to the right edge instead of
    // dividing by zero.
    if (d > radius || rimMode)
        offset = d > 0.0f ? offset * (radius / d) : juce::Point<float> (radius, 0.0f);

    setMarkerCentre (centre.x + offset.x, centre.y + offset.y);
}

void SxOffsetControl::writeBindings()
{
    if (angleBinding != nullptr)
        *angleBinding = getMarkerAngle();

    // In rim mode the marker sits on the circle, so about 1 is stored whatever distance the field
    // held before.
    if (distanceBinding != nullptr)
        *distanceBinding = getMarkerDistance();
}

void SxOffsetControl::showAngleInBubble (float angle)
{
    if (auto* b = getBubble())
    {
        b->setText (degreesText (angle));
        // Positioning asks getContentSize for the bubble's size, so the new text has to be set
        // first.
        b->setPosition (this);
        b->repaint();
    }
}

// The safe pointer turns null once the bubble is gone, whoever deleted it, so repeated calls do no
// harm.
void SxOffsetControl::deleteBubble() { delete bubble.getComponent(); }

void SxOffsetControl::mouseDown (const juce::MouseEvent& e)
{
    placeUnderMouse (e.position);

    if (bubbleEnabled)
    {
        // A bubble still there from an earlier press must go before the pointer is overwritten, or
        // nothing here could delete it.
        deleteBubble();
        auto* b = new OffsetControlPopupDisplayComponent (*this);
        bubble = b;

        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent (b);
        else
            b->addToDesktop (0);

        b->setVisible (true);
    }

    writeBindings();
    // The bubble shows the direction from the press on, in either mode.
    showAngleInBubble (getMarkerAngle());
}

void SxOffsetControl::mouseDrag (const juce::MouseEvent& e)
{
    placeUnderMouse (e.position);
    writeBindings();
    showAngleInBubble (getMarkerAngle());
    repaint();
}

void SxOffsetControl::mouseUp (const juce::MouseEvent&)
{
    // The final values are stored before the receiver is told, so it can read them from the model.
    writeBindings();
    // The receiver may delete this pad during its call; the check afterwards keeps the rest from
    // touching a dead object.
    const SafePointer<SxOffsetControl> self (this);

    if (clickReceiver != nullptr)
        clickReceiver->controlChanged (this);

    if (self == nullptr)
        return;

    deleteBubble();
    repaint();
}

void SxOffsetControl::update()
{
    const float angle = angleBinding != nullptr ? *angleBinding : 0.0f;
    const float distance = distanceBinding != nullptr ? *distanceBinding : 0.0f;
    // Rim mode ignores the bound distance. Otherwise, on a pad 54 wide with a 19-pixel marker,
    // angle 0 and distance 0.5 put the marker's centre at x = 27 + 17.5 * 0.5 = 35.75. Unset
    // bindings count as 0, which means the centre, or the right edge in rim mode.
    const float k = rimMode ? 1.0f : distance;
    const float radius = ((float) getWidth() - getMarkerSide()) / 2.0f;

    setMarkerCentre ((float) (getWidth() / 2) + radius * k * std::cos (angle), (float) (getHeight() / 2) + radius * k * std::sin (angle));
    showAngleInBubble (angle);
}

void SxOffsetControl::paint (juce::Graphics& g)
{
    const float m = getMarkerSide();
    const int side = (int) m;
    const int half = (int) (m / 2.0f);

    g.setColour (juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 1.0f));
    // Inset by half a marker, so the ring follows the path of the marker's centre and not the
    // pad's edge.
    g.drawEllipse ((float) half, (float) half, (float) (getWidth() - side), (float) (getHeight() - side), 2.0f);
    g.drawImage (markerImage, juce::Rectangle<int> ((int) markerX, (int) markerY, side, side).toFloat());
}

//==============================================================================
SxLabelRoundSlider::SxLabelRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxSlider (name, popupParent)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 5, top + 37");
    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption);

    slider->applyStandardSettings (popupParent);
    // Set after the standard settings so that the rotary style has the last word.
    slider->setSliderStyle (juce::Slider::Rotary);
    setBoundsFromExpression (*slider, "5, 0, left + parent.width - 5, top + 40");
}

// A juce::Component does not delete its children, and the row keeps them as plain pointers, so
// they are freed here.
SxLabelRoundSlider::~SxLabelRoundSlider() { deleteAllChildren(); }

//==============================================================================
namespace
{
SxOffsetControl* addOffsetPad (SxSlider& row, const juce::String& name, juce::Component* bubbleParent)
{
    auto* pad = new SxOffsetControl (name + "Blue");
    // A starting size only: both rows that call this lay the pad out again at 54 by 54.
    pad->setSize (row.getWidth(), row.getHeight());
    pad->bubbleEnabled = true;
    pad->bubbleParent = bubbleParent;
    row.addAndMakeVisible (pad);
    return pad;
}
} // namespace

SxLabelSliderColorPickerRoundSlider::SxLabelSliderColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* binding, bool pickerFlag)
    : SxSlider (name, popupParent), colourBinding (binding)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 5, top + 51");
    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption);
    offsetControl = addOffsetPad (*this, name, popupParent);
    // Leaves 115 pixels for pad and chip. In a row 300 wide the slider spans 5 to 190, the pad 191
    // to 245 and the chip 250 to 294.
    setBoundsFromExpression (*slider, "5, 21, left + parent.width - 10 - 50 - 55, top + 20");

    chip = corvane::addRowColorChip (*this, name + "Color", pickerFlag, this);
    setBoundsFromExpression (*chip, "parent.width - 50, 17, left + 44, top + 23");
    setBoundsFromExpression (*offsetControl, "parent.width - 54 - 55, 0, left + 54, top + 54");
}

SxLabelSliderColorPickerRoundSlider::~SxLabelSliderColorPickerRoundSlider() { deleteAllChildren(); }

void SxLabelSliderColorPickerRoundSlider::colorChanged (juce::Button*, juce::uint32 colour)
{
    corvane::storeChipColour (*this, colourBinding, colour, clickReceiver, this);
}

void SxLabelSliderColorPickerRoundSlider::update()
{
    slider->refreshFromModel();
    corvane::showBoundColour (*chip, colourBinding);
    offsetControl->update();
}

//==============================================================================
SxLabelSliderDualColorPickerRoundSlider::SxLabelSliderDualColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* binding, juce::uint32* secondBinding, bool pickerFlag)
    : SxSlider (name, popupParent), colourBinding (binding), secondColourBinding (secondBinding)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 5, top + 51");
    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption);

    // The expressions below find their neighbours by component ID, so each ID must match the name
    // used there. In a row 300 wide the slider ends at 142, the pad spans 147 to 201 and the chips
    // 206 to 250 and 255 to 299.
    slider->setComponentID ("slider");
    setBoundsFromExpression (*slider, "5, 21, left + parent.width - 163, top + 20");

    offsetControl = addOffsetPad (*this, name, popupParent);
    offsetControl->setComponentID ("rotarySlider");
    setBoundsFromExpression (*offsetControl, "slider.right + 5, 0, left + 54, top + 54");

    chip = corvane::addRowColorChip (*this, name + "Color", pickerFlag, this);
    chip->setComponentID ("colorPicker");
    setBoundsFromExpression (*chip, "rotarySlider.right + 5, 17, left + 44, top + 23");
    secondChip = corvane::addRowColorChip (*this, name + "Color2", pickerFlag, this);
    setBoundsFromExpression (*secondChip, "colorPicker.right + 5, 17, left + 44, top + 23");
}

SxLabelSliderDualColorPickerRoundSlider::~SxLabelSliderDualColorPickerRoundSlider() { deleteAllChildren(); }

void SxLabelSliderDualColorPickerRoundSlider::colorChanged (juce::Button* picker, juce::uint32 colour)
{
    // Told apart by chip, not by name: a row name may itself hold "color2".
    if (picker == chip)
        corvane::storeChipColour (*this, colourBinding, colour, clickReceiver, chip);
    else if (picker == secondChip)
        corvane::storeChipColour (*this, secondColourBinding, colour, clickReceiver, secondChip);
}

// The pad reads its own two bindings, which are set through offsetControl, so it needs its own
// refresh beside the slider and chips.
void SxLabelSliderDualColorPickerRoundSlider::update()
{
    slider->refreshFromModel();
    corvane::showBoundColour (*chip, colourBinding);
    corvane::showBoundColour (*secondChip, secondColourBinding);
    offsetControl->update();
}
