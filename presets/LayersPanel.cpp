/*
 * Shows the layer stack as a scrolling list of rows and keeps rows, stack and selection in step
 * while layers are added, copied, removed, selected or dragged. The rows vector runs from bottom
 * to top and is laid out in reverse; rows[i] stands for layer i + 1 of the manager, whose layer 0
 * has no row. update builds the fixed controls once and then makes all rows anew from the manager,
 * so row pointers do not survive it. A drag runs through mouseDown, mouseDrag and mouseUp, with
 * timers for the long press and the delayed render. Edits end with a call to settingsChanged.
 */
#include "LayersPanel.h"

#include "effects/Layer.h"
#include "effects/LayerCallbacks.h"
#include "effects/LayerFactory.h"
#include "effects/LayerManager.h"
#include "framework_changes/RelativeLayout.h"
#include "presets/Confirm.h"
#include "presets/LayerControllerDelegate.h"
#include "presets/PanelLayouts.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using corvane::setBoundsFromExpression;

namespace
{
// The picture with what it draws moved to its middle across.
juce::Image centredAcross (const juce::Image& picture)
{
    // Finds the first and last column holding a pixel that is not fully transparent.
    int first = picture.getWidth(), last = -1;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y).getAlpha() > 0)
            {
                first = std::min (first, x);
                last = std::max (last, x);
            }

    // Half the difference between the right and left margins. In a picture 70 wide with marks from
    // column 10 to 39, (70 - 50) / 2 shifts them by 10, leaving 20 empty columns on both sides.
    const int shift = (picture.getWidth() - (first + last + 1)) / 2;
    // An entirely transparent picture leaves last at -1, below first, and is returned unchanged.
    if (last < first || shift == 0)
        return picture;

    // Copies of a juce::Image share their pixels, so the shifted picture is drawn into a new one
    // and the source stays as it was.
    juce::Image moved (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
    juce::Graphics g (moved);
    g.drawImageAt (picture, shift, 0);
    return moved;
}

// The name matters beyond debugging: controlChanged decides by it what a click does. With add
// false the button has no parent, so the caller has to own it.
juce::ImageButton* makeToolButton (juce::Component& panel, juce::Button::Listener* listener, const juce::String& name, const juce::String& normal, const juce::String& pressed, bool keepProportions, const juce::String& bounds, const juce::String& tooltip, bool add, bool centreMark = false)
{
    auto* button = new juce::ImageButton (name);
    auto up = corvane::getInterfaceImageOrStandIn (normal, 70, 88, juce::Colour (0xff5a5a5a), corvane::StandIn::rounded);
    auto down = corvane::getInterfaceImageOrStandIn (pressed, 70, 88, juce::Colour (0xff3a3a3a), corvane::StandIn::rounded);
    if (centreMark)
    {
        up = centredAcross (up);
        down = centredAcross (down);
    }
    const auto clear = juce::Colours::transparentBlack;
    button->setImages (false, true, keepProportions, up, 1.0f, clear, up, 1.0f, clear, down, 1.0f, clear, 0.0f);
    button->addListener (listener);
    button->setTooltip (tooltip);
    if (add)
        panel.addAndMakeVisible (button);
    setBoundsFromExpression (*button, bounds);
    return button;
}

// A row across the full width: y 42 and height 41 give "0, 42, left + parent.width, top + 41".
juce::String heightExpression (int y, int height)
{
    return "0, " + juce::String (y) + ", left + parent.width, top + " + juce::String (height);
}

// The row a press landed on: the owner of a name plate, else a row itself.
LayerItem* rowUnder (juce::Component* component)
{
    // Looks at the component and its direct parent only. A press on the name label finds the
    // plate, one on the eye or the slider finds the row, while one inside an open name editor lies
    // deeper and gives null, so editing text does not start a drag.
    if (component == nullptr)
        return nullptr;

    auto* parent = component->getParentComponent();
    if (auto* plate = dynamic_cast<LayerCenterItem*> (parent))
        return plate->row;
    if (auto* plate = dynamic_cast<LayerCenterItem*> (component))
        return plate->row;
    if (auto* row = dynamic_cast<LayerItem*> (parent))
        return row;
    return dynamic_cast<LayerItem*> (component);
}
} // namespace

//==============================================================================
LayerController::LayerController (int maxLayers) : maxLayerCount (maxLayers)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setColour (corvane::argbBytesFromColour (juce::Colour (0xff414141)));
}

// The popups report back to this panel, so they go before its parts are taken down, and animations
// stop before the rows they move are deleted.
LayerController::~LayerController()
{
    animator.cancelAllAnimations (false);
    subLayerPopup.reset();
    addChoices.reset();
    duplicateChoices.reset();
    pressedRow = nullptr;
    corvane::forgetLayoutsBelow (*this);
    deleteAllChildren();
}

// The mouse handlers and controlChanged ask this first, so the panel ignores clicks while no
// source picture is loaded.
bool LayerController::hasPicture() const
{
    return layerCallback != nullptr && layerCallback->getSourceImage() != nullptr;
}

// A negative limit means none. The rows are counted, not the manager's layers, which are one more:
// with a limit of 5, four rows still allow another and five do not.
bool LayerController::belowLimit() const
{
    return maxLayerCount < 0 || (int) rows.size() < maxLayerCount;
}

// The list is walked in place, so a delegate must not add or remove itself from within this call.
void LayerController::tellDelegates (Layer* layer)
{
    for (auto* each : layerChangedDelegates)
        each->selectedLayerChanged (layer);
}

void LayerController::settingsChanged()
{
    if (layerCallback != nullptr)
        layerCallback->layerSettingsChanged();
}

// Covers full rows only; null, a sub-row or a row already taken out gives -1.
int LayerController::indexOfRow (const LayerItem* row) const
{
    const auto it = std::find (rows.begin(), rows.end(), row);
    return it != rows.end() ? (int) (it - rows.begin()) : -1;
}

