/*
 * Edits decorations spread over several layers, one at a time or as a group inside a common frame.
 * The selection lives in the layers: an item counts as selected when its layer is, and selectItem
 * changes it through the layers panel. A press snapshots the selected placements and sets
 * dragMode, drag steps change the items directly, and the release commits them to each item's
 * owner with the snapshot as the previous placement. Arrow keys follow a similar path with their
 * own snapshot, committed by a timer. Lists are fetched afresh, and forgetGoneItems drops
 * remembered pointers whose items have gone.
 */
#include "library/tools/placement/SxLayerFunStuffPlacementTool.h"

#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/SpotlightEllipse.h"
#include "library/tools/CanvasToolSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using corvane::pointDistance;

SxPathPoint midpoint (SxPathPoint a, SxPathPoint b) noexcept
{
    return { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
}

SxDirtyRect spanned (SxPathPoint a, SxPathPoint b) noexcept
{
    return { std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y) };
}

void unite (SxDirtyRect& r, const SxDirtyRect& b) noexcept
{
    r.add (b.left, b.top, b.right, b.bottom);
}

// These range tests need the modes of one kind to have consecutive values, with idle, moving and
// rubberBand outside them. A mode added in between would be treated as one of that kind.
bool isCornerMode (int mode) noexcept
{
    return mode >= SxPlacementTool::corner0 && mode <= SxPlacementTool::corner3;
}

bool isSideMode (int mode) noexcept
{
    return mode >= SxPlacementTool::topSide && mode <= SxPlacementTool::leftSide;
}

bool isButtonMode (int mode) noexcept
{
    return mode >= SxPlacementTool::editButton && mode <= SxLayerFunStuffPlacementTool::resetButton;
}

// The handle of SxTransform::resizeByHandle for an edge mode.
int edgeHandle (int mode) noexcept
{
    switch (mode)
    {
        case SxPlacementTool::topSide:
            return 4;
        case SxPlacementTool::bottomSide:
            return 5;
        case SxPlacementTool::leftSide:
            return 6;
        default:
            return 7;
    }
}
} // namespace

SxLayerFunStuffPlacementTool::SxLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxFunStuffPlacementTool (name, normal, over, down)
{
    rubberBandEnabled = true;
    // The owners are found through the layers instead. If an itemCallback is set later, it is
    // asked only whether drags should render.
    itemCallback = nullptr;
    currentIndex = 0;
    dragMode = idle;
}

SxLayerFunStuffPlacementTool::~SxLayerFunStuffPlacementTool()
{
    // The panel holds this tool as a delegate and must let go of it here. The pointer turns null
    // if the panel was destroyed first, hence the test.
    if (auto* panel = layersPanel.getComponent())
        panel->removeLayerChangedDelegate (this);
}

void SxLayerFunStuffPlacementTool::setLayersPanel (LayerController* panel)
{
    // The tool leaves the old panel before it joins the new one, so it is not told about changes
    // in a panel it no longer uses. Null just detaches it.
    if (auto* old = layersPanel.getComponent())
        old->removeLayerChangedDelegate (this);

    layersPanel = panel;
    if (panel != nullptr)
        panel->addLayerChangedDelegate (this);
}

//==============================================================================
// Lookups.
std::vector<std::pair<Layer*, SxFunStuffPlacementToolCallback*>> SxLayerFunStuffPlacementTool::decorationLayers()
{
    std::vector<std::pair<Layer*, SxFunStuffPlacementToolCallback*>> found;
    if (layersPanel == nullptr || layerManager == nullptr)
        return found;

    const auto layers = layerManager->getLayers();
    // Layer 0 is skipped. Of the others, a layer counts when its class also implements the
    // callback interface, so no separate registration is needed.
    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* owner = dynamic_cast<SxFunStuffPlacementToolCallback*> (layers[i]))
            found.emplace_back (layers[i], owner);
    return found;
}

// Items are joined in layer order and then list order. findTopmostAt reads the result from the
// end, so later layers count as lying higher. The vector is a copy, but the items still belong to
// their layers.
std::vector<SxFunItem*> SxLayerFunStuffPlacementTool::getAllItems()
{
    std::vector<SxFunItem*> items;
    for (auto& [layer, owner] : decorationLayers())
        for (auto* item : owner->getItems (this))
            if (item != nullptr)
                items.push_back (item);
    return items;
}

Layer* SxLayerFunStuffPlacementTool::getLayerOfItem (SxFunItem* item)
{
    if (item == nullptr)
        return nullptr;

    for (auto& [layer, owner] : decorationLayers())
    {
        const auto& items = owner->getItems (this);
        // The item is compared by address and not read, so a pointer to a deleted decoration is a
        // valid question and normally gives null.
        if (std::find (items.begin(), items.end(), item) != items.end())
            return layer;
    }
    return nullptr;
}

Layer* SxLayerFunStuffPlacementTool::findLayerOfItem (SxFunItem* item) { return getLayerOfItem (item); }

SxFunStuffPlacementToolCallback* SxLayerFunStuffPlacementTool::getCallbackOfItem (SxFunItem* item)
{
    // A null layer passes through the cast as null, so callers test one result for both cases.
    return dynamic_cast<SxFunStuffPlacementToolCallback*> (getLayerOfItem (item));
}

bool SxLayerFunStuffPlacementTool::isItemLayerSelected (SxFunItem* item)
{
    auto* layer = getLayerOfItem (item);
    return layer != nullptr && layer->isSelected();
}

