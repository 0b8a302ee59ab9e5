#include "SxUndo.h"

SxUndo::SxUndo()
    : snapshots ((size_t) capacity)
{
}

SxUndo::~SxUndo()
{
    clearExtras();
}

void SxUndo::clearExtras()
{
    for (auto& list : extraObjects)
        list.clear();

    for (auto& list : extraTexts)
        list.clear();
}

void SxUndo::record (SxPropertySet set)
{
    if (++currentIndex >= capacity)
    {
        currentIndex = capacity - 1;
        snapshots.erase (snapshots.begin());
        snapshots.push_back (set);
    }

    topIndex = currentIndex;
    snapshots[(size_t) currentIndex] = set;
}

SxPropertySet SxUndo::undo()
{
    if (--currentIndex < 0)
    {
        currentIndex = 0;
        return {};
    }

    return snapshots[(size_t) currentIndex];
}

SxPropertySet SxUndo::redo()
{
    // The index stops at the last place, so with all places in use redo at the
    // newest state hands that state out again.
    currentIndex = juce::jmin (currentIndex + 1, capacity - 1);

    if (currentIndex > topIndex)
    {
        currentIndex = topIndex;
        return {};
    }

    return snapshots[(size_t) currentIndex];
}

void SxUndo::reset()
{
    snapshots.clear();
    snapshots.resize ((size_t) capacity);
    currentIndex = topIndex = -1;
    clearExtras();
}
