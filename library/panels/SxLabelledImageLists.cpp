/*
 * Lays out 60 px high rows that pair captions with one or two picture choosers. The public
 * constructors wrap a pack name or a picture table in an SxImageListSource and delegate to one
 * constructor per class, so each layout exists once. Those constructors create the choosers and
 * pass them to addRowImageList, which attaches, fills and places them. Two-chooser rows share
 * startDualRow for their left half and second caption, and differ in the second chooser. The rows
 * own their captions and choosers as child components, and the raw pointers in the members are for
 * access only.
 */
#include "SxLabelledImageLists.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxLabel.h"
#include "widgets/SxSliderRows.h"

using corvane::setBoundsFromExpression;

namespace corvane
{
// The list must be allocated with new, since the row takes it as a child and its destructor
// deletes the children.
void addRowImageList (juce::Component& row, GenericImageList& list, const juce::String& name, const SxImageListSource& source, const juce::String& title, const juce::String& bounds)
{
    // An empty name leaves the list with the name it gave itself, which the single colour-picker
    // row relies on.
    if (name.isNotEmpty())
        setComponentName (list, name);

    // Attached before the bounds are set, because the expressions refer to parent, which is the
    // row.
    row.addAndMakeVisible (list);
    source.applyTo (list);
    setUpRowImageList (list, title);
    setBoundsFromExpression (list, bounds);
}

} // namespace corvane