bool SxLayerFunStuffPlacementTool::isVisibleItem (SxFunItem* item)
{
    auto* layer = findLayerOfItem (item);
    return layer != nullptr && layer->isVisible();
}

std::vector<SxFunItem*> SxLayerFunStuffPlacementTool::getSelectedItems()
{
    std::vector<SxFunItem*> selected;
    // Whole layers are selected, so a selected layer that holds several items contributes all of
    // them. The order stays stable while the layers do, which lets snapshots be matched to items
    // by index.
    for (auto& [layer, owner] : decorationLayers())
        if (layer->isSelected())
            for (auto* item : owner->getItems (this))
                if (item != nullptr)
                    selected.push_back (item);
    return selected;
}

// The items must not be null; the lists built in this class leave nulls out. An empty list gives a
// default rectangle and not the unset marker.
SxDirtyRect SxLayerFunStuffPlacementTool::getItemsBounds (std::vector<SxFunItem*> items)
{
    if (items.empty())
        return {};

    auto r = SxDirtyRect::unset();
    for (auto* item : items)
    {
        item->updateCorners();
        unite (r, item->getBounds());
    }
    return r;
}

// Compares every remembered pointer with the current lists without reading it. Call it after
// anything that may delete a decoration and before a remembered pointer is used again.
void SxLayerFunStuffPlacementTool::forgetGoneItems()
{
    const auto all = getAllItems();
    const auto listed = [&all] (SxFunItem* item)
    { return item != nullptr && std::find (all.begin(), all.end(), item) != all.end(); };

    if (! listed (editedItem))
        editedItem = nullptr;
    if (! listed (hoveredItem))
        hoveredItem = nullptr;
    if (! listed (currentItem))
        currentItem = nullptr;

    std::vector<SxFunItem*> kept;
    std::vector<SxPlacement> keptSnapshot;
    for (size_t i = 0; i < nudgedItems.size(); ++i)
    {
        if (! listed (nudgedItems[i]))
            continue;
        kept.push_back (nudgedItems[i]);
        // Each surviving item keeps the snapshot from the same index. If B goes from A, B, C, then
        // C moves to index 1 and its snapshot moves with it; dropping just the item would report
        // B's old placement for C.
        keptSnapshot.push_back (i < nudgeSnapshot.size() ? nudgeSnapshot[i] : *nudgedItems[i]);
    }
    nudgedItems.swap (kept);
    nudgeSnapshot.swap (keptSnapshot);
}

//==============================================================================
// Selection and commands.
void SxLayerFunStuffPlacementTool::rebuildGroupFrame()
{
    groupPlacement = SxPlacement();
    const auto selected = getSelectedItems();
    if (selected.size() < 2)
        return;

    const auto u = getItemsBounds (selected);
    groupPlacement.centre = SxPathPoint ((u.left + u.right) / 2.0f, (u.top + u.bottom) / 2.0f);
    // Both edges count as part of the frame, hence the + 1: bounds from 10 to 109 give a width of
    // 100 and a centre of 59.5. The cast drops any fraction.
    groupPlacement.scale = SxPathPoint ((float) (int) (u.right - u.left + 1.0f), (float) (int) (u.bottom - u.top + 1.0f));
    groupPlacement.orientation = 0.0;
    groupPlacement.updateCorners();
}

// Changes the selection by way of the panel's rows, then fits the group frame to the result. A
// null item is passed on as a null layer, and an item without a layer leaves the rows as they are.
void SxLayerFunStuffPlacementTool::selectItem (SxFunItem* item, bool add)
{
    groupPlacement = SxPlacement();
    auto* panel = layersPanel.getComponent();
    if (panel == nullptr)
        return;

    if (item == nullptr)
    {
        panel->selectRowForLayer (nullptr, add);
    }
    else if (auto* layer = getLayerOfItem (item))
    {
        // A selected layer is only toggled off with add; plain it stays as it is.
        if (! layer->isSelected() || add)
            panel->selectRowForLayer (layer, add);
    }

    rebuildGroupFrame();
}

void SxLayerFunStuffPlacementTool::deleteSelectedItems()
{
    auto* panel = layersPanel.getComponent();
    if (panel == nullptr)
        return;

    // The layers are gathered before any is removed, because removal changes the lists being
    // walked. Duplicates are left out since one layer may hold several selected items, and its
    // pointer must not be used again once its row is removed.
    std::vector<Layer*> layers;
    for (auto* item : getSelectedItems())
        if (auto* layer = getLayerOfItem (item); layer != nullptr && std::find (layers.begin(), layers.end(), layer) == layers.end())
            layers.push_back (layer);

    for (auto* layer : layers)
        panel->removeRowForLayer (layer);
    forgetGoneItems();
}

void SxLayerFunStuffPlacementTool::resetSelectedItems()
{
    for (auto* item : getSelectedItems())
        if (auto* owner = getCallbackOfItem (item))
            owner->resetItem (item);
}

// Reports every selected item to its own owner with one shared region. The notify flag is passed
// on as finished: false for a drag step, true at the release.
void SxLayerFunStuffPlacementTool::commitSelectedItems (bool notify)
{
    const auto selected = getSelectedItems();
    const auto region = getItemsBounds (selected);

    for (size_t j = 0; j < selected.size(); ++j)
        if (auto* owner = getCallbackOfItem (selected[j]))
            owner->itemChanged (this, selected[j], j < dragSnapshot.size() ? dragSnapshot[j] : *selected[j], &region, notify);

    if (notify)
        corvane::canvas::layerSettingsChanged();
}

