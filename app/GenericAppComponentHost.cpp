// The host exchange mode: another application starts the program as its editor and
// hands the picture over in files of the local application-data folder; the
// edited pixels and the applied settings go back the same way. This product does
// not support it; a product whose supportsHostMode answers true does.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/PictureSaving.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "image/SafeXml.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"
#include "widgets/SxAlertComponent.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The mask drawn whole onto a width x height one (reused when it has that size
// already); the caller's reference, or null when memory is short.
SxImageAlphaByte* maskAtSize (const SxImageAlphaByte& mask, int width, int height, int resampleMode, SxImageAlphaByte* reuse)
{
    // With reuse, result takes a second reference, so a caller may reset the very pointer it
    // passed in with what comes back and the mask is not freed on the way.
    corvane::Retained<SxImageAlphaByte> result;
    if (reuse != nullptr && reuse->getWidth() == width && reuse->getHeight() == height)
        result = corvane::retainShared (reuse);
    else
        result.reset (SxImageAlphaByte::create (width, height));

    if (result == nullptr || result->isEmpty())
        return nullptr;

    // The rectangles name the first and the last pixel, both included: a 100 x 50 mask is read
    // from 0, 0 to 99, 49.
    result->drawScaled (&mask,
                        { 0.0f, 0.0f, (float) mask.getWidth() - 1.0f, (float) mask.getHeight() - 1.0f },
                        { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f },
                        resampleMode);
    // Hands the held reference out instead of dropping it; both callers put it into a Retained
    // through reset, which gives it back later.
    return result.release();
}
} // namespace

//==============================================================================
void GenericAppComponent::combineWithHostSelection (SxImageRgbaBytes& result, const SxImageRgbaBytes& original, const SxImageRgbaBytes& rendered, const SxImageAlphaByte& mask, const SxPixelRect* region)
{
    // All four pictures must have one size. If one differs, result is left as it was, so a caller
    // has to check the sizes itself when it needs to know that something was combined.
    const int width = result.getWidth(), height = result.getHeight();
    if (result.isEmpty() || original.getWidth() != width || original.getHeight() != height || rendered.getWidth() != width
        || rendered.getHeight() != height || mask.getWidth() != width || mask.getHeight() != height)
        return;

    SxPixelRect area = region != nullptr ? *region : SxPixelRect();
    // The last valid coordinate is one less than the size, so a width of 100 clamps to 0 to 99.
    corvane::clampRectToBounds (&area, 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f);

    // The order matters. The original is laid down first, so it remains where the mask lets
    // nothing through, then the rendering goes over it through the mask, and the original's alpha
    // is worked in last, over the finished mix.
    result.copyRectTo (&original, area, SxPathPoint (area.left, area.top));
    result.compositeThroughMask (&rendered, &mask, &area);
    result.multiplyAlphaFrom (&original, &area);
}

// Keeps workingHostMask at the size of the working picture. It has to run again whenever that size
// changes, because throughHostSelection passes the rendering on unmasked when the sizes differ.
void GenericAppComponent::fitHostSelectionTo (const SxImageRgbaBytes& working)
{
    auto* mask = getHostMask();
    if (! isHostMode (1) || mask == nullptr || mask->isEmpty() || working.isEmpty())
    {
        // A mask left over from an earlier picture would otherwise still be found by
        // throughHostSelection.
        workingHostMask.reset();
        return;
    }

    // Resampled as the working picture is, so the selection's edge stays in place.
    workingHostMask.reset (maskAtSize (*mask, working.getWidth(), working.getHeight(), usesBoxAverageForWorkingPicture() ? 3 : 1, workingHostMask.get()));
}

