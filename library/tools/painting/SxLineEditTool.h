#pragma once

#include "effects/SxTool.h"
#include "library/filters/geometry/SxSegment.h"

#include <mutex>
#include <vector>

// What the crease and segment tools share: straight lines in picture pixels on the
// owner's list, one of them selected. A press grabs an end, the whole selected line or
// one of the tool's buttons, or selects another line; a drag from empty picture draws
// a new line and a grabbed part follows the pointer; the release reports a changed
// line or presses the button. A click on empty picture switches editing off, the next
// on again. Two pointers pinch the view. Message thread only.
class SxLineEditTool : public SxTool
{
public:
    // What the last press hit; the tools' buttons are the parts from 3 to 9.
    enum HitPart
    {
        afterRelease = -1,
        firstEnd = 0,
        secondEnd = 1,
        wholeLine = 2,
        firstButton = 3,
        nothing = 10,
        otherSelected = 12,
    };

    // Ends, middle and line are grabbed within this many view pixels.
    static constexpr float grabRadius = 25.0f;
    // A drag from empty picture longer than this (picture pixels) draws a line.
    static constexpr float newLineDistance = 10.0f;
    // A release this far from the press (picture pixels) has moved the whole line.
    static constexpr float moveDistance = 5.0f;

    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;
    void handleMouseUp (const juce::MouseEvent&) override;

    int selectedIndex;
    SxSegment scratchSegment;
    bool drawWhileBusy = true;
    int hitPart = nothing;
    bool multiTouch = false;
    SxPathPoint lastDragPoint { 0.0f, 0.0f };
    SxPathPoint downPoint { 0.0f, 0.0f };
    bool dragged = false;

protected:
    // Where lines cross under the pointer, the first in list order is selected, or the
    // last with laterLineWins.
    SxLineEditTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, int firstSelection, bool laterLineWins);

    // The owner's lines; null without an owner.
    virtual std::vector<SxSegment>* editedLines() const = 0;
    virtual bool hasValidSelection() const = 0;
    virtual void selectLine (int index) = 0;
    // Appends a line drawn by a drag and selects it.
    virtual void appendDrawnLine (const SxSegment& line) = 0;
    // Held while the tool changes the lines in place.
    virtual std::unique_lock<std::mutex> lockLines() const { return {}; }

    // Switched by a click on empty picture: while off nothing is hit.
    virtual bool isEditingOff() const = 0;
    virtual void switchEditing() = 0;
    // What the press at the view point hits of the selected line: the tool's buttons
    // first, then selectedPartAtDownPoint.
    virtual int hitOnSelection (SxPathPoint view, float reach) = 0;
    // Whether a drag of anything but a button goes on, beyond the pointer rules.
    virtual bool canDrag() const = 0;
    // A grabbed line changed, or a button was released.
    virtual void lineChanged() = 0;
    virtual void buttonReleased (int part) = 0;

    // The part of the selected line at the down point, within reach (picture pixels):
    // an end, the middle (when withMiddle) or the line; nothing otherwise. The selected
    // line is copied into scratchSegment with its cache refreshed.
    int selectedPartAtDownPoint (float reach, bool withMiddle);

private:
    int lineAtDownPoint (float reach) const;
    void dragLine (const juce::MouseEvent& e);
    // hitPart := afterRelease, dragged := false (the buttons show again), repaint.
    void endGesture();

    const bool laterLineWins;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLineEditTool)
};
