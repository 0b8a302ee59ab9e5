#pragma once

#include "presets/LayerRows.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxPopoverComboBox.h"

#include <memory>
#include <vector>

class Layer;
class LayerCallback;
class LayerControllerDelegate;
class LayerManager;
class SxScroller;

class LayerChangedDelegate
{
public:
    virtual ~LayerChangedDelegate() = default;
    virtual void selectedLayerChanged (Layer*) {}
};

// The "LAYERS" panel of the multi-layer configuration: one row per effect layer of
// the stack, the topmost at the top. Rows are selected (Ctrl toggles), renamed,
// hidden, added, duplicated, removed and dragged to re-stack the layers. The
// selection lives in the layers, never here.
class LayerController : public SxColorComponent,
                        public juce::Button::Listener,
                        public SxControlChangedCallback,
                        public juce::MultiTimer,
                        public SxPopoverComboBoxCallback
{
public:
    // A negative limit means no limit.
    explicit LayerController (int maxLayers);
    ~LayerController() override;

    enum TimerIds
    {
        longPressTimerId = 100,
        fadeInTimerId = 150,
        restackRenderTimerId = 1000,
    };

    static constexpr int nothingMoved = 1000;

    virtual LayerItem* getSelectedRow() const;
    // Index -1 adds after the selected layer; any other appends.
    virtual LayerItem* addLayerRow (Layer* layer, int index);
    virtual void selectAllLayers();
    virtual void deselectAll();
    virtual void selectRowForLayer (Layer* layer, bool toggle);
    virtual void selectRow (LayerItem* row, bool toggle, bool keepScroll);
    virtual void removeRow (LayerItem* row);
    virtual void removeRowAt (unsigned int index);
    virtual void removeRowForLayer (Layer* layer);
    virtual void layoutRowsAnimated();
    virtual LayerItem* findRowForLayer (Layer* layer) const;
    virtual void updateAddButton();
    // The row slot nearest to the row's place (e is unused beyond the row's own place).
    virtual int findDropIndex (LayerItem* row, const juce::MouseEvent& e) const;
    virtual void addLayerChangedDelegate (LayerChangedDelegate* delegateToAdd);
    virtual void removeLayerChangedDelegate (LayerChangedDelegate* delegateToRemove);
    virtual void scrollToSelectedRow();
    virtual void rebuildRows();
    virtual void buildPanel();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void update() override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void controlChanged (juce::Component* source) override;
    void timerCallback (int timerId) override;
    void itemChosen (SxPopoverComboBox* box, int index) override;

    // The rows in stack order (element 0 the lowest effect layer).
    const std::vector<LayerItem*>& getRows() const noexcept { return rows; }
    SxPopoverComboBox* getAddChoices() const noexcept { return addChoices.get(); }
    SxPopoverComboBox* getDuplicateChoices() const noexcept { return duplicateChoices.get(); }

    EaseComponentAnimator animator;
    juce::Component* dragHeader = nullptr;
    LayerControllerDelegate* delegate = nullptr;
    const int maxLayerCount;
    LayerManager* layerManager = nullptr;
    // The main component's side: whether a picture is open, undo steps.
    LayerCallback* layerCallback = nullptr;
    std::vector<LayerItem*> rows;
    std::vector<LayerChangedDelegate*> layerChangedDelegates;
    SxCallOutBoxHolder subLayerPopup;
    // Made but never shown.
    std::unique_ptr<juce::ImageButton> addSubLayerButton;
    juce::ImageButton* addLayerButton = nullptr;
    bool dragging = false;
    bool dragArmed = false;
    int lastDragY = 0;
    LayerItem* pressedRow = nullptr;
    int lowestChangedIndex = -1;
    juce::ImageButton* duplicateLayerButton = nullptr;
    juce::ImageButton* removeLayerButton = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* rowContainer = nullptr;

private:
    bool hasPicture() const;
    bool belowLimit() const;
    void tellDelegates (Layer* layer);
    void settingsChanged();
    LayerItem* makeRow (Layer* layer, const juce::String& bounds);
    int indexOfRow (const LayerItem* row) const;
    void moveRows (int newIndex, const std::vector<LayerItem*>& set, LayerItem* pressed);
    void restackSelection (LayerItem* pressed);
    void restackLayersInRowOrder();
    void showSubLayerChooser();
    void subLayerChosen (juce::Component* source);
    void duplicateSelectedLayer();
    void removeSelectedRows();

    std::unique_ptr<SxPopoverComboBox> addChoices, duplicateChoices;
    std::unique_ptr<SxComponent> subLayerChooser;
    juce::Point<int> pressPoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerController)
};
