// The crop: the crop panel in a call-out box at the crop button frames the unedited
// picture, and Apply cuts the frame out of it and starts over with the result.

#include "GenericAppComponent.h"

#include "app/OriginalPictureFile.h"
#include "app/RenderThread.h"
#include "effects/LayerManager.h"
#include "image/RawPictureFile.h"
#include "widgets/SxImageComponents.h"

#include <algorithm>
#include <cmath>
#include <new>

bool GenericAppComponent::cropControlChanged (juce::Component* source)
{
    // Escape hands the apply button on under this name: a dismissal, never a crop.
    if (source->getName() == "cropCancel")
    {
        closeCropPanel();
        return true;
    }

    if (source == cropButton)
    {
        openCropPanel();
        return true;
    }

    if (cropPanel != nullptr && source == cropPanel->applyButton)
    {
        applyCrop();
        return true;
    }

    if (source == cropCallOutBox.get())
    {
        closeCropPanel();
        return true;
    }

    return false;
}

void GenericAppComponent::openCropPanel()
{
    if (cropPanel != nullptr || fullPicture == nullptr)
        return;

    // Always the picture as opened; a crop never rewrites the copy. One whose copy could
    // not be written was kept in memory instead.
    if (auto* unwritten = originalPictureCopy->getUnwrittenPicture())
        cropSourcePicture = corvane::retainShared (unwritten);
    else
        cropSourcePicture.reset (corvane::readRawPictureFile (getOriginalPictureFile()));

    if (cropSourcePicture == nullptr || cropSourcePicture->isEmpty())
    {
        try
        {
            cropSourcePicture.reset (fullPicture->isEmpty() ? nullptr : new SxImageRgbaBytes (fullPicture.get()));
        }
        catch (const std::bad_alloc&)
        {
            cropSourcePicture.reset();
        }
    }

    if (cropSourcePicture == nullptr || cropSourcePicture->isEmpty())
    {
        cropSourcePicture.reset();
        return;
    }

    cropPanel = std::make_unique<CropController>();
    cropPanel->owner = this;
    cropPanel->picture = cropSourcePicture.get();
    cropPanel->asksBeforeClearingLayers = cropClearsLayers();
    // Two thirds of the main window's shorter side (the window, not this component: the
    // menu bar is not taken off).
    const auto* window = getTopLevelComponent();
    const int side = std::min ((int) ((float) window->getWidth() / 1.5f), (int) ((float) window->getHeight() / 1.5f));
    cropPanel->setBounds (0, 0, side, side);
    cropPanel->buildPanel();

    const bool remembered = ! (cropFrame[0] == 50000.0f && cropFrame[1] == 50000.0f && cropFrame[2] == -50000.0f && cropFrame[3] == -50000.0f)
                            && ! (cropFrame[0] == 0.0f && cropFrame[1] == 0.0f && cropFrame[2] == 0.0f && cropFrame[3] == 0.0f);
    if (remembered)
        cropPanel->setCropFrame (cropFrame[0], cropFrame[1], cropFrame[2], cropFrame[3], cropAspectMode);

    const auto target = cropButton != nullptr ? getLocalArea (cropButton->getParentComponent(), cropButton->getBounds()) : juce::Rectangle<int> (getWidth() / 2, 0, 1, 1);
    cropCallOutBox.reset (new SxCallOutBox (*cropPanel, target, this, false));
    cropCallOutBox->dismissListener = this;

    // No alert sound while it is open. The box stays modal until it is dismissed or
    // the crop is applied; this returns at once. Apply cuts the picture the panel
    // shows: an open asked for meanwhile waits for the panel to close.
    enterModal (cropCallOutBox.get(), 0);
    corvane::holdOpensWhileModal (*cropCallOutBox.get());
    if (cropPanel->isShowing())
        cropPanel->grabKeyboardFocus();
}

bool GenericAppComponent::applyCrop()
{
    if (cropPanel == nullptr || cropSourcePicture == nullptr)
        return false;

    CropFractions f;
    int mode = cropAspectMode;
    cropPanel->getCropFrame (f, mode);

    if (! (std::isfinite (f.left) && std::isfinite (f.top) && std::isfinite (f.right) && std::isfinite (f.bottom)))
        return false;

    f.left = std::max (f.left, 0.0f);
    f.top = std::max (f.top, 0.0f);
    f.right = std::min (f.right, 1.0f);
    f.bottom = std::min (f.bottom, 1.0f);

    const float w = (float) cropSourcePicture->getWidth(), h = (float) cropSourcePicture->getHeight();
    const float cutWidth = w * (f.right - f.left), cutHeight = h * (f.bottom - f.top);
    if (! (cutWidth >= 1.0f && cutHeight >= 1.0f))
        return false;

    int width = (int) cutWidth, height = (int) cutHeight;
    const float x = w * f.left, y = h * f.top;

    // A frame of a fixed ratio keeps it in the file: drawn at the panel's size, its
    // sides come out a pixel or two apart at the picture's.
    if (mode != 0 && cropPanel->insideComponent != nullptr)
    {
        const double ratio = cropPanel->insideComponent->getAspectRatio();
        if ((double) width > (double) height * ratio)
            width = std::max (1, (int) std::lround ((double) height * ratio));
        else
            height = std::max (1, (int) std::lround ((double) width / ratio));
    }

    // The new picture and its working picture are made before anything is let go.
    corvane::Retained<SxImageRgbaBytes> cropped (SxImageRgbaBytes::create (width, height));
    corvane::Retained<SxImageRgbaBytes> working;
    if (cropped != nullptr)
    {
        cropped->copyRect (cropSourcePicture.get(), x, y, x + (float) width - 1.0f, y + (float) height - 1.0f, { 0.0f, 0.0f });
        working = makeWorkingPicture (*cropped);
    }
    if (working == nullptr)
    {
        showFailure ("Crop", "There is not enough memory to crop this picture.");
        return false;
    }

    cropFrame[0] = f.left;
    cropFrame[1] = f.top;
    cropFrame[2] = f.right;
    cropFrame[3] = f.bottom;
    cropAspectMode = mode;

    stopPresetPreviews();
    // A preview render may still read the pictures: it is asked to end and waited for.
    if (renderThread != nullptr)
    {
        renderThread->signalThreadShouldExit();
        finishRunningRender();
    }

    {
        const auto stackLock = layerManager->lockStack();
        fullPicture = std::move (cropped);
    }

    closeCropPanel();
    // The copy on disk stays the uncropped picture: the next crop starts from it.
    setUpNewImage (true, std::move (working));
    return true;
}

void GenericAppComponent::closeCropPanel()
{
    cropSourcePicture.reset();

    if (auto* box = cropCallOutBox.get())
    {
        box->dismissListener = nullptr;
        // Leaves the modal state; the main controls come back.
        box->dismiss();
    }

    cropCallOutBox.reset();
    cropPanel.reset();
}
