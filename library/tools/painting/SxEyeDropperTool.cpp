/*
 * Two tools report picked points to their callback in picture coordinates rather than view
 * coordinates. The eye-dropper changes the mouse cursor when activated, repaints around the
 * pointer as it moves, and during the overlay paint asks the callback for the colour its swatch
 * shows. By default that colour is read from the host's source image. The click tool keeps one
 * flag between press and release, so that lifting the fingers of a pinch does not count as a
 * click.
 */
#include "library/tools/painting/SxEyeDropperTool.h"

#include "image/SxImageRgbaBytes.h"
#include "library/tools/painting/PaintingSupport.h"
#include "widgets/InterfaceImages.h"

#include <algorithm>

using namespace corvane::painting;

SxRgbaPixel SxEyeDropperToolCallback::sampleColour (SxTool*, SxPathPoint q)
{
    auto* host = corvane::getToolkitHost();
    auto* picture = host != nullptr ? host->getSourceImage() : nullptr;
    if (picture == nullptr)
        return {};

    // The upper limits are the width and height themselves, not one less: on a picture 100 pixels
    // wide, x = 250 becomes column 100, one past the last column, 99.
    const float x = std::max (std::min (q.x, (float) picture->getWidth()), 0.0f);
    const float y = std::max (std::min (q.y, (float) picture->getHeight()), 0.0f);
    return picture->getPixel ((int) x, (int) y);
}

//==============================================================================
SxEyeDropperTool::SxEyeDropperTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxEyeDropperToolCallback* c)
    : SxTool (name, normal, over, down), callback (c)
{
}

SxEyeDropperTool::~SxEyeDropperTool() = default;

juce::Image SxEyeDropperTool::getPointerImage()
{
    return corvane::getInterfaceImage ("eyedropper_cursor");
}

juce::Point<int> SxEyeDropperTool::getPointerHotSpot()
{
    return { 1, (int) ((float) getPointerImage().getHeight() * 0.5f - 1.0f) };
}

juce::Point<int> SxEyeDropperTool::swatchCorner (juce::Point<int> p, int documentWidth) noexcept
{
    // Keeps the 30 pixel box 6 pixels clear of the right edge and 4 below the top: with a width of
    // 400, a pointer at (390, 20) gives (364, 4).
    return { std::min (p.x + 10, documentWidth - 36), std::max (p.y - 30, 4) };
}

void SxEyeDropperTool::setToolActive (bool shouldBeActive)
{
    SxTool::setToolActive (shouldBeActive);

    if (! shouldBeActive || document == nullptr)
        return;

    const auto image = getPointerImage();
    if (image.isValid())
    {
        const auto hotSpot = getPointerHotSpot();
        document->setDocumentMouseCursor (juce::MouseCursor (image, hotSpot.x, hotSpot.y, 0.5f));
    }
}

void SxEyeDropperTool::handleMouseMove (const juce::MouseEvent&)
{
    auto* view = componentOf (document.get());
    if (view == nullptr)
        return;

    // Read from the view as in paintOverlay, not from the event, so the repainted area and the
    // swatch use the same position.
    const auto p = view->getMouseXYRelative().toFloat();
    const auto old = lastPointer.toFloat();
    SxDirtyRect area { p.x - 40.0f, p.y - 40.0f, p.x + 40.0f, p.y + 40.0f };
    // The old surroundings are joined in so that the swatch drawn there is wiped.
    join (area, { old.x - 40.0f, old.y - 40.0f, old.x + 40.0f, old.y + 40.0f });
    repaintViewRect (document.get(), area);
    lastPointer = p.toInt();
}

void SxEyeDropperTool::paintOverlay (juce::Graphics& g, const SxPixelRect& viewRect)
{
    if (callback != nullptr)
        callback->paintToolOverlay (this, g, document.get(), &viewRect);

    auto* view = componentOf (document.get());
    if (view == nullptr || callback == nullptr)
        return;

    const auto p = view->getMouseXYRelative();
    const auto q = document->viewPointToImage ({ (float) p.x, (float) p.y });
    const auto picture = document->getImagePlacement();

    // Column 0 and row 0 show no swatch either.
    if (! (q.x > 0.0f && q.x < picture.x && q.y > 0.0f && q.y < picture.y))
        return;

    const auto corner = swatchCorner (p, view->getWidth());
    const auto colour = callback->sampleColour (this, q);

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    const juce::Rectangle<float> box ((float) corner.x, (float) corner.y, 30.0f, 30.0f);
    g.setColour (juce::Colour (colour.r, colour.g, colour.b, colour.a));
    g.fillEllipse (box);
    g.setColour (juce::Colours::white);
    g.drawEllipse (box, 2.0f);
}

void SxEyeDropperTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (callback != nullptr && document != nullptr)
        callback->pointPicked (this, document->viewPointToImage (viewPointOf (e)), e.mods.isShiftDown());
}

//==============================================================================
SxClickTool::SxClickTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxEyeDropperToolCallback* c)
    : SxTool (name, normal, over, down), callback (c)
{
}

SxClickTool::~SxClickTool() = default;

void SxClickTool::handleMouseDown (const juce::MouseEvent& e)
{
    pinched = false;
    SxTool::handleMouseDown (e);
}

void SxClickTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    // The pinch counts as under way only while both midpoint coordinates are non-zero.
    const auto centre = getPinchCenter();
    if (centre.x != 0.0f && centre.y != 0.0f && ! document->getActivePointers().empty())
    {
        SxTool::handleMouseUp (e);
        // Remembered for the finger still down: when it lifts no pointer is active, so the branch
        // below runs and must not report a click.
        pinched = true;
    }
    else if (! pinched && callback != nullptr)
    {
        callback->pointPicked (this, document->viewPointToImage (viewPointOf (e)), e.mods.isShiftDown());
    }
}
