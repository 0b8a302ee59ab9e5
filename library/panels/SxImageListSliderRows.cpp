/*
 * Lays out 60 px rows in which the slider inherited from SxSlider shares the width with one or two
 * thumbnail choosers, and in one row type with a second slider. The dual-chooser and two-slider
 * rows turn a pack name or an image table into an SxImageListSource and delegate to one private
 * constructor, so both forms get the same layout. The other three row types stop building on an
 * empty caption and leave their own pointers null, which later calls have to allow for. Layout
 * strings give left, top, right and bottom. The parts are raw pointers that go when the destructor
 * deletes the row's children.
 */
#include "SxImageListSliderRows.h"

#include "SxLabelledImageLists.h"
#include "SxSliderRowVariants.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/SxSliderRows.h"

using corvane::setBoundsFromExpression;

namespace
{
// List layout for the choosers whose rows take none from the caller; in a parent of 300 by 400 it
// works out to 0, 0, 300, 400.
const char* const fillParent = "0, 0, left + parent.width, top + parent.height";
} // namespace

// Builds the row without testing the caption, so both choosers exist for the row's whole life and
// the two select methods can use them without a null check.
SxLabelDualImageListSlider::SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxImageListSource& source, const juce::String& title, const SxImageListSource& secondSource, const juce::String& secondTitle, bool fullWindow)
    : SxSlider (name, popupParent)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 60");
    label = corvane::addRowCaption (*this, "SxLabelSliderLabel", caption, 0, 10);
    // In a row 400 wide the slider runs from 5 to 273, the first chooser from 285 to 335 and the
    // second from 345 to 395. A change to one chooser's width or offset has to be matched in the
    // terms subtracted here.
    setBoundsFromExpression (*slider, "5, 20, left + parent.width - 10 - 60 - 60 - 2, top + 34");

    imageList = new GenericImageList (fullWindow, false, fillParent, false);
    corvane::addRowImageList (*this, *imageList, {}, source, title, "parent.width - 50 - 65, 10, left + 50, top + 50");
    secondImageList = new GenericImageList (fullWindow, false, fillParent, false);
    corvane::addRowImageList (*this, *secondImageList, {}, secondSource, secondTitle, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

SxLabelDualImageListSlider::SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& packName, const juce::String& title, const juce::String& secondPackName, const juce::String& secondTitle, bool fullWindow)
    : SxLabelDualImageListSlider (name, popupParent, caption, SxImageListSource::pack (packName), title, SxImageListSource::pack (secondPackName), secondTitle, fullWindow)
{
}

// Picture i is read together with size i, so the arrays of a table have to cover its whole count.
SxLabelDualImageListSlider::SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, int secondImageCount, const void** secondImageData, const char** secondImageNames, const int* secondImageSizes, const juce::String& secondTitle, bool fullWindow)
    : SxLabelDualImageListSlider (name, popupParent, caption, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, SxImageListSource::table (secondImageCount, secondImageData, secondImageNames, secondImageSizes), secondTitle, fullWindow)
{
}

// A JUCE component does not delete its children when it dies, so the row does it here. Pointers to
// its parts kept elsewhere are dead from then on.
SxLabelDualImageListSlider::~SxLabelDualImageListSlider() { deleteAllChildren(); }

void SxLabelDualImageListSlider::selectImage (const juce::String& name) { imageList->selectByName (name); }
void SxLabelDualImageListSlider::selectSecondImage (const juce::String& name) { secondImageList->selectByName (name); }
void SxLabelDualImageListSlider::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider }); }

//==============================================================================
SxLabelMultiSelectionImageListSlider::SxLabelMultiSelectionImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame)
    : SxSlider (name, popupParent)
{
    // Leaves before the row sets any bounds, so a row without a caption has no layout from here
    // and keeps imageList and label null.
    if (caption.isEmpty())
        return;

    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 60");
    label = corvane::addRowCaption (*this, "SxLabelImageListSliderLabel", caption, 0, 5);

    imageList = new MultiSelectionImageList (name, fullWindow, inPanel, listBounds);
    // Both flags are set before the chooser is handed to addRowImageList, so they are already in
    // place for whatever that call sets up.
    imageList->showNumbers = numberBadges;
    imageList->showSelectionBorder = selectionFrame;
    corvane::addRowImageList (*this, *imageList, name, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, "parent.width - 50 - 1, 10, left + 50, top + 50");
    // With a row 400 wide the slider ends at 345 and the chooser starts at 349, its right edge 1
    // px inside the row.
    setBoundsFromExpression (*slider, "5, 18, left + parent.width - 50 - 10, top + 34");
}

SxLabelMultiSelectionImageListSlider::~SxLabelMultiSelectionImageListSlider() { deleteAllChildren(); }

void SxLabelMultiSelectionImageListSlider::selectImage (const juce::String& name)
{
    if (imageList != nullptr)
        imageList->selectByName (name);
}

void SxLabelMultiSelectionImageListSlider::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider }); }

void SxLabelMultiSelectionImageListSlider::update()
{
    // The chooser may be missing, but the slider comes from the base class and exists on a bare
    // row too, hence a test here and none below.
    if (imageList != nullptr)
        imageList->update();

    slider->refreshFromModel();
}

