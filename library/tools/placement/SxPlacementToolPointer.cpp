// What a press on the placement tool grabs, what each drag step does with it, and
// what the release commits.

#include "effects/SpotlightEllipse.h"
#include "library/tools/CanvasToolSupport.h"
#include "library/tools/placement/SxPlacementTool.h"

#include <algorithm>
#include <cmath>

namespace
{
using corvane::pointDistance;

bool sameShape (const SxTransform& a, const SxTransform& b) noexcept
{
    return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.scale.x == b.scale.x && a.scale.y == b.scale.y
           && a.orientation == b.orientation;
}

SxPathPoint midpoint (SxPathPoint a, SxPathPoint b) noexcept
{
    return { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
}

// The handle of SxTransform::resizeByHandle for a side mode.
int sideHandle (int mode) noexcept
{
    switch (mode)
    {
        case SxPlacementTool::topSide:
            return 4;
        case SxPlacementTool::bottomSide:
            return 5;
        case SxPlacementTool::rightSide:
            return 7;
        default:
            return 6;
    }
}

bool isSideMode (int mode) noexcept
{
    return mode >= SxPlacementTool::topSide && mode <= SxPlacementTool::leftSide;
}

bool isCornerMode (int mode) noexcept
{
    return mode >= SxPlacementTool::corner0 && mode <= SxPlacementTool::corner3;
}

SxDirtyRect spanned (SxPathPoint a, SxPathPoint b) noexcept
{
    return { std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y) };
}

int lastSelectedIndex (const std::vector<SxPlacement*>& list) noexcept
{
    for (int i = (int) list.size() - 1; i >= 0; --i)
        if (list[(size_t) i] != nullptr && list[(size_t) i]->isSelected)
            return i;
    return -1;
}

// One remembered selection for the toggling click on empty picture, shared by every tool.
int rememberedIndex = 0;
} // namespace

//==============================================================================
void SxPlacementTool::handleMouseDown (const juce::MouseEvent& e)
{
    dragMode = idle;

    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 2)
    {
        pinchActive = true;
        SxTool::handleMouseDown (e);
    }
    else if (pointers == 1 && ! pinchActive)
    {
        const auto list = callback->getPlacements (this);
        lastViewPoint = corvane::canvas::viewPointOf (e);
        pressImagePoint = toPicture (lastViewPoint);

        if (rubberBandEnabled && ! hitTest (pressImagePoint))
        {
            dragMode = rubberBand;
            rubberBandAnchor = rubberBandCorner = pressImagePoint;
            return;
        }

        const auto selection = getSelectedPlacements();
        const bool ctrl = e.mods.isCommandDown();
        const bool single = ! multipleSelection || (ctrl && selection.empty()) || (! ctrl && selection.size() <= 1);

        if (single)
            pressSingle (e, list);
        else
            pressMultiple (e, list, selection);
    }

    rubberBandAnchor = pressImagePoint;
    selectionAtPress.clear();
    for (auto* p : getSelectedPlacements())
        selectionAtPress.push_back (*p);
}

