#pragma once

#include "SxColorHistoryParts.h"
#include "widgets/SxComponent.h"

#include <memory>

class ColorHistoryAddon;
class SxColorButton;
class SxColourSelectorBase;
class SxLabelSliderPro;
class SxPopoverComboBox;
class SxSliderLookAndFeel;

// A 298 px colour panel: a colour selector, red, green and blue rows, the first
// fourteen colours of the history as chips, and buttons to add the colour to the
// history, remove it, and load or save a palette. It edits four model bytes alpha,
// red, green, blue and tells its listener when they change.
class SxColorSelectorPro : public SxComponent,
                           public juce::ChangeListener,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public ColorHistoryChangedCallback,
                           public SxPopoverComboBoxCallback,
                           public SxNamingDialogCallback,
                           public SxColorPaletteListCallback
{
public:
    // The three ints go to the selector (sections, edge gap, gap around the colour
    // space). A null colour edits a colour of the panel's own.
    SxColorSelectorPro (const juce::String& name, ColorHistoryAddon* history, SxControlChangedCallback* listener, juce::uint8* colour, int selectorFlags, int edgeGap, int colourSpaceGap);
    ~SxColorSelectorPro() override;

    // The palette replaces the history.
    virtual void setColors (std::vector<juce::uint32> colours);
    void showPaletteList();

    void update() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void itemChosen (SxPopoverComboBox* box, int index) override;
    void nameEntered (juce::String name, SxDialogPanelComponent* dialog) override;
    void paletteChosen (juce::String name, std::vector<juce::uint32> colours) override;

    ColorHistoryAddon* history;
    SxColourSelectorBase* selector = nullptr;
    SxControlChangedCallback* listener;
    juce::Array<SxColorButton*> chips;
    SxLabelSliderPro* redRow = nullptr;
    SxLabelSliderPro* greenRow = nullptr;
    SxLabelSliderPro* blueRow = nullptr;
    juce::Button* loadButton = nullptr;
    juce::Button* removeButton = nullptr;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    bool chipChosen = false;
    std::unique_ptr<SxPopoverComboBox> paletteMenu;

private:
    juce::Colour getColour() const;
    void setColour (juce::Colour c);
    void refreshChips();

    std::unique_ptr<SxSliderLookAndFeel> selectorLook;
    juce::uint8* colour;
    juce::uint8 ownColour[4] = { 255, 255, 255, 255 };
    corvane::PaletteNameQuestion nameQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorSelectorPro)
};

// What a history strip asks of its owner.
class ColorHistoryComponentOwner
{
public:
    virtual ~ColorHistoryComponentOwner() = default;
    virtual void addColorRequested() {}
    virtual void removeColorRequested() {}
    // colour: bytes alpha, red, green, blue.
    virtual void colorChosen (juce::uint32 /*colour*/) {}
};

// A 198 px strip of the history's first fourteen colours with add, remove and
// palette buttons; every action is its owner's.
class ColorHistoryComponent : public SxComponent,
                              public juce::Button::Listener,
                              public SxPopoverComboBoxCallback,
                              public SxNamingDialogCallback,
                              public ColorHistoryChangedCallback,
                              public SxColorPaletteListCallback
{
public:
    ColorHistoryComponent (const juce::String& name, ColorHistoryAddon* history, ColorHistoryComponentOwner* owner);
    ~ColorHistoryComponent() override;

    // The palette replaces the history.
    virtual void setColors (std::vector<juce::uint32> colours);
    virtual void showPaletteList();
    // Writes the history as the palette of that name.
    virtual void savePalette (juce::String name);

    void update() override;
    void buttonClicked (juce::Button*) override;
    void itemChosen (SxPopoverComboBox* box, int index) override;
    void nameEntered (juce::String name, SxDialogPanelComponent* dialog) override;
    void paletteChosen (juce::String name, std::vector<juce::uint32> colours) override;

    ColorHistoryAddon* history;
    ColorHistoryComponentOwner* owner;
    juce::Array<SxColorButton*> chips;
    juce::Button* loadButton = nullptr;
    juce::Button* removeButton = nullptr;
    std::unique_ptr<SxPopoverComboBox> paletteMenu;

private:
    corvane::ColorHistoryListening listening;
    corvane::PaletteNameQuestion nameQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorHistoryComponent)
};