//==============================================================================
SxLabelImageListSliderWithColorPickerInImageList::SxLabelImageListSliderWithColorPickerInImageList (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxSlider (name, popupParent)
{
    if (caption.isEmpty())
        return;

    // The row is 5 px narrower than its parent, and the parts inside are measured from the row. In
    // a parent of 405 the row is 400 wide, with the slider from 5 to 340 and the chooser from 345
    // to 395.
    setBoundsFromExpression (*this, "0, 0, left + parent.width-5, top + 60");
    label = corvane::addRowCaption (*this, "SxLabelImageListSliderWithColorPickerInImageListLabel", caption, 0, 5);

    // The chooser's constructor ignores its first argument; the title that counts is the one given
    // to addRowImageList. The chooser keeps colourBinding as a plain pointer, so the colour it
    // points to has to outlive the row.
    imageList = new SxColorPickerImageList (title, colorCaption, colourBinding, fullWindow, inPanel, listBounds);
    corvane::addRowImageList (*this, *imageList, name, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, "parent.width - 50 - 5, 10, left + 50, top + 50");
    setBoundsFromExpression (*slider, "5, 18, left + parent.width - 50 - 15, top + 34");
}

SxLabelImageListSliderWithColorPickerInImageList::~SxLabelImageListSliderWithColorPickerInImageList() { deleteAllChildren(); }

void SxLabelImageListSliderWithColorPickerInImageList::selectSecondImage (const juce::String& name)
{
    if (imageList != nullptr)
        imageList->selectByName (name);
}

void SxLabelImageListSliderWithColorPickerInImageList::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider }); }

void SxLabelImageListSliderWithColorPickerInImageList::update()
{
    if (imageList != nullptr)
        imageList->update();

    slider->refreshFromModel();
}

//==============================================================================
SxLabelImageListTwoSliders::SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, const SxImageListSource& source, const juce::String& title, bool fullWindow)
    : SxSlider (name, popupParent)
{
    // Returning here also skips the second slider, so secondSlider is null on a bare row as well
    // as the chooser and both labels.
    if (caption.isEmpty())
        return;

    setBoundsFromExpression (*this, "0, 0, left + parent.width - 5, top + 60");
    label = corvane::addRowCaption (*this, "SxLabelImageListTwoSlidersLabel", caption, 0, 5);
    secondaryLabel = corvane::addRowCaption (*this, "SxLabelImageListTwoSlidersLabelSecondary", secondaryCaption);
    // The caption was added without a position, so it is placed here, 9 px to the left of the
    // second slider: at 165 against 174 in a row 400 wide.
    setBoundsFromExpression (*secondaryLabel, "(parent.width / 2) - 30 - 5, 5, left + 190, top + 23");

    secondSlider = corvane::addExtraSlider (*this, name, popupParent);

    imageList = new GenericImageList (fullWindow, false, fillParent, false);
    corvane::addRowImageList (*this, *imageList, name, source, title, "parent.width - 50 - 1, 7, left + 50, top + 50");
    // Both sliders are half the row less 26 px wide and meet without a gap. In a row 400 wide they
    // cover 5 to 174 and 174 to 348, and the chooser begins at 349.
    setBoundsFromExpression (*slider, "5, 22, left + (parent.width / 2) - 26 - 5, top + 30");
    setBoundsFromExpression (*secondSlider, "(parent.width / 2) - 26, 22, left + (parent.width/2) - 26, top + 30");
}

SxLabelImageListTwoSliders::SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, const juce::String& packName, const juce::String& title, bool fullWindow)
    : SxLabelImageListTwoSliders (name, popupParent, caption, secondaryCaption, SxImageListSource::pack (packName), title, fullWindow)
{
}

SxLabelImageListTwoSliders::SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow)
    : SxLabelImageListTwoSliders (name, popupParent, caption, secondaryCaption, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, fullWindow)
{
}

SxLabelImageListTwoSliders::~SxLabelImageListTwoSliders() { deleteAllChildren(); }

void SxLabelImageListTwoSliders::selectImage (const juce::String& name)
{
    if (imageList != nullptr)
        imageList->selectByName (name);
}

// Passes on the address and not a value, so the field has to live as long as the slider uses it.
// On a bare row the call has no effect.
void SxLabelImageListTwoSliders::bindSecondSlider (float* field)
{
    if (secondSlider != nullptr)
        secondSlider->setValuePointer (field);
}

// These three calls pass secondSlider on without a test, so the helpers have to accept a null
// entry when the row has no caption.
void SxLabelImageListTwoSliders::addSliderListener (Layer* layer) { corvane::addLayerToSliders (layer, { slider, secondSlider }); }
void SxLabelImageListTwoSliders::setSliderEnabled (bool enabled) { corvane::setSlidersEnabled (enabled, { slider, secondSlider }); }
// Refreshes the sliders and leaves the chooser alone, unlike update() in the multi-selection and
// colour picker rows.
void SxLabelImageListTwoSliders::update() { corvane::refreshSliders ({ slider, secondSlider }); }
