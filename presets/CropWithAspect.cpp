/*
 * Runs a modal crop panel whose frame keeps the ratio of a second picture, and hands the cropped
 * copy to a receiver. showForPicture does the whole job: it builds the panel, puts it in a
 * call-out box, runs the modal loop and deletes the panel at the end, so the panel must be created
 * with new and not touched afterwards. Apply and the box's dismissal both arrive in
 * controlChanged; the first crops, the second only gives the picture up. The panel takes over one
 * reference to the picture being cropped, which releasePicture returns once.
 */
#include "CropWithAspect.h"

#include "framework_changes/RelativeLayout.h"
#include "platform/ModalLoop.h"
#include "presets/PanelLayouts.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPainters.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>
#include <cmath>
#include <utility>

using corvane::setBoundsFromExpression;

//==============================================================================
void CropWithAspectInsideComponent::fitToPicture()
{
    // Fits once only, as in the base class, but reads the picture through aspectOwner.
    if (! imageRect.isUnset() || aspectOwner == nullptr || aspectOwner->picture == nullptr || aspectOwner->picture->isEmpty())
        return;

    auto f = fitFrame (aspectOwner->picture->getWidth(), aspectOwner->picture->getHeight(), getWidth(), getHeight());
    // Whole coordinates here and in setCropFractions let fitCropToAspect compare the two
    // rectangles for exact equality.
    f = { std::trunc (f.left), std::trunc (f.top), std::trunc (f.right), std::trunc (f.bottom) };
    imageRect = cropRect = f;
    // The scaled copy is made in showForPicture before buildPanel; if it could not be made, the
    // image is invalid and paint shows the frame without a picture.
    displayImage = aspectOwner->displayImage;
}

void CropWithAspectInsideComponent::setCropFractions (float left, float top, float right, float bottom)
{
    // Has to run before the base method: once imageRect is set, the base class's own fitImage
    // returns without doing anything.
    fitToPicture();
    CropInsideComponent::setCropFractions (left, top, right, bottom);
    cropRect = { std::trunc (cropRect.left), std::trunc (cropRect.top), std::trunc (cropRect.right), std::trunc (cropRect.bottom) };
}

// The ratio comes from the aspect picture alone and the aspect mode plays no part. Without such a
// picture, or with one of no height, the frame is square.
float CropWithAspectInsideComponent::getAspectRatio() const
{
    const auto* aspect = aspectOwner != nullptr ? aspectOwner->aspectImage : nullptr;
    if (aspect == nullptr || aspect->getHeight() <= 0)
        return 1.0f;

    return (float) aspect->getWidth() / (float) aspect->getHeight();
}

SxPathPoint CropWithAspectInsideComponent::constrainSize (SxPathPoint size) const
{
    // The aspect picture's longer side leads and the other is worked out from it. For 300 x 200
    // (ratio 1.5) a size of 150 x 80 becomes 150 x 100; for 100 x 200 (ratio 0.5) it becomes 40 x
    // 80.
    const float ratio = getAspectRatio();
    const auto* aspect = aspectOwner != nullptr ? aspectOwner->aspectImage : nullptr;

    // Without an aspect picture: ratio 1 and the "not wider" branch.
    if (aspect != nullptr && aspect->getWidth() > aspect->getHeight())
        size.y = size.x / ratio;
    else
        size.x = size.y * ratio;
    return size;
}

void CropWithAspectInsideComponent::fitCropToAspect()
{
    // Only a frame that still covers the whole picture is changed; one that was given smaller
    // stays as it is.
    if (cropRect.left != imageRect.left || cropRect.top != imageRect.top || cropRect.right != imageRect.right || cropRect.bottom != imageRect.bottom)
        return;

    const auto s = constrainSize ({ cropRect.right - cropRect.left, cropRect.bottom - cropRect.top });
    // The new size is laid around the old centre: a frame spanning 300 x 300 with a 300 x 200
    // aspect picture becomes 300 x 200, its top 50 lower.
    const float centreX = (cropRect.left + cropRect.right) / 2.0f;
    const float centreY = (cropRect.top + cropRect.bottom) / 2.0f;
    cropRect.left = centreX - s.x / 2.0f;
    cropRect.right = cropRect.left + s.x;
    cropRect.top = centreY - s.y / 2.0f;
    cropRect.bottom = cropRect.top + s.y;
    repaint();
}

//==============================================================================
CropWithAspectController::CropWithAspectController (CropPictureReceiver* receiverToTell)
    : SxComponent ({}), receiver (receiverToTell)
{
}

