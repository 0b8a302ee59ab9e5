#pragma once

#include "library/tools/decorations/SxFunItem.h"
#include "library/tools/placement/SxPlacementTool.h"

#include <functional>
#include <vector>

class SxFunStuffPlacementTool;

// The owner of the decorations the tool edits. The tool owns none of them, except
// that a clone it appends to the list becomes the owner's.
class SxFunStuffPlacementToolCallback
{
public:
    virtual ~SxFunStuffPlacementToolCallback() = default;

    // After every drag step (finished false) and at the end of a move, corner drag or
    // clone (finished true); previous is the placement at the press.
    virtual void itemChanged (SxFunStuffPlacementTool*, SxFunItem*, SxPlacement /*previous*/, const SxDirtyRect* /*region*/, bool /*finished*/) {}
    // Bottom first, drawn in list order.
    virtual std::vector<SxFunItem*>& getItems (SxFunStuffPlacementTool*) = 0;
    // The close button was clicked.
    virtual void deleteItem (SxFunItem*) {}
    virtual void itemSelected (SxFunStuffPlacementTool*, SxFunItem*) {}
    // The reset button was clicked.
    virtual void resetItem (SxFunItem*) {}
    // False: drag steps only repaint the view.
    virtual bool shouldRenderWhileDragging() { return true; }
    virtual void paintToolOverlay (SxFunStuffPlacementTool*, juce::Graphics&, SxToolDocument*) {}
};

// Places and edits decorations (pictures and speech bubbles): selects one, moves it,
// scales and turns it by its corners (or resizes it, with a separate turn handle),
// and shows the buttons of the selected one: close, edit or lock, clone and reset.
// Without an itemCallback it paints nothing and ignores the pointer.
class SxFunStuffPlacementTool : public SxPlacementTool
{
public:
    SxFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxFunStuffPlacementTool() override;

    // What a press grabbed.
    enum FunStuffMode
    {
        grabNothing = 0,
        grabMove = 1,
        grabCorner = 2,
        grabEdit = 10,
        grabClone = 11,
        grabReset = 12,
        grabLock = 20,
        grabClose = 666,
    };

    // Button kinds of getItemButtonPosition.
    enum ItemButton
    {
        closeItemButton = 0,
        editOrLockItemButton = 1,
        cloneItemButton = 2,
        resetItemButton = 4,
    };

    static constexpr float buttonOffset = 34.0f;

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseMove (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;
    void handleMouseEnter (const juce::MouseEvent&) override {}
    void handleMouseExit (const juce::MouseEvent&) override {}

    virtual void bringSelectedToFront();
    virtual void sendSelectedToBack();
    virtual void setSelectedItem (SxFunItem* item);

    void findSelectedItem();
    // In view pixels, weight 1.
    SxPathPoint getItemButtonPosition (SxFunItem* item, SxToolDocument* doc, float offset, int kind);
    // The top edge is at least 110 view pixels long.
    bool isWideEnoughForButtons (SxFunItem* item, SxToolDocument* doc);

    //==============================================================================
    SxFunItem* currentItem = nullptr;
    bool bringToFrontOnSelect = false;
    bool showHoverFrame = true;
    bool showAllFrames = true;
    SxFunItem* hoverItem = nullptr;
    bool paintWhileBusy = true;
    bool combinedCornerHandles = true;
    bool liveCommit = false;
    SxFunStuffPlacementToolCallback* itemCallback = nullptr;
    int draggedCorner = 0;
    bool gestureActive = false;
    SxPathPoint pointerImagePosition { 0.0f, 0.0f };
    float startDistance = 0.0f;
    float startOrientation = 0.0f;
    float startAngle = 0.0f;

protected:
    static bool hasButton (const SxFunItem* item, SxFunItem::ToolButton button) noexcept { return item->toolButtonFlags[button]; }
    // The owner still lists the item (a deletion or an undo may have dropped it).
    bool isListedItem (const SxFunItem* item);
    // The selected item's buttons, each 23 x 23 view pixels centred on its position.
    void drawButtonImage (juce::Graphics&, const char* name, SxPathPoint at);
    // The button of that kind in a row through anchor along the unit direction: close in
    // the middle, edit or lock before it, clone after it, as the item's buttons give;
    // reset at bottomMiddle.
    static SxPathPoint placeItemButton (const SxFunItem* item, SxPathPoint anchor, SxPathPoint direction, SxPathPoint bottomMiddle, float offset, int kind, bool wideEnough);

    using ItemFilter = std::function<bool (SxFunItem*)>;
    // The last unlocked item of the list that contains the picture point, else the last
    // locked one; only items the filter accepts (every item without one) count.
    static SxFunItem* findTopmostAt (const std::vector<SxFunItem*>& items, SxPathPoint p, const ItemFilter& accept = {});
    // Makes the topmost item at the picture point the remembered hover; when that
    // changes, repaints the old and the new one's bounds, united and grown by 5 x zoom.
    // An old hover the list no longer holds is not read.
    void moveHover (SxFunItem*& remembered, const std::vector<SxFunItem*>& items, SxPathPoint p, const ItemFilter& accept = {});

private:
    void pressItems (const juce::MouseEvent&, std::vector<SxFunItem*>& items);
    void selectByHit (std::vector<SxFunItem*>& items);
    void cloneCurrent (std::vector<SxFunItem*>& items);
    void moveSelected (bool toFront);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxFunStuffPlacementTool)
};
