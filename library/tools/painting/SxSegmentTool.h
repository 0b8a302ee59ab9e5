#pragma once

#include "library/tools/painting/SxLineEditTool.h"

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
class SxSegmentTool : public SxLineEditTool
{
public:
    SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxSegmentToolCallback* callback);
    ~SxSegmentTool() override;

    // The hit part of the delete button.
    enum ButtonPart
    {
        deleteButton = 3,
    };

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    bool handleKeyPress (const juce::KeyPress& key) override { return keyPressed (key); }

    virtual void setSelectedSegment (int index);
    virtual void notifySegmentChanged();
    virtual void addSegment (SxSegment segment);
    virtual void removeSelectedSegment();

    // Delete or Backspace remove the selected segment; the key is never taken.
    bool keyPressed (const juce::KeyPress& key) override;
    // The 22 x 22 box (inclusive corners, view pixels) centred 28 pixels above the
    // selected segment's middle.
    SxDirtyRect getDeleteButtonRect() const;

    bool hideWhileLocked = false;
    SxSegmentToolCallback* callback;
    bool editingLocked = false;

protected:
    std::vector<SxSegment>* editedLines() const override;
    bool hasValidSelection() const override;
    void selectLine (int index) override { setSelectedSegment (index); }
    void appendDrawnLine (const SxSegment& line) override;
    bool isEditingOff() const override { return editingLocked; }
    void switchEditing() override { editingLocked = ! editingLocked; }
    int hitOnSelection (SxPathPoint view, float reach) override;
    bool canDrag() const override { return editedLines() != nullptr && ! editingLocked && (hitPart == nothing || hasValidSelection()); }
    void lineChanged() override { notifySegmentChanged(); }
    void buttonReleased (int part) override;

private:
    // Erases the selected segment, selects the new last one and reports it.
    void eraseSelected();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSegmentTool)
};
