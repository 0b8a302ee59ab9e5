/*
 * Builds slider rows that also edit model colours through one or two chips, and in one case offer
 * a thumbnail list. Each constructor adds its controls as children and places them with
 * expressions relative to the row, so they follow its width. A chip calls colorChanged on its row,
 * which picks the binding and the source to report and leaves the storing and notifying to a
 * shared helper. In the other direction update() brings the sliders and chips back to the model's
 * values. The constructors do not call it, so an owner does so once the bindings are set.
 */
#include "SxColorChipSliderRows.h"

#include "SxSliderRowVariants.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/GenericImageList.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxSliderRows.h"

using corvane::setBoundsFromExpression;

SxColorChipDualSelectionSlider::SxColorChipDualSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, juce::uint32* binding, bool pickerFlag)
    : SxSlider (name, popupParent), colourBinding (binding)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 44");

    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption);
    // The caption starts at the helper's default place; the next expression moves it to the start
    // of the second slider's half.
    secondaryLabel = corvane::addRowCaption (*this, "SxLabelTwoSlidersLabelSecondary", secondaryCaption);
    setBoundsFromExpression (*secondaryLabel, "((parent.width - 5 - 45) / 2), 0, left + 190, top + 23");

    secondSlider = corvane::addExtraSlider (*this, name, popupParent);
    // The last 50 pixels are kept for the chip and the sliders share the rest. In a row 250 wide
    // each half is (250 - 50) / 2 = 100: the first slider runs from 5 to 100, the second from 105
    // to 195 and the chip from 200 to 244. The third and fourth terms are right and bottom edges,
    // so "top + 34" from y = 10 ends at the row's height of 44.
    setBoundsFromExpression (*slider, "5, 10, left + ((parent.width - 5 - 45) / 2) - 5, top + 34");
    setBoundsFromExpression (*secondSlider, "((parent.width - 5 - 45) / 2) + 5, 10, left + ((parent.width - 5 - 45) / 2) - 10, top + 34");

    chip = corvane::addRowColorChip (*this, name + "Color", pickerFlag, this);
    setBoundsFromExpression (*chip, "parent.width - 5 - 45, 16, left + 44, top + 23");
}

// The chip was given this row as its callback, so the children go while the row's own members
// still exist.
SxColorChipDualSelectionSlider::~SxColorChipDualSelectionSlider() { deleteAllChildren(); }

void SxColorChipDualSelectionSlider::bindSecondSlider (float* field) { secondSlider->setValuePointer (field); }
void SxColorChipDualSelectionSlider::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider, secondSlider }); }
// Switches both sliders together; the chip is left as it is.
void SxColorChipDualSelectionSlider::setSliderEnabled (bool enabled) { corvane::setSlidersEnabled (enabled, { slider, secondSlider }); }

void SxColorChipDualSelectionSlider::colorChanged (juce::Button*, juce::uint32 colour)
{
    // With a single chip there is no need to look at which picker reported.
    corvane::storeChipColour (*this, colourBinding, colour, clickReceiver, this);
}

// Also needed after bindColor or bindSecondSlider, which only swap pointers and leave the controls
// showing the old values.
void SxColorChipDualSelectionSlider::update()
{
    corvane::refreshSliders ({ slider, secondSlider });
    corvane::showBoundColour (*chip, colourBinding);
}

//==============================================================================
SxTwoColorChipSelectionSlider::SxTwoColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* binding, juce::uint32* secondBinding, bool pickerFlag)
    : SxSlider (name, popupParent), colourBinding (binding), secondColourBinding (secondBinding)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width - 5, top + 44");
    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption);
    // In a row 250 wide the slider ends at 5 + 250 - 115 = 140, the first chip runs from 147 to
    // 191 and the second from 201 to 245.
    setBoundsFromExpression (*slider, "5, 10, left + parent.width - 5 - 110, top + 34");

    chip = corvane::addRowColorChip (*this, name + "Color", pickerFlag, this);
    setBoundsFromExpression (*chip, "parent.width - 5 - 98, 12, left + 44, top + 23");
    secondChip = corvane::addRowColorChip (*this, name + "Color2", pickerFlag, this);
    setBoundsFromExpression (*secondChip, "parent.width - 5 - 44, 12, left + 44, top + 23");
}

SxTwoColorChipSelectionSlider::~SxTwoColorChipSelectionSlider() { deleteAllChildren(); }

void SxTwoColorChipSelectionSlider::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider }); }

// The picker's identity chooses the binding, and a picker that is neither chip is ignored. Both
// chips report the row as source, so a receiver has to look at the bound colours to learn which
// one changed.
void SxTwoColorChipSelectionSlider::colorChanged (juce::Button* picker, juce::uint32 colour)
{
    if (picker == chip)
        corvane::storeChipColour (*this, colourBinding, colour, clickReceiver, this);
    else if (picker == secondChip)
        corvane::storeChipColour (*this, secondColourBinding, colour, clickReceiver, this);
}

void SxTwoColorChipSelectionSlider::update()
{
    slider->refreshFromModel();
    corvane::showBoundColour (*chip, colourBinding);
    corvane::showBoundColour (*secondChip, secondColourBinding);
}

//==============================================================================
SxColorChipImageListSlider::SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* binding, bool fullWindow)
    : SxSlider (name, popupParent), colourBinding (binding)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 60");
    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption, 0, 10);
    // In a row 250 wide the slider ends at 5 + 250 - 122 = 133, the chip runs from 145 to 189 and
    // the list from 195 to 245.
    setBoundsFromExpression (*slider, "5, 20, left + parent.width - 10 - 50 - 60 - 2, top + 34");

    chip = corvane::addRowColorChip (*this, name + "Color", fullWindow, this);
    setBoundsFromExpression (*chip, "parent.width - 50 - 55, 25, left + 44, top + 23");

    // The list has no pictures yet. This constructor holds what both public ones share; each of
    // them then sets a source and calls finishList.
    imageList = new GenericImageList (fullWindow, false, "0, 0, left + parent.width, top + parent.height", false);
    addAndMakeVisible (imageList);
}

SxColorChipImageListSlider::SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* binding, const juce::String& packName, const juce::String& title, bool fullWindow)
    : SxColorChipImageListSlider (name, popupParent, caption, binding, fullWindow)
{
    imageList->setPackSource (packName);
    finishList (title);
}

SxColorChipImageListSlider::SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, juce::uint32* binding, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow)
    : SxColorChipImageListSlider (name, popupParent, caption, binding, fullWindow)
{
    imageList->setMemorySource (imageCount, imageData, imageNames, imageSizes);
    finishList (title);
}

void SxColorChipImageListSlider::finishList (const juce::String& title)
{
    corvane::setUpRowImageList (*imageList, title);
    // Confines the list to a 50 by 50 square at the right end, from y = 10 down to the row's full
    // height of 60.
    setBoundsFromExpression (*imageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

SxColorChipImageListSlider::~SxColorChipImageListSlider() { deleteAllChildren(); }

void SxColorChipImageListSlider::selectImage (const juce::String& name) { imageList->selectByName (name); }

void SxColorChipImageListSlider::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider }); }

void SxColorChipImageListSlider::colorChanged (juce::Button*, juce::uint32 colour)
{
    // The chip is the source here, not the row as in the other two classes, so a receiver that
    // compares sources must test for the chip.
    corvane::storeChipColour (*this, colourBinding, colour, clickReceiver, chip);
}

// Leaves the picture list alone; its selection is set through selectImage.
void SxColorChipImageListSlider::update()
{
    slider->refreshFromModel();
    corvane::showBoundColour (*chip, colourBinding);
}