// Makes a row but does not enter it in rows; the caller does that at the right index. A layer may
// supply its own kind of row, and null from it means the plain one. Owner and bounds come before
// buildRow, which needs both.
LayerItem* LayerController::makeRow (Layer* layer, const juce::String& bounds)
{
    auto* row = layer->createLayerItem();
    if (row == nullptr)
        row = new LayerItem (layer);

    row->owner = this;
    row->setName ("Layer" + juce::String ((int) rows.size() - 1));
    setBoundsFromExpression (*row, bounds);
    rowContainer->addAndMakeVisible (row);
    row->buildRow();
    return row;
}

//==============================================================================
void LayerController::buildPanel()
{
    auto* titleBar = new SxColorComponent();
    // The bounds of the background and the scroller below refer to this ID as titleBar.bottom.
    titleBar->setComponentID ("titleBar");
    titleBar->setColour (corvane::argbBytesFromColour (juce::Colour (0xff414141)));
    setBoundsFromExpression (*titleBar, "0,0,parent.width,30");

    auto* title = new SxLabel ({}, {});
    title->setFont (juce::Font (15.0f, juce::Font::plain));
    title->setJustificationType (juce::Justification::centredLeft);
    title->setColour (juce::Label::textColourId, juce::Colours::white);
    title->setText ("LAYERS", juce::dontSendNotification);

    // Made without being added to the panel, hence held by a smart pointer, while the other tool
    // buttons are deleted along with the panel's children.
    addSubLayerButton.reset (makeToolButton (*this, this, "addSubLayerButton", "tool_M_layer_fx", "tool_M_layer_fx_down", false, "parent.width - 150, -6, left + 35, top + 44", {}, false));

    // Added ahead of the three buttons below, so that they are drawn over the bar.
    addAndMakeVisible (titleBar);
    addAndMakeVisible (title);
    setBoundsFromExpression (*title, "4, 1, 95, top + 30");

    // The three buttons are 35 wide and stand side by side, measured from the right edge: in a
    // panel 250 wide they start at 135, 170 and 205.
    addLayerButton = makeToolButton (*this, this, "addLayerButton", "tool_M_add", "tool_M_add_down", false, "parent.width - 115, -6, left + 35, top + 44", "Add a layer using one of the included layer styles", true);
    // The picture's minus sits left of its middle, where the colour panels' remove button
    // shows it; here it is centred on the button.
    removeLayerButton = makeToolButton (*this, this, "removeLayerButton", "tool_M_delete", "tool_M_delete_down", true, "parent.width - 80, -6, left + 35, top + 44", "Delete the selected layer", true, true);
    duplicateLayerButton = makeToolButton (*this, this, "duplicateLayerButton", "tool_M_layer_duplicate", "tool_M_layer_duplicate_down", true, "parent.width - 45, -6, left + 35, top + 44", "Duplicate the chosen layer or reset layers to default", true);

    auto* background = new SxColorComponent();
    background->setName ("layerColorComponent");
    background->setColour (corvane::argbBytesFromColour (juce::Colour (0xff4d4d4d)));
    addAndMakeVisible (background);
    setBoundsFromExpression (*background, "1, titleBar.bottom, parent.width-1, parent.height-1");

    rowContainer = new SxComponent ("layerContainer");
    rowContainer->setComponentID ("layerContainer");
    // The height is provisional; rebuildRows fits it to the rows.
    rowContainer->setSize (getWidth(), 1000);

    scroller = new SxScroller ("ImageListScroller");
    scroller->horizontal = false;
    // Listening to nested children too brings every press on a row, its name or its eye to this
    // panel's mouse handlers. The event's component is then the child, which is why the handlers
    // convert the coordinates.
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (rowContainer, true);
    addAndMakeVisible (scroller);
    setBoundsFromExpression (*scroller, "1, titleBar.bottom, parent.width-1, parent.height-1");
}

// scroller is the last thing buildPanel makes, so it tells whether the panel has been built.
void LayerController::update()
{
    if (scroller == nullptr)
        buildPanel();
    rebuildRows();
}

// Deletes every row and makes new ones from the manager's layers; no LayerItem pointer may be kept
// across this call.
void LayerController::rebuildRows()
{
    pressedRow = nullptr;
    if (rowContainer != nullptr)
    {
        // The animator still knows the rows about to be deleted, so it has to let go of them
        // first.
        animator.cancelAllAnimations (false);
        corvane::forgetLayoutsBelow (*rowContainer);
        rowContainer->deleteAllChildren();
    }
    // The drag header was a child of the container and is gone already; clearing the pointer keeps
    // the next mouseDown from deleting it again.
    dragHeader = nullptr;
    rows.clear();

    if (layerManager == nullptr || scroller == nullptr)
        return;

    int y = 0;
    const int count = layerManager->getNumLayers();
    // Runs from the top layer down, so y grows along the list. With four layers in the manager it
    // makes rows for 3, 2 and 1; layer 0 gets none, and with fewer than two layers the loop does
    // not run.
    for (int i = count - 2; i >= 0; --i)
    {
        auto* layer = layerManager->getLayer (i + 1);
        auto* row = layer->createLayerItem();
        if (row == nullptr)
            row = new LayerItem (layer);
        row->owner = this;
        row->setName ("Layer" + juce::String (i));
        setBoundsFromExpression (*row, heightExpression (y, row->getTotalHeight()));
        rowContainer->addAndMakeVisible (row);
        row->buildRow();
        row->update();
        rows.push_back (row);
        // One pixel stays free between rows: three plain rows of 41 start at 0, 42 and 84.
        y += row->getTotalHeight() + 1;
    }
    // Made from top to bottom, but the rest of the panel expects rows[0] to be the lowest.
    std::reverse (rows.begin(), rows.end());

    // Rows that fit let the container fill the scroller, so the free space below them belongs to
    // it too; otherwise it gets the height of the rows and scrolls.
    if (y < scroller->getHeight())
    {
        setBoundsFromExpression (*rowContainer, "0, 0, left + parent.width, top + parent.height");
    }
    else
    {
        // A layout left from a shorter list would pull the container back to its parent's height.
        rowContainer->setPositioner (nullptr);
        rowContainer->setSize (getWidth(), y);
    }

    if (removeLayerButton != nullptr)
    {
        bool allPinned = true, anySelected = false;
        for (auto* row : rows)
        {
            if (row->layer->isSelected())
            {
                anySelected = true;
                allPinned = allPinned && row->pinned;
            }
        }
        // Disabled only when everything selected is pinned; with nothing selected, or one
        // removable row among the pinned ones, it stays enabled.
        removeLayerButton->setEnabled (! anySelected || ! allPinned);
    }

    if (count >= 2)
        scrollToSelectedRow();
    else
        scroller->setViewPosition (0, 0);
}

