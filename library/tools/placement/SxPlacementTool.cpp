/*
 * Draws and edits the owner's selected placements on the document view, and handles hovering, hit
 * tests and arrow-key nudges for them. The owner's list is fetched again through the callback for
 * each event, so pointers remembered between events (hover, nudge series) are compared with it
 * before they are read. Selecting sets flags in the placements, and the frame around several is
 * rebuilt from those flags afterwards. Key presses move centres, tell listeners and owner, and
 * render only the touched region; a timer closes the series with one final notice. Placements are
 * kept in picture coordinates, while handles, buttons and their reach are measured in view pixels.
 */
#include "library/tools/placement/SxPlacementTool.h"

#include "effects/SpotlightEllipse.h"
#include "image/SxImageRgbaBytes.h"
#include "library/tools/CanvasToolSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using corvane::pointDistance;

// A 12-pixel grey disc under a 10-pixel white one.
void paintHandle (juce::Graphics& g, SxPathPoint p)
{
    g.setColour (juce::Colour ((juce::uint8) 128, 128, 128, (juce::uint8) 255));
    g.fillEllipse (p.x - 6.0f, p.y - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f);
}

// A sentinel r takes b whole, so its placeholder coordinates never mix with real ones.
void unite (SxDirtyRect& r, const SxDirtyRect& b) noexcept
{
    if (r.isSentinel())
        r = b;
    else
        r.add (b.left, b.top, b.right, b.bottom);
}
} // namespace

SxPlacementTool::SxPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxTool (name, normal, over, down)
{
}

void SxPlacementTool::fillDisc (juce::Graphics& g, SxPathPoint p, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (p.x - diameter * 0.5f, p.y - diameter * 0.5f, diameter, diameter);
}

SxPlacementTool::~SxPlacementTool() = default;

//==============================================================================
float SxPlacementTool::getZoom() const noexcept
{
    // Without a document the zoom counts as 1, which keeps the divisions by it in limitShrink()
    // and nudge() defined.
    return document != nullptr ? document->getZoom() : 1.0f;
}

// Needs a document: unlike getZoom(), this and toView() have no fallback for null.
SxPathPoint SxPlacementTool::toPicture (SxPathPoint viewPoint) const
{
    return document->viewPointToImage (viewPoint);
}

SxPathPoint SxPlacementTool::toView (SxPathPoint picturePoint) const
{
    return document->imagePointToView (picturePoint);
}

// Compares addresses only and never reads through p, so a pointer to a placement the owner has
// deleted may be passed.
bool SxPlacementTool::isListed (const SxPlacement* p)
{
    if (p == nullptr || callback == nullptr)
        return false;

    const auto list = callback->getPlacements (this);
    return std::find (list.begin(), list.end(), p) != list.end();
}

// Filters both vectors in step, because entry i of nudgeStart is the start state of entry i of
// nudgePlacements. With A, B, C nudged and B deleted, A and C remain, each with its own start.
// Without a callback the list is empty and everything is dropped.
void SxPlacementTool::forgetUnlistedNudges()
{
    if (nudgePlacements.empty())
        return;

    const auto list = callback != nullptr ? callback->getPlacements (this) : std::vector<SxPlacement*>();
    std::vector<SxPlacement*> kept;
    std::vector<SxPlacement> keptStart;

    for (size_t i = 0; i < nudgePlacements.size(); ++i)
    {
        if (std::find (list.begin(), list.end(), nudgePlacements[i]) == list.end())
            continue;

        kept.push_back (nudgePlacements[i]);
        if (i < nudgeStart.size())
            keptStart.push_back (nudgeStart[i]);
    }

    nudgePlacements.swap (kept);
    nudgeStart.swap (keptStart);
}

float SxPlacementTool::cornerScale (float d, float& lastDistance) noexcept
{
    // A step whose pointer lay on the centre leaves no distance to divide by: such a
    // step does not scale, and the next one measures from the last usable distance.
    constexpr float tiny = 1.0e-4f;
    // The factor is relative to the previous step, not to the press, so the factors multiply up:
    // distances 50, 60, 90 give 1.2 and then 1.5, together 1.8, which is 90 / 50.
    const float k = lastDistance < tiny ? 1.0f : d / lastDistance;
    if (d >= tiny)
        lastDistance = d;
    return k;
}