void SxLayerFunStuffPlacementTool::commitNudge (bool notify)
{
    // A decoration deleted during the nudge goes with its snapshot.
    forgetGoneItems();
    const auto region = getItemsBounds (nudgedItems);

    for (size_t j = 0; j < nudgedItems.size(); ++j)
        if (auto* owner = getCallbackOfItem (nudgedItems[j]))
            owner->itemChanged (this, nudgedItems[j], nudgeSnapshot[j], &region, notify);

    if (notify)
        corvane::canvas::layerSettingsChanged();
}

void SxLayerFunStuffPlacementTool::notifySingleSelection()
{
    // With none or several selected no owner is told, since itemSelected speaks of a single item.
    const auto selected = getSelectedItems();
    if (selected.size() == 1)
        if (auto* owner = getCallbackOfItem (selected.front()))
            owner->itemSelected (this, selected.front());
}

void SxLayerFunStuffPlacementTool::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getName() == "resetToolButton")
        resetSelectedItems();
    else
        SxPlacementTool::buttonClicked (button);
}

void SxLayerFunStuffPlacementTool::showSelectionState()
{
    const bool one = getSelectedItems().size() == 1;
    // The panel is faded through its alpha and keeps its place in the layout.
    if (optionsPanel != nullptr)
        optionsPanel->setAlpha (one ? 1.0f : 0.0f);
}

void SxLayerFunStuffPlacementTool::selectedLayerChanged (Layer*)
{
    // The change may be a removal, so stale pointers are dropped before the frame and the view are
    // brought up to date.
    forgetGoneItems();
    repaintTarget();
    showSelectionState();
    rebuildGroupFrame();
}

void SxLayerFunStuffPlacementTool::setToolActive (bool shouldBeActive)
{
    // Calls SxPlacementTool directly and passes over SxFunStuffPlacementTool, whose version
    // selects the first item in itemCallback's list. Here the panel decides what is selected, so
    // only the group frame needs refreshing.
    SxPlacementTool::setToolActive (shouldBeActive);

    if (shouldBeActive)
        rebuildGroupFrame();
}

//==============================================================================
// Drawing.
bool SxLayerFunStuffPlacementTool::isWideEnoughForButtons (SxFunItem* item)
{
    return SxFunStuffPlacementTool::isWideEnoughForButtons (item, document.get());
}

SxPathPoint SxLayerFunStuffPlacementTool::getItemButtonPosition (SxFunItem* item, float offset, int kind)
{
    if (item == nullptr || document == nullptr)
        return {};

    item->updateCorners();
    SxPathPoint c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = toView (item->corners[i]);

    // A row of buttons just inside the top edge, along it.
    const auto theta = (float) item->orientation;
    const auto m = midpoint (c[0], c[2]);
    // The anchor is moved from the middle of the top edge into the item by the offset, at right
    // angles to the edge. At orientation 0 and offset 34 it lies 34 view pixels below the edge and
    // the row runs to the right; at a quarter turn inward is to the right and the row runs
    // upwards.
    const SxPathPoint anchor (m.x + offset * std::sin (theta), m.y + offset * std::cos (theta));
    return placeItemButton (item, anchor, { std::cos (theta), -std::sin (theta) }, midpoint (c[1], c[3]), offset, kind, isWideEnoughForButtons (item));
}

void SxLayerFunStuffPlacementTool::drawItemFrame (juce::Graphics& g, const SxPixelRect& area, SxPlacement& placement, bool withHandles, bool withSideHandles, bool locked, float alpha)
{
    placement.updateCorners();
    const juce::uint8 grey = locked ? 140 : 200;

    // A wider dark line under the light one keeps the frame visible on bright pictures. The alpha
    // must stay between 0 and 1 to fit a byte: 0.5 without handles gives 22 for the dark line and
    // 127 for the light one.
    g.setColour (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) (int) (alpha * (withHandles ? 100.0f : 45.0f))));
    drawEdges (g, placement, 3.0f);
    g.setColour (juce::Colour (grey, grey, grey, (juce::uint8) (int) (alpha * 255.0f)));
    drawEdges (g, placement, withHandles ? 2.0f : 1.0f);

    if (! withHandles)
        return;

    const SxPathPoint points[] = { toView (placement.corners[0]), toView (placement.corners[1]), toView (placement.corners[2]), toView (placement.corners[3]), toView (placement.centre) };
    for (const auto& p : points)
        fillDisc (g, p, 12.0f, juce::Colour ((juce::uint8) 128, 128, 128, (juce::uint8) 255));
    for (const auto& p : points)
        fillDisc (g, p, 10.0f, juce::Colours::white);

    if (withSideHandles)
        paintSideHandles (g, area, &placement);
}

