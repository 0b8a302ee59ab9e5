/*
 * Lets the user draw, select, duplicate, delete and restyle creases kept in two parallel lists
 * that belong to the owner. The base class supplies the line dragging and reaches the lists
 * through the overrides here, while selectedIndex ties the handles, the buttons and the editor to
 * one crease. Changes to the lists' length are made under the owner's lock, which is released
 * before the owner hears of them through creaseSelected or creaseChanged. The editor is a call-out
 * whose rows point straight into the style of one crease, so it has to be torn down in a fixed
 * order: call-out first, then its content.
 */
#include "library/tools/painting/SxCreaseTool.h"

#include "framework_changes/RelativeLayout.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxSliderRowVariants.h"
#include "library/tools/CanvasToolSupport.h"
#include "library/tools/painting/SegmentDrawing.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSliderRows.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

using corvane::segment_drawing::insideGrown;
using corvane::segment_drawing::middleOf;

// The list pointers are const, so a tool made without an owner has no lists for its whole life.
// That is why most methods test them for null.
SxCreaseTool::SxCreaseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxCreaseToolCallback* callbackToUse)
    : SxLineEditTool (name, normal, over, down, -1, true),
      segments (callbackToUse != nullptr ? callbackToUse->getCreaseSegments() : nullptr),
      creaseData (callbackToUse != nullptr ? callbackToUse->getCreaseData() : nullptr),
      callback (callbackToUse)
{
}

SxCreaseTool::~SxCreaseTool()
{
    // Left to the destructor's member order, editorContent would go before callOut, which refers
    // to it. Closing by hand turns that order round.
    closeEditor();
    removeAllChildren();
}

// The result must be kept in a named variable, since the lock ends with it. Without an owner or a
// mutex it holds nothing and locking costs nothing.
std::unique_lock<std::mutex> SxCreaseTool::lockLines() const
{
    auto* lock = callback != nullptr ? callback->getCreaseLock() : nullptr;
    return lock != nullptr ? std::unique_lock (*lock) : std::unique_lock<std::mutex>();
}

// Both sizes are tested because the style list can be the shorter one. With 3 segments and 2
// styles, index 2 is no valid selection and gets no handles or buttons. An index of -1 means
// nothing is selected.
bool SxCreaseTool::hasValidSelection() const
{
    return segments != nullptr && creaseData != nullptr && selectedIndex >= 0
           && selectedIndex < (int) segments->size() && selectedIndex < (int) creaseData->size();
}

SxCreaseData SxCreaseTool::defaultData() const
{
    return callback != nullptr ? callback->makeDefaultCreaseData() : SxCreaseData();
}

void SxCreaseTool::appendDrawnLine (const SxSegment& line)
{
    // The lists must exist, as appendCrease does not test them; canDrag is false without them.
    // defaultData asks the owner before appendCrease takes the lock, and the selection is
    // announced after it is released.
    appendCrease (line, defaultData());
    setSelectedCrease ((int) segments->size() - 1);
}

void SxCreaseTool::appendCrease (const SxSegment& segment, const SxCreaseData& data)
{
    // Both lists grow together, so an index always names a line and its style.
    const auto lock = lockLines();
    segments->push_back (segment);
    creaseData->push_back (data);
}

//==============================================================================
void SxCreaseTool::setSelectedCrease (int index)
{
    // The index is stored unchecked and before the call, so the owner already finds the new
    // selection in the tool.
    selectedIndex = index;
    if (callback != nullptr)
        callback->creaseSelected (index);
}

void SxCreaseTool::notifyCreaseChanged()
{
    if (callback != nullptr)
        callback->creaseChanged (selectedIndex);
}

void SxCreaseTool::addCrease (SxSegment segment)
{
    if (segments == nullptr || creaseData == nullptr)
        return;

    if (callback != nullptr)
    {
        // The default style is an argument, so the owner is asked for it before the lock is taken
        // inside appendCrease.
        appendCrease (segment, callback->makeDefaultCreaseData());
    }
    else
    {
        const auto lock = lockLines();
        segments->push_back (segment);
    }
    setSelectedCrease ((int) segments->size() - 1);
}