// Returns either the rendering itself or hostPreviewPicture. The latter stays owned by this
// component and is overwritten by the next call, so the caller must neither release it nor keep
// it.
SxImageRgbaBytes* GenericAppComponent::throughHostSelection (SxImageRgbaBytes* rendered, const SxPixelRect* region)
{
    if (! (isHostMode (2) || isHostMode (9) || isHostMode (10)) || rendered == nullptr || workingPicture == nullptr || workingHostMask == nullptr)
        return rendered;

    // Both the working picture and the mask must match the rendering pixel for pixel; otherwise
    // the rendering is shown as it is.
    const int width = rendered->getWidth(), height = rendered->getHeight();
    if (workingPicture->getWidth() != width || workingPicture->getHeight() != height || workingHostMask->getWidth() != width
        || workingHostMask->getHeight() != height)
        return rendered;

    // Kept between renders; a new one is combined whole.
    if (hostPreviewPicture == nullptr || hostPreviewPicture->getWidth() != width || hostPreviewPicture->getHeight() != height)
    {
        hostPreviewPicture.reset (SxImageRgbaBytes::create (width, height));
        if (hostPreviewPicture == nullptr || hostPreviewPicture->isEmpty())
        {
            // A failed allocation leaves no empty picture behind: the rendering is shown unmasked
            // and the next call tries again.
            hostPreviewPicture.reset();
            return rendered;
        }
        // A new buffer holds nothing outside the changed region yet, so the region is dropped and
        // the whole picture is combined once.
        region = nullptr;
    }

    combineWithHostSelection (*hostPreviewPicture, *workingPicture, *rendered, *workingHostMask, region);
    return hostPreviewPicture.get();
}

//==============================================================================
void GenericAppComponentLayers::initialiseSettings()
{
    // Set before anything else, because the base class call and the two steps after it may ask
    // isHostMode, and setUpExchangeFilePaths leaves at once unless the mode is already 1.
    if (supportsHostMode())
        hostMode = corvane::host::hostModeForHostText (getHostText());

    GenericAppComponent::initialiseSettings();

    // The paths come first: reading the header looks for the flag file and opens the image file
    // through them.
    setUpExchangeFilePaths();
    readHostExchangeHeader();
}

// The command line wins only when it equals the expected text exactly, trailing space included.
// Otherwise the path of the parent process is used, and if that is empty the command line is
// returned after all, whatever it holds.
juce::String GenericAppComponentLayers::getHostText() const
{
    const auto commandLine = juce::JUCEApplicationBase::getCommandLineParameters();
    if (commandLine == "photoshop ")
        return commandLine;

    const auto parent = corvane::host::getParentProcessPath();
    if (parent.isNotEmpty())
        std::printf ("PPID path: %s\n", parent.toRawUTF8());
    return parent.isNotEmpty() ? parent : commandLine;
}

// Outside mode 1 the four paths keep the value they had, so code that uses them has to check the
// mode first.
void GenericAppComponentLayers::setUpExchangeFilePaths()
{
    if (! supportsHostMode() || ! isHostMode (1))
        return;

    const auto folder = corvane::platform::getLocalApplicationDataFolder();
    imageFilePath = folder.getChildFile (".ZendriImg.dat");
    flagFilePath = folder.getChildFile (".ZendriFlag.dat");
    dataFilePath = folder.getChildFile (".ZendriData.dat");
    actionFilePath = folder.getChildFile (".ZendriActionData.dat");
}

void GenericAppComponentLayers::exitForHost (int exitCode)
{
    // _Exit runs no exit handlers and no destructors of static objects, and need not write out
    // buffered output. Flushing all streams here keeps text printed earlier, such as the parent
    // path, from being lost.
    std::fflush (nullptr);
    std::_Exit (exitCode);
}

void GenericAppComponentLayers::readHostExchangeHeader()
{
    if (! isExchangeHost())
        return;

    // The flag file is tested first, so without it the image file is not even opened. When both
    // are there, the call fills hostName and hostReplayFlag from the header.
    if (! flagFilePath.existsAsFile() || ! corvane::host::readExchangeHeader (imageFilePath, hostName, hostReplayFlag))
    {
        exitForHost (corvane::host::missingExchangeFileExitCode);
        return;
    }

    if (hostName.isNotEmpty())
        selectAppByName (hostName, false, false);
}

void GenericAppComponentLayers::timerCallback (int timerId)
{
    // Timers repeat until stopped. Stopping before the load makes this a single shot; a second
    // tick would find the image file already deleted and end the process with the exit code for a
    // missing file.
    if (timerId == hostImageTimerId)
    {
        stopTimer (timerId);
        loadHostExchangeImage();
        return;
    }

    // Also a single shot, started by renderComplete. The stored settings take the same path as a
    // preset the user picks; without a settings file the picture keeps its current settings.
    if (timerId == hostSettingsTimerId)
    {
        stopTimer (timerId);
        if (hostSettingsPath.existsAsFile())
            presetChosen (hostSettingsPath);
        return;
    }

    GenericAppComponent::timerCallback (timerId);
}

