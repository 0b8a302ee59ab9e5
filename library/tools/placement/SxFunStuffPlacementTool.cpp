/*
 * Lets the user select, move, scale and turn the decorations in the owner's list, which the
 * handlers fetch afresh from itemCallback. A press goes through pressItems, which stores what was
 * grabbed in dragMode along with the start angle, distance and placement. Drag steps then edit
 * currentItem and report it as unfinished, and the release runs a button or reports the finished
 * change. Item pointers are kept between events although the owner may delete the items, so drag
 * and release look them up in the list before reading them. A two-finger gesture belongs to SxTool
 * until the last finger lifts.
 */
#include "library/tools/placement/SxFunStuffPlacementTool.h"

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

// Two equal points give (0, 0) instead of a division by zero, and a button row laid along that
// result collapses onto its anchor. From (10, 20) to (40, 60) the length is 50 and the result is
// (0.6, 0.8).
SxPathPoint unitVector (SxPathPoint from, SxPathPoint to) noexcept
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt (dx * dx + dy * dy);
    return length > 0.0f ? SxPathPoint (dx / length, dy / length) : SxPathPoint (0.0f, 0.0f);
}

const juce::Colour lockedGrey ((juce::uint8) 150, 150, 150, (juce::uint8) 255);
} // namespace

SxFunStuffPlacementTool::SxFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxPlacementTool (name, normal, over, down)
{
    currentIndex = 0;
    dragMode = grabEdit;
}

SxFunStuffPlacementTool::~SxFunStuffPlacementTool() = default;

//==============================================================================
bool SxFunStuffPlacementTool::isListedItem (const SxFunItem* item)
{
    if (item == nullptr || itemCallback == nullptr)
        return false;

    // The pointer is compared but not read, so the question may be asked about an item that has
    // already been deleted.
    const auto& items = itemCallback->getItems (this);
    return std::find (items.begin(), items.end(), item) != items.end();
}

void SxFunStuffPlacementTool::drawButtonImage (juce::Graphics& g, const char* name, SxPathPoint at)
{
    const auto& image = corvane::canvas::catalogueImage (name);
    if (! image.isValid())
        return;
    // drawImage takes its opacity from the current colour, and the frames drawn before may have
    // left a translucent one.
    g.setOpacity (1.0f);
    // Starting 11 pixels before the position puts pixel 11 of 0 to 22, the middle one, on it.
    g.drawImage (image, (int) (at.x - 11.0f), (int) (at.y - 11.0f), 23, 23, 0, 0, image.getWidth(), image.getHeight());
}

//==============================================================================
void SxFunStuffPlacementTool::bringSelectedToFront() { moveSelected (true); }

void SxFunStuffPlacementTool::sendSelectedToBack() { moveSelected (false); }

// Moves the item at currentIndex to one end of the list, which changes its drawing order, and lets
// currentIndex follow it. With A, B, C and index 0, going to the front gives B, C, A and index 2.
// An index of -1 or a list with fewer than two items changes nothing. Iterators into the list are
// invalid afterwards.
void SxFunStuffPlacementTool::moveSelected (bool toFront)
{
    if (itemCallback == nullptr)
        return;

    auto& items = itemCallback->getItems (this);
    if (! juce::isPositiveAndBelow (currentIndex, (int) items.size()) || items.size() < 2)
        return;

    auto* item = items[(size_t) currentIndex];
    items.erase (items.begin() + currentIndex);
    items.insert (toFront ? items.end() : items.begin(), item);
    currentIndex = toFront ? (int) items.size() - 1 : 0;
}