float SxPlacementTool::limitShrink (float k, SxPathPoint size) const noexcept
{
    // At zoom 1 the limit is 15 x 3 = 45, at zoom 2 it is 7 x 3 = 21, and above zoom 15 it
    // truncates to 0 and no longer limits. For a size of 50 x 30 at zoom 1, a factor of 0.95
    // passes (47.5) while 0.8 (40) becomes 1. Factors above 1 always pass, so a placement already
    // below the limit can still grow.
    const auto smallest = (float) ((int) (handleRadius / getZoom()) * 3);
    return (std::max (size.x, size.y) * k < smallest && k < 1.0f) ? 1.0f : k;
}

//==============================================================================
void SxPlacementTool::setToolActive (bool shouldBeActive)
{
    SxTool::setToolActive (shouldBeActive);

    // The frame is a stored copy of the selection's bounds, so it is taken afresh when the tool
    // comes into use.
    if (shouldBeActive)
        rebuildSelectionFrame (false);
}

void SxPlacementTool::placementsChanged()
{
    rebuildSelectionFrame (false);

    // Region edges are inclusive: an 800 x 600 picture is rendered as 0, 0 to 799, 599. Without a
    // working picture only the frame is rebuilt.
    if (auto* picture = corvane::canvas::getWorkingPicture())
        corvane::canvas::renderRegionNow ({ 0.0f, 0.0f, (float) picture->getWidth() - 1.0f, (float) picture->getHeight() - 1.0f }, 0);
}

void SxPlacementTool::rebuildSelectionFrame (bool selectAllCentring)
{
    auto r = SxDirtyRect::unset();

    for (auto* p : getSelectedPlacements())
        unite (r, p->getBounds());

    // Bounds are inclusive, hence the + 1 in the size: left 10 and right 109 give a width of 100
    // and a centre of 59.5, or 59 with the select-all shift.
    const float shift = selectAllCentring ? 1.0f : 0.0f;
    selectionFrame.scale = SxPathPoint ((float) (int) (r.right - r.left + 1.0f), (float) (int) (r.bottom - r.top + 1.0f));
    selectionFrame.centre = SxPathPoint ((r.left + r.right - shift) * 0.5f, (r.top + r.bottom - shift) * 0.5f);

    // With nothing selected the rectangle still holds its sentinel coordinates, which describe no
    // position, so the centre goes to the origin.
    if (r.isSentinel())
        selectionFrame.centre = SxPathPoint (0.0f, 0.0f);

    // The frame starts upright whatever angles its members have. The corners come last because
    // they follow from the centre, size and orientation set above.
    selectionFrame.orientation = 0.0;
    selectionFrame.updateCorners();
}

// Changes the flags first, then rebuilds the frame, then tells the owner; the rebuild reads the
// flags, so it cannot come earlier. A null p returns before the rebuild and leaves the frame in
// its default state.
void SxPlacementTool::selectPlacement (SxPlacement* p, bool extend)
{
    auto list = callback != nullptr ? callback->getPlacements (this) : std::vector<SxPlacement*>();
    selectionFrame = SxPlacement();

    if (p == nullptr)
    {
        for (auto* q : list)
            if (q != nullptr)
                q->isSelected = false;

        if (callback != nullptr)
            callback->selectionChanged (this, nullptr);
        return;
    }

    if (! extend)
    {
        for (auto* q : list)
        {
            if (q == nullptr)
                continue;
            q->updateCorners();
            q->isSelected = false;
        }
    }

    // With extend, a second call for the same placement deselects it; without it, p ends up
    // selected even if it was so before, since the loop above cleared every flag.
    p->isSelected = extend ? ! p->isSelected : true;

    // Searches from the top, so the topmost entry wins if p is listed twice. If p is not listed,
    // currentIndex keeps its old value.
    for (int i = (int) list.size() - 1; i >= 0; --i)
    {
        if (list[(size_t) i] == p)
        {
            currentIndex = i;
            break;
        }
    }

    rebuildSelectionFrame (false);

    if (callback != nullptr)
        callback->selectionChanged (this, p);
}