void SxCreaseTool::removeCrease (int index)
{
    if (segments == nullptr || creaseData == nullptr || index < 0 || index >= (int) segments->size())
        return;

    {
        const auto lock = lockLines();
        // Later creases move down by one, so selectedIndex may now name another crease or lie past
        // the end. The caller has to select again, as buttonReleased does.
        segments->erase (segments->begin() + index);
        if (index < (int) creaseData->size())
            creaseData->erase (creaseData->begin() + index);
    }

    repaintTarget();
}

void SxCreaseTool::setToolActive (bool shouldBeActive)
{
    if (shouldBeActive)
        handlesHidden = false;

    SxTool::setToolActive (shouldBeActive);

    // Selecting comes after the base class has switched the tool on. Switching off keeps the old
    // selection and tells the owner nothing.
    if (shouldBeActive)
        setSelectedCrease (segments != nullptr && ! segments->empty() ? 0 : -1);
}

SxDirtyRect SxCreaseTool::getButtonRect (int button) const
{
    if (! hasValidSelection() || document == nullptr)
        return SxDirtyRect::unset();

    const auto m = document->imagePointToView (middleOf ((*segments)[(size_t) selectedIndex]));

    switch (button)
    {
        // For a crease whose middle is at 100, 100 in the view, delete is placed at 100, 72 with
        // duplicate at 125, 88 and edit at 75, 88. Without an edit button, delete takes the place
        // at 75, 88.
        case deleteButton:
            return showEditButton ? corvane::segment_drawing::buttonBoxAt (m.x, m.y - 28.0f)
                                  : corvane::segment_drawing::buttonBoxAt (m.x - 25.0f, m.y - 12.0f);
        // This box is returned even while showEditButton is false, so callers test that flag
        // themselves.
        case editButton:
            return corvane::segment_drawing::buttonBoxAt (m.x - 25.0f, m.y - 12.0f);
        case duplicateButton:
            return corvane::segment_drawing::buttonBoxAt (m.x + 25.0f, m.y - 12.0f);
        default:
            return SxDirtyRect::unset();
    }
}

//==============================================================================
void SxCreaseTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if (handlesHidden || (! drawWhileBusy && corvane::canvas::isRenderBusy()) || document == nullptr || segments == nullptr)
        return;

    const juce::Graphics::ScopedSaveState state (g);
    // Every line is drawn, with or without a selection; handles and buttons below need a valid
    // one.
    corvane::segment_drawing::drawLines (g, *document, *segments);

    if (! hasValidSelection())
        return;

    corvane::segment_drawing::drawHandles (g, *document, (*segments)[(size_t) selectedIndex]);

    if (dragged || hideActionButtons)
        return;

    using corvane::canvas::catalogueImage;
    corvane::segment_drawing::drawButton (g, catalogueImage ("butn_close"), getButtonRect (deleteButton));
    corvane::segment_drawing::drawButton (g, catalogueImage ("butn_clone"), getButtonRect (duplicateButton));
    if (showEditButton)
        corvane::segment_drawing::drawButton (g, catalogueImage ("Button_Left_Active"), getButtonRect (editButton));
}

//==============================================================================
int SxCreaseTool::hitOnSelection (SxPathPoint view, float reach)
{
    // The line part is worked out first but returned last, so a button wins over a handle beneath
    // it. Where the grown boxes meet, the earlier test wins.
    const int part = selectedPartAtDownPoint (reach, ! hideActionButtons);

    if (hideActionButtons)
        return part;
    if (insideGrown (getButtonRect (duplicateButton), view, 3.0f))
        return duplicateButton;
    if (showEditButton && insideGrown (getButtonRect (editButton), view, 3.0f))
        return editButton;
    if (insideGrown (getButtonRect (deleteButton), view, 3.0f))
        return deleteButton;
    return part;
}