void SxFunStuffPlacementTool::setSelectedItem (SxFunItem* item)
{
    if (itemCallback == nullptr)
    {
        // Without an owner there is no list in which to clear other flags, so just this one is
        // set.
        if (item != nullptr)
            item->isSelected = true;
        return;
    }

    // Flags are cleared on the whole list before one is set, which leaves at most one item
    // selected.
    auto& items = itemCallback->getItems (this);
    for (auto* each : items)
    {
        if (each == nullptr)
            continue;
        each->updateCorners();
        each->isSelected = false;
    }

    const auto it = std::find (items.begin(), items.end(), item);
    // A null item and one the owner does not list both give -1, which means no selection. The flag
    // is then left alone, so an unlisted pointer is not written through.
    currentIndex = item != nullptr && it != items.end() ? (int) (it - items.begin()) : -1;
    if (currentIndex >= 0)
        item->isSelected = true;

    // This may reorder the list, so the item is read through currentIndex below, which moves with
    // it; the iterator from the search must not be used again.
    if (bringToFrontOnSelect)
        bringSelectedToFront();

    // The owner is told about a cleared selection too, as a null item.
    itemCallback->itemSelected (this, currentIndex >= 0 ? items[(size_t) currentIndex] : nullptr);
}

void SxFunStuffPlacementTool::findSelectedItem()
{
    currentItem = nullptr;
    if (itemCallback == nullptr)
        return;

    for (auto* item : itemCallback->getItems (this))
    {
        if (item != nullptr && item->isSelected)
        {
            currentItem = item;
            return;
        }
    }
}

// Measures the edge from corner 0 to corner 2 in view pixels, so the answer changes with the zoom.
// A row of three buttons, 23 pixels each at steps of 34, spans 2 * 34 + 23 = 91 pixels and fits
// within the 110.
bool SxFunStuffPlacementTool::isWideEnoughForButtons (SxFunItem* item, SxToolDocument* doc)
{
    if (item == nullptr || doc == nullptr)
        return false;
    item->updateCorners();
    return pointDistance (doc->imagePointToView (item->corners[0]), doc->imagePointToView (item->corners[2])) >= 110.0f;
}

// The row runs along the top edge itself, from corner 0 towards corner 2, so it turns with the
// item. Painting and pressing both ask here, which keeps the place that reacts on the picture that
// is drawn.
SxPathPoint SxFunStuffPlacementTool::getItemButtonPosition (SxFunItem* item, SxToolDocument* doc, float offset, int kind)
{
    if (item == nullptr || doc == nullptr)
        return {};

    item->updateCorners();
    SxPathPoint c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = doc->imagePointToView (item->corners[i]);

    return placeItemButton (item, midpoint (c[0], c[2]), unitVector (c[0], c[2]), midpoint (c[1], c[3]), offset, kind, isWideEnoughForButtons (item, doc));
}

// Works in view pixels and spaces the buttons evenly around the anchor. With offset 34 and three
// buttons, edit or lock sits at -34, close at 0 and clone at 34. With close and clone they sit at
// -17 and 17; with edit or lock and close, again at -17 and 17.
SxPathPoint SxFunStuffPlacementTool::placeItemButton (const SxFunItem* item, SxPathPoint anchor, SxPathPoint direction, SxPathPoint bottomMiddle, float offset, int kind, bool wideEnough)
{
    const float h = offset / 2.0f;
    const bool clone = hasButton (item, SxFunItem::cloneToolButton);
    // Close counts as one even when the item has no close button, and edit and lock share a single
    // place, so n runs from 1 to 3.
    const int n = 1 + ((hasButton (item, SxFunItem::editToolButton) || hasButton (item, SxFunItem::lockToolButton)) ? 1 : 0) + (clone ? 1 : 0);
    const auto along = [&anchor, &direction] (float distance)
    { return SxPathPoint (anchor.x + direction.x * distance, anchor.y + direction.y * distance); };

    switch (kind)
    {
        case closeItemButton:
            // On a narrow item the neighbour is not drawn, so close returns to the middle of the
            // edge.
            return n == 2 && wideEnough ? along (clone ? -h : h) : anchor;
        case editOrLockItemButton:
            return along (n == 3 ? -offset : -h);
        case cloneItemButton:
            return along (n == 3 ? offset : h);
        case resetItemButton:
            return bottomMiddle;
        default:
            return anchor;
    }
}