// Fits the container to the rows by the same rule as rebuildRows. It is also called directly after
// rows were added or removed, and it may run before buildPanel has made the scroller.
void LayerController::resized()
{
    if (scroller == nullptr)
        return;

    int total = 0;
    for (auto* row : rows)
        total += row->getTotalHeight() + 1;

    if (total < scroller->getHeight())
    {
        setBoundsFromExpression (*rowContainer, "0, 0, left + parent.width, top + parent.height");
    }
    else
    {
        rowContainer->setPositioner (nullptr);
        rowContainer->setSize (scroller->getWidth(), total);
    }
}

//==============================================================================
LayerItem* LayerController::getSelectedRow() const
{
    // Goes up from the lowest row and looks at its sub-rows before the row itself, so a selected
    // sub-row wins over its parent. Callers that need a full row check parentRow.
    for (auto* row : rows)
    {
        for (auto* sub : row->subRows)
            if (sub->layer->isSelected())
                return sub;

        if (row->layer->isSelected())
            return row;
    }
    return nullptr;
}

// Searches full rows only; a sub-layer gives null, so it can be neither selected nor removed
// through the methods that take a layer.
LayerItem* LayerController::findRowForLayer (Layer* layer) const
{
    for (auto* row : rows)
        if (row->layer == layer)
            return row;
    return nullptr;
}

// An index of -1 puts the new layer next to the selected one; every other value puts it on top.
// Afterwards the new row is the only one selected.
LayerItem* LayerController::addLayerRow (Layer* layer, int index)
{
    if (layer == nullptr || layerManager == nullptr || rowContainer == nullptr)
        return nullptr;

    auto* row = makeRow (layer, heightExpression (1, LayerItem::rowHeight));
    // The row starts transparent at a provisional place; layoutRowsAnimated moves it into its slot
    // and its timer then fades it in.
    row->setAlpha (0.0f);

    if (index == -1)
    {
        LayerItem* selected = nullptr;
        for (auto* each : rows)
        {
            if (each->layer->isSelected())
            {
                selected = each;
                break;
            }
        }

        layerManager->addLayer (layer);

        // rows has to mirror the stack. With rows A, B, C and B selected, the new row goes between
        // B and C, which shows it just above B; without a selection it goes on top.
        if (selected != nullptr)
        {
            setBoundsFromExpression (*row, heightExpression (selected->getY(), LayerItem::rowHeight));
            rows.insert (rows.begin() + indexOfRow (selected) + 1, row);
        }
        else
        {
            rows.push_back (row);
        }
    }
    else
    {
        layerManager->appendLayer (layer);
        rows.push_back (row);
    }

    // The lowest row is brought forward last, so each row lies over the one above it while they
    // slide.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        (*it)->toFront (false);

    layoutRowsAnimated();
    selectRow (row, false, false);
    resized();
    // selectRow returns early when the manager already has this layer as its sole selection, so
    // the delegates are told here in any case.
    tellDelegates (layer);

    if (! belowLimit() && addLayerButton != nullptr)
        addLayerButton->setEnabled (false);

    settingsChanged();
    return row;
}

// Without a limit the button is left alone, as it is while one of the three tool buttons has not
// been made.
void LayerController::updateAddButton()
{
    if (maxLayerCount >= 0 && addLayerButton != nullptr && duplicateLayerButton != nullptr && removeLayerButton != nullptr)
        addLayerButton->setEnabled ((int) rows.size() < maxLayerCount);
}

void LayerController::addLayerChangedDelegate (LayerChangedDelegate* delegateToAdd)
{
    // Removing it first keeps a delegate that is added twice from being told twice.
    removeLayerChangedDelegate (delegateToAdd);
    layerChangedDelegates.push_back (delegateToAdd);
}

void LayerController::removeLayerChangedDelegate (LayerChangedDelegate* delegateToRemove)
{
    const auto it = std::find (layerChangedDelegates.begin(), layerChangedDelegates.end(), delegateToRemove);
    if (it != layerChangedDelegates.end())
        layerChangedDelegates.erase (it);
}

//==============================================================================
void LayerController::selectAllLayers()
{
    if (layerManager == nullptr)
        return;

    for (auto* row : rows)
    {
        // false keeps the layers selected before, so the selection grows row by row.
        layerManager->selectLayer (row->layer, false);
        // With several layers selected there is no single one whose controls could be shown, hence
        // null.
        if (delegate != nullptr)
            delegate->layerSelected (nullptr);
        row->update();
    }

    if (! rows.empty())
        tellDelegates (rows.front()->layer);
}

void LayerController::deselectAll()
{
    selectRowForLayer (nullptr, false);
}

void LayerController::selectRowForLayer (Layer* layer, bool toggle)
{
    // Null clears the selection, while a layer without a row of its own changes nothing.
    if (layer == nullptr)
        selectRow (nullptr, toggle, false);
    else if (auto* row = findRowForLayer (layer))
        selectRow (row, toggle, false);
}