void SxCreaseTool::buttonReleased (int part)
{
    if (part == editButton)
    {
        openCreaseEditor (selectedIndex);
        return;
    }

    if ((part != deleteButton && part != duplicateButton) || ! hasValidSelection())
        return;

    if (part == deleteButton)
    {
        removeCrease (selectedIndex);
    }
    else
    {
        // Line and style are copied by value, so the shift leaves the original crease alone. An
        // end at 10, 20 lands at 60, 70.
        auto copy = (*segments)[(size_t) selectedIndex];
        auto style = (*creaseData)[(size_t) selectedIndex];
        copy.mPt1.x += duplicateOffset;
        copy.mPt1.y += duplicateOffset;
        copy.mPt2.x += duplicateOffset;
        copy.mPt2.y += duplicateOffset;
        // The cache is updated only after all four coordinates have their final values.
        copy.updateCache();
        appendCrease (copy, style);
    }

    // After duplicating, the last index is the copy. After deleting index 1 of 4 creases it is 2,
    // and after deleting the only crease it is -1, which clears the selection; the owner then gets
    // -1 from both calls.
    setSelectedCrease ((int) segments->size() - 1);
    notifyCreaseChanged();
}

//==============================================================================
void SxCreaseTool::openCreaseEditor (int index)
{
    auto* main = corvane::getMainComponent();
    if (main == nullptr || document == nullptr || ! hasValidSelection() || index < 0 || index >= (int) segments->size())
        return;

    // An editor still open goes first, because its call-out refers to the content about to be
    // replaced.
    closeEditor();

    auto m = document->imagePointToView (middleOf ((*segments)[(size_t) index]));
    if (auto* view = corvane::canvas::viewComponent (document.get()))
    {
        // The call-out lives in the main component, so the point is moved from the view's
        // coordinates into that component's.
        const auto at = main->getLocalPoint (view, juce::Point<float> (m.x, m.y));
        m.x = at.x;
        m.y = at.y;
    }

    auto* content = new SxLayoutComponent (false, false);
    content->build (-5, -10);
    // The size is set before the rows are built because buildEditorControls picks its layout by
    // this height.
    content->setSize (250, 220);
    // From here the tool owns the content.
    setEditorContent (content);
    buildEditorControls (index);

    const int below = (int) (m.y + 20.0f);
    // With the middle at y 500 and content 220 high, the box hangs from 520 in a main component
    // 800 high. In one 700 high, 520 + 220 would not fit, so it is anchored at 480.
    const int top = (float) below + (float) content->getHeight() < (float) main->getHeight() ? below : (int) (m.y - 20.0f);

    auto* box = new SxCallOutBox (*content, { (int) (m.x - 1.0f), top, 5, 5 }, main, false);
    callOut.reset (box);
    const auto tip = box->getArrowTip();
    // Scaling around the arrow tip keeps the tip on the crease while the box shrinks to three
    // quarters.
    box->setTransform (juce::AffineTransform::scale (0.75f, 0.75f, tip.x, tip.y));
    box->dismissListener = this;
    // controlChanged knows a dismissal by this name.
    box->setName (editorName);
    corvane::enterModal (box, 0);
}

void SxCreaseTool::setEditorContent (SxLayoutComponent* content)
{
    // Resetting the holder to the pointer it already owns would delete the content still in use.
    if (content == editorContent.get())
        return;

    // These are plain pointers to rows that the next step deletes, so they are dropped first.
    editorControls.clear();
    if (editorContent != nullptr)
        editorContent->deleteAllChildren();
    editorContent.reset (content);
}

