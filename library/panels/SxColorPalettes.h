#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxComponent.h"

#include <functional>
#include <vector>

class ColorHistoryAddon;
class SxPanelComponent;
class SxScroller;

// Saved colour palettes: each a pair of files in the palette folder, the name
// with ".zpl" (the colours as a property list) and with ".jpg" (a 200 x 200
// picture of them, the palette's tile). Colours are four bytes alpha, red, green,
// blue in memory order.
namespace corvane
{
// "ColorPalettes" in the product's folder of the user's settings.
juce::File getColorPaletteFolder();

// The palette file a typed name stands for: a name with an extension has it
// replaced by ".zpl". Empty, ".", "..", a name with a separator, or one that would
// lead outside the folder gives an invalid File.
juce::File getColorPaletteFile (const juce::String& name);

// The colours of a palette file: "totalColors" of them (27 when absent, at most
// ColorHistoryAddon::maximumProjectColors), each channel 255 when its key is
// missing. A missing, oversized or unreadable file gives none.
std::vector<juce::uint32> readColorPalette (const juce::File& file);

// The most a palette file may hold to be read.
constexpr juce::int64 maximumColorPaletteFileBytes = 1 << 20;

// Writes both files of a palette (the colours of the history) through temporary
// files in the folder that then replace the old ones; false when either could not be
// written, leaving the old pair as it was.
bool writeColorPaletteFiles (const juce::File& paletteFile, const ColorHistoryAddon& history);

enum class PaletteSaveResult
{
    written,
    cancelled, // the user kept the existing palette
    refused, // the name cannot be a palette file
    failed
};

// Saves the history's colours as the palette of that name. An existing palette is
// replaced only after the user agrees; done hears the outcome (at once, or once the
// question is answered). The colours are those of the moment of the call.
void saveColorPalette (const juce::String& name, const ColorHistoryAddon& history, std::function<void (PaletteSaveResult)> done = {});

} // namespace corvane

// The saved palettes as picture tiles with their names, in a panel that slides in
// over the main component from its right edge. A tile reports its palette and
// closes the list; the cross on a tile deletes that palette and keeps the list
// open. The list is modal while open and deletes itself after closing: openers
// create it with new, call showList and keep no pointer.
class SxColorPaletteList : public SxComponent,
                           public juce::Button::Listener,
                           public juce::MultiTimer
{
public:
    SxColorPaletteList();
    ~SxColorPaletteList() override;

    virtual juce::Array<juce::File> listPalettes();
    virtual void loadPalettes();
    virtual std::vector<juce::uint32> readPalette (const juce::File& file);
    virtual void deletePalette (int index);
    // A callback that is a component is told only while it exists.
    virtual void showList (SxColorPaletteListCallback* callback);
    virtual void rebuildTiles();
    virtual void buildTiles();

    void closeList();
    bool isClosing() const noexcept { return closing; }

    void buttonClicked (juce::Button*) override;
    void inputAttemptWhenModalElsewhere() override;
    void timerCallback (int timerId) override;

    static constexpr int slideInTimerId = 50, deleteTimerId = 200, rebuildTimerId = 300;

    std::vector<std::vector<juce::uint32>> palettes;
    juce::StringArray names;
    juce::StringArray paths;
    EaseComponentAnimator animator;
    SxPanelComponent* panel = nullptr;
    SxComponent* inside = nullptr;
    SxScroller* scroller = nullptr;
    int tileSize = 0;
    int savedScrollY = 0;
    juce::Array<juce::Component*> tileButtons;
    juce::Array<juce::Component*> deleteButtons;

private:
    SxColorPaletteListCallback* getCallback() const;

    SxColorPaletteListCallback* callback = nullptr;
    juce::Component::SafePointer<juce::Component> callbackComponent;
    bool callbackIsComponent = false;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorPaletteList)
};