// All selecting goes through here. Without toggle the row becomes the only selected one, with
// toggle it joins or leaves the selection, and null clears it. The manager is changed first, then
// the delegate shows the controls, and only then do the rows redraw, because their update reads
// the state from the layers.
void LayerController::selectRow (LayerItem* row, bool toggle, bool keepScroll)
{
    if (layerManager == nullptr)
        return;

    const auto updateRows = [this]
    {
        for (auto* each : rows)
            each->update();
    };

    if (row == nullptr)
    {
        layerManager->selectLayer (nullptr, true);
        if (delegate != nullptr)
            delegate->layerSelected (nullptr);
        updateRows();
        return;
    }

    auto* layer = row->layer;

    if (! toggle)
    {
        const auto selected = layerManager->getSelectedLayers();
        // Selecting the sole selected layer again stops here, so its controls are not built anew
        // and the list does not scroll.
        if (selected.size() == 1 && selected.front() == layer)
            return;

        layerManager->selectLayer (layer, true);
        if (delegate != nullptr)
            delegate->layerSelected (layer);
        updateRows();
        // A pinned layer cannot be deleted, so the button goes off with it.
        if (removeLayerButton != nullptr)
            removeLayerButton->setEnabled (! row->pinned);
    }
    else
    {
        if (layer->isSelected())
            layerManager->deselectLayers (layer, false);
        else
            layerManager->selectLayer (layer, false);

        const auto selected = layerManager->getSelectedLayers();
        // Controls are shown only for exactly one selected layer. With A and B selected, taking B
        // out leaves A, whose controls appear; adding a third gives null.
        if (delegate != nullptr)
            delegate->layerSelected (selected.size() == 1 ? (layer->isSelected() ? layer : selected.front()) : nullptr);
        updateRows();
    }

    tellDelegates (layer);
    if (! keepScroll)
        scrollToSelectedRow();
}

// Uses the lowest selected full row and scrolls only when its centre is out of view.
void LayerController::scrollToSelectedRow()
{
    if (scroller == nullptr)
        return;

    int centre = 0, height = 0;
    for (auto* row : rows)
    {
        if (row->layer->isSelected())
        {
            height = row->getHeight();
            centre = row->getY() + height / 2;
            break;
        }
    }

    const int top = scroller->getViewPositionY();
    // Puts the row's lower edge at half the panel's height: centre 500, height 41 and a panel of
    // 400 give 500 + 20 - 200 = 320.
    if (centre < top || centre > top + scroller->getViewHeight())
        scroller->setViewPosition (0, centre + height / 2 - getHeight() / 2);
}

//==============================================================================
void LayerController::removeRow (LayerItem* row)
{
    // Removes one row together with its layer, selects a neighbour and rebuilds the list. Other
    // row pointers are invalid afterwards as well, so it must not be called in a loop over rows.
    if (row == nullptr || layerManager == nullptr)
        return;

    if (row == pressedRow)
        pressedRow = nullptr;

    if (auto* parent = row->parentRow)
    {
        auto& subs = parent->subRows;
        const auto it = std::find (subs.begin(), subs.end(), row);
        if (it == subs.end())
            return;

        const auto index = (int) (it - subs.begin());
        subs.erase (it);
        // The sub-row that moves up into the gap is selected: of three, removing index 1 selects
        // index 1 again and removing index 2 selects the new last one. Without any left, the
        // parent is selected.
        if (subs.empty())
            selectRow (parent, false, false);
        else
            selectRow (subs[(size_t) std::min (index, (int) subs.size() - 1)], false, false);

        // The layer is remembered because the row is deleted first. Once taken out of its parent
        // nothing else owns it, so it is deleted here.
        auto* subLayer = row->layer;
        parent->layer->removeSubLayer (subLayer);
        delete row;
        delete subLayer;

        if (layerManager->findLayer (parent->layer) < layerManager->getNumLayers() - 1)
            layerManager->invalidateFrom (parent->layer, true);
    }
    else
    {
        const int p = indexOfRow (row);
        if (p < 0)
            return;

        auto* layer = row->layer;
        // The controls of the layer go before the layer.
        if (layer->isSelected() && delegate != nullptr)
            delegate->layerSelected (nullptr);
        // From removeLayer on the layer is not touched again; the row is only taken off the list
        // and deleted.
        layer->releaseUI();
        layerManager->removeLayer (layer);
        rows.erase (rows.begin() + p);
        delete row;

        // Selects the row below the removed one: of four rows, removing index 2 selects index 1.
        // Removing the lowest selects the new lowest.
        if (rows.empty())
            selectRow (nullptr, false, false);
        else
            selectRow (rows[(size_t) juce::jlimit (0, (int) rows.size() - 1, p - 1)], false, false);

        layerManager->notifyChanged (nullptr);
    }

    update();
    tellDelegates (nullptr);
}

void LayerController::removeRowAt (unsigned int index)
{
    if (index < rows.size())
        removeRow (rows[index]);
}

void LayerController::removeRowForLayer (Layer* layer)
{
    if (layer != nullptr)
        if (auto* row = findRowForLayer (layer))
            removeRow (row);
}

// A selected sub-row takes precedence: only the first one found is removed and the full rows stay.
// Otherwise all selected rows go, except the pinned ones.
void LayerController::removeSelectedRows()
{
    LayerItem* selectedSub = nullptr;
    for (auto* row : rows)
        for (auto* sub : row->subRows)
            if (selectedSub == nullptr && sub->layer->isSelected())
                selectedSub = sub;

    if (selectedSub != nullptr)
    {
        removeRow (selectedSub);
    }
    else
    {
        // Collected beforehand, because rows shrinks while the chosen ones are deleted.
        std::vector<LayerItem*> chosen;
        for (auto* row : rows)
            if (row->layer->isSelected() && ! row->pinned)
                chosen.push_back (row);

        if (chosen.size() == 1)
        {
            removeRow (chosen.front());
        }
        else if (chosen.size() > 1)
        {
            if (delegate != nullptr)
                delegate->layerSelected (nullptr);

            // removeRow would rebuild the list after the first row and leave the remaining
            // pointers dangling, so the same steps are done here and update runs once at the end.
            for (auto* row : chosen)
            {
                if (row == pressedRow)
                    pressedRow = nullptr;
                row->layer->releaseUI();
                layerManager->removeLayer (row->layer);
                rows.erase (rows.begin() + indexOfRow (row));
                delete row;
            }

            // The topmost remaining row becomes the selection.
            selectRow (rows.empty() ? nullptr : rows.back(), false, false);
            layerManager->notifyChanged (nullptr);
            update();
            tellDelegates (nullptr);
        }
    }

    resized();
    if (maxLayerCount >= 0 && belowLimit() && addLayerButton != nullptr)
        addLayerButton->setEnabled (true);
    settingsChanged();
}