void SxCreaseTool::buildEditorControls (int index)
{
    auto* content = editorContent.get();
    if (content == nullptr || creaseData == nullptr || index < 0 || index >= (int) creaseData->size())
        return;

    editorControls.clear();
    // The rows keep pointers into this vector element. Adding or removing creases while they exist
    // can leave those pointers dangling.
    auto& data = (*creaseData)[(size_t) index];

    const auto makeSegments = [this] (const juce::String& name, const juce::String& caption, int* value, const juce::String& first, const juce::String& second)
    {
        auto* row = new SxLabelSegmentController (name, caption, value, false, false);
        row->addSegments (first, 1);
        row->addSegments (second, 1);
        row->buildSegments();
        row->listener = this;
        return row;
    };

    // Content at least 150 high gets one row per setting; lower content gets the two choices side
    // by side and the three sliders in one row.
    if (content->getHeight() >= 150)
    {
        content->build (-5, 0);
        const int width = (content->inside != nullptr ? content->inside->getWidth() : content->getWidth()) - 10;

        auto* style = makeSegments ("bulbStyleSegment", "Crease Style", &data.mCreaseType, "Crease", "Fold");
        auto* direction = makeSegments ("foldDirection", "Direction", &data.mWayup, "Down", "Up");
        for (auto* row : { style, direction })
        {
            row->setSize (width, 50);
            content->addControl (row, false);
            editorControls.push_back (row);
        }

        const struct
        {
            const char* name;
            const char* caption;
            float* value;
        } sliders[] = { { "depthSlider", "Depth", &data.mDepth }, { "crinkleSlider", "Crinkle", &data.mUneven }, { "widthSlider", "Width", &data.mWidth } };

        for (const auto& s : sliders)
        {
            auto* row = new SxLabelSlider (s.name, nullptr, s.caption, false);
            row->setValuePointer (s.value);
            row->addListener (this);
            content->addControl (row, false);
            editorControls.push_back (row);
        }
    }
    else
    {
        content->build (0, 15);
        if (content->scroller != nullptr)
            corvane::setBoundsFromExpression (*content->scroller, "10, 4, left + parent.width - 20, top + parent.height");
        const int inner = content->scroller != nullptr ? content->scroller->getWidth() : content->getWidth();

        auto* style = makeSegments ("bulbStyleSegment", {}, &data.mCreaseType, "Crease", "Fold");
        auto* direction = makeSegments ("foldDirection", {}, &data.mWayup, "Down", "Up");
        // The gap of 10 is taken off before halving: an inner width of 230 gives two columns of
        // 110.
        style->setSize ((inner - 10) / 2, 33);
        direction->setSize ((inner - 10) / 2, 33);
        content->addTwoColumns (style, direction, true);

        auto* sliders = new SxLabelThreeSliders ("outlineSmoothingStrengthAndWidthSlider", nullptr, "Depth", "Crinkle", "Width");
        sliders->setValuePointer (&data.mDepth);
        sliders->bindSecondSlider (&data.mUneven);
        sliders->bindThirdSlider (&data.mWidth);
        // The combined row holds three sliders, and each needs the listener for its changes to
        // reach sliderValueChanged.
        for (auto* slider : { sliders->firstSlider, sliders->secondSlider, sliders->thirdSlider })
            slider->addListener (this);
        content->addControl (sliders, false);

        editorControls = { style, direction, sliders };
    }

    content->relayout();
    updateEditorControls();
}

void SxCreaseTool::updateEditorControls()
{
    for (auto* control : editorControls)
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (control))
            updatable->update();
}

void SxCreaseTool::closeEditor()
{
    callOut.reset();
    setEditorContent (nullptr);
}

void SxCreaseTool::controlChanged (juce::Component* source)
{
    // The tool listens to the call-out and to the choice rows through this one method, so the name
    // has to tell a dismissal from an edit.
    if (source != nullptr && source->getName() == editorName)
    {
        // The call-out is dismissed and tells this from inside its dismissal; the
        // holder deletes it, the content goes with its rows.
        closeEditor();
        return;
    }

    notifyCreaseChanged();
}

void SxCreaseTool::sliderValueChanged (juce::Slider*)
{
    // The owner is told selectedIndex whichever slider moved, so the crease being edited must stay
    // the selected one.
    notifyCreaseChanged();
}
