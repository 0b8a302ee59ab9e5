/*
 * Records freehand strokes on a canvas, draws them into a borrowed alpha mask, and runs the modal
 * dialog around such a canvas. Mouse positions are kept in canvas pixels; stamping scales them to
 * mask pixels, and the touched mask bytes are copied into a picture that paint stretches over the
 * canvas. The dialog clones the mask before drawing starts, so leaving without Apply can copy the
 * old bytes back. The mask must outlive the open dialog, since canvas and dialog both hold plain
 * pointers to it.
 */
#include "SxDrawOnCanvas.h"

#include "effects/BrushDabs.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SxDirtyRect.h"
#include "image/SxStroke.h"
#include "library/filters/geometry/PointLists.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxInputCloseComponent.h"
#include "widgets/SxRoundedComponent.h"
#include "widgets/ToolkitHost.h"

#include <cmath>

using corvane::setBoundsFromExpression;

namespace
{
constexpr int defaultBrushDiameter = 15;
} // namespace

SxDrawOnCanvasComponent::SxDrawOnCanvasComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* receiver)
    : SxComponent ({}), callback (receiver)
{
    setName (name);
    brush = std::make_unique<SxBrush> (defaultBrushDiameter, 1.0f, 1.0f);
    brush->rebuildMask();
}

int SxDrawOnCanvasComponent::dabWidth()
{
    // Read from the dab itself rather than from the requested diameter. A missing dab gives 0, and
    // mouseDrag then has a step of 0 and adds no points.
    const auto* dab = brush->getScaledMask (1.0f, 0.0f);
    return dab != nullptr ? dab->getWidth() : 0;
}

void SxDrawOnCanvasComponent::stamp (SxPathPoint point)
{
    if (mask == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // On a 700 x 250 canvas over a 1400 x 500 mask, a point at (100, 50) is stamped at (200, 100).
    // Only the stamp is scaled; the stored stroke stays in canvas pixels.
    const auto x = point.x * (float) mask->getWidth() / (float) getWidth();
    const auto y = point.y * (float) mask->getHeight() / (float) getHeight();
    corvane::stampBrushSegment (mask, nullptr, x, y, point.weight, brush.get(), 1.0f);
}

void SxDrawOnCanvasComponent::rebuildPicture()
{
    if (mask != nullptr)
        mask->toJuceImage (picture);
}

void SxDrawOnCanvasComponent::paint (juce::Graphics& g)
{
    if (mask != nullptr && picture.isValid())
        g.drawImage (picture, getLocalBounds().toFloat());
}

void SxDrawOnCanvasComponent::mouseDown (const juce::MouseEvent& e)
{
    if (mask == nullptr)
        return;

    const SxPathPoint point (e.position.x, e.position.y, 1.0f);
    strokes.push_back ({ point });
    stamp (point);

    const auto h = (float) (dabWidth() / 2 + 1);
    SxDirtyRect region { point.x - h, point.y - h, point.x + h, point.y + h };
    refreshRegion (region.left, region.top, region.right, region.bottom);
    repaint (region.getIntBounds());
}

void SxDrawOnCanvasComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A drag extends the newest stroke, so it is ignored when clearCanvas or setStrokes has left
    // none with a starting point.
    if (mask == nullptr || strokes.empty() || strokes.back().empty())
        return;

    const float x = e.position.x, y = e.position.y;
    const auto last = strokes.back().back();
    const auto distance = std::hypot (x - last.x, y - last.y);
    const auto width = dabWidth();
    const auto step = (float) width / 7.0f;
    const auto h = (float) (width / 2 + 1);
    SxDirtyRect region { x - h, y - h, x + h, y + h };

    // Points lie exactly one step apart along the path; a shorter move waits for
    // the next one, measured again from the last point.
    if (step > 0.0f && distance >= step)
    {
        // With a step of 3 and a move of 10, count is 3 and the points land at 3, 6 and 9; the
        // last 1 stays for the next move. The distance test above keeps count at least 1 and the
        // divisor above zero.
        const auto count = (int) (distance / step);

        for (int k = 1; k <= count; ++k)
        {
            auto point = last;
            point.x = last.x + (float) k * step * (x - last.x) / distance;
            point.y = last.y + (float) k * step * (y - last.y) / distance;
            point.extra[1] = point.extra[2] = 0;
            strokes.back().push_back (point);
            region.add (point.x - h, point.y - h, point.x + h, point.y + h);
            stamp (point);
        }
    }

    refreshRegion (region.left, region.top, region.right, region.bottom);
    repaint (region.getIntBounds());
}