void SxPlacementTool::pressSingle (const juce::MouseEvent&, const std::vector<SxPlacement*>& list)
{
    const auto near = [this] (SxPathPoint viewPoint, float radius)
    { return pointDistance (viewPoint, lastViewPoint) < radius; };

    for (int i = (int) list.size() - 1; i >= 0; --i)
    {
        auto* p = list[(size_t) i];
        if (p == nullptr)
            continue;
        p->updateCorners();
        if (! p->isSelected)
            continue;

        placementAtPress = previousPlacement = *p;

        SxPathPoint c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = toView (p->corners[k]);
        const auto centre = toView (p->centre);
        const auto close = getButtonPosition (p, 0), edit = getButtonPosition (p, 1), clone = getButtonPosition (p, 2);

        if (near (centre, handleRadius))
            dragMode = moving;
        else if (showCloseButton && near (close, handleRadius * 0.5f))
            dragMode = closeButton;
        else if (near (c[0], handleRadius))
            dragMode = corner0;
        else if (near (c[2], handleRadius))
            dragMode = corner2;
        else if (near (c[3], handleRadius))
            dragMode = corner3;
        else if (near (c[1], handleRadius))
            dragMode = corner1;
        else if (showSideHandles && near (midpoint (c[0], c[2]), handleRadius))
            dragMode = topSide;
        else if (showSideHandles && near (midpoint (c[1], c[3]), handleRadius))
            dragMode = bottomSide;
        else if (showSideHandles && near (midpoint (c[0], c[1]), handleRadius))
            dragMode = leftSide;
        else if (showSideHandles && near (midpoint (c[2], c[3]), handleRadius))
            dragMode = rightSide;
        else if (showCloseButton && near (close, handleRadius))
            dragMode = closeButton;
        else if (showEditButton && near (edit, handleRadius))
            dragMode = editButton;
        else if (showCloneButton && near (clone, handleRadius))
            dragMode = cloneButton;
        else if (p->containsPoint (pressImagePoint))
            dragMode = moving;
        else
            dragMode = idle;

        orientationAtPress = (float) p->orientation;
        grabAngle = std::atan2 (lastViewPoint.x - centre.x, lastViewPoint.y - centre.y);
        grabOffset = SxPathPoint (p->centre.x - pressImagePoint.x, p->centre.y - pressImagePoint.y);
        grabDistance = pointDistance (pressImagePoint, p->centre);

        if (dragMode != idle)
        {
            currentIndex = i;
            return;
        }
    }

    // Nothing of the selection grabbed: a press on a placement only selects it.
    for (int i = (int) list.size() - 1; i >= 0; --i)
    {
        auto* p = list[(size_t) i];
        if (p == nullptr)
            continue;
        p->updateCorners();
        if (! p->containsPoint (pressImagePoint))
            continue;

        selectPlacement (p, false);
        placementAtPress = previousPlacement = *p;
        repaintTarget();
        return;
    }

    if (! clickEmptyTogglesSelection)
        return;

    if (currentIndex >= 0)
    {
        rememberedIndex = currentIndex;
        currentIndex = -1;
        selectPlacement (nullptr, false);
    }
    else if (! list.empty())
    {
        currentIndex = rememberedIndex >= 0 && rememberedIndex < (int) list.size() ? rememberedIndex : 0;
        selectPlacement (list[(size_t) currentIndex], false);
    }

    repaintTarget();
}

void SxPlacementTool::pressMultiple (const juce::MouseEvent& e, const std::vector<SxPlacement*>& list, const std::vector<SxPlacement*>& selection)
{
    const bool ctrl = e.mods.isCommandDown();

    if (ctrl)
    {
        // Ctrl with a selection: a press on a selected placement takes it out.
        for (auto* p : selection)
        {
            p->updateCorners();
            if (p->containsPoint (pressImagePoint))
            {
                selectPlacement (p, true);
                dragMode = idle;
                return;
            }
        }

        clickThrough (list, ctrl);
        return;
    }

    auto& f = selectionFrame;
    selectionFrameAtPress = previousSelectionFrame = f;
    f.updateCorners();

    SxPathPoint c[4];
    float dc[4];
    for (int k = 0; k < 4; ++k)
    {
        c[k] = toView (f.corners[k]);
        dc[k] = pointDistance (c[k], lastViewPoint);
    }

    const float dcentre = pointDistance (toView (f.centre), lastViewPoint);
    const float dclose = pointDistance (getButtonPosition (&f, 0), lastViewPoint);
    const SxPathPoint sides[] = { midpoint (c[0], c[2]), midpoint (c[1], c[3]), midpoint (c[0], c[1]), midpoint (c[2], c[3]) };
    const int sideModes[] = { topSide, bottomSide, leftSide, rightSide };

    const bool cornerNear = std::any_of (dc, dc + 4, [] (float d)
                                         { return d < handleRadius; });
    int nearSide = -1;
    for (int k = 0; k < 4 && nearSide < 0; ++k)
        if (pointDistance (sides[k], lastViewPoint) < handleRadius)
            nearSide = k;

    if (! cornerNear && ! (showCloseButton && dclose < handleRadius) && ! f.containsPoint (pressImagePoint) && nearSide < 0)
    {
        clickThrough (list, ctrl);
        return;
    }

    // A frame too small to tell its corners from its centre moves when the centre is nearest.
    float s = std::min ({ 5000.0f, dc[0], dc[2], dc[1], dc[3] });
    if (pointDistance (c[0], c[3]) < 50.0f)
        s = std::min (s, dcentre);

    if (showCloseButton && dclose < 7.0f)
    {
        dragMode = closeButton;
    }
    else if (cornerNear && (s == dc[0] || s == dc[1] || s == dc[2] || s == dc[3]))
    {
        grabAngle = std::atan2 (pressImagePoint.x - f.centre.x, pressImagePoint.y - f.centre.y);
        grabDistance = pointDistance (pressImagePoint, f.centre);
        orientationAtPress = (float) f.orientation;
        dragMode = dc[0] < handleRadius ? corner0 : dc[2] < handleRadius ? corner2
                                                : dc[3] < handleRadius   ? corner3
                                                                         : corner1;
    }
    else if (showSideHandles && groupFrameHandles && nearSide >= 0)
    {
        dragMode = sideModes[nearSide];
    }
    else if (showCloseButton && dclose < handleRadius)
    {
        dragMode = closeButton;
    }
    else if (f.containsPoint (pressImagePoint))
    {
        dragMode = moving;
    }
    else
    {
        clickThrough (list, ctrl);
    }
}