bool GenericAppComponentLayers::loadHostExchangeImage()
{
    if (! isExchangeHost() || layerManager == nullptr)
        return false;

    if (! imageFilePath.existsAsFile())
    {
        exitForHost (corvane::host::missingExchangeFileExitCode);
        return false;
    }

    // Reading and converting go into locals, so a failure in either leaves the present picture,
    // mask and host data untouched.
    corvane::host::HostImage received;
    corvane::host::HostPicture converted;
    juce::String error;
    if (! corvane::host::readExchangeImage (imageFilePath, received, error) || ! corvane::host::convertHostImage (received, converted, error))
    {
        showFailure ("Open Image", "The picture from " + (hostName.isNotEmpty() ? hostName : juce::String ("the host")) + " could not be read: " + error + ".");
        return false;
    }

    {
        // The lock covers only the exchange of the picture and is let go at the closing brace,
        // before setUpNewImage runs.
        const auto stackLock = layerManager->lockStack();
        fullPicture = std::move (converted.picture);
    }

    hostMask = std::move (converted.mask);
    // From here on received is emptied, which is why the flag is read from hostImage. The member
    // is kept because writeBackToHost needs it to pack the pixels for the host.
    hostImage = std::move (received);
    hostReplayFlag = hostImage.replayFlag;
    // The picture did not come from a file of its own, and an empty pictureFile makes
    // writeBackToPictureFile refuse.
    pictureFile = juce::File();
    // Deleted only once the picture is held in memory. The same path later receives the result.
    imageFilePath.deleteFile();

    if (hostReplayFlag != 0)
    {
        // Nothing is shown: the settings are applied and the result goes back.
        noRender = true;
        setUpNewImage (false);
        refreshControls();
        return replayHostActions();
    }

    setUpNewImage (false);
    refreshControls();

    if (document != nullptr)
        document->fitInWindow (false);

    return true;
}

// Applies the effect and settings stored in the action file and sends the result back with no one
// at the screen. The return value is that of saveImage, so false means nothing was handed back.
bool GenericAppComponentLayers::replayHostActions()
{
    // A missing or damaged action file applies nothing; the first effect is used.
    const auto action = corvane::host::readActionFile (actionFilePath);

    // The same key that collectHostSettings writes, so a result handed back earlier can be
    // replayed. An unknown name leaves index at 0; a match with the third effect gives 2.
    const auto effectName = action.getValue ("EffectName");
    const auto effects = getCurrentAppEffects();
    int index = 0;
    for (size_t i = 0; i < effects.size(); ++i)
    {
        if (effects[i]->getTypeName() == effectName)
        {
            index = (int) i;
            break;
        }
    }

    // The effect has to be in place before its settings are loaded, since getEffectLayer below is
    // asked for the layer this call puts in.
    showEffectControls (index, false);
    if (isMultiLayerMode())
    {
        // The whole stack as the host stored it; a set without layers keeps the stack.
        if (layerManager != nullptr && action.getIntValue ("LayerCount", 0) > 0)
        {
            layerManager->loadDocument (action, this, {}, false);
            refreshLayerPanel();
        }
    }
    else if (auto* effectLayer = getEffectLayer())
    {
        effectLayer->loadSettings (action, {});
    }

    return saveImage();
}

// Chooses where the result goes: the exchange files, the picture file the host handed over, or the
// ordinary save of the base class.
bool GenericAppComponentLayers::saveImage()
{
    if (isExchangeHost())
        return writeBackToHost();

    if (isExternalEditorHost())
        return writeBackToPictureFile();

    return GenericAppComponent::saveImage();
}

void GenericAppComponentLayers::collectHostSettings (SxPropertySet& result) const
{
    auto* effectLayer = getEffectLayer();

    if (isMultiLayerMode() && layerManager != nullptr)
        layerManager->saveDocument (result, {});
    else if (effectLayer != nullptr)
        effectLayer->saveSettings (result, {});

    // Written after the layer's own settings, and skipped when there is no effect layer;
    // replayHostActions then falls back to the first effect.
    if (effectLayer != nullptr)
        result.setString ("EffectName", effectLayer->getTypeName());
}