CropWithAspectController::~CropWithAspectController()
{
    // The box was built around this panel, so it goes first, while the panel and its children are
    // still whole.
    callOutBox.reset();
    corvane::forgetLayoutsBelow (*this);
    deleteAllChildren();
    releasePicture();
}

void CropWithAspectController::releasePicture()
{
    // The pointer is cleared before the release, so the dismissal, applyCrop and the destructor
    // can each call this and the reference is still given back once. A null picture also tells
    // applyCrop that there is nothing to crop.
    if (auto* p = std::exchange (picture, nullptr))
        p->release();
}

// Needs picture and displayImage, which showForPicture sets beforehand. In a panel 400 high the
// picture area runs from 27 to 341, where the bottom bar begins.
void CropWithAspectController::buildPanel()
{
    auto* background = new ColorComponent();
    background->colour = juce::Colour ((juce::uint8) 32, (juce::uint8) 32, (juce::uint8) 32);
    background->setOpaque (true);
    addAndMakeVisible (background);
    setBoundsFromExpression (*background, "0, 0, left + parent.width, top+parent.height");

    const auto grey = corvane::argbBytesFromColour (juce::Colour ((juce::uint8) 72, (juce::uint8) 72, (juce::uint8) 72));
    auto* titleBar = new SxColorComponent();
    titleBar->setColour (grey);
    addAndMakeVisible (titleBar);
    setBoundsFromExpression (*titleBar, "0, 0, left + parent.width, top + 26");

    auto* bottomBar = new SxColorComponent();
    bottomBar->setColour (grey);
    addAndMakeVisible (bottomBar);
    setBoundsFromExpression (*bottomBar, "0, parent.height - 59, parent.width, parent.height");

    auto* title = new juce::Label ("presetEffectTitleLabel", "Crop");
    title->setColour (juce::Label::textColourId, juce::Colour ((juce::uint8) 250, (juce::uint8) 250, (juce::uint8) 250));
    title->setFont (juce::Font (14.0f, juce::Font::plain));
    title->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    setBoundsFromExpression (*title, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");

    applyButton = new SxThreeImageButton ("applyButton", "Apply", false);
    addAndMakeVisible (applyButton);
    setBoundsFromExpression (*applyButton, "(parent.width / 2) - (width / 2), parent.height - 31 - 10 + 1, left + 92, top + 23");
    applyButton->addListener (this);

    insideComponent = new CropWithAspectInsideComponent();
    insideComponent->aspectOwner = this;
    insideComponent->setOpaque (false);
    addAndMakeVisible (insideComponent);
    setBoundsFromExpression (*insideComponent, "4, 27, left+parent.width - 8, parent.height - 59");

    setWantsKeyboardFocus (true);
    if (isShowing())
        grabKeyboardFocus();
    insideComponent->fitToPicture();
}

void CropWithAspectController::showForPicture (SxImageRgbaBytes* pictureToCrop, float left, float top, float right, float bottom, SxImageRgbaBytes* aspectPicture, juce::Component* target)
{
    auto* main = corvane::getMainComponent();
    // Two thirds of the main component's shorter side: 900 x 600 gives a panel of 400 x 400.
    const int side = main != nullptr ? std::min ((int) ((float) main->getWidth() / 1.5f), (int) ((float) main->getHeight() / 1.5f)) : 400;
    setBounds (0, 0, side, side);
    const auto targetBounds = target != nullptr ? target->getBounds() : juce::Rectangle<int>();

    picture = pictureToCrop;
    if (picture == nullptr || picture->isEmpty() || main == nullptr)
    {
        // The destructor releases the picture, so the caller's reference is used up on this path
        // too.
        delete this;
        return;
    }

    // The copy for the screen may be up to 1.5 times the panel's side: for 400 the box spans 599,
    // that is 600 pixels.
    const auto fitted = fitRectInto ((float) (picture->getWidth() - 1), (float) (picture->getHeight() - 1), (float) side * 1.5f - 1.0f, (float) side * 1.5f - 1.0f);
    if (auto* scaled = SxImageRgbaBytes::create (fitted.getWholeWidth(), fitted.getWholeHeight()))
    {
        scaled->drawScaled (picture, { 0.0f, 0.0f, (float) picture->getWidth() - 1.0f, (float) picture->getHeight() - 1.0f }, { 0.0f, 0.0f, (float) scaled->getWidth() - 1.0f, (float) scaled->getHeight() - 1.0f }, 4);
        scaled->toJuceImage (displayImage);
        scaled->release();
    }

    aspectImage = aspectPicture;
    buildPanel();

    const float w = (float) picture->getWidth(), h = (float) picture->getHeight();
    // Edges are divided by the full width and height, so a right edge equal to the width gives 1.
    // A frame of 0, 0, width, height thus covers imageRect exactly and is then fitted to the
    // aspect ratio.
    insideComponent->setCropFractions (left / w, top / h, right / w, bottom / h);
    insideComponent->fitCropToAspect();

    auto* boxParent = main->getParentComponent() != nullptr ? main->getParentComponent() : main;
    // A component's bounds are relative to its parent, so they are converted from there to the
    // component that will hold the box.
    const auto area = target != nullptr && target->getParentComponent() != nullptr
                          ? boxParent->getLocalArea (target->getParentComponent(), targetBounds)
                          : targetBounds;
    callOutBox.reset (new SxCallOutBox (*this, area, boxParent, false));
    // Set before the box turns modal, so that a dismissal reaches controlChanged.
    callOutBox->dismissListener = this;
    corvane::enterModal (callOutBox.get(), 0);

    // The box's lifetime and the panel's end here, whatever Apply or Cancel did.
    const juce::Component::SafePointer<CropWithAspectController> self (this);
    // The program's loop, not the framework's: the panel is shown from a dispatched
    // callback (platform/ModalLoop.h).
    if (auto* box = callOutBox.get(); box != nullptr && box->isCurrentlyModal (false))
        corvane::platform::runModalLoop (*box);

    // The panel may already have been deleted while the loop ran; the safe pointer is null then,
    // and a second delete is avoided.
    if (self != nullptr)
        delete this;
}

// Gives the frame in picture pixels, cut to whole numbers, or the plain fractions when the picture
// is gone. For a width of 200 and fractions 0.25 to 1, the left is 50 and the right 200.
juce::Rectangle<float> CropWithAspectController::getCropRect() const
{
    const auto f = insideComponent != nullptr ? insideComponent->getCropFractions() : CropFractions();
    if (picture == nullptr)
        return { f.left, f.top, f.right - f.left, f.bottom - f.top };

    const float w = (float) picture->getWidth(), h = (float) picture->getHeight();
    const auto l = (float) (int) (f.left * w), t = (float) (int) (f.top * h);
    const auto r = (float) (int) (f.right * w), b = (float) (int) (f.bottom * h);
    return { l, t, r - l, b - t };
}

bool CropWithAspectController::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    return true;
}