//==============================================================================
void SxFunStuffPlacementTool::setToolActive (bool shouldBeActive)
{
    // The base tool runs on deactivation as well; the selection below is settled on activation.
    SxPlacementTool::setToolActive (shouldBeActive);

    if (! shouldBeActive || itemCallback == nullptr)
        return;

    auto& items = itemCallback->getItems (this);
    for (auto* item : items)
    {
        // An existing selection is announced again without going through setSelectedItem, which
        // could reorder the list.
        if (item != nullptr && item->isSelected)
        {
            itemCallback->itemSelected (this, item);
            return;
        }
    }

    if (! items.empty())
        setSelectedItem (items.front());
}

void SxFunStuffPlacementTool::paintOverlay (juce::Graphics& g, const SxPixelRect& area)
{
    if (itemCallback == nullptr || document == nullptr)
        return;
    // When paintWhileBusy is off, nothing is drawn while a render is running.
    if (! paintWhileBusy && corvane::canvas::isRenderBusy())
        return;

    auto& items = itemCallback->getItems (this);
    if (items.empty())
        return;

    // Unselected frames come first, so the selected item's frame, buttons and handles lie over
    // them.
    for (auto* item : items)
    {
        if (item == nullptr || item->isSelected)
            continue;
        item->updateCorners();
        const auto shade = item->isCurrentlyLocked ? lockedGrey : juce::Colours::white;

        if (showAllFrames)
        {
            g.setColour (shade);
            drawEdges (g, *item, 2.0f);
        }
        else if (item == hoverItem && showHoverFrame)
        {
            g.setColour (shade.withAlpha ((juce::uint8) 150));
            drawEdges (g, *item, 1.1f);
        }
    }

    // The index is worked out again at each paint because the owner may have changed the list
    // since. If nothing is flagged it stays 0, and the isSelected test below then keeps item 0
    // from being drawn as selected.
    currentIndex = 0;
    for (int i = (int) items.size() - 1; i >= 0; --i)
    {
        if (items[(size_t) i] != nullptr && items[(size_t) i]->isSelected)
        {
            currentIndex = i;
            break;
        }
    }

    if (auto* item = items[(size_t) currentIndex]; item != nullptr && item->isSelected)
    {
        auto* doc = document.get();
        item->updateCorners();
        const auto shade = item->isCurrentlyLocked ? lockedGrey : juce::Colours::white;
        g.setColour (shade);
        drawEdges (g, *item, 2.0f);

        if (! combinedCornerHandles)
            paintRotateHandle (g, area, item);

        const bool wide = isWideEnoughForButtons (item, doc);
        // Close and reset appear at any width, while clone, edit and lock need the wide edge.
        // pressItems must use the same conditions, or a press could hit a button that is not
        // shown.
        if (hasButton (item, SxFunItem::closeToolButton))
            drawButtonImage (g, "butn_close", getItemButtonPosition (item, doc, buttonOffset, closeItemButton));
        if (hasButton (item, SxFunItem::cloneToolButton) && wide)
            drawButtonImage (g, "butn_clone", getItemButtonPosition (item, doc, buttonOffset, cloneItemButton));
        if (wide)
        {
            const auto at = getItemButtonPosition (item, doc, buttonOffset, editOrLockItemButton);
            if (hasButton (item, SxFunItem::lockToolButton))
                drawButtonImage (g, item->isCurrentlyLocked ? "butn_lock" : "butn_unlock", at);
            else if (hasButton (item, SxFunItem::editToolButton))
                drawButtonImage (g, "butn_edit", at);
        }
        if (hasButton (item, SxFunItem::resetToolButton))
            drawButtonImage (g, "butn_reset", getItemButtonPosition (item, doc, buttonOffset, resetItemButton));

        const SxPathPoint points[] = { toView (item->corners[0]), toView (item->corners[1]), toView (item->corners[2]), toView (item->corners[3]), toView (item->centre) };
        // The grey discs are all drawn before the lighter ones, so where handles overlap on a
        // small item no rim covers a neighbour's face.
        for (const auto& p : points)
            fillDisc (g, p, 16.0f, juce::Colour ((juce::uint8) 128, 128, 128, (juce::uint8) 255));
        for (const auto& p : points)
            fillDisc (g, p, 14.0f, shade);
    }

    itemCallback->paintToolOverlay (this, g, document.get());
}

