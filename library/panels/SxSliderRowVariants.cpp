/*
 * Builds captioned rows of one to three sliders, some with buttons, and holds the helpers they
 * share. The inherited slider is the first one of each row; the constructors place it and the
 * added parts by expressions over the row's own size. The rows with two and three sliders pass
 * listeners, enabling and refreshing to all their sliders through the corvane helpers. Button
 * clicks go from the row, as the listener, to clickReceiver, which may be null. The two chip
 * helpers work on a bound four-byte colour and keep no state.
 */
#include "SxSliderRowVariants.h"

#include "SxButtonVariants.h"
#include "effects/Layer.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxSliderRows.h"

#include <cstring>

using corvane::setBoundsFromExpression;

namespace corvane
{
void addLayerToSliders (Layer* layer, std::initializer_list<SxSliderBase*> sliders)
{
    if (layer == nullptr)
        return;

    for (auto* s : sliders)
        if (s != nullptr)
            s->addListener (layer);
}

void setSlidersEnabled (bool enabled, std::initializer_list<SxSliderBase*> sliders)
{
    for (auto* s : sliders)
        if (s != nullptr)
            s->setSliderEnabled (enabled);
}

void refreshSliders (std::initializer_list<SxSliderBase*> sliders)
{
    for (auto* s : sliders)
        if (s != nullptr)
            s->refreshFromModel();
}

void storeChipColour (SxComponent& row, juce::uint32* binding, juce::uint32 colour, SxControlChangedCallback* receiver, juce::Component* source)
{
    if (binding == nullptr)
        return;

    // Written before the receiver is told, so that it already finds the new colour in the model.
    std::memcpy (binding, &colour, 4);
    // The receiver may delete the row, for instance by rebuilding its panel, so the row is checked
    // before it is used again.
    const juce::Component::SafePointer<juce::Component> self (&row);

    if (receiver != nullptr)
        receiver->controlChanged (source);

    if (self != nullptr)
        row.update();
}

void showBoundColour (SxColorPicker& chip, const juce::uint32* binding)
{
    // An unbound chip keeps its present colour and is only repainted.
    if (binding != nullptr)
    {
        juce::uint32 value;
        std::memcpy (&value, binding, 4);
        chip.setColor (value);
    }

    chip.repaint();
}

} // namespace corvane

//==============================================================================
SxLabelTwoSliders::SxLabelTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption)
    : SxSlider (name, popupParent)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 44");

    label = corvane::addRowCaption (*this, "SxLabelTwoSlidersLabel", caption);
    secondaryLabel = corvane::addRowCaption (*this, "SxLabelTwoSlidersLabelSecondary", secondaryCaption);
    setBoundsFromExpression (*secondaryLabel, "(parent.width / 2) - 5, 0, left + 190, top + 23");

    secondSlider = corvane::addExtraSlider (*this, name, popupParent);
    // In a row 300 wide the first slider spans 5 to 150 and the second 150 to 300, so they meet in
    // the middle.
    setBoundsFromExpression (*slider, "5, 10, left + (parent.width / 2) - 5, top + 34");
    setBoundsFromExpression (*secondSlider, "(parent.width / 2), 10, left + (parent.width / 2), top + 34");
}

SxLabelTwoSliders::~SxLabelTwoSliders() { deleteAllChildren(); }

void SxLabelTwoSliders::bindSecondSlider (float* field) { secondSlider->setValuePointer (field); }
void SxLabelTwoSliders::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider, secondSlider }); }
void SxLabelTwoSliders::setSliderEnabled (bool enabled) { corvane::setSlidersEnabled (enabled, { slider, secondSlider }); }
void SxLabelTwoSliders::update() { corvane::refreshSliders ({ slider, secondSlider }); }

//==============================================================================
SxLabelThreeSliders::SxLabelThreeSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, const juce::String& thirdCaption)
    : SxSlider (name, popupParent), firstSlider (slider)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 44");

    // firstSlider is the inherited slider under another name, so only two are added.
    secondSlider = corvane::addExtraSlider (*this, name, popupParent);
    thirdSlider = corvane::addExtraSlider (*this, name, popupParent);
    // The three sliders share one name. Their IDs must be set before the captions are placed,
    // because an expression such as firstSlider.left finds a sibling by its component ID.
    firstSlider->setComponentID ("firstSlider");
    secondSlider->setComponentID ("secondSlider");
    thirdSlider->setComponentID ("thirdSlider");
    // In a row 300 wide the sliders span 5 to 105, 105 to 200 and 200 to 300. Each right edge is
    // measured from the slider's own left, so changing a left moves both edges.
    setBoundsFromExpression (*firstSlider, "5, 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    setBoundsFromExpression (*secondSlider, "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    setBoundsFromExpression (*thirdSlider, "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");

    const char* names[] = { "buttonLabel", "secondaryButtonLabel", "thirdButtonLabel" };
    const juce::String texts[] = { caption, secondaryCaption, thirdCaption };
    // Each caption follows its slider's left edge: with sliders at 5, 105 and 200 the captions
    // start at 0, 100 and 195.
    const char* bounds[] = { "firstSlider.left-5, 0, left + 190, top + 23", "secondSlider.left-5, 0, left + 190, top + 23", "thirdSlider.left-5, 0, left + 190, top + 23" };

    for (int i = 0; i < 3; ++i)
    {
        labels[i] = corvane::addRowCaption (*this, names[i], texts[i]);
        setBoundsFromExpression (*labels[i], bounds[i]);
    }
}

