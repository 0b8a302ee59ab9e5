#pragma once

#include "SxColorHistoryParts.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxComponent.h"

class ColorHistoryAddon;
class SxColorButton;
class SxImageComponent;
class SxLabel;

// A 200 px colour row for tool panels: a caption, a colour chip with its selector,
// and the colour history as 27 chips with buttons to add and remove the current
// colour, load and save palettes and reset the history. It edits four model bytes
// alpha, red, green, blue and tells its listener when the colour or the shown
// palette changes.
class SxLabelColorPickerWithColorHistory : public SxComponent,
                                           public juce::Button::Listener,
                                           public SxColorPickerCallback,
                                           public ColorHistoryChangedCallback,
                                           public SxNamingDialogCallback,
                                           public SxColorPaletteListCallback,
                                           public SxColourSelectorDelegate
{
public:
    // unused is not read; dialogPicker shows the chip's selector in a dialog. A
    // null colour edits a colour of the row's own.
    SxLabelColorPickerWithColorHistory (const juce::String& name, const juce::String& caption, ColorHistoryAddon* history, juce::uint8* colour, int unused, bool dialogPicker);
    ~SxLabelColorPickerWithColorHistory() override;

    virtual void showPaletteList();
    // Writes the history as the palette of that name; the label names it once written.
    virtual void savePalette (const juce::String& name);
    void setColorPointer (juce::uint8* colour);
    void refreshChips();

    void update() override;
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void buttonClicked (juce::Button*) override;
    void colorHistoryChanged (std::vector<juce::uint32> colours) override;
    void nameEntered (juce::String name, SxDialogPanelComponent* dialog) override;
    void paletteChosen (juce::String name, std::vector<juce::uint32> colours) override;
    void colourSelectorFinished() override;

    static constexpr const char* paletteLabelPrefix = "Color Palette : ";

    EaseComponentAnimator animator;
    SxControlChangedCallback* listener = nullptr;
    ColorHistoryAddon* history;
    juce::Array<SxColorButton*> chips;
    juce::Button* removeButton = nullptr;
    SxImageComponent* marker = nullptr;
    SxComponent* chipContainer = nullptr;
    SxLabel* paletteLabel = nullptr;
    SxColorPicker* picker = nullptr;

private:
    juce::uint32 getColour() const;
    void setColour (juce::uint32 colour);
    void tellListener();
    void markChip (int index);
    void hideMarker();

    juce::uint8* colour;
    juce::uint8 ownColour[4] = { 255, 0, 0, 0 };
    corvane::ColorHistoryListening listening;
    corvane::PaletteNameQuestion nameQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelColorPickerWithColorHistory)
};

// The brush's footprint at the document's zoom, for the pro brush-size slider's
// pop-up. It adds itself to the main component until its user moves it.
class SxBrushSizeComponent : public SxComponent
{
public:
    explicit SxBrushSizeComponent (int size);

    // The owner repaints.
    virtual void setBrushSize (int size) { brushSize = size; }
    void paint (juce::Graphics&) override;

    int brushSize;
};
