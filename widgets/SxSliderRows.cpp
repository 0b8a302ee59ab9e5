/*
 * Builds the effect panel rows on top of SxSlider, along with the helpers that give their
 * captions, extra sliders, colour chips and image choosers a common setup. Constructors add the
 * parts as children and place them with expressions for left, top, right and bottom, replacing the
 * bounds the base class gave the inherited slider. Afterwards update pulls the bound model fields
 * into the controls, and the sliders and colorChanged write user input back. The member pointers
 * to controls are owned through the component tree, which the destructors empty; the model
 * pointers are borrowed and must stay valid while bound.
 */
#include "SxSliderRows.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/GenericImageList.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxColorPicker.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace corvane
{
void styleRowCaption (juce::Label& label)
{
    label.setFont (juce::Font (12.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label.setSize (190, 23);
    // A 190 px caption can overlap the slider below it, which starts at y = 10 in the taller
    // layouts, so clicks have to pass through to the slider.
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (juce::Justification::centredLeft);
}

juce::Label* addRowCaption (juce::Component& row, const juce::String& labelName, const juce::String& text, int x, int y)
{
    auto* label = new juce::Label (labelName, text);
    styleRowCaption (*label);
    row.addAndMakeVisible (label);
    label->setTopLeftPosition (x, y);
    return label;
}

SxSliderBase* addExtraSlider (juce::Component& row, const juce::String& name, juce::Component* popupParent)
{
    auto* extra = new SxSliderBase (name);
    row.addAndMakeVisible (extra);
    // A starting size; SxRGBSlider then sets the real bounds by expression.
    extra->setSize (row.getWidth(), row.getHeight());
    extra->applyStandardSettings (popupParent, false);
    return extra;
}

SxColorPicker* addRowColorChip (juce::Component& row, const juce::String& name, bool dialogMode, SxColorPickerCallback* callback)
{
    auto* chip = new SxColorPicker (name, juce::Colours::white, juce::Colours::white, false, dialogMode);
    row.addAndMakeVisible (chip);
    chip->callback = callback;
    chip->setColor (argbBytes (255, 135, 206, 250));
    return chip;
}

void setUpRowImageList (GenericImageList& list, const juce::String& title)
{
    list.columns = 3;
    list.tileSize = 65;
    list.popUp = true;
    list.title = title;
    list.setSize (50, 50);
    // Comes last, once the settings above are in place. The caller has to choose the pack source
    // before this helper runs, as SxLabelImageListSlider does.
    list.rebuild();
}

} // namespace corvane

//==============================================================================
SxLabelSlider::SxLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, bool isCompact)
    : SxSlider (name, popupParent), compact (isCompact)
{
    setBoundsFromExpression (*this, compact ? "0, 0, left + parent.width, top + 34" : "0, 0, left + parent.width, top + 44");

    label = new SxLabel ("SxLabelSliderLabel", caption);
    corvane::styleRowCaption (*label);
    addAndMakeVisible (label);
    label->setTopLeftPosition (0, compact ? 5 : 0);

    // Must follow the label's creation and styling: the compact layout measures the caption's
    // text.
    placeSlider();
}

SxLabelSlider::~SxLabelSlider() { deleteAllChildren(); }

void SxLabelSlider::placeSlider()
{
    // The slider starts where the caption's text ends and runs to the row's right edge: a 60 px
    // text in a 300 px row gives 60 to 300. The width is written into the expression as a number,
    // so a changed caption needs another call to placeSlider.
    if (compact)
        setBoundsFromExpression (*slider, juce::String (label->getTextWidth()) + ", 2, left + parent.width - left, top + 34");
    else
        setBoundsFromExpression (*slider, "5, 10, left + parent.width - 5, top + 34");
}

void SxLabelSlider::setCompact (bool isCompact)
{
    // The flag is stored first because placeSlider reads it.
    compact = isCompact;
    label->setTopLeftPosition (0, compact ? 5 : 0);
    placeSlider();
}

//==============================================================================
SxNegativeToOneLabelSlider::SxNegativeToOneLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& leftCaption, const juce::String& rightCaption)
    : SxSlider (name, popupParent)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 5, top + 44");

    auto* left = new juce::Label ("SxNegativeToOneLabelSliderLabel", leftCaption);
    corvane::styleRowCaption (*left);
    addAndMakeVisible (left);
    left->setTopLeftPosition (0, 0);

    // An empty right caption creates no label at all.
    if (rightCaption.isNotEmpty())
    {
        auto* right = new juce::Label ("SxNegativeToOneLabelSliderLabel2", rightCaption);
        corvane::styleRowCaption (*right);
        addAndMakeVisible (right);
        // In a 300 px row the box starts at 247 and is cut off by the row's edge, which leaves 53
        // px for the text.
        setBoundsFromExpression (*right, "parent.width - 53, 0, left + 190, top + 23");
    }

    // Replaces the 0..1 range from the base constructor. The span of 2 still counts as percent, so
    // -0.5 reads "-50" in the bubble. The value is then moved from the standard 0.5 to the centre.
    slider->setRange (-1.0, 1.0, 0.01);
    slider->setValue (0.0, juce::dontSendNotification);
    setBoundsFromExpression (*slider, "5, 10, left + parent.width - 5, top + 34");
    slider->setComponentID ("sliderControlComponent");

    auto bar = corvane::getInterfaceImage ("breaker-bar");

    if (bar.isNull())
    {
        // The new image's pixels start out undefined, so the clear below has to cover all of it.
        bar = juce::Image (juce::Image::ARGB, 2, 35, false);
        bar.clear (bar.getBounds(), juce::Colour (0xff8a8e90));
    }

    auto* mark = new juce::ImageComponent();
    mark->setImage (bar, juce::RectanglePlacement::stretchToFit);
    mark->setSize (2, 20);
    addAndMakeVisible (mark);
    // In a 300 px row this gives 150 - 1 + 3 = 152 as the left edge, and the mark covers 26 to 44
    // vertically.
    setBoundsFromExpression (*mark, "(parent.width / 2) - (width / 2) + 3, 26, left + 2, top + 18");
    // Added after the slider, the mark would otherwise lie in front of it, over the thumb and in
    // the way of clicks.
    mark->toBehind (slider);
}

