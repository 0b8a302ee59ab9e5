#pragma once

#include "image/SxBrush.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxPathPoint.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

#include <memory>
#include <vector>

class SxInputCloseComponent;
class SxThreeImageButton;

// A drawing: its strokes, oldest first, each a list of points in canvas pixels.
using SxDrawnStroke = std::vector<SxPathPoint>;
using SxDrawing = std::vector<SxDrawnStroke>;

class SxDrawOnCanvasComponentCallback
{
public:
    virtual ~SxDrawOnCanvasComponentCallback() = default;
    virtual void strokesChanged (juce::Component* /*source*/, SxDrawing /*drawing*/) {}
};

// A freehand drawing surface: each press, drag and release is a stroke, and every
// point is stamped at once with a soft round brush into the owner's mask, which the
// canvas shows as a grey picture. Canvas points map to the mask by the ratio of
// their sizes. Without a mask, mouse input records nothing.
class SxDrawOnCanvasComponent : public SxComponent
{
public:
    SxDrawOnCanvasComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* callback);

    // Whitens the mask and forgets the strokes; nobody is told.
    virtual void clearCanvas();
    // Takes the strokes and shows the mask again; the mask itself is not redrawn.
    virtual void setStrokes (SxDrawing drawing);
    // The mask stays the owner's.
    virtual void setTargetMask (SxImageAlphaByte* mask);
    // A brush of the whole part of the diameter, built on first use.
    virtual void setBrushSize (float diameter);
    // Shows the mask bytes under a rectangle of canvas coordinates and has the window
    // paint at once.
    virtual void refreshRegion (float left, float top, float right, float bottom);

    void refreshPicture();
    // Whitens the mask and stamps every stroke again, mapped from the dialog's
    // 700 x 250 canvas to the mask and smoothed.
    void redrawStrokes();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    SxImageAlphaByte* getTargetMask() const noexcept { return mask; }
    const SxDrawing& getStrokes() const noexcept { return strokes; }
    SxBrush* getBrush() const noexcept { return brush.get(); }

    // The canvas size inside the dialog, the space redrawStrokes maps from.
    static constexpr int dialogCanvasWidth = 700, dialogCanvasHeight = 250;

    SxDrawOnCanvasComponentCallback* callback;

private:
    // The brush's dab at scale 1 is this wide.
    int dabWidth();
    void stamp (SxPathPoint point);
    void rebuildPicture();

    SxImageAlphaByte* mask = nullptr;
    juce::Image picture;
    std::unique_ptr<SxBrush> brush;
    SxDrawing strokes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxDrawOnCanvasComponent)
};

// A modal 800 x 396 dialog over the main component with a caption, a 700 x 250
// canvas and the buttons Clear, Cancel and Apply. Apply hands the strokes to the
// owner and keeps the marks in the mask; Cancel and a click outside put the mask
// back as it was when the dialog opened.
class SxDrawCanvasDialogComponent : public SxComponent,
                                    public juce::Button::Listener,
                                    public SxControlChangedCallback,
                                    public SxDrawOnCanvasComponentCallback
{
public:
    SxDrawCanvasDialogComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* owner);
    ~SxDrawCanvasDialogComponent() override;

    // Applies to the open dialog's canvas.
    virtual void setBrushSize (float diameter);
    // Builds a new frame with a new canvas drawing into the mask; an open one is
    // cancelled first.
    virtual void showDialog (SxDrawing drawing, SxImageAlphaByte* mask, const juce::String& caption);

    // While its frame is open.
    bool isOpen() const;

    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void controlChanged (juce::Component* source) override;
    // The frame closes on a click outside it.
    void modalInputAttempted (SxComponent* source) override;

    SxDrawOnCanvasComponentCallback* owner;
    // The frame owns these and deletes them when it closes.
    juce::Component::SafePointer<SxDrawOnCanvasComponent> canvas;
    juce::Component::SafePointer<SxThreeImageButton> applyButton, cancelButton, clearButton;
    juce::Component::SafePointer<SxInputCloseComponent> frame;

private:
    void restoreMask();
    void closeFrame();

    SxImageAlphaByte* targetMask = nullptr;
    corvane::Retained<SxImageAlphaByte> savedMask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxDrawCanvasDialogComponent)
};