// Collected anew on each call, in the owner's order, so front() is the bottommost selected
// placement. Null entries are left out, and callers use the result without testing for null.
std::vector<SxPlacement*> SxPlacementTool::getSelectedPlacements()
{
    std::vector<SxPlacement*> selected;

    if (callback == nullptr)
        return selected;

    for (auto* p : callback->getPlacements (this))
        if (p != nullptr && p->isSelected)
            selected.push_back (p);

    return selected;
}

SxDirtyRect SxPlacementTool::getPlacementsBounds (std::vector<SxPlacement*> placements)
{
    if (placements.empty())
        return {};

    // Starting from the first rectangle means no sentinel is involved. The entries must not be
    // null, which holds for lists from getSelectedPlacements().
    auto r = placements.front()->getBounds();
    for (size_t i = 1; i < placements.size(); ++i)
        unite (r, placements[i]->getBounds());
    return r;
}

void SxPlacementTool::addPlacementListener (SxPlacementToolListener* listener)
{
    // Keeps a bare pointer and takes no ownership, so the listener must live as long as the tool
    // may notify it. Listeners are called in the order they were added, and an earlier one that
    // returns true hides the step from the later ones.
    listeners.push_back (listener);
    listener->tool = this;
}

//==============================================================================
SxPathPoint SxPlacementTool::getButtonPosition (SxPlacement* p, int button)
{
    p->updateCorners();
    // Works from view points, so the gap stays 24 screen pixels at any zoom. paintButtons() and
    // hitTest() both ask here, which keeps the drawn button and the grabbed one in the same place.
    const auto c0 = toView (p->corners[0]), c2 = toView (p->corners[2]), c3 = toView (p->corners[3]);

    const auto unit = [] (SxPathPoint from, SxPathPoint to)
    {
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float length = std::sqrt (dx * dx + dy * dy);
        // An edge of zero length gives a zero vector instead of a division by zero; the offset
        // along it then vanishes.
        return length > 0.0f ? SxPathPoint (dx / length, dy / length) : SxPathPoint (0.0f, 0.0f);
    };

    const SxPathPoint m ((c0.x + c2.x) * 0.5f, (c0.y + c2.y) * 0.5f);
    const auto u = unit (c0, c2); // along the top edge
    const auto v = unit (c2, c3); // down the right edge
    const int shown = (showEditButton ? 1 : 0) + (showCloseButton ? 1 : 0) + (showCloneButton ? 1 : 0);
    constexpr float gap = 24.0f;

    // For an upright top edge from (100, 100) to (300, 100) the middle is (200, 100). Close alone
    // sits above the edge at (200, 76); with another button enabled it moves onto the edge at
    // (224, 100), opposite edit at (176, 100). Clone lies inside at (200, 124).
    switch (button)
    {
        case 0:
            return shown == 1 ? SxPathPoint (m.x - gap * v.x, m.y - gap * v.y) : SxPathPoint (m.x + gap * u.x, m.y + gap * u.y);
        case 1:
            return { m.x - gap * u.x, m.y - gap * u.y };
        case 2:
            return { m.x + gap * v.x, m.y + gap * v.y };
        default:
            return m;
    }
}

