// Saving: the stack rendered once more from the full-size picture on an activity
// window's worker, then written as PNG, TIFF or JPEG by the end of the chosen name;
// and the command-line batch that opens, renders and saves in one go.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/PictureSaving.h"
#include "app/ThreadedActivityWindow.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "framework_changes/FileDialogs.h"
#include "framework_changes/SettingsFile.h"

void GenericAppComponent::renderFullResolution()
{
    if (fullPicture == nullptr || layerManager == nullptr)
        return;

    // A preview render still running is finished first, so its completion cannot
    // reset the stack in the middle of the save.
    finishRunningRender();

    busy = true;
    if (document != nullptr)
    {
        document->toolsHidden = true;
        document->repaint();
    }

    // The view keeps a copy of what it shows while the stack renders full size.
    corvane::Retained<SxImageRgbaBytes> shownCopy;
    if (document != nullptr && document->getDisplayedImage() != nullptr)
    {
        shownCopy.reset (document->getDisplayedImage()->clone());
        document->setDisplayedImage (shownCopy.get());
    }

    auto* pictureLayer = getPictureLayer();
    auto* effectLayer = getEffectLayer();
    SxImageRgbaBytes* fullForStack = fullPicture.get();

    {
        const auto stackLock = layerManager->lockStack();
        layerManager->setFullResolution (true);

        if (effectLayer != nullptr)
            fullForStack = effectLayer->prepareFullResolutionImage (fullPicture.get());

        if (pictureLayer != nullptr)
            pictureLayer->setPicture (fullForStack);
    }

    layerManager->mapGeometry (workingPicture.get(), fullPicture.get());

    // A batch quits right after its save: nothing would show the preview.
    const bool rerenderPreview = (rerendersPreviewAfterFullRender() || isMultiLayerMode()) && ! noRender;
    {
        RenderHiResActivityThread activity (*this, *layerManager, rerenderPreview);
        activity.setStatusMessageNow ("Saving...");
        activity.runThread (juce::Thread::Priority::normal);
    }

    if (fullForStack != nullptr && fullForStack != fullPicture.get())
        fullForStack->release();

    if (document != nullptr)
        document->toolsHidden = false;

    if (rerenderPreview)
    {
        setDocumentImage (renderedPicture);
    }
    else
    {
        const auto stackLock = layerManager->lockStack();
        layerManager->setFullResolution (false);
        if (pictureLayer != nullptr)
            pictureLayer->setPicture (workingPicture.get());

        // The last preview went with the full-size render; the view keeps its copy.
        renderedPicture = nullptr;
    }

    busy = false;
    renderComplete();
}

juce::File GenericAppComponent::chooseImageSaveFile (const juce::File& suggested)
{
    return corvane::showFileDialog ("Save Image Location", suggested, "*.jpg;*.jpeg;*.png;*.tif", true, true);
}

bool GenericAppComponent::saveImage()
{
    if (fullPicture == nullptr)
    {
        if (batchRequested)
            reportBatchFailure ("there is no picture to save.");
        return false;
    }

    renderFullResolution();
    auto rendered = std::move (fullRenderPicture);

    juce::File target;
    if (batchRequested)
    {
        if (batchOutputPath.isNotEmpty())
            target = corvane::numberedOutputFile (juce::File::getCurrentWorkingDirectory().getChildFile (batchOutputPath));
    }
    else
    {
        const juce::File lastPath (settings != nullptr ? corvane::settings::imagePath.read (*settings) : juce::String());
        auto suggested = pictureFile != juce::File() ? lastPath.withFileExtension (pictureFile.getFileExtension()) : lastPath;
        const auto extension = suggested.getFileExtension().toLowerCase();
        if (extension != ".tiff" && extension != ".tif" && extension != ".jpg" && extension != ".jpeg" && extension != ".png")
            suggested = lastPath.withFileExtension (".png");

        target = chooseImageSaveFile (suggested);
    }

    if (target == juce::File())
    {
        if (batchRequested)
            reportBatchFailure ("no output file was given; nothing was written.");
        return false;
    }

    if (target.getFileExtension().isEmpty() && settings != nullptr)
        target = juce::File (target.getFullPathName() + juce::File (corvane::settings::imagePath.read (*settings)).getFileExtension());

    if (rendered == nullptr)
    {
        showFailure ("Save Image", "The image could not be saved.");
        return false;
    }

    if (! useImageLocation && settings != nullptr)
        corvane::settings::imagePath.write (*settings, target.getFullPathName());

    switch (corvane::writePictureFile (*rendered, target, pictureProperties, pictureResolutionX, pictureResolutionY))
    {
        case corvane::PictureWriteResult::written:
            return true;

        case corvane::PictureWriteResult::unsupportedType:
            showFailure ("Save Image", "\"" + target.getFileName() + "\" was not saved: the file type is not supported. Use a name ending in .jpg, .png or .tif.");
            return false;

        case corvane::PictureWriteResult::failed:
            break;
    }

    showFailure ("Save Image", batchRequested ? "\"" + target.getFullPathName() + "\" could not be written." : juce::String ("The image could not be saved."));
    return false;
}

//==============================================================================
bool GenericAppComponent::processBatchRequest()
{
    noRender = true;

    if (! openFile (juce::File::getCurrentWorkingDirectory().getChildFile (batchInputPath), false))
    {
        reportBatchFailure ("\"" + batchInputPath + "\" could not be opened; nothing was rendered.");
        return false;
    }

    setUpNewImage (false);
    refreshControls();
    selectRandomEffect();

    // The save's full-resolution render puts the full picture into the stack and maps
    // the spotlights onto it; mapping them here as well would scale them twice.
    layerManager->setFullResolution (true);
    if (auto* pictureLayer = getPictureLayer())
        pictureLayer->setPicture (fullPicture.get());

    return saveImage();
}