//==============================================================================
void LayerController::layoutRowsAnimated()
{
    int y = 0;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;
        row->layoutSubRowsAnimated();
        // A relative layout would put the row back while the animation moves it.
        row->setPositioner (nullptr);
        const int height = row->getTotalHeight();
        animator.animateComponent (row, { 0, y, row->getWidth(), height }, row->getAlpha(), 150, false, 0.5, 0.5, 0);
        y += height + 1;
    }
    startTimer (fadeInTimerId, 175);
}

// Finds the slot whose centre is nearest to the middle of the dragged row. Three rows of 41 have
// slot centres 21, 63 and 105; a row dragged to y 50 has its middle at 70 and gets the second slot
// from the top, index 1. Null gives -1.
int LayerController::findDropIndex (LayerItem* row, const juce::MouseEvent&) const
{
    float best = 10000.0f;
    int result = indexOfRow (row);
    if (row == nullptr)
        return result;

    int slotTop = 0;
    const int rowCentre = row->getY() + row->getHeight() / 2;
    for (int i = (int) rows.size() - 1; i >= 0; --i)
    {
        const int total = rows[(size_t) i]->getTotalHeight();
        const int slotCentre = slotTop + 1 + total / 2;
        const auto distance = (float) std::abs (slotCentre - rowCentre);
        // Equal distances keep the topmost slot.
        if (distance < best)
        {
            best = distance;
            result = i;
        }
        slotTop += total + 1;
    }
    return result;
}

// Takes the rows being dragged and the one under the mouse. A single row moves to newIndex;
// several are gathered into a block around the pressed row, and newIndex is then not used.
void LayerController::moveRows (int newIndex, const std::vector<LayerItem*>& set, LayerItem* pressed)
{
    if (set.size() == 1)
    {
        auto* row = set.front();
        const int oldIndex = indexOfRow (row);
        if (oldIndex < 0 || newIndex == oldIndex || newIndex < 0 || newIndex >= (int) rows.size())
            return;

        // newIndex counts after the removal: moving A in A, B, C to 2 gives B, C, A.
        rows.erase (rows.begin() + oldIndex);
        rows.insert (rows.begin() + newIndex, row);
        layerManager->detachLayer (row->layer);
        // The stack is changed to match: the layer goes below that of the row now above it, or on
        // top when there is none.
        if (newIndex < (int) rows.size() - 1)
            layerManager->insertLayerBefore (row->layer, rows[(size_t) newIndex + 1]->layer);
        else
            layerManager->appendLayer (row->layer);

        int y = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        {
            auto* each = *it;
            const int height = each->getTotalHeight();
            // The dragged row follows the mouse; only the others slide into their slots.
            if (each != row)
                animator.animateComponent (each, { 0, y, each->getWidth(), height }, 1.0f, 150, false, 0.5, 0.5, 0);
            y += height + 1;
        }
        return;
    }

    // The block is laid out relative to the ID draggingLayer, so exactly one row may carry it.
    for (auto* row : rows)
        row->setComponentID ({});
    pressed->setComponentID ("draggingLayer");
    restackSelection (pressed);

    int selectedAbove = 0;
    for (auto it = rows.rbegin(); it != rows.rend() && *it != pressed; ++it)
        if ((*it)->layer->isSelected())
            ++selectedAbove;

    // Distance from the pressed row up to the top of the block. With a pressed row of 41 and two
    // selected rows above it this is 84, so the first stands 84 above it and the next 42.
    int offset = (pressed->getTotalHeight() + 1) * selectedAbove;
    int below = 0;
    bool pastPressed = false;
    int y = 0;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;
        const int height = row->getTotalHeight();

        if (row == pressed)
        {
            pastPressed = true;
        }
        else if (! row->layer->isSelected())
        {
            animator.animateComponent (row, { 0, y, row->getWidth(), height }, 1.0f, 150, false, 0.5, 0.5, 0);
        }
        else if (! pastPressed)
        {
            // Selected rows follow the dragged one as a block.
            setBoundsFromExpression (*row, "0, draggingLayer.top - " + juce::String (offset) + ", left + parent.width, top + " + juce::String (height));
            offset -= height + 1;
        }
        else
        {
            // Grows before use, so with rows of 41 the first selected row under the pressed one
            // stands 42 below its top.
            below += height + 1;
            setBoundsFromExpression (*row, "0, draggingLayer.top + " + juce::String (below) + ", left + parent.width, top + " + juce::String (height));
        }
        y += height + 1;
    }
}

// Reorders rows so that the selected ones stand together at the place the block was dragged to,
// then restacks the layers. Both groups keep their own order.
void LayerController::restackSelection (LayerItem* pressed)
{
    std::vector<LayerItem*> display (rows.rbegin(), rows.rend());

    int above = 0, topHeight = 0;
    for (auto* row : display)
    {
        if (row == pressed)
            break;
        if (row->layer->isSelected())
        {
            if (above == 0)
                topHeight = row->getTotalHeight();
            ++above;
        }
    }

    // The place of the block's top edge, worked out from the pressed row and the number of
    // selected rows above it.
    const int groupTop = pressed->getY() - above * topHeight;
    const int h = std::max (1, pressed->getTotalHeight());
    // Counts how many unselected rows stay above the block, in heights of the pressed row. Pressed
    // at y 100 with one selected row above and all 41 high, the top is 59 and (20 + 59) / 41 gives
    // 1. The lower bound on h avoids a division by zero.
    const int slot = (int) ((float) (h / 2 + groupTop) / (float) h);

    std::vector<LayerItem*> unselected, selected, order;
    for (auto* row : display)
        (row->layer->isSelected() || row == pressed ? selected : unselected).push_back (row);

    // Dragging past either end gives a slot outside the list, which is held to the nearest end.
    const auto split = (size_t) juce::jlimit (0, (int) unselected.size(), slot);
    order.insert (order.end(), unselected.begin(), unselected.begin() + (std::ptrdiff_t) split);
    order.insert (order.end(), selected.begin(), selected.end());
    order.insert (order.end(), unselected.begin() + (std::ptrdiff_t) split, unselected.end());

    // order runs from top to bottom, while rows runs the other way.
    rows.assign (order.rbegin(), order.rend());
    restackLayersInRowOrder();
}