namespace
{
// Left, top, right, bottom: as wide as the parent and 60 px high. The owner may move the row, as
// the size hangs on its own left and top.
const char* const rowBounds = "0, 0, left + parent.width, top + 60";

juce::Label* addRightCaption (juce::Component& row, const juce::String& text)
{
    auto* label = corvane::addRowCaption (row, "SxLabelSliderLabel", text);
    label->setJustificationType (juce::Justification::centredRight);
    // In a row 400 px wide and 60 px high the caption covers 180 to 330 across and 25 to 48 down.
    // The chooser of the single rows starts at 345, which leaves a gap of 15.
    setBoundsFromExpression (*label, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");
    return label;
}

// The two captions of the dual rows; the first chooser follows the first
// caption's text, wherever that ends.
SxLabel* addDualCaption (juce::Component& row, const juce::String& text, bool first)
{
    auto* label = new SxLabel ("SxLabelSliderLabel", text);
    // Styled before startDualRow asks for the text width, so the width is that of the caption as
    // styled.
    corvane::styleRowCaption (*label);
    label->setJustificationType (first ? juce::Justification::centredLeft : juce::Justification::centredRight);
    row.addAndMakeVisible (label);
    // In a row 400 px wide the first caption covers 2 to 192 and the second 270 to 338. The first
    // is left-aligned so that its text ends where the chooser's position expects it; the second is
    // right-aligned towards its own chooser.
    setBoundsFromExpression (*label, first ? "2, (parent.height / 2) - 5, left + 190, top + 23" : "parent.width - 50 - 80, (parent.height / 2) - 5, left + 68, top + 23");
    return label;
}

// The dual rows' first caption and chooser and their second caption.
struct DualRowStart
{
    SxLabel* label;
    GenericImageList* imageList;
    SxLabel* secondLabel;
};

// Builds the parts in the order first caption, first chooser, second caption. The chooser comes
// after its caption because it is placed by the caption's text width. The second chooser is left
// to the caller, as its type and name differ between the rows.
DualRowStart startDualRow (juce::Component& row, const juce::String& name, const juce::String& caption, const SxImageListSource& source, const juce::String& title, const juce::String& secondCaption, bool fullWindow, bool inPanel, const juce::String& listBounds)
{
    setBoundsFromExpression (row, rowBounds);
    auto* label = addDualCaption (row, caption, true);
    auto* list = new GenericImageList (fullWindow, inPanel, listBounds, false);
    // A text 80 px wide puts the chooser at 100 to 150. That is still inside the caption's 190 px
    // box, so the chooser is added later to lie in front of it. The width is put into the
    // expression as a number, so a later change of the caption's text does not move the chooser.
    corvane::addRowImageList (row, *list, name, source, title, juce::String::formatted ("%d + 20, 10, left + 50, top + 50", label->getTextWidth()));
    // The braces are evaluated from left to right, and the second caption is created only here,
    // after the first chooser.
    return { label, list, addDualCaption (row, secondCaption, false) };
}
} // namespace

//==============================================================================
SxLabelImageList::SxLabelImageList (const juce::String& name, const juce::String& caption, const SxImageListSource& source, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame)
    : SxComponent ({})
{
    setBoundsFromExpression (*this, rowBounds);
    label = addRightCaption (*this, caption);

    imageList = new GenericImageList (fullWindow, inPanel, listBounds, false);
    // Both flags are set before addRowImageList gives the list its pictures.
    imageList->showNumbers = numberBadges;
    imageList->showSelectionBorder = selectionFrame;
    // The chooser covers the last 55 to 5 px of the width and reaches from 10 to 60, the bottom
    // edge of the row.
    corvane::addRowImageList (*this, *imageList, name, source, title, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

// An empty pack name makes applyTo fall back to the memory source, here with a count of 0 and null
// tables, so the row gets a chooser without pictures.
SxLabelImageList::SxLabelImageList (const juce::String& name, const juce::String& caption, const juce::String& packName, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame)
    : SxLabelImageList (name, caption, SxImageListSource::pack (packName), title, fullWindow, inPanel, listBounds, numberBadges, selectionFrame)
{
}

// Just the pointers are kept in the source, not copies of the arrays, and count has to match the
// length of all three.
SxLabelImageList::SxLabelImageList (const juce::String& name, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame)
    : SxLabelImageList (name, caption, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, fullWindow, inPanel, listBounds, numberBadges, selectionFrame)
{
}

// Deletes the caption and the chooser; label and imageList must not be deleted anywhere else.
SxLabelImageList::~SxLabelImageList() { deleteAllChildren(); }

// Passed on unchecked: an index out of range or an unknown name is left to the chooser to deal
// with.
void SxLabelImageList::selectImageAt (int index) { imageList->selectIndex (index); }
void SxLabelImageList::selectImage (const juce::String& name) { imageList->selectByName (name); }

//==============================================================================
SxLabelImageListWithColorPickerInImageList::SxLabelImageListWithColorPickerInImageList (const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, const SxImageListSource& source, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxComponent ({})
{
    setBoundsFromExpression (*this, rowBounds);
    label = addRightCaption (*this, caption);

    // The binding is handed on as a pointer, so the colour it points to has to stay valid as long
    // as the chooser may use it.
    imageList = new SxColorPickerImageList (title, colorCaption, colourBinding, fullWindow, inPanel, listBounds);
    // The empty name means that the chooser is not renamed, unlike in the plain row above.
    corvane::addRowImageList (*this, *imageList, {}, source, title, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

// The first string is accepted but not used, so a chooser in this row cannot be found by it.
SxLabelImageListWithColorPickerInImageList::SxLabelImageListWithColorPickerInImageList (const juce::String&, const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, const juce::String& packName, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxLabelImageListWithColorPickerInImageList (caption, colorCaption, colourBinding, SxImageListSource::pack (packName), title, fullWindow, inPanel, listBounds)
{
}

// As with the pack version, the first string has no effect; the four table arguments take the
// place of the pack name.
SxLabelImageListWithColorPickerInImageList::SxLabelImageListWithColorPickerInImageList (const juce::String&, const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxLabelImageListWithColorPickerInImageList (caption, colorCaption, colourBinding, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, fullWindow, inPanel, listBounds)
{
}

SxLabelImageListWithColorPickerInImageList::~SxLabelImageListWithColorPickerInImageList() { deleteAllChildren(); }

void SxLabelImageListWithColorPickerInImageList::setColorPickerShowsAlpha (bool show)
{
    // The picker exists only while the list is open. A call made while it is closed does nothing
    // and is not remembered, so it has to be made after each opening.
    if (imageList->colorPicker != nullptr && imageList->colorPicker->picker != nullptr)
        imageList->colorPicker->picker->setShowAlpha (show);
}

void SxLabelImageListWithColorPickerInImageList::selectImageAt (int index) { imageList->selectIndex (index); }
void SxLabelImageListWithColorPickerInImageList::selectImage (const juce::String& name) { imageList->selectByName (name); }

//==============================================================================
SxLabelDualImageList::SxLabelDualImageList (const juce::String& name, const juce::String& caption, const SxImageListSource& source, const juce::String& title, const juce::String& secondCaption, const SxImageListSource& secondSource, const juce::String& secondTitle, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxComponent ({})
{
    // The start of the row is complete when this returns; what remains is to keep its pointers and
    // add the second chooser.
    const auto start = startDualRow (*this, name, caption, source, title, secondCaption, fullWindow, inPanel, listBounds);
    label = start.label;
    imageList = start.imageList;
    secondLabel = start.secondLabel;

    // Uses the same window, panel and bounds settings as the first chooser, so both open in the
    // same way.
    secondImageList = new GenericImageList (fullWindow, inPanel, listBounds, false);
    // Named after the first title: owners telling the two apart give them different titles.
    corvane::addRowImageList (*this, *secondImageList, title, secondSource, secondTitle, "parent.width - 50 - 1, 10, left + 50, top + 50");
}

// The two packs are independent: one may be empty while the other fills its chooser.
SxLabelDualImageList::SxLabelDualImageList (const juce::String& name, const juce::String& caption, const juce::String& packName, const juce::String& title, const juce::String& secondCaption, const juce::String& secondPackName, const juce::String& secondTitle, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxLabelDualImageList (name, caption, SxImageListSource::pack (packName), title, secondCaption, SxImageListSource::pack (secondPackName), secondTitle, fullWindow, inPanel, listBounds)
{
}

// Each table has its own count, so the two choosers may offer different numbers of pictures.
SxLabelDualImageList::SxLabelDualImageList (const juce::String& name, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, const juce::String& secondCaption, int secondImageCount, const void** secondImageData, const char** secondImageNames, const int* secondImageSizes, const juce::String& secondTitle, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxLabelDualImageList (name, caption, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, secondCaption, SxImageListSource::table (secondImageCount, secondImageData, secondImageNames, secondImageSizes), secondTitle, fullWindow, inPanel, listBounds)
{
}

SxLabelDualImageList::~SxLabelDualImageList() { deleteAllChildren(); }

// Each setter reaches one chooser only; selecting in one leaves the other as it is.
void SxLabelDualImageList::selectImage (const juce::String& name) { imageList->selectByName (name); }
void SxLabelDualImageList::selectSecondImage (const juce::String& name) { secondImageList->selectByName (name); }

//==============================================================================
SxMobileLabelDualImageListColorPicker::SxMobileLabelDualImageListColorPicker (const juce::String& name, const juce::String& caption, const SxImageListSource& source, const juce::String& title, const juce::String& secondCaption, const SxImageListSource& secondSource, const juce::String& secondTitle, const juce::String& colorCaption, juce::uint32* colourBinding, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxComponent ({})
{
    const auto start = startDualRow (*this, name, caption, source, title, secondCaption, fullWindow, inPanel, listBounds);
    label = start.label;
    imageList = start.imageList;
    secondLabel = start.secondLabel;

    // Only the second chooser carries the colour chip; the first one is a plain list from
    // startDualRow.
    secondImageList = new SxColorPickerImageList (secondTitle, colorCaption, colourBinding, fullWindow, inPanel, listBounds);
    // Here the second chooser is named after its own title, not after the first title as in
    // SxLabelDualImageList, so code that looks it up by name must use secondTitle. In a row 400 px
    // wide it covers 345 to 395, which leaves 7 px after the second caption.
    corvane::addRowImageList (*this, *secondImageList, secondTitle, secondSource, secondTitle, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

// Both pack names become sources here, and the colour binding passes through unchanged to the
// second chooser.
SxMobileLabelDualImageListColorPicker::SxMobileLabelDualImageListColorPicker (const juce::String& name, const juce::String& caption, const juce::String& packName, const juce::String& title, const juce::String& secondCaption, const juce::String& secondPackName, const juce::String& secondTitle, const juce::String& colorCaption, juce::uint32* colourBinding, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxMobileLabelDualImageListColorPicker (name, caption, SxImageListSource::pack (packName), title, secondCaption, SxImageListSource::pack (secondPackName), secondTitle, colorCaption, colourBinding, fullWindow, inPanel, listBounds)
{
}

SxMobileLabelDualImageListColorPicker::SxMobileLabelDualImageListColorPicker (const juce::String& name, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, const juce::String& secondCaption, int secondImageCount, const void** secondImageData, const char** secondImageNames, const int* secondImageSizes, const juce::String& secondTitle, const juce::String& colorCaption, juce::uint32* colourBinding, bool fullWindow, bool inPanel, const juce::String& listBounds)
    : SxMobileLabelDualImageListColorPicker (name, caption, SxImageListSource::table (imageCount, imageData, imageNames, imageSizes), title, secondCaption, SxImageListSource::table (secondImageCount, secondImageData, secondImageNames, secondImageSizes), secondTitle, colorCaption, colourBinding, fullWindow, inPanel, listBounds)
{
}

// Also frees the second chooser. The colour picker is not handled here, as it belongs to the
// opened list.
SxMobileLabelDualImageListColorPicker::~SxMobileLabelDualImageListColorPicker() { deleteAllChildren(); }

void SxMobileLabelDualImageListColorPicker::selectImage (const juce::String& name) { imageList->selectByName (name); }
void SxMobileLabelDualImageListColorPicker::selectSecondImage (const juce::String& name) { secondImageList->selectByName (name); }

// Refreshes the colour chip alone; the selections of the two choosers are not touched. With the
// second list closed there is no chip, and the call does nothing.
void SxMobileLabelDualImageListColorPicker::update()
{
    if (secondImageList->colorPicker != nullptr)
        secondImageList->colorPicker->update();
}