void SxLayerFunStuffPlacementTool::paintOverlay (juce::Graphics& g, const SxPixelRect& area)
{
    if (document == nullptr || (! drawWhileBusy && corvane::canvas::isRenderBusy()))
        return;

    const auto all = getAllItems();
    if (all.empty())
        return;

    auto* view = corvane::canvas::viewComponent (document.get());
    // The hovered item is still remembered after the pointer leaves the view, so its frame is
    // shown only while the pointer is really over it.
    const bool pointerOverView = view != nullptr && view->isMouseOver (false);

    for (auto* item : all)
    {
        if (isItemLayerSelected (item))
            continue;
        if (item == hoveredItem && ! framesForUnselected && hoverFrameForUnselected && pointerOverView)
            drawItemFrame (g, area, *item, false, false, item->isCurrentlyLocked, 0.65f);
        if (framesForUnselected)
            drawItemFrame (g, area, *item, false, false, item->isCurrentlyLocked, 0.5f);
    }

    const auto selected = getSelectedItems();
    if (selected.size() >= 2)
    {
        // The members of a group get thin frames, and the common frame carries the handles.
        // Buttons are left to a single selection.
        for (auto* item : selected)
            drawItemFrame (g, area, *item, false, false, item->isCurrentlyLocked, 0.5f);
        drawItemFrame (g, area, groupPlacement, true, false, false, 1.0f);
    }
    else
    {
        // Here the list holds one item or none, so the loop also covers an empty selection.
        for (auto* item : selected)
        {
            drawItemFrame (g, area, *item, true, item->isFreeFormAspect, item->isCurrentlyLocked, 1.0f);

            const bool wide = isWideEnoughForButtons (item);
            if (hasButton (item, SxFunItem::closeToolButton))
                drawButtonImage (g, "butn_close", getItemButtonPosition (item, buttonOffset, closeItemButton));
            if (hasButton (item, SxFunItem::cloneToolButton) && wide)
                drawButtonImage (g, "butn_clone", getItemButtonPosition (item, buttonOffset, cloneItemButton));
            if (wide)
            {
                const auto at = getItemButtonPosition (item, buttonOffset, editOrLockItemButton);
                if (hasButton (item, SxFunItem::lockToolButton))
                    drawButtonImage (g, item->isCurrentlyLocked ? "butn_lock" : "butn_unlock", at);
                else if (hasButton (item, SxFunItem::editToolButton))
                    drawButtonImage (g, "butn_edit", at);
            }
            if (hasButton (item, SxFunItem::resetToolButton))
                drawButtonImage (g, "butn_reset", getItemButtonPosition (item, buttonOffset, resetItemButton));
        }
    }

    if (dragMode == rubberBand)
        paintRubberBand (g, bandAnchor, rubberBandCorner);
}

// Tells whether a press belongs to an item or to the selection's handles; if not, handleMouseDown
// may start a rubber band. Locked and hidden items count as hits. The handle tests use
// lastViewPoint and not p, so the caller must set both from the same event.
bool SxLayerFunStuffPlacementTool::hitTest (SxPathPoint p)
{
    const auto all = getAllItems();
    for (auto* item : all)
    {
        item->updateCorners();
        if (item->containsPoint (p))
            return true;
    }

    const auto near = [this] (SxPathPoint viewPoint)
    { return pointDistance (viewPoint, lastViewPoint) < handleRadius; };
    const auto selected = getSelectedItems();

    const auto nearHandle = [&] (SxPlacement& placement, bool sides)
    {
        placement.updateCorners();
        SxPathPoint c[4];
        for (int i = 0; i < 4; ++i)
        {
            c[i] = toView (placement.corners[i]);
            if (near (c[i]))
                return true;
        }
        // Edge midpoints follow from the corner numbering: 0 and 2 are the top, 3 and 1 the
        // bottom, 1 and 0 the left, 2 and 3 the right.
        if (sides)
            for (const auto m : { midpoint (c[0], c[2]), midpoint (c[3], c[1]), midpoint (c[1], c[0]), midpoint (c[2], c[3]) })
                if (near (m))
                    return true;
        return false;
    };

    if (selected.size() >= 2)
        return nearHandle (groupPlacement, groupFrameHandles) || groupPlacement.containsPoint (p);

    if (selected.size() == 1)
    {
        auto* item = selected.front();
        if (nearHandle (*item, showSideHandles))
            return true;
        if ((showCloseButton && near (getItemButtonPosition (item, buttonOffset, closeItemButton)))
            || (showEditButton && near (getItemButtonPosition (item, buttonOffset, editOrLockItemButton)))
            || (showCloneButton && near (getItemButtonPosition (item, buttonOffset, cloneItemButton))))
            return true;
        return item->containsPoint (p);
    }

    return false;
}

//==============================================================================
// Pointer.
void SxLayerFunStuffPlacementTool::handleMouseDown (const juce::MouseEvent& e)
{
    // Until the timer commits a key nudge, its items differ from what their owners were last told,
    // so a press is ignored rather than mixed into that change.
    if (keyNudging || document == nullptr)
    {
        dragMode = idle;
        return;
    }

    const auto pointers = document->getActivePointers().size();
    if (pointers == 2)
    {
        twoFingerGesture = true;
        SxTool::handleMouseDown (e);
        return;
    }
    if (pointers != 1 || twoFingerGesture)
    {
        bandAnchor = pointerPicturePosition;
        return;
    }

    axisLock = 0;
    const bool ctrl = e.mods.isCommandDown();
    dragMode = idle;
    forgetGoneItems();

    // Snapshot and selection are taken together in the same order. commitSelectedItems and the
    // axis lock depend on that match.
    const auto selected = getSelectedItems();
    dragSnapshot.clear();
    for (auto* item : selected)
        dragSnapshot.push_back (*item);

    if (getAllItems().empty())
        return;

    lastViewPoint = corvane::canvas::viewPointOf (e);
    pointerPicturePosition = toPicture (lastViewPoint);

    // hitTest needs lastViewPoint, which was set just above. The band starts with both corners at
    // the press, so a plain click on empty picture selects nothing new and the release clears the
    // selection.
    if (rubberBandEnabled && ! hitTest (pointerPicturePosition))
    {
        dragMode = rubberBand;
        bandAnchor = rubberBandCorner = pointerPicturePosition;
        return;
    }

    // Stays true until one of the branches below claims the press; otherwise selectByHit handles
    // it.
    bool toHit = true;
    if (selected.size() == 1 && ! ctrl)
    {
        pressSingle (selected.front(), toHit);
    }
    else if (selected.size() >= 2 && ! ctrl)
    {
        pressGroup (toHit);
    }
    else if (ctrl && ! selected.empty())
    {
        // With Ctrl (Command on macOS) a selected item under the pointer is taken out of the
        // selection. It is found before an unselected item lying over it, and a press that meets
        // no selected item goes on to selectByHit, which adds one.
        for (auto* item : selected)
        {
            if (! item->isCurrentlyLocked && item->containsPoint (pointerPicturePosition) && isVisibleItem (item))
            {
                selectItem (item, true);
                dragMode = idle;
                toHit = false;
                break;
            }
        }
    }

    if (toHit)
        selectByHit (ctrl);

    if (dragMode == idle && ctrl)
        repaintTarget();

    if (editedItem != nullptr && (isCornerMode (dragMode) || isSideMode (dragMode) || dragMode == moving) && (itemCallback == nullptr || itemCallback->shouldRenderWhileDragging()))
        corvane::canvas::renderRegionNow (corvane::canvas::getImageBounds (*document), 1);

    // For a group this is the press point, from which dragGroup measures its axis lock. After a
    // single move was grabbed the field already holds an offset, and dragOne uses the snapshot
    // instead.
    bandAnchor = pointerPicturePosition;
}