// Rebuilds the stack from rows, lowest first. The rows still point to the layers, so clearing must
// leave those alive.
void LayerController::restackLayersInRowOrder()
{
    layerManager->clearLayers (false, false);
    for (auto* row : rows)
        layerManager->appendLayer (row->layer);
}

//==============================================================================
void LayerController::mouseDown (const juce::MouseEvent& e)
{
    delete std::exchange (dragHeader, nullptr);
    if (! hasPicture() || rowContainer == nullptr)
        return;

    // nothingMoved has to lie above every row index: later steps only lower this value, and
    // mouseUp renders only when it has dropped.
    lowestChangedIndex = nothingMoved;
    auto* row = rowUnder (e.eventComponent);
    dragging = false;

    // Only full rows that are not pinned can be dragged; a press on anything else leaves
    // pressedRow empty, and mouseDrag then ignores it.
    if (row != nullptr && ! row->pinned && row->parentRow == nullptr)
    {
        row->moved = false;
        dragArmed = false;
        const auto inContainer = e.getEventRelativeTo (rowContainer);
        lastDragY = inContainer.y;
        pressPoint = inContainer.getPosition();
        pressedRow = row;
        // Holding still for 400 ms arms the drag of the row. Until then the same movement scrolls
        // the list, which is why the scroller gets the press too.
        startTimer (longPressTimerId, 400);
        scroller->mouseDown (e.getEventRelativeTo (scroller));
    }
    else
    {
        pressedRow = nullptr;
    }
}

void LayerController::mouseDrag (const juce::MouseEvent& e)
{
    if (! hasPicture() || rowContainer == nullptr)
        return;

    const auto ev = e.getEventRelativeTo (rowContainer);

    bool justArmed = false;
    if (! dragging && ! dragArmed)
    {
        // The grip band of a row.
        dragArmed = ev.x >= 88 && ev.x <= 163 && ev.y >= 2 && ev.y <= 10;
        justArmed = dragArmed;
    }

    // Movements of up to 8 pixels are taken for an unsteady click and ignored until a drag has
    // begun.
    if (pressedRow == nullptr || ! (ev.getPosition().getDistanceFrom (pressPoint) > 8 || dragging || justArmed))
        return;

    // Each movement restarts the wait, so the drag is armed only once the mouse rests for 400 ms.
    startTimer (longPressTimerId, 400);

    if (! dragArmed)
    {
        // Keeps the release at the end of a scroll from selecting the row.
        pressedRow->moved = true;
        scroller->mouseDrag (e.getEventRelativeTo (scroller));
        return;
    }

    // Collects what is to be dragged, from top to bottom: the whole selection when the pressed row
    // belongs to it, else the pressed row alone.
    std::vector<LayerItem*> set;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;
        if (row == pressedRow && ! row->layer->isSelected())
        {
            for (auto* each : set)
                each->moved = true;
            set.assign (1, pressedRow);
            break;
        }
        if (row->layer->isSelected())
            set.push_back (row);
    }
    for (auto* each : set)
        each->moved = true;
    if (set.empty())
        set.push_back (pressedRow);

    if (dragHeader == nullptr)
    {
        auto* header = new SxComponent ({});
        // The header is 15 higher than the row, and that strip carries the shadow which shows
        // below the row's lower edge.
        header->setSize (pressedRow->getWidth(), pressedRow->getHeight() + 15);
        header->setInterceptsMouseClicks (false, false);
        rowContainer->addAndMakeVisible (header);
        auto* shadow = new SxImageComponent ({});
        shadow->setImage (corvane::getInterfaceImageOrStandIn ("bar_top-shadow", 8, 12, juce::Colour (0x40000000)));
        shadow->setImagePlacement (juce::RectanglePlacement::stretchToFit);
        shadow->setComponentID ("topBarShadow");
        header->addAndMakeVisible (shadow);
        setBoundsFromExpression (*shadow, "0, parent.height - 15, left + parent.width, top + 15");
        dragHeader = header;
    }

    dragging = true;
    // Measured in the container, so when the list scrolls under a resting mouse the distance
    // scrolled is included and the row stays under the pointer.
    const int dy = ev.y - lastDragY;

    if (set.size() > 1)
        for (auto* row : set)
            row->toFront (false);

    pressedRow->setPositioner (nullptr);
    pressedRow->setTopLeftPosition (pressedRow->getX(), pressedRow->getY() + dy);
    // The header comes forward first and the row after it, so the row lies over its own shadow.
    dragHeader->toFront (false);
    pressedRow->toFront (false);
    dragHeader->setTopLeftPosition (pressedRow->getPosition());

    // For a block the last entry of set, its lowest row, is compared with the slot of the pressed
    // row; for a single row it is the row itself.
    const int oldIndex = indexOfRow (set.size() == 1 ? pressedRow : set.back());
    const int newIndex = findDropIndex (pressedRow, ev);

    lastDragY = ev.y;
    if (oldIndex != newIndex)
    {
        if (set.size() == 1)
        {
            // Every layer from the lower of the two places upwards has a new neighbour below: a
            // move from 4 to 2 notes 2.
            lowestChangedIndex = std::min ({ lowestChangedIndex, oldIndex, newIndex });
            moveRows (newIndex, set, pressedRow);
        }
        else
        {
            // Gathering a block may keep the order; only rows that changed place
            // need a render.
            const auto before = rows;
            moveRows (newIndex, set, pressedRow);
            // rows starts at the bottom, so the first difference is the lowest row that changed.
            const auto changed = std::mismatch (before.begin(), before.end(), rows.begin(), rows.end());
            if (changed.first != before.end())
                lowestChangedIndex = std::min (lowestChangedIndex, (int) (changed.first - before.begin()));
        }
    }

    const auto inScroller = e.getEventRelativeTo (scroller);
    // Near an edge the list scrolls, and the auto-repeat calls mouseDrag every 50 ms so that it
    // keeps scrolling while the mouse is held still.
    if (scroller->autoScroll (inScroller.x, inScroller.y, 15, 30))
        beginDragAutoRepeat (50);
}

