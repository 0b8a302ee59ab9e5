#pragma once

#include "image/SxDirtyRect.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CropController;
class SxScrollingSegmentController;

// A rectangle of sourceWidth x sourceHeight (pixel spans) fitted into a box of the
// given spans keeping its ratio, in whole numbers measured from 0.
SxDirtyRect fitRectInto (float sourceWidth, float sourceHeight, float boxWidth, float boxHeight);

// Left, top, right, bottom: 0 is the picture's first column (row), 1 its last.
struct CropFractions
{
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
};

// The crop frame: the picture fitted into the component, darkened outside a frame
// with corner handles that is dragged by its corners or moved whole, freely or
// keeping the aspect mode's ratio.
class CropInsideComponent : public SxComponent
{
public:
    CropInsideComponent();
    ~CropInsideComponent() override;

    virtual void setCropFractions (float left, float top, float right, float bottom);
    virtual CropFractions getCropFractions() const;
    // 0 free, 1 square, 2..6 fixed ratios; any mode but 0 centres a new frame.
    virtual void setAspectMode (int mode);
    virtual int getAspectMode() const { return aspectMode; }
    // Width over height of the mode's frame.
    virtual float getAspectRatio() const;
    virtual SxPathPoint constrainSize (SxPathPoint size) const;
    virtual SxPathPoint heightForWidth (SxPathPoint p) const;

    // Fits the owner's picture into the component, once; the frame starts on the
    // whole picture. Nothing for an empty picture: the frame stays unset.
    void fitImage();
    // Where a picture of iw x ih (both at least 1) is shown in a component of wc x hc:
    // fitted, less margins counted twice, centred; 85 % of the fit without margins
    // when the component is too small for them.
    static SxDirtyRect fitFrame (int iw, int ih, int wc, int hc);

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}

    // Corners within this distance take the press; the frame keeps at least this size.
    static constexpr float handleRadius = 20.0f;
    static constexpr float minimumSide = 20.0f;

    CropController* owner = nullptr;
    juce::Image displayImage;
    SxDirtyRect imageRect, cropRect;
    // 0 nothing, 1..4 the corners top-left, top-right, bottom-left, bottom-right, 5 move.
    int dragHandle = 0;
    int aspectMode = 0;

    // The pointer at the last press or drag step; one crop frame exists at a time.
    inline static SxPathPoint lastDragPoint;

private:
    // The pixel span of the image rectangle, at least 1 so the fractions stay finite.
    float spanX() const noexcept;
    float spanY() const noexcept;
    void repaintBand (float l, float t, float r, float b);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CropInsideComponent)
};

// The crop panel shown in the main component's call-out box. "Apply" hands the apply
// button to the owner, which reads the frame and crops; Escape takes the panel out
// of view and hands the same button on, renamed "cropCancel", from the message
// queue. The panel never changes the picture.
class CropController : public SxComponent,
                       public juce::Button::Listener,
                       public SxControlChangedCallback,
                       public SegmentControllerCallback
{
public:
    CropController();
    ~CropController() override;

    // Builds the children; the owner sets owner, picture and the size first.
    void buildPanel();

    // Selects the mode, then puts the frame at the fractions.
    virtual void setCropFrame (float left, float top, float right, float bottom, int mode);
    virtual void getCropFrame (CropFractions& fractions, int& mode) const;

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override {}
    void buttonClicked (juce::Button*) override;
    void segmentChanged (int index, juce::Component* controller) override;

    SxControlChangedCallback* owner = nullptr;
    CropInsideComponent* insideComponent = nullptr;
    juce::ImageButton* applyButton = nullptr;
    // The owner's; it outlives the panel.
    SxImageRgbaBytes* picture = nullptr;
    SxScrollingSegmentController* segmentController = nullptr;
    // Applying clears the layers of a multi-layer product: the user confirms first.
    bool asksBeforeClearingLayers = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CropController)
};

// Escape's notice to the owner, posted so that it arrives after the key handling.
class CancelCropDialogMessage : public juce::CallbackMessage
{
public:
    CancelCropDialogMessage (SxControlChangedCallback* listenerToTell, CropController* controllerToCancel)
        : listener (listenerToTell), controller (controllerToCancel) {}

    // Renames the apply button "cropCancel" and hands it to the listener; nothing
    // when the panel has gone meanwhile.
    void messageCallback() override;

    SxControlChangedCallback* listener;
    juce::Component::SafePointer<CropController> controller;
};
