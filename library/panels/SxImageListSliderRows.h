#pragma once

#include "SxImageListVariants.h"
#include "widgets/SxSlider.h"

class Layer;

// 60 px slider rows with one or two small thumbnail choosers beside the slider.
// Choices reach the owner through each chooser's own callback. Rows whose
// caption is empty are bare sliders; their operations on the missing chooser
// or second slider do nothing.

// A slider and two choosers; it is built whole even without a caption.
class SxLabelDualImageListSlider : public SxSlider,
                                   public SxColorPickerCallback
{
public:
    SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& packName, const juce::String& title, const juce::String& secondPackName, const juce::String& secondTitle, bool fullWindow);
    SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, int secondImageCount, const void** secondImageData, const char** secondImageNames, const int* secondImageSizes, const juce::String& secondTitle, bool fullWindow);
    ~SxLabelDualImageListSlider() override;

    virtual void selectImage (const juce::String& name);
    virtual void selectSecondImage (const juce::String& name);
    void addSliderListener (Layer* layer);

    GenericImageList* imageList;
    GenericImageList* secondImageList;
    juce::Label* label;

private:
    SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const SxImageListSource& source, const juce::String& title, const SxImageListSource& secondSource, const juce::String& secondTitle, bool fullWindow);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelDualImageListSlider)
};

// A slider and a chooser in which several items can be selected.
class SxLabelMultiSelectionImageListSlider : public SxSlider
{
public:
    SxLabelMultiSelectionImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds, bool numberBadges, bool selectionFrame);
    ~SxLabelMultiSelectionImageListSlider() override;

    virtual void selectImage (const juce::String& name);
    void addSliderListener (Layer* layer);
    void update() override;

    MultiSelectionImageList* imageList = nullptr;
    juce::Label* label = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelMultiSelectionImageListSlider)
};

// A slider and a chooser whose opened list holds a colour chip. Its items are
// selected through selectSecondImage; selectImage does nothing.
class SxLabelImageListSliderWithColorPickerInImageList : public SxSlider
{
public:
    SxLabelImageListSliderWithColorPickerInImageList (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& colorCaption, juce::uint32* colourBinding, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow, bool inPanel, const juce::String& listBounds);
    ~SxLabelImageListSliderWithColorPickerInImageList() override;

    virtual void selectImage (const juce::String&) {}
    virtual void selectSecondImage (const juce::String& name);
    void addSliderListener (Layer* layer);
    void update() override;

    SxColorPickerImageList* imageList = nullptr;
    juce::Label* label = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelImageListSliderWithColorPickerInImageList)
};

// Two sliders and a chooser.
class SxLabelImageListTwoSliders : public SxSlider
{
public:
    SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, const juce::String& packName, const juce::String& title, bool fullWindow);
    SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, int imageCount, const void** imageData, const char** imageNames, const int* imageSizes, const juce::String& title, bool fullWindow);
    ~SxLabelImageListTwoSliders() override;

    virtual void selectImage (const juce::String& name);
    void bindSecondSlider (float* field);
    void addSliderListener (Layer* layer);
    void setSliderEnabled (bool enabled) override;
    void update() override;

    GenericImageList* imageList = nullptr;
    SxSliderBase* secondSlider = nullptr;
    juce::Label* label = nullptr;
    juce::Label* secondaryLabel = nullptr;

private:
    SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondaryCaption, const SxImageListSource& source, const juce::String& title, bool fullWindow);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelImageListTwoSliders)
};