//==============================================================================
void SxFunStuffPlacementTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr || itemCallback == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();
    if (pointers == 2)
    {
        // The flag outlives the second finger: after one of the two lifts, the remaining one must
        // not start to drag an item. handleMouseUp clears it once no pointer is left.
        gestureActive = true;
        SxTool::handleMouseDown (e);
        return;
    }
    if (pointers != 1 || gestureActive)
        return;

    // Clears a mode left over from a press that turned into a two-finger gesture, since
    // handleMouseUp returns before resetting it in that case.
    dragMode = grabNothing;
    auto& items = itemCallback->getItems (this);
    if (items.empty())
        return;

    lastViewPoint = corvane::canvas::viewPointOf (e);
    pointerImagePosition = toPicture (lastViewPoint);
    findSelectedItem();
    pressItems (e, items);

    if (currentItem != nullptr && (dragMode == grabMove || dragMode == grabCorner) && itemCallback->shouldRenderWhileDragging())
        corvane::canvas::renderRegionNow (corvane::canvas::getImageBounds (*document), 1);
}

// Decides what the press grabbed on a selected item, in the order corner or turn handle, close,
// lock, edit, clone, reset, move. If nothing takes it, the press selects whatever lies under the
// pointer and dragMode stays grabNothing, so moving a newly selected item needs a second press.
void SxFunStuffPlacementTool::pressItems (const juce::MouseEvent&, std::vector<SxFunItem*>& items)
{
    auto* doc = document.get();
    const auto near = [this] (SxPathPoint viewPoint)
    { return pointDistance (viewPoint, lastViewPoint) < handleRadius; };
    const float zoom = getZoom();

    for (auto* item : items)
    {
        if (item == nullptr || ! item->isSelected)
            continue;

        currentItem = item;
        item->updateCorners();
        // Copied before anything is edited; itemChanged later hands it to the owner as the
        // previous placement.
        placementAtPress = *item;

        float d[4];
        SxPathPoint c[4];
        for (int i = 0; i < 4; ++i)
        {
            c[i] = toView (item->corners[i]);
            d[i] = pointDistance (c[i], lastViewPoint);
        }
        const auto centre = toView (item->centre);
        const float dc = pointDistance (centre, lastViewPoint);
        const auto theta = (float) item->orientation;
        // The turn handle lies 25 view pixels beyond half the item's height. With scale.y 200 and
        // zoom 0.5 the reach is 50 + 25 = 75, straight below the centre at orientation 0.
        const float reach = item->scale.y * zoom * 0.5f + 25.0f;
        const float dr = pointDistance ({ centre.x + std::sin (theta) * reach, centre.y + std::cos (theta) * reach }, lastViewPoint);
        const float dClose = pointDistance (getItemButtonPosition (item, doc, buttonOffset, closeItemButton), lastViewPoint);
        const float dEdit = pointDistance (getItemButtonPosition (item, doc, buttonOffset, editOrLockItemButton), lastViewPoint);
        const float dClone = pointDistance (getItemButtonPosition (item, doc, buttonOffset, cloneItemButton), lastViewPoint);
        const float dReset = pointDistance (getItemButtonPosition (item, doc, buttonOffset, resetItemButton), lastViewPoint);
        const auto isNear = [] (float distance)
        { return distance < handleRadius; };

        const bool cornerNear = std::any_of (d, d + 4, isNear);
        const bool turnHandleNear = ! combinedCornerHandles && isNear (dr);
        const bool inside = item->containsPoint (pointerImagePosition);
        if (! (cornerNear || inside || isNear (dClose) || isNear (dEdit) || isNear (dClone) || isNear (dReset) || turnHandleNear))
            continue;

        // Finds the nearest target so that overlapping ones do not all claim the press. The centre
        // joins in when the diagonal is under 50 view pixels: on a 30 x 30 item (diagonal about
        // 42) a press on the centre gives m = 0, no corner matches, and the item can still be
        // moved.
        float m = std::min ({ 5000.0f, d[0], d[1], d[2], d[3], dClose });
        if (pointDistance (c[0], c[3]) < 50.0f)
            m = std::min (m, dc);
        if (! combinedCornerHandles)
            m = std::min (m, dr);

        // Exact comparison of floats works here because m is a copy of one of these values.
        const bool nearestIsHandle = m == d[0] || m == d[1] || m == d[2] || m == d[3] || (! combinedCornerHandles && m == dr);
        if (! item->isCurrentlyLocked && (cornerNear || turnHandleNear) && nearestIsHandle)
        {
            dragMode = grabCorner;
            // The angle is measured with x before y, so 0 points straight down and a quarter turn
            // points right, matching the way orientation counts. Angle, distance and orientation
            // are all taken at the press for handleMouseDrag.
            startAngle = std::atan2 (pointerImagePosition.x - item->centre.x, pointerImagePosition.y - item->centre.y);
            startDistance = pointDistance (pointerImagePosition, item->centre);
            startOrientation = (float) item->orientation;
            // The first corner in reach wins, tried in the order 0, 2, 3, 1. The value 4 means the
            // separate turn handle.
            draggedCorner = near (c[0]) ? 0 : near (c[2]) ? 2
                                          : near (c[3])   ? 3
                                          : near (c[1])   ? 1
                                                          : 4;
            return;
        }

        const bool wide = isWideEnoughForButtons (item, doc);
        // Close has no width condition because it is drawn on narrow items too, but it must be the
        // nearest target.
        if (hasButton (item, SxFunItem::closeToolButton) && isNear (dClose) && dClose == m)
        {
            dragMode = grabClose;
            return;
        }
        // The press takes the button that is drawn there: lock before edit.
        if (isNear (dEdit) && wide && hasButton (item, SxFunItem::lockToolButton))
        {
            dragMode = grabLock;
            return;
        }
        if (isNear (dEdit) && wide && hasButton (item, SxFunItem::editToolButton))
        {
            dragMode = grabEdit;
            return;
        }
        if (hasButton (item, SxFunItem::cloneToolButton) && isNear (dClone) && wide)
        {
            dragMode = grabClone;
            return;
        }
        // Close, lock, edit and clone have already been tried, so they work on a locked item;
        // reset and move do not. A locked item leads to selectByHit, which may pick an unlocked
        // one in the same place.
        if (isNear (dReset))
        {
            if (item->isCurrentlyLocked)
                break;
            if (hasButton (item, SxFunItem::resetToolButton))
            {
                dragMode = grabReset;
                return;
            }
        }
        if (item->isCurrentlyLocked)
            break;
        if (inside)
        {
            dragMode = grabMove;
            // From here on the field holds the offset from the centre to the press, so the item
            // does not jump under the pointer. With the centre at (100, 80) and a press at (110,
            // 85) it is (10, 5), and a drag to (130, 95) gives the centre (120, 90).
            pointerImagePosition = SxPathPoint (pointerImagePosition.x - item->centre.x, pointerImagePosition.y - item->centre.y);
            return;
        }
        dragMode = grabNothing;
        break;
    }

    selectByHit (items);
}