void SxPlacementTool::clickThrough (const std::vector<SxPlacement*>& list, bool ctrl)
{
    dragMode = idle;

    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        auto* p = *it;
        if (p == nullptr)
            continue;
        p->updateCorners();
        if (p->containsPoint (pressImagePoint))
        {
            selectPlacement (p, ctrl);
            repaintTarget();
            return;
        }
    }

    if (! ctrl && clickEmptyTogglesSelection)
    {
        currentIndex = -1;
        selectPlacement (nullptr, false);
        repaintTarget();
    }
}

//==============================================================================
void SxPlacementTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers != 1 || pinchActive)
    {
        if (pointers == 2)
            SxTool::handleMouseDrag (e);
        return;
    }

    const auto list = callback->getPlacements (this);
    const auto selection = getSelectedPlacements();

    if (dragMode == rubberBand)
        dragRubberBand (e);
    else if (selection.size() == 1)
        dragOne (e, list);
    else if (selection.size() >= 2)
        dragSeveral (e, selection);
}

void SxPlacementTool::dragOne (const juce::MouseEvent& e, const std::vector<SxPlacement*>& list)
{
    if (currentIndex == -1)
        return;

    if (dragMode == idle || dragMode == passive)
    {
        repaintTarget();
        return;
    }

    const auto p = toPicture (corvane::canvas::viewPointOf (e));
    currentIndex = lastSelectedIndex (list);
    auto* P = list[(size_t) currentIndex];
    P->updateCorners();
    const auto before = P->getBounds();
    const bool shift = e.mods.isShiftDown();

    if (isCornerMode (dragMode))
    {
        const float angle = std::atan2 (p.x - P->centre.x, p.y - P->centre.y);
        const float theta = orientationAtPress - (grabAngle - angle);
        const float k = limitShrink (cornerScale (pointDistance (p, P->centre), grabDistance), P->scale);
        const auto copy = *P;

        if (! shift)
            P->scale = SxPathPoint (P->scale.x * k, P->scale.y * k);
        P->orientation = theta;
        notifyListeners ([P, &copy] (SxPlacementToolListener& l)
                         { return l.placementTransformed (P, copy); });
    }
    else if (dragMode == moving)
    {
        const auto copy = *P;
        P->centre = SxPathPoint (p.x + grabOffset.x, p.y + grabOffset.y);
        notifyListeners ([P, &copy] (SxPlacementToolListener& l)
                         { return l.placementMoved (P, copy); });
    }
    else if (isSideMode (dragMode))
    {
        const auto copy = *P;
        const auto minimum = callback != nullptr ? callback->getMinimumSize() : SxPathPoint (50.0f, 50.0f);
        P->resizeByHandle (sideHandle (dragMode), p, shift, false, minimum);
        notifyListeners ([P, &copy] (SxPlacementToolListener& l)
                         { return l.placementTransformed (P, copy); });
    }

    P->updateCorners();

    if (dragMode == editButton || dragMode == closeButton || dragMode == cloneButton)
        return;

    auto r = before;
    const auto after = P->getBounds();
    r.add (after.left, after.top, after.right, after.bottom);
    r.expand (50.0f / getZoom());

    if (callback != nullptr)
        callback->placementChanged (this, P, previousPlacement, false);
    previousPlacement = *P;

    if (callback == nullptr || callback->shouldRenderWhileDragging (this))
        corvane::canvas::renderRegionNow (r, 1);

    corvane::canvas::repaintImageRect (document.get(), r);
}