SxLabelThreeSliders::~SxLabelThreeSliders() { deleteAllChildren(); }

void SxLabelThreeSliders::bindSecondSlider (float* field) { secondSlider->setValuePointer (field); }
void SxLabelThreeSliders::bindThirdSlider (float* field) { thirdSlider->setValuePointer (field); }
void SxLabelThreeSliders::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { firstSlider, secondSlider, thirdSlider }); }
void SxLabelThreeSliders::setSliderEnabled (bool enabled) { corvane::setSlidersEnabled (enabled, { firstSlider, secondSlider, thirdSlider }); }
void SxLabelThreeSliders::update() { corvane::refreshSliders ({ firstSlider, secondSlider, thirdSlider }); }

//==============================================================================
SxHueSelectionSlider::SxHueSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxSlider (name, popupParent), hueLook (std::make_unique<SxHueSelectSliderLookAndFeel>())
{
    slider->sharedLookAndFeel = hueLook.get();
    slider->setLookAndFeel (hueLook.get());

    setBoundsFromExpression (*this, "10, 0, left + parent.width, top + 67");
    label = corvane::addRowCaption (*this, "SxHueSelectionSliderLabel", caption);
    // The slider takes the height the caption leaves: 67 - 19 = 48.
    setBoundsFromExpression (*slider, "0, 19, left + parent.width, top + parent.height - 19");
}

SxHueSelectionSlider::~SxHueSelectionSlider()
{
    // The look is destroyed with the row's own members, after this body but before the base class,
    // so the slider has to let go of it and be deleted here.
    slider->setLookAndFeel (nullptr);
    slider->sharedLookAndFeel = corvane::getSharedSliderLookAndFeel();
    deleteAllChildren();
}

void SxHueSelectionSlider::buttonClicked (juce::Button* button)
{
    // The row registers with no button itself; clicks arrive only from buttons that were given the
    // row as listener.
    if (clickReceiver != nullptr)
        clickReceiver->controlChanged (button);
}

//==============================================================================
SxBlackAndWhiteButtonSlider::SxBlackAndWhiteButtonSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxSlider (name, popupParent)
{
    // Leaves the label and both buttons null and the slider where the base class put it, so users
    // of these pointers must check them.
    if (caption.isEmpty())
        return;

    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 44");
    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption);
    // In a row 300 wide the slider spans 5 to 201, the white button 206 to 250 and the black one
    // 255 to 299, with gaps of 5.
    setBoundsFromExpression (*slider, "5, 10, left + parent.width - 104, top + 34");

    const auto addButton = [this] (const juce::String& buttonName, juce::Colour fill, juce::Colour frame, const char* bounds)
    {
        auto* button = new SxColorButton (buttonName, fill, frame, true);
        addAndMakeVisible (button);
        setBoundsFromExpression (*button, bounds);
        button->addListener (this);
        return button;
    };

    // The row's name goes in front, so one receiver can serve several rows and still tell the
    // buttons apart.
    whiteButton = addButton (name + "white", juce::Colours::white, juce::Colours::black, "parent.width - 94, 12, left + 44, top + 23");
    blackButton = addButton (name + "black", juce::Colours::black, juce::Colours::white, "parent.width - 45, 12, left + 44, top + 23");
}

SxBlackAndWhiteButtonSlider::~SxBlackAndWhiteButtonSlider() { deleteAllChildren(); }

void SxBlackAndWhiteButtonSlider::buttonClicked (juce::Button* button)
{
    if (clickReceiver != nullptr)
        clickReceiver->controlChanged (button);
}

//==============================================================================
SxLabelSliderButton::SxLabelSliderButton (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& buttonText)
    : SxSlider (name, popupParent)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 23");

    label = new SxLabel ("SxLabelSliderButton", caption);
    corvane::styleRowCaption (*label);
    // The width of 80 is also the slider's left edge below; the two numbers have to change
    // together.
    label->setSize (80, 23);
    label->setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (label);
    label->setTopLeftPosition (0, 0);

    // The right edge is a position in the row here, not a distance from left: at width 300 the
    // slider spans 80 to 240 and the button 245 to 295.
    setBoundsFromExpression (*slider, juce::String (80) + ", 2, parent.width - 60, top + 23");

    using corvane::argbBytes;
    button = new SxRoundRectangleButton (name + "Button", buttonText, {}, 3, argbBytes (255, 69, 69, 69), argbBytes (255, 129, 129, 129), argbBytes (255, 79, 195, 212), argbBytes (255, 59, 59, 59));
    addAndMakeVisible (button);
    setBoundsFromExpression (*button, "parent.width - 55, 2, left + 50, top + 21");
    button->addListener (this);
}

SxLabelSliderButton::~SxLabelSliderButton() { deleteAllChildren(); }

void SxLabelSliderButton::buttonClicked (juce::Button* clicked)
{
    // The clicked button itself is the source, so the receiver can read its name, which is the
    // row's name plus "Button".
    if (clickReceiver != nullptr)
        clickReceiver->controlChanged (clicked);
}