SxFunItem* SxFunStuffPlacementTool::findTopmostAt (const std::vector<SxFunItem*>& items, SxPathPoint p, const ItemFilter& accept)
{
    // Unlocked items get a complete pass first, so a locked one on top does not shield an unlocked
    // one below it. Each pass runs backwards because the list is bottom first.
    for (const bool locked : { false, true })
    {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
        {
            auto* item = *it;
            if (item == nullptr || item->isCurrentlyLocked != locked || (accept != nullptr && ! accept (item)))
                continue;
            item->updateCorners();
            if (item->containsPoint (p))
                return item;
        }
    }
    return nullptr;
}

void SxFunStuffPlacementTool::selectByHit (std::vector<SxFunItem*>& items)
{
    auto* hit = findTopmostAt (items, pointerImagePosition);
    // A miss passes null, which clears the selection and tells the owner.
    setSelectedItem (hit);
    currentItem = hit;
    repaintTarget();
}

//==============================================================================
void SxFunStuffPlacementTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || itemCallback == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();
    if (pointers == 2)
    {
        SxTool::handleMouseDrag (e);
        return;
    }
    if (pointers != 1 || gestureActive || dragMode == grabNothing || itemCallback->getItems (this).empty())
        return;

    // The owner may have dropped the item since the press.
    if (! isListedItem (currentItem))
    {
        currentItem = nullptr;
        return;
    }

    auto* item = currentItem;
    const auto p = toPicture (corvane::canvas::viewPointOf (e));
    item->updateCorners();
    // Taken before the edit and later united with the new bounds, so the place the item leaves is
    // redrawn as well.
    const auto before = item->getBounds();
    const bool shift = e.mods.isShiftDown();

    if (dragMode == grabMove)
    {
        const SxPathPoint c (p.x - pointerImagePosition.x, p.y - pointerImagePosition.y);
        const auto shown = document->getImagePlacement();
        // A centre outside the picture is refused as a whole rather than clamped, so the item
        // stays at the last accepted position until the pointer returns.
        if (c.x > 0.0f && c.x <= shown.x && c.y > 0.0f && c.y <= shown.y)
            item->centre = c;
    }
    else if (dragMode == grabCorner)
    {
        const float a = std::atan2 (p.x - item->centre.x, p.y - item->centre.y);
        // Measured from the press rather than from the last step, so rounding does not build up.
        // Starting at orientation 0.2, a pointer that moves from angle 0.5 to 0.8 gives 0.5.
        const float turned = startOrientation - (startAngle - a);

        if (combinedCornerHandles)
        {
            const float k = limitShrink (cornerScale (pointDistance (p, item->centre), startDistance), item->scale);
            // One factor for both axes keeps the proportions; Shift scales without turning.
            item->scale = SxPathPoint (item->scale.x * k, item->scale.y * k);
            if (! shift)
                item->orientation = turned;
        }
        else if (draggedCorner < 4)
        {
            // With separate handles a corner resizes and leaves the orientation to the turn handle
            // below.
            item->resizeByHandle (draggedCorner, p, shift, false, { 15.0f, 15.0f });
        }
        else
        {
            item->orientation = turned;
        }
    }

    item->updateCorners();
    auto region = before;
    const auto after = item->getBounds();
    region.add (after.left, after.top, after.right, after.bottom);
    // Handles keep their size in view pixels, so the margin in picture units grows as the zoom
    // falls: 25 becomes 50 at zoom 0.5. The separate turn handle lies further out and needs the
    // larger margin.
    region.expand ((combinedCornerHandles ? 25.0f : 75.0f) / getZoom());

    itemCallback->itemChanged (this, item, placementAtPress, &region, false);

    if (itemCallback->shouldRenderWhileDragging())
        corvane::canvas::renderRegionNow (region, 1);
    else
        corvane::canvas::repaintImageRect (document.get(), region);
}