// Decides what a press grabs on the one selected item and clears toHit when it takes it. Returning
// with toHit still true lets the press select something else in the same place.
void SxLayerFunStuffPlacementTool::pressSingle (SxFunItem* item, bool& toHit)
{
    editedItem = item;
    item->updateCorners();
    placementAtPress = *item;

    const auto distanceTo = [this] (SxPathPoint viewPoint)
    { return pointDistance (viewPoint, lastViewPoint); };
    const auto isNear = [] (float d)
    { return d < handleRadius; };

    SxPathPoint c[4];
    float d[4];
    for (int i = 0; i < 4; ++i)
    {
        c[i] = toView (item->corners[i]);
        d[i] = distanceTo (c[i]);
    }
    // Top, bottom, left, right edge midpoints.
    const float edge[4] = { distanceTo (midpoint (c[0], c[2])), distanceTo (midpoint (c[3], c[1])), distanceTo (midpoint (c[1], c[0])), distanceTo (midpoint (c[2], c[3])) };
    const float dc = distanceTo (toView (item->centre));
    const float dClose = distanceTo (getItemButtonPosition (item, buttonOffset, closeItemButton));
    const float dEdit = distanceTo (getItemButtonPosition (item, buttonOffset, editOrLockItemButton));
    const float dClone = distanceTo (getItemButtonPosition (item, buttonOffset, cloneItemButton));
    const float dReset = distanceTo (getItemButtonPosition (item, buttonOffset, resetItemButton));

    const bool free = item->isFreeFormAspect;
    const bool cornerNear = std::any_of (d, d + 4, isNear);
    const bool edgeNear = free && std::any_of (edge, edge + 4, isNear);
    const bool inside = item->containsPoint (pointerPicturePosition);
    if (! (cornerNear || edgeNear || inside || isNear (dClose) || isNear (dEdit) || isNear (dClone) || isNear (dReset)))
        return;

    // The nearest distance settles overlaps. On an item with a diagonal under 50 view pixels the
    // centre competes too, so a press in its middle moves it instead of scaling it.
    float m = std::min ({ 5000.0f, d[0], d[1], d[2], d[3], dClose, edge[0], edge[1], edge[2], edge[3] });
    if (pointDistance (c[0], c[3]) < 50.0f)
        m = std::min (m, dc);

    const bool nearestIsHandle = std::find (d, d + 4, m) != d + 4 || std::find (edge, edge + 4, m) != edge + 4;
    if (! item->isCurrentlyLocked && (cornerNear || edgeNear) && nearestIsHandle)
    {
        const auto& p = pointerPicturePosition;
        dragStartAngle = std::atan2 (p.x - item->centre.x, p.y - item->centre.y);
        dragStartDistance = pointDistance (p, item->centre);
        dragStartOrientation = (float) item->orientation;
        // A corner in reach wins over an edge even if the edge is nearer. The last case needs no
        // test, because at least one handle is known to be in reach.
        dragMode = isNear (d[0])              ? corner0
                   : isNear (d[2])            ? corner2
                   : isNear (d[3])            ? corner3
                   : isNear (d[1])            ? corner1
                   : free && isNear (edge[0]) ? topSide
                   : free && isNear (edge[1]) ? bottomSide
                   : free && isNear (edge[2]) ? leftSide
                                              : rightSide;
        toHit = false;
        return;
    }

    const bool wide = isWideEnoughForButtons (item);
    // The value -1 means that nothing was grabbed. Clone, edit and lock need the wide edge because
    // paintOverlay shows them only then.
    int mode = -1;
    if (hasButton (item, SxFunItem::closeToolButton) && isNear (dClose) && dClose == m)
        mode = closeButton;
    // The press takes the button that is drawn there: lock before edit.
    else if (isNear (dEdit) && wide && hasButton (item, SxFunItem::lockToolButton))
        mode = lockButton;
    else if (isNear (dEdit) && wide && hasButton (item, SxFunItem::editToolButton))
        mode = editButton;
    else if (hasButton (item, SxFunItem::cloneToolButton) && isNear (dClone) && wide)
        mode = cloneButton;
    else if (isNear (dReset) && item->isCurrentlyLocked)
        return;
    else if (isNear (dReset) && hasButton (item, SxFunItem::resetToolButton))
        mode = resetButton;
    else if (! item->isCurrentlyLocked && inside)
    {
        mode = moving;
        // The field now holds the press relative to the centre: a press at (110, 85) on a centre
        // at (100, 80) leaves (10, 5), which dragOne takes off again at each step.
        pointerPicturePosition = SxPathPoint (pointerPicturePosition.x - item->centre.x, pointerPicturePosition.y - item->centre.y);
    }

    if (mode >= 0)
    {
        dragMode = mode;
        toHit = false;
    }
}