bool GenericAppComponentLayers::writeBackToPictureFile()
{
    const juce::String title ("Apply to Photo");

    if (fullPicture == nullptr || pictureFile == juce::File())
    {
        showFailure (title, "There is no picture to apply.");
        return false;
    }

    stopPresetPreviews();
    renderFullResolution();
    // Taking the picture out of the member leaves it empty, so a later render that fails cannot
    // pass off this one as its own.
    auto rendered = std::move (fullRenderPicture);
    if (rendered == nullptr)
    {
        showFailure (title, "The image could not be rendered.");
        return false;
    }

    // Written beside the picture and moved over it, so a failed write leaves the
    // host's file as it was.
    int writeError = 0;
    switch (corvane::writePictureFile (*rendered, pictureFile, pictureProperties, pictureResolutionX, pictureResolutionY, &writeError))
    {
        case corvane::PictureWriteResult::written:
            break;
        case corvane::PictureWriteResult::unsupportedType:
            showFailure (title, "\"" + pictureFile.getFileName() + "\" can only be written back as JPEG, PNG or TIFF.");
            return false;
        case corvane::PictureWriteResult::outOfMemory:
            reportOutOfMemory ({ fullPicture->getWidth(), fullPicture->getHeight() });
            return false;
        case corvane::PictureWriteResult::failed:
            showFailure (title, "The image could not be written to \"" + pictureFile.getFullPathName() + "\": " + corvane::platform::describeWriteError (writeError) + ".");
            return false;
    }

    // By now the picture is written. If the settings fail, the session stays open and another
    // Apply writes both again.
    if (isHostMode (8) && hostSettingsPath != juce::File())
    {
        SxPropertySet stored;
        collectHostSettings (stored);
        if (! corvane::host::writeSettingsContainer (hostSettingsPath, stored))
        {
            showFailure (title, "The settings could not be written to \"" + hostSettingsPath.getFullPathName() + "\".");
            return false;
        }
    }

    finishHostSession();
    return true;
}

// The flag has to be set before quitting, because canQuit answers with the alert and false as long
// as it is unset.
void GenericAppComponentLayers::finishHostSession()
{
    hostSessionOver = true;
    quitApplication();
}

void GenericAppComponentLayers::renderComplete()
{
    GenericAppComponent::renderComplete();

    // Mode 8's stored settings go on once the first picture has been shown.
    if (supportsHostMode() && isHostMode (8) && ! hostSettingsApplied)
    {
        // Set before the timer starts, so later renders, including the one the stored settings
        // bring about, do not start it again.
        hostSettingsApplied = true;
        startTimer (hostSettingsTimerId, 100);
    }
}

//==============================================================================
bool GenericAppComponentLayers::canQuit()
{
    // Mode 0 has no host waiting for an answer, so the base class decides alone.
    if (hostMode == 0)
        return GenericAppComponent::canQuit();

    quitRequested = true;

    // The first request to quit ends here with the alert. Its buttons lead to hostSessionOver
    // being set and to a second request, which then passes.
    if (! hostSessionOver)
    {
        showQuitOrApplyAlert();
        return false;
    }

    // The wait must come before the delete, so the file is not removed while it is still being
    // worked on.
    waitForOriginalPictureFile();
    getOriginalPictureFile().deleteFile();
    return true;
}

void GenericAppComponentLayers::showQuitOrApplyAlert()
{
    // One alert at a time: repeated requests to quit leave the open one in place.
    if (quitAlert != nullptr)
        return;

    // Adds itself to this component, slides in and goes modal.
    quitAlert = new SxPluginAlertComponent (quitAlertName, "Quit or Apply?", "Plugin is active, would you like to Quit or Apply?", this);
}