//==============================================================================
void SxFunStuffPlacementTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr || itemCallback == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();
    if (pointers == 1)
        SxTool::handleMouseUp (e);
    // While a finger is still down, or when the last one of a gesture lifts, no item is touched;
    // the flag is cleared only in the second case.
    if (pointers > 0 || gestureActive)
    {
        if (pointers == 0)
            gestureActive = false;
        return;
    }

    // Taken and reset in one step, so every return below leaves the tool ready for the next press.
    const int mode = std::exchange (dragMode, (int) grabNothing);
    if (! isListedItem (currentItem))
    {
        currentItem = nullptr;
        return;
    }

    auto* item = currentItem;
    // Buttons act on a click alone, so dragging away from one before the release cancels it.
    const bool clicked = e.mouseWasClicked();

    switch (mode)
    {
        case grabClose:
            if (clicked)
            {
                // The owner deletes it: nothing remembers it from here on.
                currentItem = nullptr;
                if (hoverItem == item)
                    hoverItem = nullptr;
                itemCallback->deleteItem (item);
            }
            return;
        case grabEdit:
            if (clicked)
                item->showEditor();
            return;
        case grabReset:
            if (clicked)
                itemCallback->resetItem (item);
            return;
        case grabClone:
            if (clicked)
                cloneCurrent (itemCallback->getItems (this));
            return;
        case grabLock:
            if (clicked)
            {
                item->toggleLocked();
                repaintTarget();
            }
            return;
        default:
            break;
    }

    const auto wholePicture = corvane::canvas::getImageBounds (*document);

    // A press that shifted the centre by less than 10 picture units still counts as a click on the
    // item and goes to its handleClick.
    if (mode == grabMove && clicked && pointDistance (item->centre, placementAtPress.centre) < 10.0f)
    {
        item->handleClick (e);
        corvane::canvas::renderRegionNow (wholePicture, 0);
    }
    else if (mode == grabMove || mode == grabCorner)
    {
        item->updateCorners();
        const auto bounds = item->getBounds();
        itemCallback->itemChanged (this, item, placementAtPress, &bounds, true);
        corvane::canvas::renderRegionNow (wholePicture, 0);
    }
}

