#pragma once

#include "widgets/GenericImageList.h"

class SxLabelColorPicker;

// Where a row's chooser takes its items from: a content pack, or a table of
// encoded pictures compiled into the program (the tables must outlive the list).
struct SxImageListSource
{
    static SxImageListSource pack (const juce::String& packName) { return { packName, 0, nullptr, nullptr, nullptr }; }
    static SxImageListSource table (int count, const void** data, const char** names, const int* sizes) { return { {}, count, data, names, sizes }; }

    void applyTo (GenericImageList& list) const
    {
        if (data == nullptr && packName.isNotEmpty())
            list.setPackSource (packName);
        else
            list.setMemorySource (count, data, names, sizes);
    }

    juce::String packName;
    int count;
    const void** data;
    const char** names;
    const int* sizes;
};

// A touch-sized strip of thumbnails from a table of encoded pictures in memory.
// Opened, it is a band across the bottom of the main component whose flattened
// tiles run in rows from left to right and scroll sideways; it opens and closes
// without sliding.
class SxHorizontalMobileImageList : public GenericImageList
{
public:
    // The name is not used; the list keeps "ImageListMainComponent". Non-zero
    // values open the band over the whole main component (fullWindow) and keep
    // the strip in a panel of its own for a call-out (inPanel).
    SxHorizontalMobileImageList (const juce::String& name, juce::uint32 fullWindow = 0, juce::uint32 inPanel = 0);

    void slideOut() override;
    void buildImageList (bool withoutThumbnails = false) override;
    void buttonClicked (juce::Button*) override;

    // Space around the tiles.
    static constexpr int spacing = 15;

protected:
    void showOnMainButton (int index) override;

private:
    juce::Image itemImage (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxHorizontalMobileImageList)
};

// A chooser whose opened list also holds a captioned colour chip bound to a
// four-byte model colour (bytes alpha, red, green, blue), and which reports the
// current choice also when it is dismissed (350 ms later) or cancelled.
class SxColorPickerImageList : public GenericImageList
{
public:
    // The name is not used.
    SxColorPickerImageList (const juce::String& name, const juce::String& colorCaption, juce::uint32* colourBinding, bool fullWindow, bool inPanel, const juce::String& bounds);

    void closeList() override;
    void buildImageList (bool withoutThumbnails = false) override;
    void removeImageList() override;
    void buttonClicked (juce::Button*) override;
    void controlChanged (juce::Component* source) override;

    juce::uint32* colourBinding;
    juce::String colorCaption;
    // Present while the opened list exists, which owns it.
    SxLabelColorPicker* colorPicker = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorPickerImageList)
};

// A chooser in which a click on a thumbnail adds its item's name to the set of
// selected names, or takes it out again; such a click neither closes the list
// nor tells anybody. It has no auto-close box.
class MultiSelectionImageList : public GenericImageList
{
public:
    // The name is not used.
    MultiSelectionImageList (const juce::String& name, bool fullWindow, bool inPanel, const juce::String& bounds);

    void buildImageList (bool withoutThumbnails = false) override;
    void buttonClicked (juce::Button*) override;

    // In the order of selecting, without duplicates; kept across rebuilds.
    juce::StringArray selectedNames;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSelectionImageList)
};