// Uses two measures: bodies are tested with p in picture coordinates, handles and buttons with
// lastViewPoint in view pixels, so their reach does not change with the zoom. lastViewPoint must
// therefore be up to date before the call. Unselected placements count as hits too.
bool SxPlacementTool::hitTest (SxPathPoint p)
{
    const auto list = callback->getPlacements (this);

    for (auto* q : list)
        if (q != nullptr && q->containsPoint (p))
            return true;

    const auto selection = getSelectedPlacements();
    const auto near = [this] (SxPathPoint viewPoint)
    { return pointDistance (viewPoint, lastViewPoint) < handleRadius; };
    const auto midpoint = [] (SxPathPoint a, SxPathPoint b)
    { return SxPathPoint ((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); };

    if (selection.size() >= 2)
    {
        auto& f = selectionFrame;
        f.updateCorners();
        SxPathPoint c[4];
        for (int i = 0; i < 4; ++i)
        {
            c[i] = toView (f.corners[i]);
            if (near (c[i]))
                return true;
        }

        // Only the close button is tested here, as paintButtons() draws edit and clone for a
        // single selection only.
        if (showCloseButton && near (getButtonPosition (&f, 0)))
            return true;
        // The first loop found no placement under the point, so this is the empty space between
        // the members; it counts as part of the group.
        if (f.containsPoint (p))
            return true;
        if (groupFrameHandles)
            for (const auto m : { midpoint (c[0], c[2]), midpoint (c[1], c[3]), midpoint (c[0], c[1]), midpoint (c[2], c[3]) })
                if (near (m))
                    return true;
        return false;
    }

    if (selection.size() == 1)
    {
        auto* s = selection.front();
        s->updateCorners();
        SxPathPoint c[4];
        for (int i = 0; i < 4; ++i)
        {
            c[i] = toView (s->corners[i]);
            if (near (c[i]))
                return true;
        }

        if (showSideHandles)
            for (const auto m : { midpoint (c[0], c[2]), midpoint (c[1], c[3]), midpoint (c[0], c[1]), midpoint (c[2], c[3]) })
                if (near (m))
                    return true;

        // The order must match the button numbers of getButtonPosition(), because the index is
        // passed on as the number.
        const bool shown[] = { showCloseButton, showEditButton, showCloneButton };
        for (int b = 0; b < 3; ++b)
            if (shown[b] && near (getButtonPosition (s, b)))
                return true;

        return s->containsPoint (p);
    }

    return false;
}

//==============================================================================
void SxPlacementTool::drawEdges (juce::Graphics& g, SxPlacement& p, float thickness)
{
    // Corners 1 and 2 lie diagonally opposite each other, as do 0 and 3. Joining them in numeric
    // order would draw the diagonals, so the outline runs 0, 2, 3, 1.
    const auto c0 = toView (p.corners[0]), c1 = toView (p.corners[1]), c2 = toView (p.corners[2]), c3 = toView (p.corners[3]);
    g.drawLine (c0.x, c0.y, c2.x, c2.y, thickness);
    g.drawLine (c2.x, c2.y, c3.x, c3.y, thickness);
    g.drawLine (c3.x, c3.y, c1.x, c1.y, thickness);
    g.drawLine (c1.x, c1.y, c0.x, c0.y, thickness);
}

void SxPlacementTool::paintOverlay (juce::Graphics& g, const SxPixelRect& area)
{
    if (document == nullptr)
        return;

    const auto list = callback->getPlacements (this);
    // An empty list ends the painting here, before the selection rectangle and the owner's own
    // overlay.
    if (list.empty())
        return;

    const auto selection = getSelectedPlacements();

    if (selection.size() <= 1)
    {
        for (auto* p : list)
        {
            if (p == nullptr || ! p->isSelected)
                continue;
            paintPlacementFrame (g, area, p, true, 1.0f);
            paintButtons (g, area, p);
        }
    }
    else
    {
        // Member outlines go first and without handles, so the group frame and its buttons lie on
        // top of them.
        if (showMemberFrames)
        {
            g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 114));
            for (auto* p : selection)
                paintPlacementFrame (g, area, p, false, 0.65f);
        }

        if (groupFrameHandles)
        {
            // paintPlacementFrame() skips anything not flagged as selected, and selectPlacement()
            // resets the frame to a default placement, so the flag is set before each paint.
            selectionFrame.isSelected = true;
            paintPlacementFrame (g, area, &selectionFrame, true, 1.0f);
        }
        else
        {
            paintGroupFrame (g, selectionFrame);
        }

        paintButtons (g, area, &selectionFrame);
    }

    if (highlightHover)
    {
        for (auto* p : list)
        {
            if (p == nullptr)
                continue;
            p->updateCorners();
            if (p == hoverPlacement && ! p->isSelected)
            {
                g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 150));
                drawEdges (g, *p, 1.1f);
            }
        }
    }

    if (dragMode == rubberBand)
        paintRubberBand (g, rubberBandAnchor, rubberBandCorner);

    // Called last, so what the owner draws lies over the tool's frames and buttons.
    if (callback != nullptr)
        callback->paintOverlay (this, g, document.get());
}

