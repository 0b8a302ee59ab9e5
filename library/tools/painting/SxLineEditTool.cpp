/*
 * Turns a press, drag and release into a new selection, a drawn line or a changed line, working on
 * a list that subclasses supply through virtual hooks. The press stores what it hit in hitPart,
 * and the drag and the release act on that value, so the three handlers depend on running in this
 * order. Points are kept in picture pixels, while repaint areas are built in view pixels. The
 * pointer step helpers decide beforehand whether an event belongs to single-pointer editing.
 */
#include "library/tools/painting/SxLineEditTool.h"

#include "effects/SpotlightEllipse.h"
#include "library/tools/CanvasToolSupport.h"
#include "library/tools/painting/PaintingSupport.h"
#include "library/tools/painting/SegmentDrawing.h"

using corvane::pointDistance;
using corvane::painting::PointerStep;

SxLineEditTool::SxLineEditTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, int firstSelection, bool laterWins)
    : SxTool (name, normal, over, down), selectedIndex (firstSelection), laterLineWins (laterWins)
{
}

//==============================================================================
void SxLineEditTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    if (const auto step = corvane::painting::pressStep (*this, e, multiTouch); step != PointerStep::onePointer)
    {
        if (step == PointerStep::ignored)
            repaintTarget();
        return;
    }

    // Reset before the tests below, because a press while editing is off returns early and must
    // leave nothing here: the release then calls switchEditing and turns editing on again.
    hitPart = nothing;
    dragged = false;
    const auto view = corvane::canvas::viewPointOf (e);
    downPoint = lastDragPoint = document->viewPointToImage (view);

    if (isEditingOff() || editedLines() == nullptr)
    {
        repaintTarget();
        return;
    }

    // The grab radius is in view pixels but downPoint is in picture pixels, so it is divided by
    // the zoom: at zoom 2, 25 view pixels become 12.5 picture pixels.
    const float reach = grabRadius / document->getZoom();

    if (hasValidSelection())
        hitPart = hitOnSelection (view, reach);

    if (hitPart == nothing)
    {
        if (const int found = lineAtDownPoint (reach); found >= 0)
        {
            selectLine (found);
            // No drag branch accepts this value, so the press that selects a line cannot also move
            // it; that takes a second press.
            hitPart = otherSelected;
        }
    }

    repaintTarget();
}

int SxLineEditTool::selectedPartAtDownPoint (float reach, bool withMiddle)
{
    scratchSegment = (*editedLines())[(size_t) selectedIndex];
    scratchSegment.updateCache();

    // The ends are tested before the line, because a point near an end is within reach of the line
    // too and would otherwise grab the whole of it.
    if (pointDistance (downPoint, scratchSegment.mPt1) < reach)
        return firstEnd;
    if (pointDistance (downPoint, scratchSegment.mPt2) < reach)
        return secondEnd;
    if ((withMiddle && pointDistance (downPoint, corvane::segment_drawing::middleOf (scratchSegment)) < reach)
        || scratchSegment.distanceToPoint (downPoint.x, downPoint.y) < reach)
        return wholeLine;
    return nothing;
}

int SxLineEditTool::lineAtDownPoint (float reach) const
{
    auto& lines = *editedLines();
    int found = -1;
    // updateCache writes to the list's own elements, so the lock covers the loop. It is released
    // on return, before the caller goes on to selectLine.
    const auto lock = lockLines();

    for (size_t i = 0; i < lines.size(); ++i)
    {
        auto& s = lines[i];
        s.updateCache();
        if ((found < 0 || laterLineWins) && s.distanceToPoint (downPoint.x, downPoint.y) < reach)
            found = (int) i;
    }

    return found;
}

//==============================================================================
void SxLineEditTool::handleMouseDrag (const juce::MouseEvent& e)
{
    // A pressed button ignores movement, and dragged stays false so that the buttons remain
    // visible.
    if (document == nullptr || (hitPart >= firstButton && hitPart < nothing))
        return;

    dragged = true;
    if (corvane::painting::dragStep (*this, e, multiTouch) == PointerStep::onePointer && canDrag())
        dragLine (e);
}

void SxLineEditTool::dragLine (const juce::MouseEvent& e)
{
    const auto q = document->viewPointToImage (corvane::canvas::viewPointOf (e));
    auto r = SxDirtyRect::unset();
    const auto spanView = [this, &r] (const SxSegment& s)
    {
        const auto a = document->imagePointToView (s.mPt1), b = document->imagePointToView (s.mPt2);
        r.addPoint (a.x, a.y);
        r.addPoint (b.x, b.y);
    };

    if (hitPart == nothing)
    {
        if (pointDistance (downPoint, q) > newLineDistance)
        {
            SxSegment s (downPoint, q);
            s.updateCache();
            // The hook must leave the new line selected, since the following drag steps reach it
            // through selectedIndex.
            appendDrawnLine (s);
            // The rest of the drag moves the new line's second end.
            hitPart = secondEnd;
            spanView (s);
        }
    }
    else if ((hitPart == firstEnd || hitPart == secondEnd || hitPart == wholeLine) && hasValidSelection())
    {
        const auto lock = lockLines();
        auto& s = (*editedLines())[(size_t) selectedIndex];
        // The box takes in the line before and after the change, so the repaint also clears its
        // old position.
        spanView (s);
        corvane::segment_drawing::dragSegmentPart (s, hitPart, q, lastDragPoint);
        spanView (s);
    }

    if (! r.isSentinel())
    {
        // Wide enough for the buttons by the middle.
        r.expand (22.0f);
        corvane::canvas::repaintViewRect (document.get(), r);
    }

    // Stored last, because dragSegmentPart above needs the previous pointer position together with
    // the new one.
    lastDragPoint = q;
}

//==============================================================================
void SxLineEditTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    if (corvane::painting::releaseStep (*this, e, multiTouch) == PointerStep::onePointer)
    {
        const auto up = document->viewPointToImage (corvane::canvas::viewPointOf (e));

        switch (hitPart)
        {
            case wholeLine:
                // A plain click on the line changes nothing.
                if (pointDistance (up, downPoint) >= moveDistance)
                    lineChanged();
                break;
            case firstEnd:
            // A newly drawn line is reported here too, since the drag that added it set hitPart to
            // secondEnd.
            case secondEnd:
                lineChanged();
                break;
            case nothing:
                switchEditing();
                repaintTarget();
                return;
            default:
                if (hitPart >= firstButton && hitPart < nothing)
                    buttonReleased (hitPart);
                break;
        }
    }

    // After a pinch too: its drag steps must not keep the buttons hidden.
    endGesture();
}

void SxLineEditTool::endGesture()
{
    hitPart = afterRelease;
    dragged = false;
    repaintTarget();
}
