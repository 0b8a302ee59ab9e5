#pragma once

#include "effects/SxTool.h"
#include "effects/SxToolDocument.h"
#include "image/SxDirtyRect.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxPathPoint.h"
#include "widgets/ToolkitHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

// What the painting tools share: the pointer rules, pointer values, dab spacing and
// boxes, and the main component's immediate render.
namespace corvane::painting
{
// A mouse reports pressure 0 on every X11 event (the framework's default); a pen
// reports its own. Painting strength scales with this, so a mouse paints at full.
inline float effectivePressure (const juce::MouseEvent& e) noexcept
{
    return e.pressure > 0.0f ? e.pressure : 1.0f;
}

// Spacings come from owners; a zero, negative or not finite one lays one dab at the
// pointer instead of dividing by it.
inline bool isUsableSpacing (float spacing) noexcept
{
    return spacing > 0.0f && std::isfinite (spacing);
}

// The pointer rules of the painting tools: one pointer works the tool; a second one
// turns the gesture into the view's pinch (SxTool's own handlers), which the tool then
// leaves alone until every pointer is up. The tool's document must be set.
enum class PointerStep
{
    onePointer, // the tool's own press, drag or release
    pinch, // handed to the pinch
    ignored, // any other count, or what is left of a pinch
};

// A press: two pointers set multiTouch and start the pinch.
PointerStep pressStep (SxTool& tool, const juce::MouseEvent& e, bool& multiTouch);
// A drag: two pointers move the pinch.
PointerStep dragStep (SxTool& tool, const juce::MouseEvent& e, bool multiTouch);
// A release: onePointer when it ends the tool's own gesture. One pointer left ends the
// pinch; none left clears multiTouch.
PointerStep releaseStep (SxTool& tool, const juce::MouseEvent& e, bool& multiTouch);

// Calls fn with the points one spacing apart on the way from `from` towards `to`,
// `from` itself left out, as many as whole spacings fit; returns their count. The
// spacing must be usable. Points have weight 1 and zero words.
template <typename Fn>
int forEachSpacing (SxPathPoint from, SxPathPoint to, float spacing, Fn&& fn)
{
    const float distance = std::sqrt (from.squaredDistanceTo (to));
    const int n = (int) (distance / spacing);
    if (n < 1)
        return 0;

    const float stepX = (to.x - from.x) / distance * spacing;
    const float stepY = (to.y - from.y) / distance * spacing;
    for (int i = 1; i <= n; ++i)
        fn (SxPathPoint (from.x + stepX * (float) i, from.y + stepY * (float) i));
    return n;
}

// Whether a drag from `last` to `to` lays anything: always where the spacing is not
// usable, else once `to` is one spacing or more away.
inline bool reachesNextDab (SxPathPoint last, SxPathPoint to, float spacing) noexcept
{
    return ! isUsableSpacing (spacing) || std::sqrt (last.squaredDistanceTo (to)) >= spacing;
}

// Calls fn with the dabs of such a drag: those of forEachSpacing, or `to` alone where
// the spacing is not usable; returns their count.
template <typename Fn>
int forEachDab (SxPathPoint last, SxPathPoint to, float spacing, Fn&& fn)
{
    if (! isUsableSpacing (spacing))
    {
        fn (to);
        return 1;
    }
    return forEachSpacing (last, to, spacing, fn);
}

// The event's integer position in view pixels, as a point of weight 1.
inline SxPathPoint viewPointOf (const juce::MouseEvent& e) noexcept
{
    return { (float) e.x, (float) e.y };
}

// The point p plus and minus half on both axes.
inline SxDirtyRect boxAround (SxPathPoint p, int half) noexcept
{
    const auto h = (float) half;
    return { p.x - h, p.y - h, p.x + h, p.y + h };
}

inline void join (SxDirtyRect& rect, const SxDirtyRect& other) noexcept
{
    rect.add (other.left, other.top, other.right, other.bottom);
}

// Pen orientation and tilt travel in a point's further words as float bits.
inline void setPointerAttributes (SxPathPoint& p, float weight, float orientation, float tiltX, float tiltY) noexcept
{
    p.weight = weight;
    p.extra[0] = std::bit_cast<std::uint32_t> (orientation);
    p.extra[1] = std::bit_cast<std::uint32_t> (tiltX);
    p.extra[2] = std::bit_cast<std::uint32_t> (tiltY);
}

// The main component renders the rectangle of the layer stack at once and shows it.
inline void renderRegionNow (const SxDirtyRect& region, bool interactive)
{
    if (auto* host = getToolkitHost())
        host->renderRegionNow (region.left, region.top, region.right, region.bottom, interactive);
}

inline juce::Component* componentOf (SxToolDocument* document) noexcept
{
    return dynamic_cast<juce::Component*> (document);
}

// Repaints the rectangle of view pixels on the document view (left, top, right and
// bottom inclusive, truncated).
inline void repaintViewRect (SxToolDocument* document, const SxDirtyRect& r)
{
    if (auto* view = componentOf (document))
        view->repaint ((int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f), (int) (r.bottom - r.top + 1.0f));
}

// A pointer picture of the dab's shape: alpha the dab value, white, grey (150) where
// the value is at most greyUpTo.
juce::Image dabPicture (const SxImageAlphaByte& dab, std::uint8_t greyUpTo);

// The strokes a mask draw of that mode takes: 0 the finished ones, 1 the points painted
// since the last mode 1 or 2 draw (as the stroke in progress), 2 the stroke in progress,
// 3 both; other modes none. Modes 1 and 2 empty pending. The caller holds the lock.
template <typename Stroke>
std::vector<Stroke> strokesForMode (int mode, const std::vector<Stroke>& strokes, const Stroke& current, bool inProgress, std::vector<SxPathPoint>& pending)
{
    std::vector<Stroke> list;
    switch (mode)
    {
        case 0:
            list = strokes;
            break;
        case 1:
            if (inProgress)
            {
                list.push_back (current);
                list.back().mLine = pending;
            }
            pending.clear();
            break;
        case 2:
            if (inProgress)
                list.push_back (current);
            pending.clear();
            break;
        case 3:
            list = strokes;
            if (inProgress)
                list.push_back (current);
            break;
        default:
            break;
    }
    return list;
}

} // namespace corvane::painting