// The group frame for groupFrameHandles off: corners and centre get handles, the side midpoints do
// not, and hitTest() leaves them out under the same flag.
void SxPlacementTool::paintGroupFrame (juce::Graphics& g, SxPlacement& f)
{
    f.updateCorners();
    g.setColour (juce::Colour ((juce::uint8) 40, 40, 40, (juce::uint8) 100));
    drawEdges (g, f, 3.0f);
    g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 225));
    drawEdges (g, f, 1.0f);

    const SxPathPoint points[] = { toView (f.corners[0]), toView (f.corners[2]), toView (f.corners[1]), toView (f.corners[3]), toView (f.centre) };
    // All grey discs are drawn before the first white one, so on a small frame the rim of one
    // handle does not cut into its neighbour.
    for (const auto& p : points)
        fillDisc (g, p, 12.0f, juce::Colour ((juce::uint8) 128, 128, 128, (juce::uint8) 255));
    for (const auto& p : points)
        fillDisc (g, p, 10.0f, juce::Colours::white);
}

void SxPlacementTool::paintRubberBand (juce::Graphics& g, SxPathPoint anchor, SxPathPoint corner)
{
    // The corner may lie on any side of the anchor, so the edges are sorted: anchor (200, 50) and
    // corner (120, 90) give 120, 50 to 200, 90.
    const SxDirtyRect band { std::min (anchor.x, corner.x), std::min (anchor.y, corner.y), std::max (anchor.x, corner.x), std::max (anchor.y, corner.y) };
    auto r = corvane::canvas::imageRectToView (*document, band);

    const auto outline = [&g] (const SxDirtyRect& rect)
    { g.drawRect (rect.left, rect.top, (float) (int) (rect.right - rect.left + 1.0f), (float) (int) (rect.bottom - rect.top + 1.0f), 1.0f); };

    g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 85));
    g.fillRect (r.left, r.top, (float) (int) (r.right - r.left + 1.0f), (float) (int) (r.bottom - r.top + 1.0f));
    g.setColour (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 55));
    outline (r);
    // Growing by one pixel between the outlines places dark, white and dark lines side by side, so
    // the rectangle shows on bright and dark pictures alike.
    r.expand (1.0f);
    g.setColour (juce::Colours::white);
    outline (r);
    r.expand (1.0f);
    g.setColour (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 55));
    outline (r);
}

void SxPlacementTool::paintPlacementFrame (juce::Graphics& g, const SxPixelRect& area, SxPlacement* p, bool withHandles, float alpha)
{
    if (p == nullptr || ! p->isSelected)
        return;

    p->updateCorners();
    // The dark stroke is one pixel wider than the white one, which leaves half a pixel of it on
    // either side as contrast. An alpha of 1 gives opacities 100 and 255, the 0.65 of group
    // members 65 and 165.
    g.setColour (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) (int) (alpha * 100.0f)));
    drawEdges (g, *p, 3.0f);
    g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) (int) (alpha * 255.0f)));
    drawEdges (g, *p, 2.0f);

    if (! withHandles)
        return;

    const SxPathPoint points[] = { toView (p->corners[0]), toView (p->corners[1]), toView (p->corners[2]), toView (p->corners[3]), toView (p->centre) };
    for (const auto& q : points)
        fillDisc (g, q, 12.0f, juce::Colour ((juce::uint8) 128, 128, 128, (juce::uint8) 255));
    for (const auto& q : points)
        fillDisc (g, q, 10.0f, juce::Colours::white);

    paintSideHandles (g, area, p);
}

