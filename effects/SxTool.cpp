/*
 * Gives a canvas tool its button behaviour and a default pinch zoom. A click only sends a request
 * to the toolkit host; the active flag changes in setToolActive, which also informs the callbacks,
 * the button images and the document. The mouse handlers share the pinch centre and distance: a
 * two-pointer press fills them, drags advance them and a release zeroes them, all only in host
 * mode 7.
 */
#include "SxTool.h"

#include "effects/SpotlightEllipse.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>
#include <cmath>

SxTool::SxTool (const juce::String& name, const juce::Image& normal, const juce::Image& hover, const juce::Image& activeImage)
    : juce::ImageButton (name),
      optionsPanel (std::make_unique<SxComponent> ("toolUIComponent")),
      images { normal, hover, activeImage }
{
    setButtonText ({});
    corvane::setBoundsFromExpression (*optionsPanel, "0, 0, left + parent.width, top + parent.height");
    showImages (false);
    // The tool listens to its own button, so its clicks arrive in buttonClicked.
    addListener (this);
}

SxTool::~SxTool()
{
    removeListener (this);
}

void SxTool::showImages (bool asActive)
{
    const auto& normal = asActive ? images[2] : images[0];
    const auto& over = asActive ? images[2] : images[1];
    // The whole button area takes clicks, whatever the images' alpha.
    setImages (false, true, true, normal, 1.0f, {}, over, 1.0f, {}, images[2], 1.0f, {}, 0.0f);
}

void SxTool::setToolActive (bool shouldBeActive)
{
    // Kept from before the change, so that switching off a tool that was already off leaves the
    // document's active tool alone.
    const bool wasActive = active;
    // Set before the callbacks run, so isToolActive() already gives them the new state.
    active = shouldBeActive;

    if (toolCallback != nullptr)
        toolCallback->toolActivated (this, active);
    if (secondCallback != nullptr)
        secondCallback->toolActivated (this, active);

    showImages (active);

    if (document != nullptr)
    {
        if (wasActive && ! active && document->getActiveTool() == this)
            document->setActiveTool (nullptr);

        if (! active)
            document->setDocumentMouseCursor (juce::MouseCursor::NormalCursor);
    }
}

void SxTool::updateToolUI()
{
    // Reaches the panel's direct children only; a control nested deeper has to be updated by its
    // parent.
    for (auto* child : optionsPanel->getChildren())
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child))
            updatable->update();
}

void SxTool::repaintTarget()
{
    if (document != nullptr)
        document->repaintDocument();
}

void SxTool::buttonClicked (juce::Button*)
{
    if (auto* host = corvane::getToolkitHost())
        host->activateTool (active ? nullptr : this);
}

bool SxTool::basePinchEnabled() const
{
    return document != nullptr && document->isHostMode (7);
}

float SxTool::pinchZoom (float distance, float lastDistance, float zoom, float fitZoom) noexcept
{
    const float z = lastDistance > 0.0f ? distance / lastDistance * zoom : zoom;
    return z > 3.0f ? 3.0f : std::max (fitZoom * 0.5f, z);
}

void SxTool::handleMouseDown (const juce::MouseEvent&)
{
    if (! basePinchEnabled())
        return;

    // Cleared first, so a press with one or three pointers leaves no pinch for the drag handler to
    // continue.
    pinchCenter = SxPathPoint (0.0f, 0.0f);
    pinchDistance = 0.0f;

    const auto pointers = document->getActivePointers();
    if (pointers.size() == 2)
    {
        const SxPathPoint a (pointers[0].position.x, pointers[0].position.y);
        const SxPathPoint b (pointers[1].position.x, pointers[1].position.y);
        pinchCenter = corvane::pointMidpoint (a, b);
        pinchDistance = corvane::pointDistance (a, b);
    }
}

void SxTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (! basePinchEnabled())
        return;

    const auto pointers = document->getActivePointers();
    if (pointers.size() != 2 || e.source.getIndex() != 0 || (pinchCenter.x == 0.0f && pinchCenter.y == 0.0f))
        return;

    const auto a = pointers[0].position, b = pointers[1].position;
    const float d = a.getDistanceFrom (b);
    const auto picture = document->getImagePlacement();
    if (picture.x <= 0.0f || picture.y <= 0.0f)
        return;

    // A 1000 x 800 view and a 2000 x 1000 picture give min (0.5, 0.8) = 0.5, so the pinch can
    // shrink to 0.25. The size check above keeps the divisions valid.
    const float fit = std::min ((float) document->getViewWidth() / picture.x, (float) document->getViewHeight() / picture.y);
    const float z = pinchZoom (d, pinchDistance, document->getZoom(), fit);
    // Stored only after use: the ratio covers one step, because the document's zoom already holds
    // the earlier ones. Going from 100 to 150 at zoom 1 asks for 1.5.
    pinchDistance = d;
    document->nextZoomStep (z, false);

    // Pans by the movement of the whole-pixel midpoint since the last step.
    const SxPathPoint mid ((float) (((int) a.x + (int) b.x) / 2), (float) (((int) a.y + (int) b.y) / 2));
    document->panBy (SxPathPoint (mid.x - pinchCenter.x, mid.y - pinchCenter.y));
    pinchCenter = mid;
}

void SxTool::handleMouseUp (const juce::MouseEvent&)
{
    if (! basePinchEnabled())
        return;

    // A release ends the pinch even if a finger stays down; another one needs a new two-pointer
    // press.
    pinchCenter = SxPathPoint (0.0f, 0.0f);
    pinchDistance = 0.0f;
}