// Works on the common frame as if it were one item, without edge handles or buttons. A press
// anywhere inside the frame takes hold of the group, even over an unselected item or a gap between
// members.
void SxLayerFunStuffPlacementTool::pressGroup (bool& toHit)
{
    groupAtPress = groupPlacement;
    auto& f = groupPlacement;
    f.updateCorners();

    SxPathPoint c[4];
    float d[4];
    for (int i = 0; i < 4; ++i)
    {
        c[i] = toView (f.corners[i]);
        d[i] = pointDistance (c[i], lastViewPoint);
    }
    const bool cornerNear = std::any_of (d, d + 4, [] (float distance)
                                         { return distance < handleRadius; });
    const bool inside = f.containsPoint (pointerPicturePosition);
    if (! cornerNear && ! inside)
        return;

    float m = std::min ({ 5000.0f, d[0], d[1], d[2], d[3] });
    if (pointDistance (c[0], c[3]) < 50.0f)
        m = std::min (m, pointDistance (toView (f.centre), lastViewPoint));

    if (cornerNear && std::find (d, d + 4, m) != d + 4)
    {
        const auto& p = pointerPicturePosition;
        dragStartAngle = std::atan2 (p.x - f.centre.x, p.y - f.centre.y);
        dragStartDistance = pointDistance (p, f.centre);
        dragStartOrientation = (float) f.orientation;
        dragMode = d[0] < handleRadius ? corner0 : d[2] < handleRadius ? corner2
                                               : d[3] < handleRadius   ? corner3
                                                                       : corner1;
        toHit = false;
    }
    else if (inside)
    {
        // The pointer position stays in picture coordinates here, unlike in pressSingle, because
        // dragGroup moves by the difference between steps.
        dragMode = moving;
        toHit = false;
    }
}

void SxLayerFunStuffPlacementTool::selectByHit (bool ctrl)
{
    // Locked decorations are selected through the layers panel only.
    if (auto* hit = findTopmostAt (getAllItems(), pointerPicturePosition, [this] (SxFunItem* item)
                                   { return ! item->isCurrentlyLocked && isVisibleItem (item); }))
    {
        // dragMode remains idle, so this press selects and the next one can drag.
        selectItem (hit, ctrl);
        repaintTarget();
        return;
    }

    dragMode = idle;
    editedItem = nullptr;
    // A press that finds nothing also drops editedItem, so no later step works on an item that is
    // no longer selected.
    selectItem (nullptr, ctrl);
    repaintTarget();
}

//==============================================================================
float SxLayerFunStuffPlacementTool::marginFor (const std::vector<SxFunItem*>& items) const
{
    const bool wide = items.size() >= 2 || (items.size() == 1 && items.front()->isFreeFormAspect);
    // Group frames and edge handles need more room around the bounds. Dividing by the zoom turns
    // view pixels into picture units: at zoom 0.5 the margins are 190 and 50.
    return (wide ? 95.0f : 25.0f) / getZoom();
}

void SxLayerFunStuffPlacementTool::renderOrRepaint (const SxDirtyRect& region)
{
    if (itemCallback != nullptr && ! itemCallback->shouldRenderWhileDragging())
        corvane::canvas::repaintImageRect (document.get(), region);
    else
        corvane::canvas::renderRegionNow (region, 1);
}

void SxLayerFunStuffPlacementTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    if (dragMode == rubberBand)
    {
        const float margin = 50.0f / getZoom();
        // The band's old outline is measured before its corner moves, and both outlines are
        // repainted, or the old one would stay on screen.
        auto r = spanned (bandAnchor, rubberBandCorner);
        r.expand (margin);
        rubberBandCorner = toPicture (corvane::canvas::viewPointOf (e));
        auto now = spanned (bandAnchor, rubberBandCorner);
        now.expand (margin);
        unite (r, now);
        corvane::canvas::repaintImageRect (document.get(), r);
        return;
    }

    const auto pointers = document->getActivePointers().size();
    if (pointers == 2)
    {
        SxTool::handleMouseDrag (e);
        return;
    }
    // A button press does not drag; whether it still counts is decided at the release.
    if (pointers != 1 || twoFingerGesture || dragMode == idle || isButtonMode (dragMode))
        return;

    const auto selection = getSelectedItems();
    if (selection.empty())
        return;

    editedItem = selection.front();
    const auto before = getItemsBounds (selection);

    if (selection.size() == 1)
        dragOne (e, selection.front());
    else
        dragGroup (e, selection);

    if (dragMode == moving && liveCommit)
        commitSelectedItems (false);

    // The selection is read again because a live commit has just called the owners' code.
    const auto now = getSelectedItems();
    auto region = before;
    unite (region, getItemsBounds (now));
    region.expand (marginFor (now));
    renderOrRepaint (region);
}