void SxPlacementTool::dragSeveral (const juce::MouseEvent& e, const std::vector<SxPlacement*>& selection)
{
    auto& F = selectionFrame;
    const auto p = toPicture (corvane::canvas::viewPointOf (e));
    const bool shift = e.mods.isShiftDown();

    const auto unitedBounds = [&F, &selection]
    {
        auto r = F.getBounds();
        for (auto* q : selection)
        {
            const auto b = q->getBounds();
            r.add (b.left, b.top, b.right, b.bottom);
        }
        return r;
    };

    const auto before = unitedBounds();
    std::vector<SxPlacement> befores;
    for (auto* q : selection)
        befores.push_back (*q);
    const auto frameBefore = F;

    if (isCornerMode (dragMode))
    {
        const float angle = std::atan2 (p.x - F.centre.x, p.y - F.centre.y);
        const float theta = orientationAtPress - (grabAngle - angle);
        const float k = limitShrink (cornerScale (pointDistance (p, F.centre), grabDistance), F.scale);

        if (! shift)
            F.scale = SxPathPoint (F.scale.x * k, F.scale.y * k);
        F.orientation = theta;
        F.updateCorners();

        const double turn = F.orientation - previousSelectionFrame.orientation;
        for (auto* q : selection)
        {
            q->orientation += turn;
            if (! shift)
                q->scale = SxPathPoint (q->scale.x * k, q->scale.y * k);

            // The member keeps its place in the frame: through the unit square of the
            // frame before this step into the frame after it.
            float u = q->centre.x, v = q->centre.y;
            previousSelectionFrame.imageToUnit (u, v);
            F.unitToImage (u, v);
            q->centre = SxPathPoint (u, v);
            q->updateCorners();
        }

        notifyListeners ([&] (SxPlacementToolListener& l)
                         { return l.placementsTransformed (selection, befores, &F, frameBefore); });
    }
    else if (dragMode == moving)
    {
        const float dx = p.x - pressImagePoint.x, dy = p.y - pressImagePoint.y;
        for (auto* q : selection)
        {
            q->centre = SxPathPoint (q->centre.x + dx, q->centre.y + dy);
            q->updateCorners();
        }
        F.centre = SxPathPoint (F.centre.x + dx, F.centre.y + dy);

        notifyListeners ([&] (SxPlacementToolListener& l)
                         { return l.placementsMoved (selection, befores, &F, frameBefore); });
        F.updateCorners();
        pressImagePoint = p;
    }
    else if (isSideMode (dragMode))
    {
        const auto minimum = callback != nullptr ? callback->getMinimumSize() : SxPathPoint (50.0f, 50.0f);
        F.resizeByHandle (sideHandle (dragMode), p, shift, false, minimum);
        F.updateCorners();
        previousSelectionFrame.updateCorners();

        // Edge drags distort the members: each is recomputed from its state at the press.
        for (size_t i = 0; i < selection.size() && i < selectionAtPress.size(); ++i)
        {
            auto t = selectionAtPress[i];
            t.followFrames (F, selectionFrameAtPress);
            selection[i]->scale = t.scale;
            selection[i]->centre = t.centre;
            selection[i]->orientation = t.orientation;
            selection[i]->updateCorners();
        }

        notifyListeners ([&] (SxPlacementToolListener& l)
                         { return l.placementsTransformed (selection, befores, &F, frameBefore); });
    }

    auto r = before;
    const auto after = unitedBounds();
    r.add (after.left, after.top, after.right, after.bottom);
    r.expand (95.0f / getZoom());

    if (callback != nullptr && ! callback->shouldRenderWhileDragging (this))
        corvane::canvas::repaintImageRect (document.get(), r);
    else
        corvane::canvas::renderRegionNow (r, 1);

    previousSelectionFrame = F;
}