void SxPlacementTool::paintSideHandles (juce::Graphics& g, const SxPixelRect&, SxPlacement* p)
{
    if (! showSideHandles)
        return;

    const auto c0 = toView (p->corners[0]), c1 = toView (p->corners[1]), c2 = toView (p->corners[2]), c3 = toView (p->corners[3]);
    const auto mid = [] (SxPathPoint a, SxPathPoint b)
    { return SxPathPoint ((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); };
    for (const auto m : { mid (c0, c2), mid (c1, c3), mid (c0, c1), mid (c2, c3) })
        paintHandle (g, m);
}

void SxPlacementTool::paintRotateHandle (juce::Graphics& g, const SxPixelRect&, SxPlacement* p)
{
    if (p == nullptr)
        return;

    p->updateCorners();
    const auto theta = (float) p->orientation;
    // Half the height is scaled to view pixels, the 25 is not: a height of 100 at zoom 2 gives
    // 125. At orientation 0 the handle is straight below the centre, and a positive angle swings
    // it to the right.
    const float d = getZoom() * p->scale.y * 0.5f + 25.0f;
    const auto c = toView (p->centre);
    const SxPathPoint handle (c.x + d * std::sin (theta), c.y + d * std::cos (theta));

    g.setColour (juce::Colours::white);
    g.drawLine (c.x, c.y, handle.x, handle.y, 2.0f);
    paintHandle (g, handle);
}

void SxPlacementTool::paintButtons (juce::Graphics& g, const SxPixelRect&, SxPlacement* p)
{
    const auto draw = [this, &g, p] (const char* name, int button)
    {
        const auto& image = corvane::canvas::catalogueImage (name);
        if (! image.isValid())
            return;
        const auto at = getButtonPosition (p, button);
        // JUCE draws images with the current opacity, which the translucent colours of the frames
        // would otherwise leave reduced.
        g.setOpacity (1.0f);
        // Any image is scaled to 23 x 23; starting 11 pixels up and left puts its middle pixel on
        // the button point.
        g.drawImage (image, (int) (at.x - 11.0f), (int) (at.y - 11.0f), 23, 23, 0, 0, image.getWidth(), image.getHeight());
    };

    const bool one = getSelectedPlacements().size() == 1;

    if (showCloseButton)
        draw ("butn_close", 0);
    if (showEditButton && one)
        draw ("butn_edit", 1);
    if (showCloneButton && one)
        draw ("butn_clone", 2);
}

//==============================================================================
void SxPlacementTool::handleMouseMove (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto list = callback->getPlacements (this);
    if (list.empty())
        return;

    const auto p = toPicture (corvane::canvas::viewPointOf (e));
    auto* old = hoverPlacement;
    hoverPlacement = nullptr;

    // Goes from the last entry down because the last is the topmost; the first hit is the one the
    // user sees.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        auto* q = *it;
        if (q == nullptr)
            continue;
        q->updateCorners();
        if (q->containsPoint (p))
        {
            hoverPlacement = q;
            break;
        }
    }

    // Most moves stay over the same placement, so nothing is repainted until the hovered one
    // changes.
    if (hoverPlacement == old)
        return;

    // The region has to cover both placements: the old one to remove its outline, the new one to
    // show it.
    auto r = SxDirtyRect::unset();
    // The owner may have deleted the old one since: only a listed one is read.
    if (old != nullptr && std::find (list.begin(), list.end(), old) != list.end())
        r = old->getBounds();

    if (hoverPlacement != nullptr)
    {
        const auto b = hoverPlacement->getBounds();
        if (r.isUnset())
            r = b;
        else
            r.add (b.left, b.top, b.right, b.bottom);
    }

    // Still unset when the old placement is no longer listed and nothing is under the pointer.
    if (r.isUnset())
        return;

    r.expand (5.0f * getZoom());
    corvane::canvas::repaintImageRect (document.get(), r);
}

//==============================================================================
bool SxPlacementTool::handleKeyPress (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // The tool removes nothing itself: the owner decides, and its next list shows the result.
        if (callback != nullptr)
            callback->deleteRequested (this);
        return false;
    }

    if (key == juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0))
    {
        if (! multipleSelection)
            return false;

        const auto list = callback->getPlacements (this);
        if (list.empty())
            return false;

        for (auto* p : list)
            if (p != nullptr)
                p->isSelected = true;

        hoverPlacement = list.front();
        // Must follow the loop above, since the frame is computed from the flags it sets.
        rebuildSelectionFrame (true);

        if (callback != nullptr)
            callback->selectionChanged (this, nullptr);
        repaintTarget();
        return false;
    }

    int dx = 0, dy = 0;
    return arrowStep (key, dx, dy) && nudge (dx, dy);
}

