#include "library/tools/painting/SxSegmentTool.h"

#include "effects/SpotlightEllipse.h"
#include "library/tools/CanvasToolSupport.h"
#include "library/tools/painting/SegmentDrawing.h"

#include <algorithm>

using corvane::pointDistance;
using corvane::segment_drawing::insideGrown;
using corvane::segment_drawing::middleOf;

SxSegmentTool::SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxSegmentToolCallback* callbackToUse)
    : SxTool (name, normal, over, down), callback (callbackToUse)
{
}

SxSegmentTool::~SxSegmentTool() = default;

std::vector<SxSegment>* SxSegmentTool::segments() const
{
    return callback != nullptr ? callback->getSegments() : nullptr;
}

bool SxSegmentTool::hasValidSelection() const
{
    const auto* list = segments();
    return list != nullptr && selectedIndex >= 0 && selectedIndex < (int) list->size();
}

void SxSegmentTool::setSelectedSegment (int index)
{
    selectedIndex = index;
    if (callback != nullptr)
        callback->segmentSelected (index);
}

void SxSegmentTool::notifySegmentChanged()
{
    if (callback != nullptr)
        callback->segmentChanged (selectedIndex);
}

void SxSegmentTool::addSegment (SxSegment segment)
{
    auto* list = segments();
    if (list == nullptr)
        return;

    list->push_back (segment);
    selectedIndex = (int) list->size() - 1;
    notifySegmentChanged();
    repaintTarget();
}

void SxSegmentTool::removeSelectedSegment()
{
    auto* list = segments();
    if (list == nullptr)
        return;

    if (selectedIndex >= 0 && selectedIndex < (int) list->size())
        list->erase (list->begin() + selectedIndex);

    selectedIndex = (int) list->size() - 1;
    notifySegmentChanged();
    repaintTarget();
}

void SxSegmentTool::eraseSelected()
{
    auto* list = segments();
    list->erase (list->begin() + selectedIndex);
    setSelectedSegment ((int) list->size() - 1);
    notifySegmentChanged();
}

bool SxSegmentTool::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && hasValidSelection())
        eraseSelected();
    return false;
}

void SxSegmentTool::setToolActive (bool shouldBeActive)
{
    SxTool::setToolActive (shouldBeActive);

    if (! shouldBeActive)
        return;

    if (const auto* list = segments(); list != nullptr && (selectedIndex < 0 || selectedIndex >= (int) list->size()))
        selectedIndex = (int) list->size() - 1;

    editingLocked = false;
}

SxDirtyRect SxSegmentTool::getDeleteButtonRect() const
{
    if (! hasValidSelection() || document == nullptr)
        return SxDirtyRect::unset();

    const auto m = document->imagePointToView (middleOf ((*segments())[(size_t) selectedIndex]));
    return corvane::segment_drawing::buttonBoxAt (m.x, m.y - 28.0f);
}

//==============================================================================
void SxSegmentTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if ((! drawWhileBusy && corvane::canvas::isRenderBusy()) || (editingLocked && hideWhileLocked) || document == nullptr)
        return;

    const auto* list = segments();
    if (list == nullptr)
        return;

    corvane::segment_drawing::drawLines (g, *document, *list);

    if (! hasValidSelection())
        return;

    corvane::segment_drawing::drawHandles (g, *document, (*list)[(size_t) selectedIndex]);

    if (dragged)
        return;

    corvane::segment_drawing::drawButton (g, corvane::canvas::catalogueImage ("butn_close"), getDeleteButtonRect());
}

//==============================================================================
void SxSegmentTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 2)
    {
        multiTouch = true;
        SxTool::handleMouseDown (e);
        return;
    }

    if (pointers != 1 || multiTouch)
    {
        repaintTarget();
        return;
    }

    hitPart = nothing;
    dragged = false;
    const auto view = corvane::canvas::viewPointOf (e);
    downPoint = lastDragPoint = document->viewPointToImage (view);

    auto* list = segments();
    if (editingLocked || list == nullptr)
    {
        repaintTarget();
        return;
    }

    const float reach = grabRadius / document->getZoom();

    if (hasValidSelection())
    {
        scratchSegment = (*list)[(size_t) selectedIndex];
        scratchSegment.updateCache();

        if (insideGrown (getDeleteButtonRect(), view, 3.0f))
            hitPart = deleteButton;
        else if (pointDistance (downPoint, scratchSegment.mPt1) < reach)
            hitPart = firstEnd;
        else if (pointDistance (downPoint, scratchSegment.mPt2) < reach)
            hitPart = secondEnd;
        else if (pointDistance (downPoint, middleOf (scratchSegment)) < reach
                 || scratchSegment.distanceToPoint (downPoint.x, downPoint.y) < reach)
            hitPart = wholeSegment;
    }

    if (hitPart == nothing)
    {
        // The first segment in list order under the pointer wins.
        for (auto& s : *list)
            s.updateCache();

        for (size_t i = 0; i < list->size(); ++i)
        {
            if ((*list)[i].distanceToPoint (downPoint.x, downPoint.y) < reach)
            {
                setSelectedSegment ((int) i);
                hitPart = otherSelected;
                break;
            }
        }
    }

    repaintTarget();
}

void SxSegmentTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || hitPart == deleteButton)
        return;

    dragged = true;
    const auto pointers = document->getActivePointers().size();

    if (pointers == 2)
    {
        SxTool::handleMouseDrag (e);
        return;
    }

    auto* list = segments();
    if (pointers != 1 || multiTouch || list == nullptr || editingLocked || ! (hitPart == nothing || hasValidSelection()))
        return;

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
        if (pointDistance (downPoint, q) > 10.0f)
        {
            SxSegment s (downPoint, q);
            s.updateCache();
            list->push_back (s);
            selectedIndex = (int) list->size() - 1;
            hitPart = secondEnd;
            spanView (s);
        }
    }
    else if (hitPart == firstEnd || hitPart == secondEnd || hitPart == wholeSegment)
    {
        auto& s = (*list)[(size_t) selectedIndex];
        spanView (s);

        corvane::segment_drawing::dragSegmentPart (s, hitPart, q, lastDragPoint);
        spanView (s);
    }

    if (! r.isSentinel())
    {
        // Wide enough for the delete button above the middle.
        r.expand (22.0f);
        corvane::canvas::repaintViewRect (document.get(), r);
    }

    lastDragPoint = q;
}

void SxSegmentTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 0 && ! multiTouch)
    {
        const auto up = document->viewPointToImage (corvane::canvas::viewPointOf (e));

        switch (hitPart)
        {
            case wholeSegment:
                // A plain click on the line changes nothing.
                if (pointDistance (up, downPoint) >= 5.0f)
                    notifySegmentChanged();
                break;
            case firstEnd:
            case secondEnd:
                notifySegmentChanged();
                break;
            case deleteButton:
                if (hasValidSelection())
                    eraseSelected();
                break;
            case nothing:
                editingLocked = ! editingLocked;
                repaintTarget();
                return;
            default:
                break;
        }
    }

    // After a pinch too: its drag steps must not keep the delete button hidden.
    hitPart = afterRelease;
    dragged = false;
    repaintTarget();

    if (pointers == 1)
        SxTool::handleMouseUp (e);

    if (pointers == 0)
        multiTouch = false;
}