void SxDrawOnCanvasComponent::mouseUp (const juce::MouseEvent&)
{
    if (mask == nullptr)
        return;

    repaint();

    // The callback receives its own copy of all strokes, not just the new one. Inside the dialog
    // this reaches the empty inherited strokesChanged, so the owner hears nothing until Apply.
    if (callback != nullptr)
        callback->strokesChanged (this, strokes);
}

void SxDrawOnCanvasComponent::refreshRegion (float left, float top, float right, float bottom)
{
    if (mask == nullptr || ! picture.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto sx = (float) mask->getWidth() / (float) getWidth();
    const auto sy = (float) mask->getHeight() / (float) getHeight();
    const auto maxX = mask->getWidth() - 1, maxY = mask->getHeight() - 1;
    // Scaled to mask pixels, cut to whole numbers and held inside the mask, because a dab near the
    // edge reaches past it: on a mask 1400 wide at twice the canvas size, a right edge of 710
    // becomes 1420 and is held at 1399.
    const auto l = juce::jlimit (0, maxX, (int) (left * sx));
    const auto t = juce::jlimit (0, maxY, (int) (top * sy));
    const auto r = juce::jlimit (0, maxX, (int) (right * sx));
    const auto b = juce::jlimit (0, maxY, (int) (bottom * sy));

    if (r < l || b < t)
        return;

    mask->writeToJuceImage (picture, { (float) l, (float) t, (float) r, (float) b }, true);

    // Shown while the mouse still moves.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void SxDrawOnCanvasComponent::clearCanvas()
{
    if (mask != nullptr)
        mask->fill (255);

    strokes.clear();
    refreshPicture();
}

void SxDrawOnCanvasComponent::setStrokes (SxDrawing drawing)
{
    strokes = std::move (drawing);
    refreshPicture();
}

void SxDrawOnCanvasComponent::setTargetMask (SxImageAlphaByte* newMask)
{
    mask = newMask;
    rebuildPicture();
}

void SxDrawOnCanvasComponent::setBrushSize (float diameter)
{
    brush = std::make_unique<SxBrush> ((int) diameter, 1.0f, 1.0f);
}

void SxDrawOnCanvasComponent::refreshPicture()
{
    if (mask == nullptr)
        return;

    rebuildPicture();
    repaint();
}

void SxDrawOnCanvasComponent::redrawStrokes()
{
    if (mask == nullptr)
        return;

    mask->fill (255);
    const SxPathPoint maskSize ((float) mask->getWidth(), (float) mask->getHeight());
    const SxPathPoint canvasSize ((float) dialogCanvasWidth, (float) dialogCanvasHeight);

    for (const auto& stroke : strokes)
    {
        // A copy, because fitting and smoothing change the points and the stored stroke has to
        // stay in canvas pixels.
        auto points = stroke;
        corvane::fitPointsToSize (points, maskSize, canvasSize, 1);
        corvane::smoothPointList (points, 1.0f);

        // The points are in mask pixels by now, so they go straight to the brush; stamp would
        // scale them a second time.
        for (const auto& point : points)
            corvane::stampBrushSegment (mask, nullptr, point.x, point.y, point.weight, brush.get(), 1.0f);
    }

    refreshPicture();
}

//==============================================================================
SxDrawCanvasDialogComponent::SxDrawCanvasDialogComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* dialogOwner)
    : SxComponent (name), owner (dialogOwner)
{
}

SxDrawCanvasDialogComponent::~SxDrawCanvasDialogComponent()
{
    // An open frame would report to a dialog that is gone.
    if (frame != nullptr)
    {
        restoreMask();
        closeFrame();
    }
}

bool SxDrawCanvasDialogComponent::isOpen() const { return frame != nullptr; }

void SxDrawCanvasDialogComponent::setBrushSize (float diameter)
{
    if (canvas != nullptr)
        canvas->setBrushSize (diameter);
}

void SxDrawCanvasDialogComponent::showDialog (SxDrawing drawing, SxImageAlphaByte* mask, const juce::String& caption)
{
    if (frame != nullptr)
    {
        // Undone before the new clone is taken: when the same mask is passed again, savedMask must
        // hold its bytes without the cancelled marks.
        restoreMask();
        closeFrame();
    }

    targetMask = mask;
    savedMask.reset (mask != nullptr ? mask->clone() : nullptr);

    // Modal from here on; a click outside closes and deletes it with its children.
    auto* newFrame = new SxInputCloseComponent ("sxDrawCanvasDialogComponent");
    newFrame->modalInputCallback = this;
    frame = newFrame;
    corvane::addToMainComponent (*newFrame);
    setBoundsFromExpression (*newFrame, "((effectControlComponent.left) / 2) - (800 / 2), ((presetControlComponent.top) / 2) - (396 / 2), left + 800, top + 396");

    auto* box = new SxRoundedComponent ("sxDrawCanvasDialogComponentBoxRounded", 4.5f, true, false, true, false);
    newFrame->addAndMakeVisible (box);
    setBoundsFromExpression (*box, "0, 0, left + parent.width, top + parent.height");

    auto* label = new juce::Label ("editorLabel", caption);
    label->setFont (juce::Font (16.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    box->addAndMakeVisible (label);
    setBoundsFromExpression (*label, "((parent.width) / 2) - (100 / 2), 30, left + 100, top + 25");

    auto* newCanvas = new SxDrawOnCanvasComponent ("signatureDrawnComponent", this);
    canvas = newCanvas;
    box->addAndMakeVisible (newCanvas);
    // Runs from 50 to 800 - 50 = 750, so it is 700 wide and 250 high. This must match
    // dialogCanvasWidth and dialogCanvasHeight, or redrawStrokes would map the strokes from the
    // wrong space.
    setBoundsFromExpression (*newCanvas, "50, 70, parent.width - 50, top + 250");
    newCanvas->setStrokes (std::move (drawing));
    newCanvas->setTargetMask (mask);

    // controlChanged tells the buttons apart by the names given here, so a name changed in one
    // place must change in the other.
    const auto addButton = [this, box] (const char* name, const char* text, int x, bool activeLook)
    {
        auto* button = new SxThreeImageButton (name, text, activeLook);
        button->setTooltip ("Updates the text on-document.");
        box->addAndMakeVisible (button);
        button->setBounds (x, 330, 72, 26);
        button->addListener (this);
        return button;
    };

    applyButton = addButton ("SxDrawCanvasDialogComponentApplyButton", "Apply", 550, true);
    cancelButton = addButton ("SxDrawCanvasDialogComponentCancelButton", "Cancel", 458, false);
    clearButton = addButton ("SxDrawCanvasDialogComponentClearButton", "Clear", 258, false);
}

void SxDrawCanvasDialogComponent::controlChanged (juce::Component* source)
{
    if (source == nullptr || canvas == nullptr)
        return;

    const auto name = source->getName();

    if (name == "SxDrawCanvasDialogComponentClearButton")
    {
        canvas->clearCanvas();
    }
    else if (name == "SxDrawCanvasDialogComponentCancelButton")
    {
        // Detached first, so that clearCanvas drops the strokes without whitening the mask.
        canvas->setTargetMask (nullptr);
        canvas->clearCanvas();
        restoreMask();
        closeFrame();
    }
    else if (name == "SxDrawCanvasDialogComponentApplyButton")
    {
        canvas->setTargetMask (nullptr);
        // A copy, since closeFrame deletes the canvas and its strokes.
        const auto drawing = canvas->getStrokes();
        // The marks stay in the mask.
        savedMask.reset();
        targetMask = nullptr;

        // Told while the frame is still open, so isOpen answers true during this call; the mask
        // already holds the marks.
        if (owner != nullptr)
            owner->strokesChanged (this, drawing);

        closeFrame();
    }
}

void SxDrawCanvasDialogComponent::modalInputAttempted (SxComponent* source)
{
    // The frame deletes itself right after this.
    if (source != nullptr && source == frame.getComponent())
    {
        restoreMask();
        // Only forgotten here, not closed through closeFrame, as the frame is already on its way
        // out. isOpen answers false from now on.
        frame = nullptr;
    }
}

void SxDrawCanvasDialogComponent::restoreMask()
{
    if (targetMask != nullptr && savedMask != nullptr)
        targetMask->copyFrom (savedMask.get());

    savedMask.reset();
    targetMask = nullptr;
}

void SxDrawCanvasDialogComponent::closeFrame()
{
    // frame is cleared before the close begins, so isOpen is already false and a nested call finds
    // nothing to close.
    auto* closing = frame.getComponent();
    frame = nullptr;

    if (closing == nullptr)
        return;

    // Its close on input outside: out of the modal state, then deleted with its children.
    closing->modalInputCallback = nullptr;
    closing->mouseUpAttemptWhenModal();
}