void LayerController::mouseUp (const juce::MouseEvent& e)
{
    delete std::exchange (dragHeader, nullptr);
    if (scroller == nullptr || ! hasPicture())
        return;

    auto* subRow = e.eventComponent != nullptr ? dynamic_cast<SubLayerItem*> (e.eventComponent->getParentComponent()) : nullptr;
    for (auto* row : rows)
    {
        // A component's own mouseUp runs before that of its listeners, so the rows have already
        // read the flag when it is cleared here.
        row->moved = false;
        for (auto* sub : row->subRows)
            sub->moved = false;
    }
    scroller->mouseUp (e.getEventRelativeTo (scroller));

    if (dragging && pressedRow != nullptr)
    {
        // Brings the whole stack into the order the rows were left in, before the pinned layer is
        // looked at.
        restackLayersInRowOrder();

        auto* pinned = layerManager->findBottomPinnedLayer();
        if (pinned != nullptr && pinned != layerManager->getEffectLayer())
        {
            layerManager->moveBottomPinnedLayerFirst();
            lowestChangedIndex = 1;
            if (auto* row = findRowForLayer (pinned))
            {
                // The manager has moved the pinned layer to the bottom, so its row has to become
                // the lowest one too.
                rows.erase (rows.begin() + indexOfRow (row));
                rows.insert (rows.begin(), row);
            }
        }

        // The render waits 160 ms, a little longer than the 150 ms slide, so that it does not
        // disturb the animation.
        if (lowestChangedIndex < nothingMoved)
            startTimer (restackRenderTimerId, 160);

        for (auto* row : rows)
            row->setComponentID ({});

        if (subRow != nullptr)
        {
            if (subRow->parentRow != nullptr)
                subRow->parentRow->layoutSubRowsAnimated();
        }
        else
        {
            layoutRowsAnimated();
        }
    }

    if (subRow != nullptr && dynamic_cast<juce::ImageComponent*> (e.eventComponent) != nullptr)
        subRow->mouseUp (e.getEventRelativeTo (subRow));
}

void LayerController::timerCallback (int timerId)
{
    // All three timers are meant to run once, while a MultiTimer would go on firing.
    stopTimer (timerId);

    switch (timerId)
    {
        case longPressTimerId:
            dragArmed = true;
            break;

        case fadeInTimerId:
            for (auto* row : rows)
                animator.fadeIn (row, 150);
            break;

        case restackRenderTimerId:
            if (layerManager == nullptr)
                break;
            // A change at the lowest row affects everything; otherwise it is enough to start at
            // the layer of that row, which is one further in the manager: row 2 is layer 3.
            if (lowestChangedIndex == 0)
            {
                layerManager->invalidateAll();
                layerManager->notifyChanged (nullptr);
            }
            else if (auto* layer = layerManager->getLayer (lowestChangedIndex + 1))
            {
                layerManager->invalidateFrom (layer, true);
            }
            settingsChanged();
            break;

        default:
            break;
    }
}

//==============================================================================
void LayerController::controlChanged (juce::Component* source)
{
    if (source == nullptr || ! hasPicture())
        return;

    // The sub-layer box reports its own dismissal through this method, and the panel then lets go
    // of it.
    if (source == subLayerPopup.get())
    {
        subLayerPopup.reset();
        return;
    }

    const auto name = source->getName();

    // The component names given when the controls were made decide here; the choices made in the
    // popovers arrive later in itemChosen.
    if (name == "addLayerButton")
    {
        addChoices = std::make_unique<SxPopoverComboBox> ("addLayerButtonComboBox", 125, 500, true);
        addChoices->callback = this;
        // The position of an item in this list is all that comes back, so the delegate has to name
        // the styles in the order addLayerOfStyle counts them.
        if (delegate != nullptr)
            delegate->updateLayerItems ([this] (const juce::String& item)
                                        { addChoices->addItem (item); });
        addChoices->showPopover (addLayerButton);
    }
    else if (name == "removeLayerButton")
    {
        removeSelectedRows();
    }
    else if (name == "duplicateLayerButton")
    {
        int selectedUnpinned = 0, selectedCount = 0;
        for (auto* row : rows)
        {
            if (row->layer->isSelected())
            {
                ++selectedCount;
                if (! row->pinned)
                    ++selectedUnpinned;
            }
        }

        duplicateChoices = std::make_unique<SxPopoverComboBox> ("duplicateLayerPopoverBox", 150, 150, false);
        duplicateChoices->callback = this;
        duplicateChoices->addItem ("Duplicate Layer");
        // One copy at a time: with several rows selected nothing would be copied.
        if (! (selectedCount == 1 && selectedUnpinned == 1) || ! belowLimit())
            duplicateChoices->setItemEnabled ("Duplicate Layer", false);
        duplicateChoices->addItem ("Reset Layers");
        duplicateChoices->addItem ("Save Layer Preset");
        // Pinned layers do not count, so with only those selected, or nothing, there is no preset
        // to save.
        if (selectedUnpinned == 0)
            duplicateChoices->setItemEnabled ("Save Layer Preset", false);
        // The optional entry has to stay last: itemChosen goes by position, and this one is index
        // 3.
        if (delegate != nullptr && delegate->canSaveLayerDefaults())
            duplicateChoices->addItem ("Save Layers as Defaults");
        duplicateChoices->showPopover (duplicateLayerButton);
    }
    else if (name == "addSubLayerButton")
    {
        showSubLayerChooser();
    }
    else if (name.startsWith ("gSubLayerEffectRegistry"))
    {
        subLayerChosen (source);
    }
}

void LayerController::itemChosen (SxPopoverComboBox* box, int index)
{
    if (box == nullptr)
        return;

    const auto name = box->getName();

    if (name == "addLayerButtonComboBox")
    {
        if (delegate != nullptr)
            delegate->addLayerOfStyle (index);
    }
    else if (name == "duplicateLayerPopoverBox")
    {
        // The numbers follow the order in which controlChanged adds the items: duplicate, reset,
        // save preset, save defaults. Both places have to change together.
        switch (index)
        {
            case 0:
                duplicateSelectedLayer();
                break;
            case 1:
                if (corvane::confirm ("Reset Layers?", "This will clear your layers and set them to the defaults") && delegate != nullptr)
                    delegate->resetLayers();
                break;
            case 2:
                if (delegate != nullptr)
                    delegate->saveSelectedLayersAsPreset();
                break;
            case 3:
                if (delegate != nullptr)
                    delegate->saveLayerDefaults();
                break;
            default:
                break;
        }
    }
}

