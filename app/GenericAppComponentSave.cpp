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
#include "image/PictureMemory.h"
#include "platform/LargeBuffers.h"
#include "platform/ReplacingFile.h"
#include "platform/StandardStreams.h"

#include <cerrno>
#include <iostream>
#include <system_error>
#include <thread>

namespace
{
// Writes the saved picture on a worker behind the card: the window goes on painting
// (the area the save dialog uncovered first) while the file is written.
class WritePictureActivityWindow : public ThreadedActivityWindow
{
public:
    WritePictureActivityWindow (GenericAppComponent& o, SxImageRgbaBytes& p, const juce::File& t)
        : ThreadedActivityWindow (o, "Saving..."), picture (p), target (t)
    {
    }

    void work() override { result = owner.writeSavedPicture (picture, target, &writeError); }

    corvane::PictureWriteResult result = corvane::PictureWriteResult::failed;
    int writeError = 0;

private:
    SxImageRgbaBytes& picture;
    const juce::File target;
};
} // namespace

void GenericAppComponent::renderFullResolution()
{
    if (fullPicture == nullptr || layerManager == nullptr)
        return;

    const OpensWait saving (*this);

    // A preview render still running is finished first, so its completion cannot
    // reset the stack in the middle of the save.
    finishRunningRender();
    fullRenderPicture = nullptr;

    // The view keeps a copy of what it shows while the stack renders full size. Without
    // memory for it there is none for the render either: nothing is rendered, and the
    // caller finds no result.
    corvane::Retained<SxImageRgbaBytes> shownCopy;
    if (document != nullptr && document->getDisplayedImage() != nullptr)
    {
        try
        {
            shownCopy.reset (document->getDisplayedImage()->clone());
        }
        catch (const std::bad_alloc&)
        {
            return;
        }
        document->setDisplayedImage (shownCopy.get());
    }

    busy = true;
    if (document != nullptr)
    {
        document->toolsHidden = true;
        document->repaint();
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

        // A batch reads nothing of the picture after its render but its size.
        layerManager->setPictureSpentByRender (batchRequested);
    }

    layerManager->mapGeometry (workingPicture.get(), fullPicture.get());

    // A batch quits right after its save: nothing would show the preview.
    const bool rerenderPreview = (rerendersPreviewAfterFullRender() || isMultiLayerMode()) && ! noRender;
    {
        RenderHiResActivityThread activity (*this, *layerManager, rerenderPreview);
        activity.setStatusMessageNow ("Saving...");
        activity.runThread (juce::Thread::Priority::normal);
    }
    layerManager->setPictureSpentByRender (false);

    if (fullForStack != nullptr && fullForStack != fullPicture.get())
        fullForStack->release();

    if (document != nullptr)
        document->toolsHidden = false;

    // A preview that could not be rendered again leaves the view with its copy; its
    // layers stay marked, and the next change renders them.
    if (rerenderPreview && renderedPicture != nullptr)
    {
        renderedPicture = throughHostSelection (renderedPicture, nullptr);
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

corvane::PictureWriteResult GenericAppComponent::writeSavedPicture (SxImageRgbaBytes& picture, const juce::File& target, int* writeError)
{
    return corvane::writePictureFile (picture, target, pictureProperties, pictureResolutionX, pictureResolutionY, writeError);
}

bool GenericAppComponent::saveImage()
{
    // The render, the dialog and the write save the picture the save began with.
    const OpensWait saving (*this);

    if (fullPicture == nullptr)
    {
        if (batchRequested)
            reportBatchFailure ("there is no picture to save.");
        return false;
    }

    // A batch target that cannot be written is refused before the long render.
    juce::File batchTarget;
    juce::String addedExtension;
    if (batchRequested)
    {
        const auto check = checkedBatchTarget();
        if (check.result != corvane::NewPictureCheck::Result::writable)
            return false;
        batchTarget = check.target;
        addedExtension = check.addedExtension;
    }

    renderFullResolution();
    auto rendered = std::move (fullRenderPicture);
    // Kept for the report of a failure: a batch gives the picture back below.
    const juce::Point<int> pictureSize { fullPicture->getWidth(), fullPicture->getHeight() };

    // Full-size buffers prepared for the batch's render and not taken by it; and the
    // opened picture when it is larger than its working copy, which a batch needs no more
    // once it is rendered: the encoder's tables and codes take its place. Its pages go
    // back to the system on a thread of their own while the picture is encoded (tens of
    // milliseconds at 24 MP); that thread ends before the save returns.
    std::jthread givingBack;

    if (batchRequested)
    {
        corvane::platform::dropPreparedBuffers();

        if (layerManager != nullptr && fullPicture != nullptr && workingPicture != nullptr
            && fullPicture->getNumPixels() > workingPicture->getNumPixels())
        {
            corvane::Retained<SxImageRgbaBytes> spent;
            {
                const auto stackLock = layerManager->lockStack();
                spent = std::move (fullPicture);
            }

            try
            {
                givingBack = std::jthread ([picture = std::move (spent)]() mutable
                                           { picture.reset(); });
            }
            catch (const std::system_error&)
            {
                // Without a thread the picture went with the lambda, here.
            }
        }
    }

    juce::File target;
    if (batchRequested)
    {
        // The name the write will most likely claim; it numbers again should that
        // one be taken meanwhile.
        target = corvane::numberedOutputFile (batchTarget, addedExtension);
    }
    else
    {
        const juce::File lastPath (settings != nullptr ? corvane::settings::imagePath.read (*settings) : juce::String());
        auto suggested = pictureFile != juce::File() ? lastPath.withFileExtension (pictureFile.getFileExtension()) : lastPath;
        const auto extension = suggested.getFileExtension().toLowerCase();
        if (extension != ".tiff" && extension != ".tif" && extension != ".jpg" && extension != ".jpeg" && extension != ".png")
            suggested = lastPath.withFileExtension (".png");

        target = chooseImageSaveFile (suggested);
        if (target == juce::File())
            return false;

        if (target.getFileExtension().isEmpty())
            target = withPictureExtension (target);
    }

    // With a picture to render, the render only fails for want of memory.
    if (rendered == nullptr)
    {
        reportOutOfMemory (pictureSize);
        return false;
    }

    if (! useImageLocation && settings != nullptr)
        corvane::settings::imagePath.write (*settings, target.getFullPathName());

    int writeError = 0;
    auto result = corvane::PictureWriteResult::failed;
    if (batchRequested)
    {
        result = corvane::writeNewPictureFile (*rendered, batchTarget, pictureProperties, pictureResolutionX, pictureResolutionY, target, &writeError, addedExtension);
    }
    else
    {
        WritePictureActivityWindow activity (*this, *rendered, target);
        activity.runThread (juce::Thread::Priority::normal);
        result = activity.ranOutOfMemory() ? corvane::PictureWriteResult::outOfMemory : activity.result;
        writeError = activity.writeError;
    }
    switch (result)
    {
        case corvane::PictureWriteResult::written:
            // A caller learns the name a batch took when its own was taken.
            if (batchRequested && target != batchTarget)
            {
                const auto taken = corvane::takenOutputName (batchTarget, addedExtension).getFileName();
                std::cout << "\"" << taken << "\" exists already; the picture was written to \""
                          << target.getFullPathName() << "\"." << std::endl;

                // Nobody reads the output (a closed pipe, or none at the start) or it cannot
                // take the line: the picture stays, and the exit code says the name was not told.
                if (! std::cout || corvane::platform::standardOutputWasClosed())
                {
                    batchNameUntold = true;
                    reportBatchFailure ("\"" + taken + "\" exists already; the picture was written to \""
                                        + target.getFullPathName() + "\", but that could not be written to the standard output.");
                }
            }
            return true;

        case corvane::PictureWriteResult::outOfMemory:
            reportOutOfMemory (pictureSize);
            return false;

        case corvane::PictureWriteResult::unsupportedType:
            reportUnsupportedType (target);
            return false;

        case corvane::PictureWriteResult::failed:
            break;
    }

    reportWriteFailure (target, writeError);
    return false;
}

corvane::NewPictureCheck GenericAppComponent::checkedBatchTarget()
{
    if (batchOutputPath.isEmpty())
    {
        reportBatchFailure ("no output file was given; nothing was written.");
        return {};
    }

    // A name without extension takes the input's: opening the input makes it the last
    // picture path, whose extension such a name is given.
    const auto folder = juce::File::getCurrentWorkingDirectory();
    const auto check = corvane::checkNewPicturePath (batchOutputPath, folder, folder.getChildFile (batchInputPath).getFileExtension());
    switch (check.result)
    {
        case corvane::NewPictureCheck::Result::writable:
            return check;

        case corvane::NewPictureCheck::Result::namesFolder:
            reportBatchFailure ("\"" + batchOutputPath + "\" names a folder, not a file to write the picture to; nothing was written.");
            return check;

        case corvane::NewPictureCheck::Result::unsupportedType:
            reportUnsupportedType (check.target);
            return check;

        case corvane::NewPictureCheck::Result::cannotCreate:
            break;
    }

    // Probed where the write goes: the numbered name, in its own folder.
    if (check.name != check.target)
        reportBatchFailure ("\"" + corvane::takenOutputName (check.target, check.addedExtension).getFileName() + "\" exists already, and \""
                            + check.name.getFullPathName() + "\" could not be written: " + corvane::platform::describeWriteError (check.errorNumber) + ".");
    else
        reportWriteFailure (check.target, check.errorNumber);
    return check;
}

juce::File GenericAppComponent::withPictureExtension (const juce::File& target) const
{
    if (settings == nullptr)
        return target;

    return juce::File (target.getFullPathName() + juce::File (corvane::settings::imagePath.read (*settings)).getFileExtension());
}

void GenericAppComponent::reportUnsupportedType (const juce::File& target)
{
    showFailure ("Save Image", "\"" + target.getFileName() + "\" was not saved: the file type is not supported. Use a name ending in .jpg, .png or .tif.");
}

void GenericAppComponent::reportOutOfMemory (juce::Point<int> pictureSize)
{
    showFailure ("Save Image", corvane::describeMemoryRanOut (pictureFile.getFileName(), pictureSize.x, pictureSize.y, "saved", pictureRoad()));
}

void GenericAppComponent::reportWriteFailure (const juce::File& target, int errorNumber)
{
    const auto why = corvane::platform::describeWriteError (errorNumber);
    showFailure ("Save Image", batchRequested ? "\"" + target.getFullPathName() + "\" could not be written: " + why + "." : "The image could not be saved to \"" + target.getFullPathName() + "\": " + why + ".");
}

//==============================================================================
bool GenericAppComponent::processBatchRequest()
{
    noRender = true;

    // Before anything of the input is read: a picture that could not be written is not
    // decoded for nothing.
    if (checkedBatchTarget().result != corvane::NewPictureCheck::Result::writable)
        return false;

    if (! openFile (juce::File::getCurrentWorkingDirectory().getChildFile (batchInputPath), false))
    {
        reportBatchFailure ("\"" + batchInputPath + "\" could not be opened; nothing was rendered.");
        return false;
    }

    // openFile has set up the working picture and the stack for it.
    refreshControls();
    selectRandomEffect();

    // The save's full-resolution render puts the full picture into the stack and maps
    // the spotlights onto it; mapping them here as well would scale them twice.
    layerManager->setFullResolution (true);
    if (auto* pictureLayer = getPictureLayer())
        pictureLayer->setPicture (fullPicture.get());

    return saveImage();
}
