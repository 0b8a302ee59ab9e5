#pragma once

#include "library/tools/placement/SxFunStuffPlacementTool.h"
#include "presets/LayersPanel.h"

#include <vector>

class Layer;
class LayerManager;

// The decoration tool of the multi-layer configuration: every decoration lives in a
// layer of its own, a layer of the stack that also implements
// SxFunStuffPlacementToolCallback. Selecting decorations selects their layers in the
// layers panel; several selected move, scale and turn together in a group frame;
// arrow keys nudge the selection and commit a second after the keys rest. Without a
// layers panel (or layer manager) it finds no decorations and does nothing.
class SxLayerFunStuffPlacementTool : public SxFunStuffPlacementTool,
                                     public LayerChangedDelegate
{
public:
    SxLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxLayerFunStuffPlacementTool() override;

    static constexpr int lockButton = 103;
    static constexpr int resetButton = 104;

    // Sets the panel and registers the tool for its selection changes.
    void setLayersPanel (LayerController* panel);

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    bool handleKeyPress (const juce::KeyPress&) override;
    bool handleKeyStateChange (bool keyDown) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseMove (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;
    void handleMouseEnter (const juce::MouseEvent&) override { repaintTarget(); }
    void handleMouseExit (const juce::MouseEvent&) override { repaintTarget(); }
    bool hitTest (SxPathPoint picturePoint) override;
    // The stacking order is the layers' order.
    void bringSelectedToFront() override {}
    void sendSelectedToBack() override {}
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;
    // The layers panel's selection changed.
    void selectedLayerChanged (Layer*) override;

    using SxFunStuffPlacementTool::getItemButtonPosition;
    using SxFunStuffPlacementTool::isWideEnoughForButtons;
    using SxPlacementTool::hitTest;

    virtual SxPathPoint getItemButtonPosition (SxFunItem* item, float offset, int kind);
    virtual bool isWideEnoughForButtons (SxFunItem* item);
    // All zero for an empty list.
    virtual SxDirtyRect getItemsBounds (std::vector<SxFunItem*> items);
    virtual Layer* getLayerOfItem (SxFunItem* item);
    virtual SxFunStuffPlacementToolCallback* getCallbackOfItem (SxFunItem* item);
    virtual bool isItemLayerSelected (SxFunItem* item);
    // Bottom layer first, each layer's list in order.
    virtual std::vector<SxFunItem*> getAllItems();
    virtual Layer* findLayerOfItem (SxFunItem* item);
    virtual void drawItemFrame (juce::Graphics&, const SxPixelRect& area, SxPlacement& placement, bool withHandles, bool withSideHandles, bool locked, float alpha);
    // Null clears the selection; add toggles the item's layer.
    virtual void selectItem (SxFunItem* item, bool add);
    virtual void deleteSelectedItems();
    virtual void resetSelectedItems();
    virtual void commitSelectedItems (bool notify);
    virtual void notifySingleSelection();
    virtual void commitNudge (bool notify);
    std::vector<SxFunItem*> getSelectedItems();

    //==============================================================================
    SxFunItem* editedItem = nullptr;
    LayerManager* layerManager = nullptr;
    // Reads as null once the panel is gone.
    juce::Component::SafePointer<LayerController> layersPanel;
    bool framesForUnselected = false;
    bool hoverFrameForUnselected = true;
    SxFunItem* hoveredItem = nullptr;
    bool drawWhileBusy = true;
    std::vector<SxPlacement> dragSnapshot;
    bool keyNudging = false;
    int keyNudgeCount = 0;
    std::vector<SxPlacement> nudgeSnapshot;
    std::vector<SxFunItem*> nudgedItems;
    int axisLock = 0;
    SxPlacement groupPlacement;
    SxPlacement groupAtPress;
    bool twoFingerGesture = false;
    SxPathPoint pointerPicturePosition { 0.0f, 0.0f };
    SxPathPoint bandAnchor { 0.0f, 0.0f };
    float dragStartDistance = 0.0f;
    float dragStartOrientation = 0.0f;
    float dragStartAngle = 0.0f;

private:
    std::vector<std::pair<Layer*, SxFunStuffPlacementToolCallback*>> decorationLayers();
    void rebuildGroupFrame();
    void showSelectionState();
    bool isVisibleItem (SxFunItem* item);
    // Forgets remembered decorations that no layer lists any more.
    void forgetGoneItems();
    void pressSingle (SxFunItem* item, bool& toHit);
    void pressGroup (bool& toHit);
    void selectByHit (bool ctrl);
    void dragOne (const juce::MouseEvent&, SxFunItem* item);
    void dragGroup (const juce::MouseEvent&, const std::vector<SxFunItem*>& selection);
    void renderOrRepaint (const SxDirtyRect& region);
    float marginFor (const std::vector<SxFunItem*>& items) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayerFunStuffPlacementTool)
};
