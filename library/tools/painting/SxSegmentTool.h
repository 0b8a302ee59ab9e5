#pragma once

#include "effects/SxTool.h"
#include "library/filters/geometry/SxSegment.h"

#include <vector>

// The owner of the segment list the tool edits.
class SxSegmentToolCallback
{
public:
    virtual ~SxSegmentToolCallback() = default;

    // Asked afresh at every use.
    virtual std::vector<SxSegment>* getSegments() = 0;
    virtual void segmentChanged (int /*index*/) {}
    virtual void segmentSelected (int /*index*/) {}
};

// Draws and edits straight segments in picture pixels: a drag on empty picture draws
// a new one; the selected one shows its ends, its middle and a delete button; Delete
// and Backspace remove it. A click on empty picture locks editing, the next unlocks.
class SxSegmentTool : public SxTool
{
public:
    SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxSegmentToolCallback* callback);
    ~SxSegmentTool() override;

    // What the last press hit.
    enum HitPart
    {
        afterRelease = -1,
        firstEnd = 0,
        secondEnd = 1,
        wholeSegment = 2,
        deleteButton = 3,
        nothing = 10,
        otherSelected = 12,
    };

    // Ends, middle and line are grabbed within this many view pixels.
    static constexpr float grabRadius = 25.0f;

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    bool handleKeyPress (const juce::KeyPress& key) override { return keyPressed (key); }
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;

    virtual void setSelectedSegment (int index);
    virtual void notifySegmentChanged();
    virtual void addSegment (SxSegment segment);
    virtual void removeSelectedSegment();

    // Delete or Backspace remove the selected segment; the key is never taken.
    bool keyPressed (const juce::KeyPress& key) override;
    // The 22 x 22 box (inclusive corners, view pixels) centred 28 pixels above the
    // selected segment's middle.
    SxDirtyRect getDeleteButtonRect() const;

    int selectedIndex = 0;
    SxSegment scratchSegment;
    bool hideWhileLocked = false;
    bool drawWhileBusy = true;
    SxSegmentToolCallback* callback;
    bool editingLocked = false;
    int hitPart = nothing;
    bool multiTouch = false;
    SxPathPoint lastDragPoint { 0.0f, 0.0f };
    SxPathPoint downPoint { 0.0f, 0.0f };
    bool dragged = false;

private:
    std::vector<SxSegment>* segments() const;
    bool hasValidSelection() const;
    // Erases the selected segment, selects the new last one and reports it.
    void eraseSelected();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSegmentTool)
};
