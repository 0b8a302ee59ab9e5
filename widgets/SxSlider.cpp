/*
 * Couples a framework slider to one model field and wraps it as a toolkit component. User input
 * runs through valueChanged, which stores the value before the framework's handler runs, while
 * refreshFromModel carries the field back. Both text conversions use the same span test to decide
 * on percent, so they must change together.
 */
#include "SxSlider.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ToolkitHost.h"

#include <cmath>

SxSliderBase::SxSliderBase (const juce::String& name)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft),
      sharedLookAndFeel (corvane::getSharedSliderLookAndFeel())
{
    setName (name);
    setLookAndFeel (sharedLookAndFeel);
    setScrollWheelEnabled (false);
}

SxSliderBase::~SxSliderBase()
{
    setLookAndFeel (nullptr);
}

void SxSliderBase::applyStandardSettings (juce::Component* popupParent, bool mainComponentFallback)
{
    if (popupParent == nullptr && mainComponentFallback)
        popupParent = corvane::getMainComponent();

    setRange (0.0, 1.0, 0.01);
    setScrollWheelEnabled (false);
    setValue (0.5, juce::dontSendNotification);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setPopupDisplayEnabled (true, false, popupParent);
    setChangeNotificationOnlyOnRelease (true);
}

void SxSliderBase::refreshFromModel()
{
    // With both fields bound the byte is the one shown, because its setValue comes last.
    if (floatValue != nullptr)
        setValue (*floatValue, juce::dontSendNotification);

    if (byteValue != nullptr)
        setValue (*byteValue, juce::dontSendNotification);
}

void SxSliderBase::valueChanged()
{
    if (floatValue != nullptr)
        *floatValue = (float) getValue();

    // The fraction is cut off, not rounded: 200.7 is stored as 200. A byte field therefore needs a
    // range like 0..255.
    if (byteValue != nullptr)
        *byteValue = (juce::uint8) (juce::int32) getValue();

    juce::Slider::valueChanged();
}

juce::String SxSliderBase::getTextFromValue (double value)
{
    // A span below 3 is shown as percent: in -1..1, 0.25 reads "25", while in 0..255 the value 25
    // itself reads "25".
    const bool percent = getMaximum() - getMinimum() < 3.0;
    const auto shown = std::nearbyint (percent ? value * 100.0 : value);
    return juce::String ((juce::int64) shown) + getTextValueSuffix();
}

double SxSliderBase::getValueFromText (const juce::String& text)
{
    auto t = text.trimStart();
    const auto suffix = getTextValueSuffix();

    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    // Reading stops at the first other character, so "40 px" gives 40, and text without a leading
    // number gives 0.
    auto value = t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();

    if (getMaximum() - getMinimum() < 3.0)
        value /= 100.0;

    return value;
}

void SxSliderBase::setSliderEnabled (bool enabled)
{
    setLookAndFeel (sharedLookAndFeel);
    setEnabled (enabled);
}

//==============================================================================
SxSlider::SxSlider (const juce::String& name, juce::Component* popupParent) : SxComponent (name)
{
    slider = new SxSliderBase (name);
    addAndMakeVisible (slider);
    slider->setSize (getWidth(), getHeight());
    corvane::setBoundsFromExpression (*slider, "0, 0, left + parent.width - 5, top + 20");
    slider->applyStandardSettings (popupParent);
    slider->addListener (this);
}

SxSlider::~SxSlider()
{
    // The derived rows delete the children in their own destructors, in which case none are left
    // here.
    deleteAllChildren();
}

void SxSlider::update() { slider->refreshFromModel(); }

void SxSlider::addListener (juce::Slider::Listener* listener)
{
    if (listener != nullptr)
        slider->addListener (listener);
}

void SxSlider::setSliderEnabled (bool enabled) { slider->setSliderEnabled (enabled); }
