/*
 * Moves a selected placement by its body, turns and scales it about its centre by a corner, and
 * nudges it with the arrow keys. The press chooses pressMode and records the starting values from
 * which the drag works out the new state; the release sends the final notice. placementAtPress
 * holds the state before the gesture and stepPlacement the state after the latest step, so that a
 * notice can carry the matching earlier state. With two or more placements selected in multiple
 * selection mode, mouse gestures go to the base class. The owner can remove placements at any
 * time, so currentPlacement is checked against its list before use.
 */
#include "library/tools/placement/SxCenterResizePlacementTool.h"

#include "effects/SpotlightEllipse.h"
#include "library/tools/CanvasToolSupport.h"

#include <cmath>

using corvane::pointDistance;

SxCenterResizePlacementTool::SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxPlacementTool (name, normal, over, down)
{
}

SxCenterResizePlacementTool::~SxCenterResizePlacementTool() = default;

void SxCenterResizePlacementTool::setToolActive (bool shouldBeActive)
{
    // Cleared first so that an empty list leaves no old pointer behind. This runs on switching off
    // as well as on, and the first listed placement becomes current whichever was current before.
    currentPlacement = nullptr;

    if (callback != nullptr)
    {
        const auto list = callback->getPlacements (this);
        if (! list.empty())
        {
            currentPlacement = list.front();
            selectPlacement (currentPlacement, false);
        }
    }

    SxPlacementTool::setToolActive (shouldBeActive);
}

bool SxCenterResizePlacementTool::fallsBackToBase()
{
    return multipleSelection && getSelectedPlacements().size() >= 2;
}

// Drops the pointer once the placement is no longer listed, so callers get either a listed
// placement or null and must handle null.
SxPlacement* SxCenterResizePlacementTool::liveCurrentPlacement()
{
    if (currentPlacement != nullptr && ! isListed (currentPlacement))
        currentPlacement = nullptr;
    return currentPlacement;
}

void SxCenterResizePlacementTool::renderOrRepaint (const SxDirtyRect& r)
{
    if (callback != nullptr && ! callback->shouldRenderWhileDragging (this))
        corvane::canvas::repaintImageRect (document.get(), r);
    else
        corvane::canvas::renderRegionNow (r, 1);
}

//==============================================================================
void SxCenterResizePlacementTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    // twoFingerActive stays set until the last pointer is lifted, so the finger left over from a
    // pinch cannot start moving a placement.
    if (pointers != 1 || twoFingerActive)
    {
        if (pointers == 2)
        {
            twoFingerActive = true;
            SxTool::handleMouseDown (e);
        }
        return;
    }

    if (fallsBackToBase())
    {
        SxPlacementTool::handleMouseDown (e);
        return;
    }

    // Reset before the early return below, so that a drag after a press on an empty list finds no
    // mode to act on.
    pressMode = pressedNothing;
    nudgeActive = false;

    const auto list = callback->getPlacements (this);
    if (list.empty())
        return;

    lastViewPoint = corvane::canvas::viewPointOf (e);
    pressPoint = toPicture (lastViewPoint);

    for (auto* p : list)
    {
        if (p == nullptr)
            continue;
        p->updateCorners();
        if (! p->isSelected)
            continue;

        currentPlacement = p;
        placementAtPress = stepPlacement = *p;

        bool nearCorner = false;
        // Compared in view pixels, which keeps the corner handles equally easy to hit at any zoom.
        for (const auto& c : p->corners)
            nearCorner = nearCorner || pointDistance (toView (c), lastViewPoint) < handleRadius;

        // Any corner turns and scales, however near the centre the press is.
        if (nearCorner)
        {
            pressMode = pressedTurnAndScale;
            // The arguments are x then y, so the angle is measured from the y axis. The drag must
            // use the same order, because only the difference between the two angles counts.
            pressAngle = std::atan2 (pressPoint.x - p->centre.x, pressPoint.y - p->centre.y);
            pressDistance = pointDistance (pressPoint, p->centre);
            pressOrientation = (float) p->orientation;
            break;
        }

        if (p->containsPoint (pressPoint))
        {
            pressMode = pressedMove;
            // From here on pressPoint is the offset from the centre to the pointer, which keeps
            // the placement from jumping to the pointer. A press at (120, 80) on a centre at (100,
            // 70) stores (20, 10); a drag to (130, 95) then puts the centre at (110, 85).
            pressPoint = SxPathPoint (pressPoint.x - p->centre.x, pressPoint.y - p->centre.y);
            break;
        }
    }

    // No selected placement was hit, so the others are tried from the end of the list, where the
    // last one listed wins. Selecting one leaves pressMode at pressedNothing, so it takes another
    // press to move it.
    if (pressMode == pressedNothing)
    {
        bool found = false;
        for (auto it = list.rbegin(); it != list.rend() && ! found; ++it)
        {
            auto* p = *it;
            if (p == nullptr)
                continue;
            p->updateCorners();
            if (! p->containsPoint (pressPoint))
                continue;

            selectPlacement (p, false);
            currentPlacement = p;
            placementAtPress = stepPlacement = *p;
            repaintTarget();
            found = true;
        }

        if (! found && clickEmptyTogglesSelection)
        {
            currentPlacement = nullptr;
            selectPlacement (nullptr, false);
            repaintTarget();
        }
    }

    if (auto* current = liveCurrentPlacement())
    {
        current->updateCorners();
        // Also refreshes the copies when the press hit nothing and an earlier placement stays
        // current.
        placementAtPress = stepPlacement = *current;
    }
}

void SxCenterResizePlacementTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers != 1 || twoFingerActive)
    {
        if (pointers == 2)
            SxTool::handleMouseDrag (e);
        return;
    }

    if (fallsBackToBase())
    {
        SxPlacementTool::handleMouseDrag (e);
        return;
    }

    if (pressMode == pressedNothing || callback->getPlacements (this).empty())
        return;

    auto* P = liveCurrentPlacement();
    if (P == nullptr)
        return;

    const auto p = toPicture (corvane::canvas::viewPointOf (e));
    // Taken before the change, so that the redrawn area below covers the old position as well as
    // the new one.
    const auto before = P->getBounds();

    if (pressMode == pressedMove)
    {
        const auto previousCentre = P->centre;
        P->centre = SxPathPoint (p.x - pressPoint.x, p.y - pressPoint.y);

        const auto picture = document->getImagePlacement();
        const bool inside = P->centre.x > 0.0f && P->centre.x <= picture.x && P->centre.y > 0.0f && P->centre.y <= picture.y;
        // Both coordinates go back together: in a picture 800 wide, a centre at x 801 is refused
        // even if its y is fine, so the placement stops at the edge instead of sliding along it.
        if (keepCentreInPicture && ! inside)
            P->centre = previousCentre;
    }
    else
    {
        const float angle = std::atan2 (p.x - P->centre.x, p.y - P->centre.y);
        // Adds the turn since the press to the orientation at the press: with 1.0 at the press and
        // the angle going from 0.5 to 0.8, the result is 1.3. Working from the press values avoids
        // adding up rounding errors.
        const float theta = pressOrientation - (pressAngle - angle);
        const float k = limitShrink (cornerScale (pointDistance (p, P->centre), pressDistance), P->scale);

        // One factor for both axes keeps the proportions.
        P->scale = SxPathPoint (P->scale.x * k, P->scale.y * k);
        // Shift scales without turning.
        if (! e.mods.isShiftDown())
            P->orientation = theta;
    }

    P->updateCorners();

    if (notifyWhileDragging)
        callback->placementChanged (this, P, stepPlacement, false);
    // Updated whether or not a notice went out, so the next notice describes a single step.
    stepPlacement = *P;

    auto r = before;
    const auto after = P->getBounds();
    r.add (after.left, after.top, after.right, after.bottom);
    // A margin of 25 view pixels in picture units, which makes 50 picture pixels at zoom 0.5.
    r.expand (25.0f / getZoom());
    renderOrRepaint (r);
}

void SxCenterResizePlacementTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 0 && ! twoFingerActive)
    {
        if (fallsBackToBase())
        {
            SxPlacementTool::handleMouseUp (e);
        }
        else if (pressMode == pressedMove || pressMode == pressedTurnAndScale)
        {
            if (auto* current = liveCurrentPlacement())
                callback->placementChanged (this, current, placementAtPress, true);
            corvane::canvas::renderRegionNow (corvane::canvas::getImageBounds (*document), 0);
            repaintTarget();
        }

        pressMode = pressedNothing;
    }
    else if (pointers == 1)
    {
        SxTool::handleMouseUp (e);
    }

    // Cleared only after the test above, so lifting the last finger of a pinch sends no change
    // notice.
    if (pointers == 0)
        twoFingerActive = false;
}

//==============================================================================
bool SxCenterResizePlacementTool::handleKeyPress (const juce::KeyPress& key)
{
    // liveCurrentPlacement also clears an outdated pointer here, which is why nudgeCurrent can use
    // currentPlacement without a check.
    if (callback == nullptr || callback->getPlacements (this).empty() || liveCurrentPlacement() == nullptr)
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        callback->deleteRequested (this);
        return false;
    }

    int dx = 0, dy = 0;
    return arrowStep (key, dx, dy) && nudgeCurrent (dx, dy);
}

bool SxCenterResizePlacementTool::nudgeCurrent (int dx, int dy)
{
    auto* P = currentPlacement;

    // Only the first nudge of a series takes the copies; later ones keep the state from before the
    // series in placementAtPress.
    if (! nudgeActive)
        placementAtPress = stepPlacement = *P;

    // Nudges may carry the centre past the picture's edge.
    auto r = nudgeCentres (std::vector<SxPlacement*> { P }, nudgeCount, dx, dy, [] (SxPlacement*, const SxPlacement&) {});
    r.expand (25.0f / getZoom());

    if (notifyWhileDragging)
    {
        callback->placementChanged (this, P, stepPlacement, false);
        stepPlacement = *P;
    }

    renderOrRepaint (r);
    // Stops a pending close, so arrow presses in quick succession stay one series.
    stopTimer (nudgeTimerId);
    nudgeActive = true;
    return true;
}

bool SxCenterResizePlacementTool::handleKeyStateChange (bool keyDown) { return restartNudgeTimer (keyDown, nudgeActive, nudgeCount, nudgeCloseMs); }

void SxCenterResizePlacementTool::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, so this makes the callback fire once per start.
    stopTimer (timerId);

    if (timerId != nudgeTimerId)
        return;

    // A placement the owner deleted meanwhile closes the series without a notice.
    if (auto* current = liveCurrentPlacement())
    {
        // Without notices along the way, stepPlacement is still the state before the first nudge,
        // so this one covers the whole series.
        callback->placementChanged (this, current, stepPlacement, true);
        stepPlacement = *current;
    }

    nudgeActive = false;
}