// Copies the selected layer and puts the copy directly above it as the new selection. That needs
// one selected full row that is not pinned and room below the limit; otherwise the rows are merely
// laid out again.
void LayerController::duplicateSelectedLayer()
{
    if (layerManager == nullptr || rowContainer == nullptr)
        return;

    auto* selected = getSelectedRow();
    const auto selectedLayers = layerManager->getSelectedLayers();

    if (selectedLayers.size() <= 1 && selected != nullptr && ! selected->pinned && selected->parentRow == nullptr && belowLimit())
    {
        const int p = indexOfRow (selected);
        auto* source = selected->layer;
        auto copy = source->createInstance();
        copy->copyFrom (*source);
        copy->setLayerName (source->getLayerName() + " copy");
        copy->setLayerCallback (source->getLayerCallback());
        // The copy is handed to the manager as a plain pointer, so the smart pointer has to give
        // it up.
        auto* added = copy.release();
        // Just above the copied layer.
        layerManager->insertLayerAt (added, p + 1);

        auto* row = makeRow (added, heightExpression (1, LayerItem::rowHeight));
        row->setAlpha (0.0f);
        // The row takes the place behind its source, so a copy of row 1 becomes row 2.
        rows.insert (rows.begin() + p + 1, row);

        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            (*it)->toFront (false);

        layoutRowsAnimated();
        selectRow (row, false, false);
        resized();
        // Sent only once the copy is in the stack, has a row and is selected.
        added->layerChanged (nullptr);
    }
    else
    {
        layoutRowsAnimated();
        resized();
    }

    // From here on everything also runs when nothing was copied.
    if (! belowLimit() && addLayerButton != nullptr)
        addLayerButton->setEnabled (false);
    settingsChanged();
    if (delegate != nullptr)
        delegate->focusMainComponent();
}

//==============================================================================
void LayerController::showSubLayerChooser()
{
    // Builds a button with a caption for each kind of sub-layer and shows them in a call-out box.
    // The height has a minimum of 50, so the box has a size even without any kind.
    const auto kinds = corvane::getSubLayerPrototypes();
    subLayerChooser = std::make_unique<SxComponent> (juce::String());
    subLayerChooser->setSize (150, std::max (35 * (int) kinds.size(), 50));

    int y = 0;
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        // The number at the end of the name is the index of the kind, which subLayerChosen reads
        // back.
        auto* button = new SxImageButton ("gSubLayerEffectRegistry" + juce::String ((int) i));
        button->setBounds (0, y, 150, 32);
        button->addListener (this);
        subLayerChooser->addAndMakeVisible (button);

        auto* caption = new juce::Label ("gSubLayerEffectRegistryLabel" + juce::String ((int) i), kinds[i]->getTypeName());
        caption->setFont (juce::Font (14.0f, juce::Font::plain));
        caption->setColour (juce::Label::textColourId, juce::Colour ((juce::uint8) 250, (juce::uint8) 250, (juce::uint8) 250));
        caption->setJustificationType (juce::Justification::centred);
        // The caption lies over the button and must let the clicks through to it.
        caption->setInterceptsMouseClicks (false, false);
        caption->setBounds (button->getBounds());
        subLayerChooser->addAndMakeVisible (caption);

        auto* divider = new SxImageComponent ({});
        divider->setImage (corvane::getInterfaceImageOrStandIn ("breaker-bar_share", 300, 4, juce::Colour (0xff6a6a6a)));
        divider->setBounds (0, y + 33, 150, 2);
        subLayerChooser->addAndMakeVisible (divider);
        y += 37;
    }

    auto* main = corvane::getMainComponent();
    juce::Component* target = addSubLayerButton.get();
    // The box is placed in the main component's coordinates; without that component or a parent
    // for the button, its own bounds are used as they are.
    const auto area = main != nullptr && target->getParentComponent() != nullptr ? main->getLocalArea (target->getParentComponent(), target->getBounds()) : target->getBounds();
    subLayerPopup.reset (new SxCallOutBox (*subLayerChooser, area, main, false));
    // When the box is dismissed, controlChanged is called with it as the source and deletes it.
    subLayerPopup->dismissListener = this;
    corvane::enterModal (subLayerPopup.get(), 1);
    resized();
}

void LayerController::subLayerChosen (juce::Component* source)
{
    if (auto* box = subLayerPopup.get())
    {
        // The listener is taken off first, so that closing the box does not lead back into
        // controlChanged and delete it in the middle of this.
        box->dismissListener = nullptr;
        corvane::exitModal (box);
    }
    // Only the box goes; the chooser with the clicked button remains, since source is still read
    // below.
    subLayerPopup.reset();

    if (rows.empty())
        return;

    const auto kinds = corvane::getSubLayerPrototypes();
    // What follows the fixed part of the name is the index: "gSubLayerEffectRegistry2" gives 2.
    const int index = source->getName().substring (juce::String ("gSubLayerEffectRegistry").length()).getIntValue();
    if (! juce::isPositiveAndBelow (index, (int) kinds.size()))
        return;

    // Held by a smart pointer up to the point where a target row is found, so that each early
    // return frees it.
    auto instance = kinds[(size_t) index]->createInstance();
    if (dynamic_cast<SubLayer*> (instance.get()) == nullptr)
        return;

    LayerItem* target = nullptr;
    for (auto* row : rows)
    {
        // The lowest row that is selected, or holds a selected sub-row, receives the new
        // sub-layer.
        if (row->layer->isSelected() || row->hasSelectedSubRow())
        {
            target = row;
            break;
        }
    }
    if (target == nullptr)
        return;

    auto* subLayer = instance.release();
    auto* sub = target->addSubRow (subLayer, -1);
    // The sub-row is selected before the sub-layer is told of its change and the panel reports new
    // settings.
    selectRow (sub, false, false);
    if (auto* kind = dynamic_cast<SubLayer*> (subLayer))
        kind->subLayerChanged();
    resized();
    settingsChanged();
}
