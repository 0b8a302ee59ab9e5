#pragma once

#include "effects/SxTool.h"
#include "library/tools/geometry/SxPlacement.h"

#include <vector>

class SxPlacementTool;

// The owner of the placements the tool edits. The tool owns none of them.
class SxPlacementToolCallback
{
public:
    virtual ~SxPlacementToolCallback() = default;

    // After a drag step or a nudge (finished false) and at the end of a drag or of a
    // nudge series (finished true); previous is the state before the step, or before
    // the whole gesture.
    virtual void placementChanged (SxPlacementTool*, SxPlacement* /*placement*/, SxPlacement /*previous*/, bool /*finished*/) {}
    // Bottom first: the last entry is the topmost.
    virtual std::vector<SxPlacement*> getPlacements (SxPlacementTool*) = 0;
    // Null when none or several are selected.
    virtual void selectionChanged (SxPlacementTool*, SxPlacement*) {}
    // False: drag steps only repaint the view.
    virtual bool shouldRenderWhileDragging (SxPlacementTool*) { return true; }
    virtual void paintOverlay (SxPlacementTool*, juce::Graphics&, SxToolDocument*) {}
    virtual void deleteRequested (SxPlacementTool*) {}
    virtual void editRequested (SxPlacementTool*, SxPlacement*) {}
    // Null for the close button of a frame around several placements.
    virtual void closeRequested (SxPlacementTool*, SxPlacement*) {}
    virtual void cloneRequested (SxPlacementTool*, SxPlacement*) {}
    // x the minimum width, y the minimum height of a side-handle drag.
    virtual SxPathPoint getMinimumSize() { return { 50.0f, 50.0f }; }
};

// Told about every step of a drag or nudge; returning true stops the listeners after it.
class SxPlacementToolListener
{
public:
    virtual ~SxPlacementToolListener() = default;

    virtual bool placementTransformed (SxPlacement*, SxPlacement /*before*/) { return false; }
    virtual bool placementMoved (SxPlacement*, SxPlacement /*before*/) { return false; }
    virtual bool placementsTransformed (const std::vector<SxPlacement*>& /*placements*/, const std::vector<SxPlacement>& /*before*/, SxPlacement* /*frame*/, SxPlacement /*frameBefore*/) { return false; }
    virtual bool placementsMoved (const std::vector<SxPlacement*>& /*placements*/, const std::vector<SxPlacement>& /*before*/, SxPlacement* /*frame*/, SxPlacement /*frameBefore*/) { return false; }

    SxPlacementTool* tool = nullptr;
};

// Selects, moves, turns and scales the owner's placements on the document view: an
// outline with corner, centre and side handles and up to three buttons above the
// selected placement, one frame around several selected ones, a selection
// rectangle, and arrow-key nudges. The selection lives in the placements'
// isSelected flags. The callback must be set before the tool paints or gets input.
class SxPlacementTool : public SxTool
{
public:
    SxPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxPlacementTool() override;

    // What a press grabbed.
    enum DragMode
    {
        corner0 = 0,
        corner1 = 1,
        corner2 = 2,
        corner3 = 3,
        moving = 5,
        idle = 10,
        passive = 12,
        topSide = 20,
        bottomSide = 21,
        rightSide = 22,
        leftSide = 23,
        rubberBand = 50,
        editButton = 100,
        closeButton = 101,
        cloneButton = 102,
    };

