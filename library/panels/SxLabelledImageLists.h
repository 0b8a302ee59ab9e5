#pragma once

#include "SxImageListVariants.h"

class SxLabel;

// 60 px rows pairing captions with small thumbnail choosers. Choices reach the
// owner through each chooser's own callback; the rows pass nothing on.

// A right-aligned caption and a chooser at the right.
class SxLabelImageList : public SxComponent
{
public:
    SxLabelImageList (const juce::String& name, const juce::String& caption, const juce::String& packName, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame);
    SxLabelImageList (const juce::String& name, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame);
    ~SxLabelImageList() override;

    virtual void selectImageAt (int index);
    virtual void selectImage (const juce::String& name);

    GenericImageList* imageList;
    juce::Label* label;

private:
    SxLabelImageList (const juce::String& name, const juce::String& caption, const SxImageListSource& source, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelImageList)
};

// A right-aligned caption and a chooser whose opened list holds a colour chip
// bound to the colour given. The chooser keeps its default name.
class SxLabelImageListWithColorPickerInImageList : public SxComponent
{
public:
    SxLabelImageListWithColorPickerInImageList (const juce::String& name, const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, const juce::String& packName, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds);
    SxLabelImageListWithColorPickerInImageList (const juce::String& name, const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds);
    ~SxLabelImageListWithColorPickerInImageList() override;

    // Shows or hides the chip's alpha control; nothing while the list is not built.
    virtual void setColorPickerShowsAlpha (bool show);
    virtual void selectImageAt (int index);
    virtual void selectImage (const juce::String& name);

    SxColorPickerImageList* imageList;
    juce::Label* label;

private:
    SxLabelImageListWithColorPickerInImageList (const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, const SxImageListSource& source, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelImageListWithColorPickerInImageList)
};

// Two captions, each followed by a chooser. The second chooser is named after
// the first one's title.
class SxLabelDualImageList : public SxComponent
{
public:
    SxLabelDualImageList (const juce::String& name, const juce::String& caption, const juce::String& packName, const juce::String& title, const juce::String& secondCaption, const juce::String& secondPackName, const juce::String& secondTitle, bool fullWindow, bool inPanel, const juce::String& listBounds);
    SxLabelDualImageList (const juce::String& name, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, const juce::String& secondCaption, int secondImageCount, const void** secondImageData, const char** secondImageNames, const int* secondImageSizes, const juce::String& secondTitle, bool fullWindow, bool inPanel, const juce::String& listBounds);
    ~SxLabelDualImageList() override;

    virtual void selectImage (const juce::String& name);
    virtual void selectSecondImage (const juce::String& name);

    GenericImageList* imageList;
    GenericImageList* secondImageList;
    SxLabel* label;
    SxLabel* secondLabel;

private:
    SxLabelDualImageList (const juce::String& name, const juce::String& caption, const SxImageListSource& source, const juce::String& title, const juce::String& secondCaption, const SxImageListSource& secondSource, const juce::String& secondTitle, bool fullWindow, bool inPanel, const juce::String& listBounds);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelDualImageList)
};

// Two captions, a chooser after the first and, at the right, a chooser whose
// opened list holds a colour chip. The second chooser is named secondTitle.
class SxMobileLabelDualImageListColorPicker : public SxComponent
{
public:
    SxMobileLabelDualImageListColorPicker (const juce::String& name, const juce::String& caption, const juce::String& packName, const juce::String& title, const juce::String& secondCaption, const juce::String& secondPackName, const juce::String& secondTitle, const juce::String& colorCaption, juce::uint32* colourBinding, bool fullWindow, bool inPanel, const juce::String& listBounds);
    SxMobileLabelDualImageListColorPicker (const juce::String& name, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, const juce::String& secondCaption, int secondImageCount, const void** secondImageData, const char** secondImageNames, const int* secondImageSizes, const juce::String& secondTitle, const juce::String& colorCaption, juce::uint32* colourBinding, bool fullWindow, bool inPanel, const juce::String& listBounds);
    ~SxMobileLabelDualImageListColorPicker() override;

    virtual void selectImage (const juce::String& name);
    virtual void selectSecondImage (const juce::String& name);

    // The second chooser's chip shows the model colour again, while it exists.
    void update() override;

    GenericImageList* imageList;
    SxColorPickerImageList* secondImageList;
    SxLabel* label;
    SxLabel* secondLabel;

private:
    SxMobileLabelDualImageListColorPicker (const juce::String& name, const juce::String& caption, const SxImageListSource& source, const juce::String& title, const juce::String& secondCaption, const SxImageListSource& secondSource, const juce::String& secondTitle, const juce::String& colorCaption, juce::uint32* colourBinding, bool fullWindow, bool inPanel, const juce::String& listBounds);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMobileLabelDualImageListColorPicker)
};

namespace corvane
{
// A chooser of a labelled row: named (when a name is given), added to the row,
// given its items, set up as the rows' small chooser and placed.
void addRowImageList (juce::Component& row, GenericImageList& list, const juce::String& name, const SxImageListSource& source, const juce::String& title, const juce::String& bounds);

} // namespace corvane