SxNegativeToOneLabelSlider::~SxNegativeToOneLabelSlider() { deleteAllChildren(); }

//==============================================================================
SxRGBSlider::SxRGBSlider (const juce::String& name, juce::Component* popupParent, const juce::String&, bool compact)
    : SxSlider (name, popupParent)
{
    greenSlider = corvane::addExtraSlider (*this, name + "Green", nullptr);
    blueSlider = corvane::addExtraSlider (*this, name + "Blue", nullptr);

    // All three bubbles show in the main component, whatever the caller passed.
    for (auto* s : { slider, greenSlider, blueSlider })
        s->setPopupDisplayEnabled (true, false, corvane::getMainComponent());

    // The layout expressions below refer to the sliders by these IDs, so the IDs have to be set
    // first and renamed together with the expressions.
    slider->setComponentID ("SxRGBSliderRedSlider");
    greenSlider->setComponentID ("SxRGBSliderGreenSlider");
    blueSlider->setComponentID ("SxRGBSliderBlueSlider");
    slider->setTooltip ("Red Filter Strength.");
    greenSlider->setTooltip ("Green Filter Strength.");
    blueSlider->setTooltip ("Blue Filter Strength.");

    struct Caption
    {
        const char* name;
        const char* text;
        const char* shortText;
    };

    const Caption captions[] = { { "SxRGBSliderRedLabel", "Red", "R" }, { "SxRGBSliderGreenLabel", "Green", "G" }, { "SxRGBSliderBlueLabel", "Blue", "B" } };
    juce::Label* labels[3];

    for (int i = 0; i < 3; ++i)
    {
        labels[i] = new juce::Label (captions[i].name, compact ? captions[i].shortText : captions[i].text);
        corvane::styleRowCaption (*labels[i]);
        labels[i]->setJustificationType (juce::Justification::centred);
        labels[i]->setSize (compact ? 23 : 190, 23);
        addAndMakeVisible (labels[i]);
    }

    if (compact)
    {
        // Each slider hangs on the one before it. In a 300 px row red covers 15 to 90, green 120
        // to 195 and blue 225 to 300; the 30 px gaps make room for the one-letter captions, which
        // start at 0, 105 and 210.
        setBoundsFromExpression (*slider, "15, 0, left + (parent.width / 3 - 25), top + 34");
        setBoundsFromExpression (*greenSlider, "SxRGBSliderRedSlider.right + 30, 0, left + (parent.width / 3) - 25, top +\t34");
        setBoundsFromExpression (*blueSlider, "SxRGBSliderGreenSlider.right + 30, 0, left + (parent.width / 3) - 25, top + 34");
        setBoundsFromExpression (*labels[0], "SxRGBSliderRedSlider.left - 15, 5, left + 20, top + 23");
        setBoundsFromExpression (*labels[1], "SxRGBSliderGreenSlider.left - 15, 5, left + 20, top + 23");
        setBoundsFromExpression (*labels[2], "SxRGBSliderBlueSlider.left - 15, 5, left + 20, top + 23");
    }
    else
    {
        // In a 300 px row the sliders cover 5 to 105, 105 to 200 and 200 to 300.
        setBoundsFromExpression (*slider, "5, 10, left + parent.width - (parent.width / 3 * 2), top + 34");
        setBoundsFromExpression (*greenSlider, "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
        setBoundsFromExpression (*blueSlider, "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");
        // Centres the 190 px caption on its slider by stepping back 95, half its width: red's
        // middle is 55, so the label starts at -40.
        setBoundsFromExpression (*labels[0], "(SxRGBSliderRedSlider.width / 2) + SxRGBSliderRedSlider.left - 95, 0, left + 190, top + 23");
        setBoundsFromExpression (*labels[1], "(SxRGBSliderGreenSlider.width / 2) + SxRGBSliderGreenSlider.left - 95, 0, left + 190, top + 23");
        setBoundsFromExpression (*labels[2], "(SxRGBSliderBlueSlider.width / 2) + SxRGBSliderBlueSlider.left - 95, 0, left + 190, top + 23");
    }
}

SxRGBSlider::~SxRGBSlider() { deleteAllChildren(); }

void SxRGBSlider::addSliderListener (juce::Slider::Listener* listener)
{
    if (listener == nullptr)
        return;

    // One listener serves all three, so it has to tell them apart by the slider pointer it
    // receives.
    for (auto* s : { slider, greenSlider, blueSlider })
        s->addListener (listener);
}

// Refreshes all three itself; the base version would reach the red slider alone.
void SxRGBSlider::update()
{
    slider->refreshFromModel();
    greenSlider->refreshFromModel();
    blueSlider->refreshFromModel();
}

//==============================================================================
SxColorChipSelectionSlider::SxColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint8* value, bool pickerDialogMode, bool compact)
    : SxSlider (name, popupParent), colorValue (value)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 44");

    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption, 0, compact ? 5 : 0);

    // The compact form gives the right edge as a position in the row, the other one as a distance
    // from the left. In a 300 px row the slider covers 60 to 240 or 5 to 250, and the chip starts
    // at 255 either way.
    setBoundsFromExpression (*slider, compact ? "60, 0, parent.width - 5 - 55, top + 34" : "5, 10, left + parent.width - 5 - 50, top + 34");

    picker = corvane::addRowColorChip (*this, name + "Color", pickerDialogMode, this);
    setBoundsFromExpression (*picker, compact ? "parent.width - 1 - 44, 6, left + 44, top + 23" : "parent.width - 1 - 44, 16, left + 44, top + 23");
}

