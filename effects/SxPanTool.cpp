/*
 * Turns pointer input on the document view into panning, pinch zooming and a double-click zoom
 * toggle. A press records the start point and, for two pointers, their distance. Each drag applies
 * the change since that record and moves the record on, and the release clears it, so a drag
 * without a recorded press does nothing.
 */
#include "SxPanTool.h"

#include <algorithm>

namespace
{
// Integer division drops the half: x values of 3 and 6 give 4.
juce::Point<int> wholeMidpoint (const juce::MouseEvent& a, const juce::MouseEvent& b)
{
    return { (a.x + b.x) / 2, (a.y + b.y) / 2 };
}
} // namespace

SxPanTool::SxPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& hover, const juce::Image& activeImage)
    : SxTool (name, normal, hover, activeImage)
{
}

SxPanTool::~SxPanTool() = default;

float SxPanTool::pinchZoom (float distance, float lastDistance, float zoom) noexcept
{
    // The base rule with a fixed floor of 0.125 in place of half the fitted zoom.
    return SxTool::pinchZoom (distance, lastDistance, zoom, 0.25f);
}

float SxPanTool::doubleClickFit (int viewWidth, int viewHeight, float pictureWidth, float pictureHeight) noexcept
{
    // The tighter side decides: a 1000 x 800 view and a 2000 x 1000 picture give min (0.425, 0.68)
    // = 0.425. The picture's sides must not be zero, which the release handler checks first.
    return std::min ((float) viewWidth * 0.85f / pictureWidth, (float) viewHeight * 0.85f / pictureHeight);
}

void SxPanTool::handleMouseDown (const juce::MouseEvent& e)
{
    lastPoint = {};

    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers();

    if (pointers.size() == 2)
    {
        lastPoint = wholeMidpoint (pointers[0], pointers[1]);
        pinchDistance = pointers[0].position.getDistanceFrom (pointers[1].position);
    }
    else if (pointers.size() == 1 && singlePointerPan)
    {
        lastPoint = { e.x, e.y };
    }
}

void SxPanTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || ! hasLastPoint())
        return;

    const auto pointers = document->getActivePointers();

    // Once panning is set, coming back near the press does not stop it. The first step covers the
    // whole way from the press, threshold included.
    if (singlePointerPan && (e.getDistanceFromDragStart() > panThreshold || panning) && pointers.size() == 1)
    {
        panning = true;
        document->panBy (SxPathPoint ((float) (e.x - lastPoint.x), (float) (e.y - lastPoint.y)));
        lastPoint = { e.x, e.y };
        return;
    }

    // Each finger sends its own drags; acting on the first one's alone avoids handling a movement
    // twice.
    if (pointers.size() == 2 && e.source.getIndex() == 0)
    {
        const float d = pointers[0].position.getDistanceFrom (pointers[1].position);
        const float z = pinchZoom (d, pinchDistance, document->getZoom());
        // The document's zoom already contains the earlier steps, so the next ratio must start
        // from this distance.
        pinchDistance = d;
        document->nextZoomStep (z, false);

        const auto m = wholeMidpoint (pointers[0], pointers[1]);
        document->panBy (SxPathPoint ((float) (m.x - lastPoint.x), (float) (m.y - lastPoint.y)));
        lastPoint = m;
    }
}

void SxPanTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document != nullptr)
    {
        const auto picture = document->getImagePlacement();

        if (picture.x > 0.0f && picture.y > 0.0f)
        {
            const float fit = doubleClickFit (document->getViewWidth(), document->getViewHeight(), picture.x, picture.y);
            const float zoom = document->getZoom();

            if (e.getNumberOfClicks() >= 2)
            {
                // With a fit of 0.425, a zoom of 0.5 counts as fitted and goes to 0.85, while 0.6
                // goes back to the fitted view.
                if (zoom >= fit + 0.1f || zoom <= fit - 0.1f)
                    document->fitInWindow (true);
                else
                    document->zoomTo (2.0f * fit, SxPathPoint (e.position.x, e.position.y), true);
            }
            else if (hasLastPoint() && document->getActivePointers().size() == 1)
            {
                // One finger of a pinch lifted at or below the fitted zoom.
                if (fit >= zoom)
                    document->fitInWindow (true);
            }
        }
    }

    pinchDistance = 0.0f;
    panning = false;
    lastPoint = {};
}