void SxPlacementTool::dragRubberBand (const juce::MouseEvent& e)
{
    const float margin = 50.0f / getZoom();
    auto r = spanned (rubberBandAnchor, rubberBandCorner);
    r.expand (margin);

    rubberBandCorner = toPicture (corvane::canvas::viewPointOf (e));

    auto now = spanned (rubberBandAnchor, rubberBandCorner);
    now.expand (margin);
    r.add (now.left, now.top, now.right, now.bottom);
    corvane::canvas::repaintImageRect (document.get(), r);
}

//==============================================================================
void SxPlacementTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers > 0 || pinchActive)
    {
        if (pointers == 1)
            SxTool::handleMouseUp (e);
    }
    else
    {
        const auto list = callback->getPlacements (this);
        const auto selection = getSelectedPlacements();

        if (dragMode == idle || dragMode == passive)
        {
            repaintTarget();
        }
        else if (dragMode == rubberBand)
        {
            releaseRubberBand (list, e.mods.isCommandDown());
        }
        else if (selection.size() <= 1)
        {
            if (const int last = lastSelectedIndex (list); last >= 0)
                currentIndex = last;

            auto* P = currentIndex >= 0 && currentIndex < (int) list.size() ? list[(size_t) currentIndex] : nullptr;

            if (P == nullptr)
            {
                repaintTarget();
            }
            else if (dragMode == editButton)
            {
                callback->editRequested (this, P);
            }
            else if (dragMode == closeButton)
            {
                callback->closeRequested (this, P);
            }
            else if (dragMode == cloneButton)
            {
                callback->cloneRequested (this, P);
            }
            else
            {
                repaintTarget();
                P->updateCorners();
                if (! sameShape (*P, placementAtPress))
                    callback->placementChanged (this, P, placementAtPress, true);
                corvane::canvas::renderRegionNow (P->getBounds(), 0);
                lastViewPoint = SxPathPoint (0.0f, 0.0f);
            }
        }
        else
        {
            repaintTarget();

            if (dragMode == closeButton)
            {
                callback->closeRequested (this, nullptr);
            }
            else if (dragMode != editButton && dragMode != cloneButton)
            {
                if (! sameShape (selectionFrame, selectionFrameAtPress))
                    callback->placementChanged (this, &selectionFrame, selectionFrameAtPress, true);
                corvane::canvas::renderRegionNow (selectionFrame.getBounds(), 0);
                lastViewPoint = SxPathPoint (0.0f, 0.0f);
            }
        }
    }

    if (document->getActivePointers().empty())
        pinchActive = false;
    dragMode = idle;
}

void SxPlacementTool::releaseRubberBand (const std::vector<SxPlacement*>& list, bool ctrl)
{
    const auto r = spanned (rubberBandAnchor, rubberBandCorner);
    for (auto* p : list)
    {
        if (p == nullptr)
            continue;
        p->updateCorners();
        if (p->intersectsRect (r))
            p->isSelected = true;
        else if (! ctrl)
            p->isSelected = false;
    }

    rebuildSelectionFrame (false);

    if (callback != nullptr)
    {
        const auto selection = getSelectedPlacements();
        callback->selectionChanged (this, selection.size() == 1 ? selection.front() : nullptr);
    }

    repaintTarget();
}