void CropWithAspectController::controlChanged (juce::Component* source)
{
    if (source == nullptr)
        return;

    if (source->getName() == "applyButton")
    {
        applyCrop();
        return;
    }

    // Compared by address, since the box is recognised by being this panel's own.
    if (source == callOutBox.get())
    {
        // Dismissed: no crop. The box goes with the panel after the loop.
        releasePicture();
    }
}

void CropWithAspectController::applyCrop()
{
    if (auto* box = callOutBox.get())
    {
        // Cleared before the box is dismissed: otherwise the dismissal would come back through
        // controlChanged and release the picture before it is cropped.
        box->dismissListener = nullptr;
        box->mouseUpAttemptWhenModal();
    }

    // The early returns from here on leave the picture to the destructor.
    if (receiver == nullptr || picture == nullptr)
        return;

    const auto r = getCropRect();
    const float left = std::max (r.getX(), 0.0f), top = std::max (r.getY(), 0.0f);
    // getCropRect may return a right edge equal to the width, one past the last pixel. For a width
    // of 200 it is held to 199, and with a left of 50 the result is 199 - 50 + 1 = 150 pixels
    // wide.
    const float right = std::min (r.getRight(), (float) picture->getWidth() - 1.0f);
    const float bottom = std::min (r.getBottom(), (float) picture->getHeight() - 1.0f);
    const int width = (int) (right - left + 1.0f), height = (int) (bottom - top + 1.0f);
    if (width < 1 || height < 1)
        return;

    auto* cropped = SxImageRgbaBytes::create (width, height);
    if (cropped == nullptr)
        return;

    // Source and target have the same number of pixels, so the part is copied at its original
    // size, not at the size shown on screen.
    cropped->drawScaled (picture, { left, top, right, bottom }, { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f }, 1);
    releasePicture();

    // A true result means that the receiver keeps the cropped picture; otherwise its only
    // reference is given back here.
    if (! receiver->takeCroppedPicture (this, cropped))
        cropped->release();

    corvane::exitModal (this);
}
