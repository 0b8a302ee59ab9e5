#include "library/tools/painting/SxCreaseTool.h"

#include "effects/SpotlightEllipse.h"
#include "framework_changes/RelativeLayout.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxSliderRowVariants.h"
#include "library/tools/CanvasToolSupport.h"
#include "library/tools/painting/SegmentDrawing.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSliderRows.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

using corvane::pointDistance;
using corvane::segment_drawing::insideGrown;
using corvane::segment_drawing::middleOf;

SxCreaseTool::SxCreaseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxCreaseToolCallback* callbackToUse)
    : SxTool (name, normal, over, down),
      segments (callbackToUse != nullptr ? callbackToUse->getCreaseSegments() : nullptr),
      creaseData (callbackToUse != nullptr ? callbackToUse->getCreaseData() : nullptr),
      callback (callbackToUse)
{
}

SxCreaseTool::~SxCreaseTool()
{
    closeEditor();
    removeAllChildren();
}

std::unique_lock<std::mutex> SxCreaseTool::lockLists() const
{
    auto* lock = callback != nullptr ? callback->getCreaseLock() : nullptr;
    return lock != nullptr ? std::unique_lock (*lock) : std::unique_lock<std::mutex>();
}

bool SxCreaseTool::hasValidSelection() const noexcept
{
    return segments != nullptr && creaseData != nullptr && selectedIndex >= 0
           && selectedIndex < (int) segments->size() && selectedIndex < (int) creaseData->size();
}

SxCreaseData SxCreaseTool::defaultData() const
{
    return callback != nullptr ? callback->makeDefaultCreaseData() : SxCreaseData();
}

void SxCreaseTool::appendCrease (const SxSegment& segment, const SxCreaseData& data)
{
    // Both lists grow together, so an index always names a line and its style.
    const auto lock = lockLists();
    segments->push_back (segment);
    creaseData->push_back (data);
}

//==============================================================================
void SxCreaseTool::setSelectedCrease (int index)
{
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
        appendCrease (segment, callback->makeDefaultCreaseData());
    }
    else
    {
        const auto lock = lockLists();
        segments->push_back (segment);
    }
    setSelectedCrease ((int) segments->size() - 1);
}

void SxCreaseTool::removeCrease (int index)
{
    if (segments == nullptr || creaseData == nullptr || index < 0 || index >= (int) segments->size())
        return;

    {
        const auto lock = lockLists();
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
        case deleteButton:
            return showEditButton ? corvane::segment_drawing::buttonBoxAt (m.x, m.y - 28.0f)
                                  : corvane::segment_drawing::buttonBoxAt (m.x - 25.0f, m.y - 12.0f);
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
void SxCreaseTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 2)
    {
        multiTouch = true;
        SxTool::handleMouseDown (e);
        return;
    }

    if (pointers != 1 || multiTouch)
    {
        repaintTarget();
        return;
    }

    hitPart = nothing;
    dragged = false;
    const auto view = corvane::canvas::viewPointOf (e);
    downPoint = lastDragPoint = document->viewPointToImage (view);

    if (handlesHidden || segments == nullptr)
    {
        repaintTarget();
        return;
    }

    const float reach = grabRadius / document->getZoom();
    bool buttonHit = false;

    if (hasValidSelection())
    {
        scratchSegment = (*segments)[(size_t) selectedIndex];
        scratchSegment.updateCache();
        const bool nearFirst = pointDistance (downPoint, scratchSegment.mPt1) < reach;
        const bool nearSecond = pointDistance (downPoint, scratchSegment.mPt2) < reach;
        const bool onLine = scratchSegment.distanceToPoint (downPoint.x, downPoint.y) < reach;

        if (hideActionButtons)
        {
            hitPart = nearFirst ? firstEnd : nearSecond ? secondEnd
                                         : onLine       ? wholeCrease
                                                        : nothing;
        }
        else if (insideGrown (getButtonRect (duplicateButton), view, 3.0f))
        {
            hitPart = duplicateButton;
        }
        else if (showEditButton && insideGrown (getButtonRect (editButton), view, 3.0f))
        {
            hitPart = editButton;
        }
        else if (insideGrown (getButtonRect (deleteButton), view, 3.0f))
        {
            hitPart = deleteButton;
        }
        else
        {
            hitPart = nearFirst                                                                  ? firstEnd
                      : nearSecond                                                               ? secondEnd
                      : (pointDistance (downPoint, middleOf (scratchSegment)) < reach || onLine) ? wholeCrease
                                                                                                 : nothing;
        }

        buttonHit = hitPart == deleteButton || hitPart == duplicateButton || hitPart == editButton;
    }

    if (hitPart == nothing && ! buttonHit)
    {
        int found = -1;
        {
            const auto lock = lockLists();
            for (size_t i = 0; i < segments->size(); ++i)
            {
                auto& s = (*segments)[i];
                s.updateCache();
                // The later crease in the list wins.
                if (s.distanceToPoint (downPoint.x, downPoint.y) < reach)
                    found = (int) i;
            }
        }

        if (found >= 0)
        {
            setSelectedCrease (found);
            hitPart = otherSelected;
        }
    }

    repaintTarget();
}

void SxCreaseTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || hitPart == deleteButton || hitPart == duplicateButton || hitPart == editButton)
        return;

    dragged = true;
    const auto pointers = document->getActivePointers().size();

    if (pointers == 2)
    {
        SxTool::handleMouseDrag (e);
        return;
    }

    if (pointers != 1 || multiTouch || handlesHidden || segments == nullptr || creaseData == nullptr)
        return;

    const auto q = document->viewPointToImage (corvane::canvas::viewPointOf (e));
    auto r = SxDirtyRect::unset();
    const auto spanView = [this, &r] (const SxSegment& s)
    {
        const auto a = document->imagePointToView (s.mPt1), b = document->imagePointToView (s.mPt2);
        r.addPoint (a.x, a.y);
        r.addPoint (b.x, b.y);
    };

    if (hitPart == nothing)
    {
        if (pointDistance (downPoint, q) > newCreaseDistance)
        {
            SxSegment s (downPoint, q);
            s.updateCache();
            appendCrease (s, defaultData());
            setSelectedCrease ((int) segments->size() - 1);
            // The rest of the drag moves the new crease's second end.
            hitPart = secondEnd;
            spanView (s);
        }
    }
    else if ((hitPart == firstEnd || hitPart == secondEnd || hitPart == wholeCrease) && hasValidSelection())
    {
        const auto lock = lockLists();
        auto& s = (*segments)[(size_t) selectedIndex];
        spanView (s);

        corvane::segment_drawing::dragSegmentPart (s, hitPart, q, lastDragPoint);
        spanView (s);
    }

    if (! r.isSentinel())
    {
        // Wide enough for a button box beside the line.
        r.expand (22.0f);
        corvane::canvas::repaintViewRect (document.get(), r);
    }

    lastDragPoint = q;
}

void SxCreaseTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 0 && ! multiTouch)
    {
        const auto up = document->viewPointToImage (corvane::canvas::viewPointOf (e));

        switch (hitPart)
        {
            case wholeCrease:
                // A plain click on the line changes nothing.
                if (pointDistance (up, downPoint) >= moveDistance)
                    notifyCreaseChanged();
                break;
            case firstEnd:
            case secondEnd:
                notifyCreaseChanged();
                break;
            case deleteButton:
                if (hasValidSelection())
                {
                    removeCrease (selectedIndex);
                    setSelectedCrease ((int) segments->size() - 1);
                    notifyCreaseChanged();
                }
                break;
            case duplicateButton:
                if (hasValidSelection())
                {
                    auto copy = (*segments)[(size_t) selectedIndex];
                    auto style = (*creaseData)[(size_t) selectedIndex];
                    copy.mPt1.x += duplicateOffset;
                    copy.mPt1.y += duplicateOffset;
                    copy.mPt2.x += duplicateOffset;
                    copy.mPt2.y += duplicateOffset;
                    copy.updateCache();
                    appendCrease (copy, style);
                    setSelectedCrease ((int) segments->size() - 1);
                    notifyCreaseChanged();
                }
                break;
            case editButton:
                openCreaseEditor (selectedIndex);
                break;
            case nothing:
                handlesHidden = ! handlesHidden;
                repaintTarget();
                multiTouch = false;
                return;
            default:
                break;
        }

        hitPart = afterRelease;
        dragged = false;
        repaintTarget();
    }
    else if (pointers == 1)
    {
        SxTool::handleMouseUp (e);
    }

    if (pointers == 0)
        multiTouch = false;
}

//==============================================================================
void SxCreaseTool::openCreaseEditor (int index)
{
    auto* main = corvane::getMainComponent();
    if (main == nullptr || document == nullptr || ! hasValidSelection() || index < 0 || index >= (int) segments->size())
        return;

    closeEditor();

    auto m = document->imagePointToView (middleOf ((*segments)[(size_t) index]));
    if (auto* view = corvane::canvas::viewComponent (document.get()))
    {
        const auto at = main->getLocalPoint (view, juce::Point<float> (m.x, m.y));
        m.x = at.x;
        m.y = at.y;
    }

    auto* content = new SxLayoutComponent (false, false);
    content->build (-5, -10);
    content->setSize (250, 220);
    setEditorContent (content);
    buildEditorControls (index);

    const int below = (int) (m.y + 20.0f);
    const int top = (float) below + (float) content->getHeight() < (float) main->getHeight() ? below : (int) (m.y - 20.0f);

    auto* box = new SxCallOutBox (*content, { (int) (m.x - 1.0f), top, 5, 5 }, main, false);
    callOut.reset (box);
    const auto tip = box->getArrowTip();
    box->setTransform (juce::AffineTransform::scale (0.75f, 0.75f, tip.x, tip.y));
    box->dismissListener = this;
    box->setName (editorName);
    corvane::enterModal (box, 0);
}

void SxCreaseTool::setEditorContent (SxLayoutComponent* content)
{
    if (content == editorContent.get())
        return;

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
        style->setSize ((inner - 10) / 2, 33);
        direction->setSize ((inner - 10) / 2, 33);
        content->addTwoColumns (style, direction, true);

        auto* sliders = new SxLabelThreeSliders ("outlineSmoothingStrengthAndWidthSlider", nullptr, "Depth", "Crinkle", "Width");
        sliders->setValuePointer (&data.mDepth);
        sliders->bindSecondSlider (&data.mUneven);
        sliders->bindThirdSlider (&data.mWidth);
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
    notifyCreaseChanged();
}