// Needs a non-null currentItem, which handleMouseUp has checked. The copy joins the end of the
// list, so it lies on top, and belongs to the owner from then on.
void SxFunStuffPlacementTool::cloneCurrent (std::vector<SxFunItem*>& items)
{
    auto* source = currentItem;
    source->isSelected = false;

    auto* clone = source->createInstance();
    // copyFrom runs before the lines below, so that the copied values do not overwrite the new
    // flag and centre. A source centred at (100, 80) gives a clone at (130, 110), which keeps the
    // two apart.
    clone->copyFrom (*source);
    clone->isSelected = true;
    clone->centre = SxPathPoint (clone->centre.x + 30.0f, clone->centre.y + 30.0f);
    clone->updateCorners();
    items.push_back (clone);
    currentIndex = (int) items.size() - 1;
    currentItem = clone;

    const auto bounds = clone->getBounds();
    itemCallback->itemSelected (this, clone);
    // A new item has no earlier placement, so its own is passed as the previous one.
    itemCallback->itemChanged (this, clone, *clone, &bounds, true);
    corvane::canvas::renderRegionNow (bounds, 0);
    corvane::canvas::layerSettingsChanged();
    repaintTarget();
}

//==============================================================================
void SxFunStuffPlacementTool::handleMouseMove (const juce::MouseEvent& e)
{
    if (document == nullptr || itemCallback == nullptr)
        return;

    auto& items = itemCallback->getItems (this);
    if (items.empty())
        return;

    lastViewPoint = corvane::canvas::viewPointOf (e);
    pointerImagePosition = toPicture (lastViewPoint);

    moveHover (hoverItem, items, pointerImagePosition);
}

void SxFunStuffPlacementTool::moveHover (SxFunItem*& remembered, const std::vector<SxFunItem*>& items, SxPathPoint p, const ItemFilter& accept)
{
    auto* hover = findTopmostAt (items, p, accept);
    // Most moves stay over the same item and end here without a repaint.
    if (hover == remembered)
        return;

    // A remembered hover the owner has dropped since is not read.
    auto* old = std::exchange (remembered, hover);
    auto region = SxDirtyRect::unset();
    if (old != nullptr && std::find (items.begin(), items.end(), old) != items.end())
        region = old->getBounds();
    if (hover != nullptr)
    {
        // findTopmostAt has just refreshed this item's corners.
        const auto b = hover->getBounds();
        region.add (b.left, b.top, b.right, b.bottom);
    }
    // The region is still unset when the old hover is gone from the list and nothing new lies
    // under the pointer.
    if (region.isSentinel() || document == nullptr)
        return;

    region.expand (5.0f * getZoom());
    corvane::canvas::repaintImageRect (document.get(), region);
}
