#pragma once

#include "image/SxPropertySet.h"

#include <memory>
#include <vector>

// The last five settings states of the current work, for undo and redo. Recording
// past five drops the oldest state; recording after an undo abandons the redo tail.
// An empty set from undo or redo means there is nothing to restore.
//
// Message thread only.
class SxUndo
{
public:
    SxUndo();
    virtual ~SxUndo();

    static constexpr int capacity = 5;

    void record (SxPropertySet set);
    SxPropertySet undo();
    SxPropertySet redo();
    // Whether undo / redo would hand out a state.
    bool canUndo() const noexcept { return currentIndex > 0; }
    bool canRedo() const noexcept { return currentIndex < topIndex || (topIndex == capacity - 1 && currentIndex == topIndex); }

    // Forgets every state and the extras.
    void reset();
    // Empties the lists kept beside the states.
    void clearExtras();

    // -1 while nothing is recorded.
    int getCurrentIndex() const noexcept { return currentIndex; }
    int getTopIndex() const noexcept { return topIndex; }
    const SxPropertySet& getSnapshot (int index) const { return snapshots[(size_t) index]; }

private:
    std::vector<SxPropertySet> snapshots;
    int currentIndex = -1;
    int topIndex = -1;
    // Objects and texts a record may carry beside its state; nothing fills them here.
    std::vector<std::unique_ptr<SxPropertySet>> extraObjects[2];
    juce::StringArray extraTexts[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxUndo)
};