// Picture y grows downwards, so up is -1. dx and dy are left untouched when the result is false.
bool SxPlacementTool::arrowStep (const juce::KeyPress& key, int& dx, int& dy) noexcept
{
    // Exact comparisons: an arrow with a modifier held is another key press.
    const struct
    {
        int code, x, y;
    } arrows[] = { { juce::KeyPress::rightKey, 1, 0 }, { juce::KeyPress::leftKey, -1, 0 }, { juce::KeyPress::upKey, 0, -1 }, { juce::KeyPress::downKey, 0, 1 } };

    for (const auto& a : arrows)
    {
        if (key == juce::KeyPress (a.code))
        {
            dx = a.x;
            dy = a.y;
            return true;
        }
    }
    return false;
}

// One press of a series. The first press records which placements move and their start states;
// later presses move those same placements, though an empty selection still stops them.
bool SxPlacementTool::nudge (int dx, int dy)
{
    const auto selection = getSelectedPlacements();
    if (selection.empty())
        return false;

    if (nudging)
    {
        forgetUnlistedNudges();
        // Every placement of the series is gone: it closes without a notice.
        if (nudgePlacements.empty())
            nudging = false;
    }

    // Not an else: the block above may just have closed the series, and this press then opens a
    // new one from the current selection.
    if (! nudging)
    {
        nudgePlacements = selection;
        nudgeStart.clear();
        for (auto* p : nudgePlacements)
            nudgeStart.push_back (*p);
    }

    // The step size depends on the press count: 25 presses to the right without a release move a
    // centre from x 100 to 145, 20 steps of 1 and 5 of 5. Listeners hear of each placement, the
    // owner below only of the first.
    auto r = nudgeCentres (nudgePlacements, nudgeRepeat, dx, dy, [this] (SxPlacement* p, const SxPlacement& before)
                           { notifyListeners ([p, &before] (SxPlacementToolListener& l)
                                              { return l.placementMoved (p, before); }); });
    // The margin is constant on screen, 47.5 picture pixels at zoom 2, and leaves room for the
    // handles and buttons drawn outside the bounds.
    r.expand (95.0f / getZoom());

    if (callback != nullptr)
        callback->placementChanged (this, nudgePlacements.front(), nudgeStart.front(), false);

    corvane::canvas::renderRegionNow (r, 1);
    // Cancels a commit still pending from an earlier release, so presses that follow each other
    // quickly form one series.
    stopTimer (nudgeTimerId);
    nudging = true;
    return true;
}

bool SxPlacementTool::restartNudgeTimer (bool keyDown, bool seriesOpen, int& presses, int ms)
{
    if (keyDown || ! seriesOpen)
        return false;

    // Only the step size starts over. The series stays open until the timer fires, so a press
    // before then moves by 1 again but keeps the recorded start states.
    presses = 0;
    startTimer (nudgeTimerId, ms);
    return true;
}

bool SxPlacementTool::handleKeyStateChange (bool keyDown) { return restartNudgeTimer (keyDown, nudging, nudgeRepeat, 1000); }

void SxPlacementTool::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, and this one is meant to fire once per release.
    stopTimer (timerId);

    if (timerId != nudgeTimerId)
        return;

    // The owner may have deleted placements while the timer ran, so they are dropped before
    // front() is read.
    forgetUnlistedNudges();

    if (! nudgePlacements.empty() && ! nudgeStart.empty())
    {
        // The start state goes back to the first press, so this one notice spans the whole series.
        // The callback cannot be null here: without it the call above would have emptied the list.
        callback->placementChanged (this, nudgePlacements.front(), nudgeStart.front(), true);
        corvane::canvas::renderRegionNow (getPlacementsBounds (nudgePlacements), 0);
    }

    // Closing the series makes the next press record a fresh selection and fresh start states.
    nudging = false;
}
