#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ColorComponent;
class PresetSegmentController;

// Told when the user picks a tile that was not selected.
class PresetSegmentControllerCallback
{
public:
    virtual void tileChosen (int /*index*/, PresetSegmentController* /*row*/, juce::Button* /*tile*/) {}

protected:
    ~PresetSegmentControllerCallback() = default;
};

// A row of equal-width image tiles with a caption each, one of them selected. The
// tile images are drawn at twice the screen resolution, so a tile is half as wide
// as its image. The selected tile shows its selected image in every state and
// takes no clicks until another tile is selected.
class PresetSegmentController : public juce::Component,
                                public juce::Button::Listener
{
public:
    explicit PresetSegmentController (bool centred);
    ~PresetSegmentController() override;

    // The first tile fixes the tile width; every tile takes the row's current height.
    void addTile (const juce::Image& normal, const juce::Image& over, const juce::Image& selected, const juce::String& caption);
    // Lays the added tiles out and selects tile 0; called once.
    void buildTiles();
    // An index outside the tiles leaves no tile selected.
    void selectTile (int index);

    int getTileWidth() const noexcept { return tileWidth; }
    int getTileHeight() const noexcept { return tileHeight; }
    int getNumTiles() const noexcept { return tiles.size(); }
    juce::ImageButton* getTile (int index) const { return tiles[index]; }
    const juce::StringArray& getCaptions() const noexcept { return captions; }
    // -1 while none is selected.
    int getSelectedIndex() const noexcept { return tiles.indexOf (selected); }
    bool acceptsTileClicks() const noexcept { return clicksEnabled; }

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override {}

    juce::Colour selectedCaptionColour { 0xffffffff };
    juce::Colour unselectedCaptionColour { 0xff484848 };
    PresetSegmentControllerCallback* callback = nullptr;

    static constexpr const char* captionId = "SxTiledButtonsLabel";

protected:
    // The owner disables the row while the main controls are disabled.
    void enablementChanged() override;

private:
    void setTileImages (juce::ImageButton& tile, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    void colourCaption (juce::ImageButton& tile, juce::Colour colour);

    bool centred;
    int tileWidth = 0, tileHeight = 0;
    juce::Array<juce::ImageButton*> tiles;
    juce::StringArray captions;
    juce::ImageButton* selected = nullptr;
    juce::Image selectedNormal, selectedOver, selectedDown;
    // Holds the laid-out tiles. A scroller that shows this row deletes it with its
    // content's children, before this row.
    juce::Component::SafePointer<ColorComponent> container;
    bool clicksEnabled = true;
    bool laidOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSegmentController)
};