    static constexpr int nudgeTimerId = 10081;
    // Handles and buttons are grabbed within this many view pixels.
    static constexpr float handleRadius = 15.0f;

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    bool handleKeyPress (const juce::KeyPress&) override;
    bool handleKeyStateChange (bool keyDown) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseMove (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    // Rebuilds the selection frame and renders the whole working picture.
    virtual void placementsChanged();
    virtual void paintPlacementFrame (juce::Graphics&, const SxPixelRect& area, SxPlacement*, bool withHandles, float alpha);
    virtual void paintSideHandles (juce::Graphics&, const SxPixelRect& area, SxPlacement*);
    // For subclasses: a handle 25 view pixels below the bottom edge, on the own axis.
    virtual void paintRotateHandle (juce::Graphics&, const SxPixelRect& area, SxPlacement*);
    virtual void paintButtons (juce::Graphics&, const SxPixelRect& area, SxPlacement*);
    // View point of button 0 close, 1 edit, 2 clone.
    virtual SxPathPoint getButtonPosition (SxPlacement*, int button);
    // Null deselects all; extend toggles p and keeps the others.
    virtual void selectPlacement (SxPlacement* p, bool extend);
    virtual std::vector<SxPlacement*> getSelectedPlacements();
    // Bounds of all; (0, 0, 0, 0) for none.
    virtual SxDirtyRect getPlacementsBounds (std::vector<SxPlacement*> placements);
    // A placement, or a handle or button of the selection (measured from the last press).
    virtual bool hitTest (SxPathPoint picturePoint);
    using SxTool::hitTest; // the button's own test of a point on it
    virtual void addPlacementListener (SxPlacementToolListener* listener);

    //==============================================================================
    bool showEditButton = false;
    bool showCloseButton = false;
    bool showCloneButton = false;
    bool rubberBandEnabled = false;
    SxPathPoint rubberBandCorner { 0.0f, 0.0f };
    bool multipleSelection = true;
    bool groupFrameHandles = false;
    SxPlacement selectionFrame;
    SxPlacement previousSelectionFrame;
    SxPlacement selectionFrameAtPress;
    bool showSideHandles = true;
    bool highlightHover = false;
    // Compared only; a placement the owner dropped is forgotten before it is read.
    SxPlacement* hoverPlacement = nullptr;
    bool showMemberFrames = true;
    int currentIndex = 0;
    SxPathPoint pressImagePoint { 0.0f, 0.0f };
    SxPathPoint lastViewPoint { 0.0f, 0.0f };
    SxPathPoint rubberBandAnchor { 0.0f, 0.0f };
    SxPathPoint grabOffset { 0.0f, 0.0f };
    float grabDistance = 0.0f;
    float orientationAtPress = 0.0f;
    float grabAngle = 0.0f;
    int dragMode = idle;
    bool clickEmptyTogglesSelection = false;
    bool pinchActive = false;
    SxPlacement placementAtPress;
    SxPlacement previousPlacement;
    std::vector<SxTransform> selectionAtPress;
    SxPlacementToolCallback* callback = nullptr;
    bool nudging = false;
    int nudgeRepeat = 0;
    std::vector<SxPlacement> nudgeStart;
    std::vector<SxPlacement*> nudgePlacements;
    std::vector<SxPlacementToolListener*> listeners;

protected:
    // Whether the owner still lists p (it deletes placements on delete and close).
    bool isListed (const SxPlacement* p);
    // Drops the nudged placements the owner no longer lists, with their start states.
    void forgetUnlistedNudges();

    // The frame around the selected placements: integer size of their bounds, centred
    // on them (select all centres it half a pixel up and left), orientation 0.
    void rebuildSelectionFrame (bool selectAllCentring);

    // The scale factor of a corner-drag step from distance d, given the distance of the
    // last step; leaves lastDistance at d unless d is too small to divide by.
    static float cornerScale (float d, float& lastDistance) noexcept;
    // The minimum rule: a factor below 1 that would take the larger side below
    // trunc(15 / zoom) x 3 becomes 1.
    float limitShrink (float k, SxPathPoint size) const noexcept;

    // The step of an arrow key pressed without modifiers; false for any other key.
    static bool arrowStep (const juce::KeyPress& key, int& dx, int& dy) noexcept;

    // One arrow press of a nudge series moves every centre by the key's step: 1 picture
    // pixel up to the 20th press of the series, 5 from the 21st on. moved (placement,
    // before) hears of each; returns the bounds before and after, united.
    template <typename Placement, typename Moved>
    static SxDirtyRect nudgeCentres (const std::vector<Placement*>& list, int& presses, int dx, int dy, Moved&& moved)
    {
        const float step = ++presses > 20 ? 5.0f : 1.0f;
        auto region = SxDirtyRect::unset();

        for (auto* p : list)
        {
            p->updateCorners();
            const SxPlacement before = *p;
            const auto b = p->getBounds();
            region.add (b.left, b.top, b.right, b.bottom);

            p->centre = SxPathPoint (p->centre.x + (float) dx * step, p->centre.y + (float) dy * step);
            p->updateCorners();
            const auto a = p->getBounds();
            region.add (a.left, a.top, a.right, a.bottom);
            moved (p, before);
        }
        return list.empty() ? SxDirtyRect {} : region;
    }

    // The keys' release in an open nudge series: the press count starts again and the
    // series commits when the nudge timer fires ms later. False while a key is down or
    // with no series open.
    bool restartNudgeTimer (bool keyDown, bool seriesOpen, int& presses, int ms);

    static void fillDisc (juce::Graphics&, SxPathPoint centre, float diameter, juce::Colour colour);
    // The outline c0-c2-c3-c1 in view coordinates, from the corners as last updated.
    void drawEdges (juce::Graphics&, SxPlacement& p, float thickness);
    // The selection rectangle spanned by two picture points.
    void paintRubberBand (juce::Graphics&, SxPathPoint anchor, SxPathPoint corner);

    float getZoom() const noexcept;
    SxPathPoint toPicture (SxPathPoint viewPoint) const;
    SxPathPoint toView (SxPathPoint picturePoint) const;

    template <typename Notify>
    void notifyListeners (Notify&& notify)
    {
        for (auto* listener : listeners)
            if (notify (*listener))
                break;
    }

private:
    void pressSingle (const juce::MouseEvent&, const std::vector<SxPlacement*>& list);
    void pressMultiple (const juce::MouseEvent&, const std::vector<SxPlacement*>& list, const std::vector<SxPlacement*>& selection);
    void clickThrough (const std::vector<SxPlacement*>& list, bool ctrl);
    void dragOne (const juce::MouseEvent&, const std::vector<SxPlacement*>& list);
    void dragSeveral (const juce::MouseEvent&, const std::vector<SxPlacement*>& selection);
    void dragRubberBand (const juce::MouseEvent&);
    void releaseRubberBand (const std::vector<SxPlacement*>& list, bool ctrl);
    void paintGroupFrame (juce::Graphics&, SxPlacement& frame);
    bool nudge (int dx, int dy);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPlacementTool)
};