// Returns true when the event came from the quit alert and has been dealt with, false when the
// caller should look further.
bool GenericAppComponentLayers::hostAlertControlChanged (juce::Component* source)
{
    auto* alert = quitAlert.getComponent();
    if (alert == nullptr || source == nullptr)
        return false;

    // Cancel: the alert reports itself and then deletes itself.
    if (source == alert)
    {
        // Only the pointer is forgotten. hostSessionOver stays false, so editing goes on and the
        // next request to quit asks again.
        quitAlert = nullptr;
        return true;
    }

    if (! alert->isParentOf (source))
        return false;

    // A copy of the name, still valid after the button is gone. Other controls inside the alert
    // are not handled here.
    const auto name = source->getName();
    if (name != "pluginQuitAlertApplyButton" && name != "pluginQuitAlertQuitButton")
        return false;

    // Apply and Quit leave the alert to its receiver; it goes once its report is done.
    quitAlert = nullptr;
    juce::Component::SafePointer<juce::Component> done (alert);
    // The button inside the alert is still reporting its click, so the alert is deleted from the
    // message loop afterwards. Should it be gone by then, the safe pointer gives null and the
    // delete does nothing.
    juce::MessageManager::callAsync ([done]
                                     { delete done.getComponent(); });

    if (name == "pluginQuitAlertApplyButton")
    {
        // If writing back fails, the session is not marked as over and the program stays open.
        saveImage();
    }
    else
    {
        // Quit ends the session without writing anything back.
        hostSessionOver = true;
        quitApplication();
    }

    return true;
}

void GenericAppComponentLayers::enterApplyMode()
{
    // The mode changes first, so createHostApplyButton already runs in mode 8.
    hostMode = 8;

    // The button leaves its parent as it goes.
    delete savePhotoButton;
    // Cleared before the new button is made, so nothing called meanwhile meets the deleted one.
    savePhotoButton = nullptr;

    savePhotoButton = createHostApplyButton();
}

bool GenericAppComponentLayers::writeBackToHost()
{
    // Empty host pixels mean that no exchange picture was received, so there is no layout to pack
    // a result into.
    if (fullPicture == nullptr || hostImage.pixels.getSize() == 0)
        return false;

    stopPresetPreviews();
    renderFullResolution();
    auto rendered = std::move (fullRenderPicture);
    if (rendered == nullptr)
    {
        showFailure ("Apply to Photo", "The image could not be rendered.");
        return false;
    }

    // Outside the host's selection the picture stays as the host sent it.
    const int width = fullPicture->getWidth(), height = fullPicture->getHeight();
    // The selection is applied only when the rendering has the size of the full picture; otherwise
    // the rendering goes back whole.
    if (hostMask != nullptr && rendered->getWidth() == width && rendered->getHeight() == height)
    {
        // A crop made the picture another size than the mask the host sent.
        corvane::Retained<SxImageAlphaByte> resized;
        // mask only borrows, from hostMask or from resized. That is why resized is declared
        // outside the inner block: it must live until the combining is done.
        const SxImageAlphaByte* mask = hostMask.get();
        if (mask->getWidth() != width || mask->getHeight() != height)
        {
            // Null when memory is short; the check below then skips the combining and the
            // rendering goes back unmasked.
            resized.reset (maskAtSize (*mask, width, height, 1, nullptr));
            mask = resized.get();
        }

        corvane::Retained<SxImageRgbaBytes> result (SxImageRgbaBytes::create (width, height));
        if (mask != nullptr && result != nullptr && ! result->isEmpty())
        {
            combineWithHostSelection (*result, *fullPicture, *rendered, *mask);
            rendered = std::move (result);
        }
    }

    SxPropertySet action;
    collectHostSettings (action);

    juce::String actionXml;
    if (auto xml = action.toXml())
        actionXml = corvane::xmlFileText (*xml);

    const auto block = corvane::host::packHostPixels (*rendered, hostImage);
    const auto applicationName = juce::JUCEApplicationBase::getInstance() != nullptr ? juce::JUCEApplicationBase::getInstance()->getApplicationName() : getProductName();

    // The old data file goes first, and the conditions run from left to right, so a new one
    // appears only after the result has been written to the image file.
    dataFilePath.deleteFile();
    if (block.getSize() == 0 || ! corvane::host::writeExchangeResult (imageFilePath, applicationName, actionXml, block)
        || ! corvane::host::writeExchangeDataFile (dataFilePath))
    {
        showFailure ("Apply to Photo", "The picture could not be handed back to " + (hostName.isNotEmpty() ? hostName : juce::String ("the host")) + ".");
        return false;
    }

    finishHostSession();
    return true;
}
