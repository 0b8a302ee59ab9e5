#pragma once

#include "presets/CropPanel.h"
#include "widgets/SxCallOutBox.h"

class CropWithAspectController;
class SxThreeImageButton;

// Where the aspect-locked crop panel delivers its result.
class CropPictureReceiver
{
public:
    virtual ~CropPictureReceiver() = default;
    // True when the receiver keeps the picture; otherwise it is deleted.
    virtual bool takeCroppedPicture (CropWithAspectController* controller, SxImageRgbaBytes* picture) = 0;
};

// The frame of the aspect-locked panel: corner drags keep the aspect picture's ratio.
class CropWithAspectInsideComponent : public CropInsideComponent
{
public:
    CropWithAspectInsideComponent() = default;

    // When the frame still covers the whole picture, it shrinks to the ratio, centred.
    virtual void fitCropToAspect();
    // The fit of the owner's picture, in whole pixels, showing the owner's display image.
    void fitToPicture();

    // As the free frame, each coordinate truncated to a whole number.
    void setCropFractions (float left, float top, float right, float bottom) override;
    // The aspect picture's width over height; 1 without one.
    float getAspectRatio() const override;
    SxPathPoint constrainSize (SxPathPoint size) const override;

    CropWithAspectController* aspectOwner = nullptr;
};

// A crop panel whose frame keeps the ratio of another picture. It shows itself in a
// call-out box, runs the box's modal loop, crops its picture itself and hands the
// result to the receiver; when the loop ends it deletes the box and itself.
class CropWithAspectController : public SxComponent,
                                 public juce::Button::Listener,
                                 public SxControlChangedCallback,
                                 public SegmentControllerCallback
{
public:
    explicit CropWithAspectController (CropPictureReceiver* receiverToTell);
    ~CropWithAspectController() override;

    // Takes the picture over and frames (left, top, right, bottom) of it, in picture
    // pixels; returns when the box has gone, the panel deleted. With a null picture
    // the panel is deleted at once.
    void showForPicture (SxImageRgbaBytes* pictureToCrop, float left, float top, float right, float bottom, SxImageRgbaBytes* aspectPicture, juce::Component* target);

    // The frame in picture pixels (the fractions without a picture).
    virtual juce::Rectangle<float> getCropRect() const;

    void buildPanel();
    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void controlChanged (juce::Component* source) override;

    CropPictureReceiver* receiver;
    CropWithAspectInsideComponent* insideComponent = nullptr;
    SxThreeImageButton* applyButton = nullptr;
    SxCallOutBoxHolder callOutBox;
    // Owned (one reference) from showForPicture on.
    SxImageRgbaBytes* picture = nullptr;
    // Not owned; may be null.
    SxImageRgbaBytes* aspectImage = nullptr;
    juce::Image displayImage;

private:
    void applyCrop();
    void releasePicture();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CropWithAspectController)
};
