/*
 * Lets the user draw, select, reshape and delete segments on a list that belongs to the callback.
 * The base class runs the pointer gestures and calls the hooks here for the list, the selection,
 * the lock and the delete button. The list is fetched again in each operation that needs it and
 * may have changed in between, so selectedIndex has to be checked before it is used as an index.
 * Changes go back to the owner through segmentChanged and segmentSelected.
 */
#include "library/tools/painting/SxSegmentTool.h"

#include "library/tools/CanvasToolSupport.h"
#include "library/tools/painting/SegmentDrawing.h"

using corvane::segment_drawing::insideGrown;
using corvane::segment_drawing::middleOf;

SxSegmentTool::SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxSegmentToolCallback* callbackToUse)
    : SxLineEditTool (name, normal, over, down, 0, false), callback (callbackToUse)
{
}

SxSegmentTool::~SxSegmentTool() = default;

std::vector<SxSegment>* SxSegmentTool::editedLines() const
{
    return callback != nullptr ? callback->getSegments() : nullptr;
}

bool SxSegmentTool::hasValidSelection() const
{
    const auto* list = editedLines();
    return list != nullptr && selectedIndex >= 0 && selectedIndex < (int) list->size();
}

// Relies on canDrag having found a list before the drag got here. The owner is not told yet; it
// hears of the segment on release, through lineChanged.
void SxSegmentTool::appendDrawnLine (const SxSegment& line)
{
    auto* list = editedLines();
    list->push_back (line);
    selectedIndex = (int) list->size() - 1;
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
    auto* list = editedLines();
    if (list == nullptr)
        return;

    list->push_back (segment);
    selectedIndex = (int) list->size() - 1;
    notifySegmentChanged();
    repaintTarget();
}

void SxSegmentTool::removeSelectedSegment()
{
    auto* list = editedLines();
    if (list == nullptr)
        return;

    if (selectedIndex >= 0 && selectedIndex < (int) list->size())
        list->erase (list->begin() + selectedIndex);

    // Runs even when the index was out of range and nothing was erased. Removing index 0 of three
    // segments selects index 1, and an emptied list gives -1, which is also what the owner is
    // sent.
    selectedIndex = (int) list->size() - 1;
    notifySegmentChanged();
    repaintTarget();
}

// Needs a valid selection, which both callers check first. Unlike removeSelectedSegment it also
// sends segmentSelected, ahead of segmentChanged.
void SxSegmentTool::eraseSelected()
{
    auto* list = editedLines();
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

    // The owner may have shortened the list while the tool was inactive. An index outside it moves
    // to the last segment, or to -1 for an empty list, without a notice.
    if (const auto* list = editedLines(); list != nullptr && (selectedIndex < 0 || selectedIndex >= (int) list->size()))
        selectedIndex = (int) list->size() - 1;

    editingLocked = false;
}

SxDirtyRect SxSegmentTool::getDeleteButtonRect() const
{
    if (! hasValidSelection() || document == nullptr)
        return SxDirtyRect::unset();

    const auto m = document->imagePointToView (middleOf ((*editedLines())[(size_t) selectedIndex]));
    return corvane::segment_drawing::buttonBoxAt (m.x, m.y - 28.0f);
}

//==============================================================================
void SxSegmentTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if ((! drawWhileBusy && corvane::canvas::isRenderBusy()) || (editingLocked && hideWhileLocked) || document == nullptr)
        return;

    const auto* list = editedLines();
    if (list == nullptr)
        return;

    corvane::segment_drawing::drawLines (g, *document, *list);

    if (! hasValidSelection())
        return;

    corvane::segment_drawing::drawHandles (g, *document, (*list)[(size_t) selectedIndex]);

    // The button is left out during a drag and comes back once endGesture clears the flag.
    if (dragged)
        return;

    corvane::segment_drawing::drawButton (g, corvane::canvas::catalogueImage ("butn_close"), getDeleteButtonRect());
}

//==============================================================================
int SxSegmentTool::hitOnSelection (SxPathPoint view, float reach)
{
    const int part = selectedPartAtDownPoint (reach, true);
    // The button wins over the line, because their grab areas overlap: a press 20 view pixels
    // above the middle is inside the button box and also within the 25 pixel reach of the middle.
    return insideGrown (getDeleteButtonRect(), view, 3.0f) ? (int) deleteButton : part;
}

void SxSegmentTool::buttonReleased (int part)
{
    // Checked again because the list can change between press and release.
    if (part == deleteButton && hasValidSelection())
        eraseSelected();
}