void SxLayerFunStuffPlacementTool::dragOne (const juce::MouseEvent& e, SxFunItem* item)
{
    const auto p = toPicture (corvane::canvas::viewPointOf (e));
    const bool shift = e.mods.isShiftDown();

    if (dragMode == moving)
    {
        SxPathPoint c (p.x - pointerPicturePosition.x, p.y - pointerPicturePosition.y);
        // Measured from the placement at the press, so the locked coordinate returns exactly to
        // where it began.
        const auto start = dragSnapshot.empty() ? placementAtPress.centre : dragSnapshot.front().centre;

        // The axis is chosen once the item is 10 picture units away. From (100, 80) to (112, 85)
        // the x distance is larger, so y goes back to 80. Equal distances choose the vertical
        // direction.
        if (shift && axisLock == 0 && (std::abs (c.x - start.x) >= 10.0f || std::abs (c.y - start.y) >= 10.0f))
            axisLock = std::abs (c.x - start.x) > std::abs (c.y - start.y) ? 1 : 2;
        // The axis stays locked until the next press.
        if (axisLock == 1)
            c.y = start.y;
        else if (axisLock == 2)
            c.x = start.x;

        const auto shown = document->getImagePlacement();
        // A centre outside the picture is not taken over; the item waits at its last accepted
        // position.
        if (c.x > 0.0f && c.x <= shown.x && c.y > 0.0f && c.y <= shown.y)
            item->centre = c;
    }
    else if (isCornerMode (dragMode))
    {
        const float a = std::atan2 (p.x - item->centre.x, p.y - item->centre.y);
        const float k = limitShrink (cornerScale (pointDistance (p, item->centre), dragStartDistance), item->scale);
        item->scale = SxPathPoint (item->scale.x * k, item->scale.y * k);
        if (! shift)
            item->orientation = dragStartOrientation - (dragStartAngle - a);
    }
    else if (isSideMode (dragMode))
    {
        item->resizeByHandle (edgeHandle (dragMode), p, shift, false, { 50.0f, 50.0f });
    }

    item->updateCorners();
}

void SxLayerFunStuffPlacementTool::dragGroup (const juce::MouseEvent& e, const std::vector<SxFunItem*>& selection)
{
    const auto p = toPicture (corvane::canvas::viewPointOf (e));
    const bool shift = e.mods.isShiftDown();
    auto& f = groupPlacement;

    if (dragMode == moving)
    {
        // The step since the previous event, not since the press; the pointer position is updated
        // at the end of this branch for that reason.
        float dx = p.x - pointerPicturePosition.x, dy = p.y - pointerPicturePosition.y;

        if (shift && axisLock == 0 && (std::abs (p.x - bandAnchor.x) >= 10.0f || std::abs (p.y - bandAnchor.y) >= 10.0f))
            axisLock = std::abs (p.x - bandAnchor.x) > std::abs (p.y - bandAnchor.y) ? 1 : 2;

        // Before the lock takes hold, the items may have drifted up to 10 units on the other axis.
        // Each one gets that coordinate back from its own snapshot, and the step on that axis is
        // set to zero below.
        for (size_t i = 0; i < selection.size(); ++i)
        {
            auto* item = selection[i];
            if (axisLock == 1 && i < dragSnapshot.size())
                item->centre.y = dragSnapshot[i].centre.y;
            else if (axisLock == 2 && i < dragSnapshot.size())
                item->centre.x = dragSnapshot[i].centre.x;
        }
        if (axisLock == 1)
            dy = 0.0f;
        else if (axisLock == 2)
            dx = 0.0f;

        for (auto* item : selection)
        {
            item->centre = SxPathPoint (item->centre.x + dx, item->centre.y + dy);
            item->updateCorners();
        }
        f.centre = SxPathPoint (f.centre.x + dx, f.centre.y + dy);
        f.updateCorners();
        pointerPicturePosition = p;
        return;
    }

    if (! isCornerMode (dragMode))
        return;

    f.updateCorners();
    auto region = f.getBounds();
    const float a = std::atan2 (p.x - f.centre.x, p.y - f.centre.y);
    // The limit looks at the size of the group frame, and the resulting factor is then used for
    // each member.
    const float k = limitShrink (cornerScale (pointDistance (p, f.centre), dragStartDistance), f.scale);
    f.scale = SxPathPoint (f.scale.x * k, f.scale.y * k);
    if (! shift)
        f.orientation = dragStartOrientation - (dragStartAngle - a);
    f.updateCorners();

    groupAtPress.updateCorners();
    // Only the turn since the last step, because the items have already taken on the earlier ones.
    // If the frame goes from 0.10 to 0.15, each item turns by another 0.05.
    const double turn = f.orientation - groupAtPress.orientation;
    for (auto* item : selection)
    {
        if (! shift)
            item->orientation += turn;
        item->scale = SxPathPoint (item->scale.x * k, item->scale.y * k);
        float u = item->centre.x, v = item->centre.y;
        // The centre is expressed relative to the old frame and placed at the same spot in the new
        // one. With the frame centred at (100, 100), an item at (150, 100) and a factor of 1.1
        // without a turn, it moves to (155, 100). Both calls write their result back into u and v.
        groupAtPress.imageToUnit (u, v);
        f.unitToImage (u, v);
        item->centre = SxPathPoint (u, v);
        item->updateCorners();
    }

    // A turned frame can reach beyond its items, so its own old and new bounds are redrawn here;
    // handleMouseDrag takes care of the items.
    unite (region, f.getBounds());
    region.expand (95.0f / getZoom());
    renderOrRepaint (region);
    // The frame just reached becomes the reference for the next step. Without this the turn would
    // be added again at each event.
    groupAtPress = f;
}

void SxLayerFunStuffPlacementTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    showSelectionState();
    const auto pointers = document->getActivePointers().size();
    const auto wholePicture = corvane::canvas::getImageBounds (*document);

    if (dragMode == rubberBand)
    {
        const auto band = spanned (bandAnchor, rubberBandCorner);
        // Without Ctrl the band replaces the selection, so it is cleared first. With Ctrl it
        // stays, and an item that was already selected is toggled off by the add below.
        if (! e.mods.isCommandDown())
            selectItem (nullptr, false);
        for (auto* item : getAllItems())
        {
            item->updateCorners();
            if (item->intersectsRect (band))
                selectItem (item, true);
        }
        repaintTarget();
        corvane::canvas::renderRegionNow (wholePicture, 0);
        dragMode = idle;
    }
    else if (pointers == 0 && ! twoFingerGesture)
    {
        // An item may have been deleted while the button was held, so pointers are cleaned before
        // the selection is read again.
        forgetGoneItems();
        const auto selection = getSelectedItems();
        if (! selection.empty())
        {
            editedItem = selection.front();
            const bool clicked = e.mouseWasClicked();
            const int mode = dragMode;

            if (isButtonMode (mode))
            {
                // Deleting can leave editedItem null, so nothing after it in this branch may use
                // that pointer.
                if (clicked && mode == closeButton)
                    deleteSelectedItems();
                else if (clicked && mode == editButton && selection.size() == 1)
                    editedItem->showEditor();
                else if (clicked && mode == resetButton)
                    resetSelectedItems();
                else if (clicked && mode == lockButton)
                {
                    editedItem->toggleLocked();
                    repaintTarget();
                }
                // The clone button does nothing in this tool.
                dragMode = idle;
            }
            else if (mode == moving || isCornerMode (mode) || isSideMode (mode))
            {
                // A single item whose centre moved less than 5 picture units was clicked and not
                // moved. A group is committed only if its first item moved by more than 2, so
                // clicking inside the frame reports no change; scaling and resizing are committed
                // in any case.
                if (mode == moving && selection.size() == 1 && clicked && pointDistance (editedItem->centre, placementAtPress.centre) < 5.0f)
                    editedItem->handleClick (e);
                else if (mode != moving || selection.size() == 1 || dragSnapshot.empty() || pointDistance (editedItem->centre, dragSnapshot.front().centre) > 2.0f)
                    commitSelectedItems (true);
                corvane::canvas::renderRegionNow (wholePicture, 0);
            }
        }
    }

    if (pointers == 0)
    {
        // Cleared when no pointer is left, so the second finger of a gesture cannot go on to drag
        // an item.
        twoFingerGesture = false;
        dragMode = idle;
    }
    else if (pointers == 1)
    {
        SxTool::handleMouseUp (e);
    }
}

void SxLayerFunStuffPlacementTool::handleMouseMove (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto all = getAllItems();
    if (all.empty())
        return;

    lastViewPoint = corvane::canvas::viewPointOf (e);
    pointerPicturePosition = toPicture (lastViewPoint);

    // Hidden items are passed over, while locked ones can still be hovered.
    moveHover (hoveredItem, all, pointerPicturePosition, [this] (SxFunItem* item)
               { return isVisibleItem (item); });
}

//==============================================================================
// Keys.
bool SxLayerFunStuffPlacementTool::handleKeyPress (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (auto* panel = layersPanel.getComponent())
        {
            // The panel is handed a temporary button with the name it is sent for a removal, so
            // its own handler does the work. The button lives until the end of this block, so it
            // must not be kept.
            juce::ImageButton remove ("removeLayerButton");
            panel->controlChanged (&remove);
            forgetGoneItems();
        }
        return false;
    }

    int dx = 0, dy = 0;
    if (! arrowStep (key, dx, dy))
        return false;

    // Later keys of the same run keep the first snapshot. After five steps the owner is told the
    // placement before the first one, which makes the run a single change.
    if (keyNudging)
        forgetGoneItems();
    else
    {
        nudgedItems = getSelectedItems();
        nudgeSnapshot.clear();
        for (auto* item : nudgedItems)
            nudgeSnapshot.push_back (*item);
    }

    // Nothing selected: the key is left to others.
    if (nudgedItems.empty())
    {
        keyNudging = false;
        return false;
    }

    auto region = nudgeCentres (nudgedItems, keyNudgeCount, dx, dy, [] (SxFunItem*, const SxPlacement&) {});
    region.expand (marginFor (nudgedItems));

    // A live commit reports the step as unfinished; the finished report comes from the timer.
    if (liveCommit)
        commitNudge (false);

    corvane::canvas::renderRegionNow (region, 1);
    // Stops a pending commit while keys are still arriving, so that it cannot split the run in
    // two.
    stopTimer (nudgeTimerId);
    keyNudging = true;
    return true;
}

bool SxLayerFunStuffPlacementTool::handleKeyStateChange (bool keyDown) { return restartNudgeTimer (keyDown, keyNudging, keyNudgeCount, 1000); }

void SxLayerFunStuffPlacementTool::timerCallback (int timerId)
{
    // The timer would repeat until stopped, and one commit per run is enough.
    stopTimer (timerId);

    if (timerId != nudgeTimerId)
        return;

    commitNudge (true);
    // From here on presses are accepted again, and the next arrow key takes a new selection and
    // snapshot.
    keyNudging = false;
}