SxColorChipSelectionSlider::~SxColorChipSelectionSlider() { deleteAllChildren(); }

void SxColorChipSelectionSlider::colorChanged (juce::Button*, juce::uint32 colour)
{
    // Without a bound colour there is nothing to write or tell.
    if (colorValue == nullptr)
        return;

    // Copies the four bytes as they lie in memory, which asks no alignment of the model field.
    // update reads them back the same way, so the two copies must keep the same byte order.
    std::memcpy (colorValue, &colour, 4);
    // The listener may delete this row, for instance by rebuilding its panel. The safe pointer
    // then becomes null and update is not run on a dead object.
    const juce::Component::SafePointer<juce::Component> self (this);

    if (colorListener != nullptr)
        colorListener->controlChanged (this);

    if (self != nullptr)
        update();
}

void SxColorChipSelectionSlider::update()
{
    slider->refreshFromModel();

    // With no colour bound the chip keeps the colour it last had.
    if (colorValue != nullptr)
    {
        juce::uint32 value;
        std::memcpy (&value, colorValue, 4);
        picker->setColor (value);
    }

    picker->repaint();
}

//==============================================================================
SxLabelImageListSlider::SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& packName, const juce::String& listTitle, bool fullWindow, bool inCallOut, const juce::String& panelLayout, bool showNumbers, bool showSelectionBorder, bool compact)
    : SxSlider (name, popupParent)
{
    setBoundsFromExpression (*this, compact ? "0, 3, left + parent.width, top + 50" : "0, 0, left + parent.width, top + 60");

    label = new juce::Label ("SxLabelImageListSliderLabel", caption);
    corvane::styleRowCaption (*label);
    // The compact slider starts at 100, so the caption is narrowed to 95 to stay clear of it.
    label->setSize (compact ? 95 : 190, 23);
    addAndMakeVisible (label);
    label->setTopLeftPosition (0, compact ? 10 : 5);

    imageList = new GenericImageList (fullWindow, inCallOut, panelLayout, false);
    corvane::setComponentName (*imageList, name);
    addAndMakeVisible (imageList);
    // The pack source and display flags go in before setUpRowImageList, which ends with a rebuild.
    imageList->setPackSource (packName);
    imageList->showNumbers = showNumbers;
    imageList->showSelectionBorder = showSelectionBorder;
    corvane::setUpRowImageList (*imageList, listTitle);
    setBoundsFromExpression (*imageList, compact ? "parent.width - 50 - 1, 0, left + 50, top + 50" : "parent.width - 50 - 1, 10, left + 50, top + 50");

    // In a 300 px row the slider ends at 240 when compact and at 245 otherwise, short of the
    // chooser at 249.
    setBoundsFromExpression (*slider, compact ? "100, 8, parent.width - 50 - 10, top + 34" : "5, 18, left + parent.width - 50 - 10, top + 34");
}

SxLabelImageListSlider::~SxLabelImageListSlider() { deleteAllChildren(); }

void SxLabelImageListSlider::addSliderListener (juce::Slider::Listener* listener)
{
    if (listener != nullptr)
        slider->addListener (listener);
}

void SxLabelImageListSlider::selectImageByName (const juce::String& name) { imageList->selectByName (name); }

void SxLabelImageListSlider::update()
{
    imageList->update();
    slider->refreshFromModel();

    // A bound name is applied last, after the list's own update, so it decides the selection.
    // Without one the list's choice stands.
    if (nameValue != nullptr)
        selectImageByName (*nameValue);
}
