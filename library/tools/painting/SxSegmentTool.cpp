#include "library/tools/painting/SxSegmentTool.h"

#include "effects/SpotlightEllipse.h"
#include "library/tools/CanvasToolSupport.h"

#include <algorithm>

using corvane::pointDistance;

namespace
{
SxPathPoint middleOf (const SxSegment& s) noexcept
{
    return { (s.mPt1.x + s.mPt2.x) * 0.5f, (s.mPt1.y + s.mPt2.y) * 0.5f };
}

bool insideGrown (const SxDirtyRect& r, SxPathPoint p, float by) noexcept
{
    return p.x >= r.left - by && p.x <= r.right + by && p.y >= r.top - by && p.y <= r.bottom + by;
}
} // namespace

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
    return { m.x - 11.0f, m.y - 28.0f - 11.0f, m.x + 10.0f, m.y - 28.0f + 10.0f };
}

//==============================================================================
void SxSegmentTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if ((! drawWhileBusy && corvane::canvas::isRenderBusy()) || (editingLocked && hideWhileLocked) || document == nullptr)
        return;

    const auto* list = segments();
    if (list == nullptr)
        return;

    for (const auto& s : *list)
    {
        const auto a = document->imagePointToView (s.mPt1), b = document->imagePointToView (s.mPt2);
        g.setColour (juce::Colour ((juce::uint8) 40, 40, 40, (juce::uint8) 100));
        g.drawLine (a.x, a.y, b.x, b.y, 3.0f);
        g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 155));
        g.drawLine (a.x, a.y, b.x, b.y, 1.0f);
    }

    if (! hasValidSelection())
        return;

    const auto& s = (*list)[(size_t) selectedIndex];
    for (const auto p : { middleOf (s), s.mPt1, s.mPt2 })
    {
        const auto v = document->imagePointToView (p);
        g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 230));
        g.fillEllipse (v.x - 5.0f, v.y - 5.0f, 10.0f, 10.0f);
        g.setColour (juce::Colour ((juce::uint8) 40, 40, 40, (juce::uint8) 75));
        g.drawEllipse (v.x - 5.0f, v.y - 5.0f, 10.0f, 10.0f, 2.0f);
    }

    if (dragged)
        return;

    const auto& image = corvane::canvas::catalogueImage ("butn_close");
    if (image.isValid())
    {
        const auto box = getDeleteButtonRect();
        g.setOpacity (1.0f);
        g.drawImage (image, (int) box.left, (int) box.top, 22, 22, 0, 0, image.getWidth(), image.getHeight());
    }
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

        if (hitPart == firstEnd)
        {
            s.mPt1.x = q.x;
            s.mPt1.y = q.y;
        }
        else if (hitPart == secondEnd)
        {
            s.mPt2.x = q.x;
            s.mPt2.y = q.y;
        }
        else
        {
            const float dx = q.x - lastDragPoint.x, dy = q.y - lastDragPoint.y;
            s.mPt1 = SxPathPoint (s.mPt1.x + dx, s.mPt1.y + dy, s.mPt1.weight);
            s.mPt2 = SxPathPoint (s.mPt2.x + dx, s.mPt2.y + dy, s.mPt2.weight);
        }

        s.updateCache();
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
