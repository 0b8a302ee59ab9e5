// Opening a picture: the chooser, file drops and the one opening operation that every
// road ends in, then the working picture and the layer stack set up for it.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/GenericApplication.h"
#include "app/OriginalPictureFile.h"
#include "app/PictureChooser.h"
#include "app/PictureLoadAhead.h"
#include "app/ThreadedActivityWindow.h"
#include "app/WorkingPicture.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/RandomSources.h"
#include "effects/StaticImageLayer.h"
#include "effects/UnsharpMasks.h"
#include "framework_changes/FileDrops.h"
#include "framework_changes/SettingsFile.h"
#include "image/PictureLoading.h"
#include "image/PictureMemory.h"
#include "image/SafeXml.h"
#include "platform/FileMoves.h"
#include "platform/MessageBoxes.h"
#include "presets/PresetManager.h"

#include <cmath>
#include <utility>

namespace
{
// What the user is told when a decoder could say why a file gave no picture;
// empty when it could not.
juce::String describeOpenFailure (const corvane::DecodeFailure& failure)
{
    switch (failure.kind)
    {
        case corvane::DecodeFailure::Kind::incomplete:
            return "The picture could not be read completely: the file is cut short or damaged.";
        case corvane::DecodeFailure::Kind::unsupportedForm:
            return "It is " + juce::String (failure.form) + ", which this program cannot read.";
        case corvane::DecodeFailure::Kind::noPixels:
            return "It gives the picture's sides as " + juce::String (failure.width) + " x " + juce::String (failure.height) + " pixels: a picture needs at least one pixel each way.";
        case corvane::DecodeFailure::Kind::beyondLimits:
        case corvane::DecodeFailure::Kind::tooLarge:
        case corvane::DecodeFailure::Kind::outOfMemory:
        case corvane::DecodeFailure::Kind::none:
            break;
    }
    return {};
}

// Whether the file gave no picture for its size or its memory: those are told in
// sentences of their own.
bool failedForItsSize (const corvane::DecodeFailure& failure)
{
    using Kind = corvane::DecodeFailure::Kind;
    return failure.kind == Kind::beyondLimits || failure.kind == Kind::tooLarge || failure.kind == Kind::outOfMemory;
}

// What the user is told when a file gave no picture: which file, and why as far as
// that is known.
juce::String describeUnopenedFile (const juce::File& file, const corvane::DecodeFailure& failure, corvane::PictureRoad road)
{
    using Kind = corvane::DecodeFailure::Kind;
    if (failure.kind == Kind::beyondLimits)
        return corvane::describePictureBeyondLimits (file.getFileName(), failure.width, failure.height);
    if (failure.kind == Kind::tooLarge)
        return corvane::describePictureTooLargeForMemory (file.getFileName(), { failure.needed, failure.usable });
    if (failure.kind == Kind::outOfMemory)
        return corvane::describeMemoryRanOut (file.getFileName(), failure.width, failure.height, "opened", road);

    juce::String why = describeOpenFailure (failure);
    if (why.isEmpty() && (! file.exists() || corvane::platform::isFolder (file)))
        why = "There is no file of that name.";
    else if (why.isEmpty())
        why = corvane::platform::isRegularFile (file) ? "It is not a picture that can be read, or it is damaged." : "It is not a regular file.";

    return "\"" + file.getFileName() + "\" could not be opened. " + why;
}

bool endsWithAnyIgnoringCase (const juce::String& text, std::initializer_list<juce::String> endings)
{
    for (const auto& ending : endings)
        if (ending.isNotEmpty() && text.endsWithIgnoreCase (ending))
            return true;
    return false;
}
} // namespace

//==============================================================================
bool GenericAppComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The test is on the end of the whole path, not on an extension after a dot.
    for (const auto& file : files)
        if (endsWithAnyIgnoringCase (file, { "zhp", "JPG", "PNG", "JPEG", "TIF", "TIFF", getProjectFileExtension() }))
            return true;

    corvane::forgetRefusedFileDrag (*this, files);
    return false;
}

void GenericAppComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (! files.isEmpty())
        openFile (juce::File (files[0]), false);
}

bool GenericAppComponentLayers::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (isHostMode (1))
    {
        corvane::forgetRefusedFileDrag (*this, files);
        return false;
    }

    for (const auto& file : files)
        if (file.endsWithIgnoreCase (getProjectFileExtension()))
            return true;

    return GenericAppComponent::isInterestedInFileDrag (files);
}

void GenericAppComponentLayers::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    const juce::File first (files[0]);

    if (supportsProjects() && files[0].endsWithIgnoreCase (getProjectFileExtension()))
    {
        if (first.existsAsFile())
            openProject (first);
        return;
    }

    openFile (first, false);
}

void GenericAppComponent::chooseAndOpenPicture()
{
    const auto path = corvane::chooseImageFile();
    if (path.isEmpty())
        return;

    const juce::File file (path);
    if (file.exists() && ! corvane::platform::isFolder (file) && openFile (file, false) && useImageLocation && settings != nullptr)
        corvane::settings::imagePath.write (*settings, path);
}

//==============================================================================
bool GenericAppComponentLayers::openFile (const juce::File& file, bool fitToWindowLater)
{
    // Before the question: it is asked once the open's turn has come.
    const auto open = askOpen (file, false, fitToWindowLater);
    if (holdsBack (open))
        return false;

    const bool fresh = settings == nullptr || corvane::settings::freshProject.read (*settings);

    // An open asked for under the question or its save comes instead of this one.
    if (! fresh && asksToSaveBeforeOpening() && (! saveChangesBeforeOpening (open) || holdsBack (open)))
        return false;

    return openPictureNow (file, fitToWindowLater);
}

bool GenericAppComponent::openFile (const juce::File& file, bool fitToWindowLater)
{
    return ! holdsBack (askOpen (file, false, fitToWindowLater)) && openPictureNow (file, fitToWindowLater);
}

bool GenericAppComponent::openPictureNow (const juce::File& file, bool fitToWindowLater)
{
    if (layerManager == nullptr)
        return false;

    // Read into temporaries first: a file that cannot be opened changes nothing. A
    // batch's input has been loading since the start.
    corvane::LoadedPictureInfo info;
    corvane::Retained<SxImageRgbaBytes> picture;
    auto* app = GenericApplication::getGenericInstance();
    auto* loadAhead = app != nullptr ? app->getBatchInputLoad() : nullptr;
    if (loadAhead == nullptr || ! loadAhead->take (file, picture, info))
    {
        // A batch's picture takes the batch's road to its save.
        const corvane::ScopedPictureOpening opening (pictureRoad());
        picture.reset (corvane::loadImageFile (file, &info));
    }

    if (picture == nullptr || picture->isEmpty())
    {
        // A batch reports its input itself; what the decoder could tell goes first.
        const auto reason = describeOpenFailure (info.failure);
        if (! batchRequested)
            showFailure ("Open Image", describeUnopenedFile (file, info.failure, pictureRoad()));
        else if (failedForItsSize (info.failure))
            reportBatchFailure (describeUnopenedFile (file, info.failure, pictureRoad()));
        else if (reason.isNotEmpty())
            reportBatchFailure ("\"" + file.getFileName() + "\": " + reason);
        return false;
    }

    const auto resolution = corvane::getPictureResolution (info);
    const float resolutionX = resolution.x, resolutionY = resolution.y;

    if (downscalesOnOpen() && (picture->getWidth() > getMaxImageDimension() || picture->getHeight() > getMaxImageDimension()))
    {
        const auto limit = (float) getMaxImageDimension() - 1.0f;
        const auto fitted = corvane::aspectFitRect ({ 0.0f, 0.0f, (float) picture->getWidth() - 1.0f, (float) picture->getHeight() - 1.0f }, { 0.0f, 0.0f, limit, limit });

        try
        {
            picture->resize ((int) (fitted.right - fitted.left) + 1, (int) (fitted.bottom - fitted.top) + 1, 4);
        }
        catch (const std::bad_alloc&)
        {
            showFailure ("Open Image", corvane::describeMemoryRanOut (file.getFileName(), picture->getWidth(), picture->getHeight(), "opened", pictureRoad()));
            return false;
        }
    }

    // Made before anything is let go: a picture whose memory runs out here leaves the
    // open one and its work as they were.
    auto working = makeWorkingPicture (*picture);
    if (working == nullptr)
    {
        showFailure ("Open Image", corvane::describeMemoryRanOut (file.getFileName(), picture->getWidth(), picture->getHeight(), "opened", pictureRoad()));
        return false;
    }

    stopPresetPreviews();

    for (auto& edge : cropFrame)
        edge = 0.0f;
    cropAspectMode = 0;

    {
        // The working picture still belongs to the picture layer until setUpNewImage.
        const auto stackLock = layerManager->lockStack();
        fullPicture = std::move (picture);
    }

    writeSettingsForOpenedPicture (file);

    pictureFile = file;
    pictureProperties = info.isTiff ? juce::NamedValueSet() : info.properties;
    pictureResolutionX = resolutionX;
    pictureResolutionY = resolutionY;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (file.getFileName());

    // A batch has no undo and no crop: nothing would read the unedited copy.
    if (! batchRequested)
        writeOriginalPictureCopy();

    // An opened picture is first seen rendered: the render its set-up starts is waited for
    // before the view paints again, so the unedited colours never show in between.
    const bool renderWasRunning = renderThread != nullptr;
    setUpNewImage (false, std::move (working));
    if (! renderWasRunning)
        finishRunningRender();

    if (fitToWindowLater)
        startTimer (fitPictureTimerId, 1500);

    return true;
}

bool GenericAppComponent::holdsBack (const AskedOpen& open)
{
    // One asked for after it waits already: only the last asked is carried out.
    if (waitingOpen.has_value() && waitingOpen->number > open.number)
        return true;

    // Free, and none asked before it waits for its turn.
    if (! opensWait() && ! waitingOpen.has_value())
        return false;

    waitingOpen = open;
    return true;
}

void GenericAppComponent::openWaitEnded()
{
    --openWaits;
    if (opensWait() || ! waitingOpen.has_value())
        return;

    // Posted: whatever the holder's caller does after it comes first.
    juce::Component::SafePointer<GenericAppComponent> self (this);
    juce::MessageManager::callAsync ([self]
                                     {
                                         if (self != nullptr)
                                             self->openWaitingFile(); });
}

void GenericAppComponent::openWaitingFile()
{
    if (! waitingOpen.has_value())
        return;

    // Asked again as any open is: a save begun since the post keeps it waiting, and its
    // end posts it again.
    const auto open = *std::exchange (waitingOpen, std::nullopt);
    if (open.project)
        openProject (open.file);
    else
        openFile (open.file, open.fitToWindowLater);
}

void GenericAppComponent::writeOriginalPictureCopy()
{
    juce::Component::SafePointer<GenericAppComponent> self (this);
    const auto name = pictureFile.getFileName();
    const auto file = getOriginalPictureFile();

    originalPictureCopy->write (*fullPicture, file, [self, name, file]
                                { juce::MessageManager::callAsync ([self, name, file]
                                                                   {
                                                                       if (self != nullptr)
                                                                           self->showFailure ("Open Image", "The unedited copy of \"" + name + "\" could not be written to \"" + file.getFullPathName() + "\"; it is kept in memory for the crop instead."); }); });
}

void GenericAppComponent::writeSettingsForOpenedPicture (const juce::File& file)
{
    if (settings == nullptr)
        return;

    using namespace corvane::settings;
    imagePath.write (*settings, file.getFullPathName());
    freshProject.write (*settings, true);
    settings->setValue (freshProjectUndoCount.name, juce::String());
    needsToLoadImagePath.write (*settings, juce::String());
}

//==============================================================================
corvane::Retained<SxImageRgbaBytes> GenericAppComponent::makeWorkingPicture (const SxImageRgbaBytes& full) const
{
    try
    {
        const auto bounds = getWorkingPictureBounds();
        const SxPixelRect box { bounds.getX(), bounds.getY(), bounds.getRight(), bounds.getBottom() };
        corvane::Retained<SxImageRgbaBytes> working (corvane::createWorkingPicture (full, box, usesBoxAverageForWorkingPicture() ? 3 : 1));

        if (working != nullptr && sharpensWorkingPicture())
            sharpenWorkingPicture (*working);

        return working;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

bool GenericAppComponent::setUpNewImage (bool resetToDefaults, corvane::Retained<SxImageRgbaBytes> working)
{
    if (fullPicture == nullptr || layerManager == nullptr)
        return false;

    if (working == nullptr)
        working = makeWorkingPicture (*fullPicture);

    if (working == nullptr)
    {
        showFailure ("Open Image", corvane::describeMemoryRanOut (pictureFile.getFileName(), fullPicture->getWidth(), fullPicture->getHeight(), "opened", pictureRoad()));
        return false;
    }

    // Previews of the last picture are no use for the new one.
    renderPresetPreviewsAnew();

    if (resetToDefaults && settings != nullptr)
        corvane::settings::freshProject.write (*settings, true);

    fitHostSelectionTo (*working);

    if (isMultiLayerMode())
        setUpLayersForNewImage (std::move (working));
    else
        setUpEffectForNewImage (std::move (working), resetToDefaults);

    if (! hasPicture)
    {
        refreshControls();
        hasPicture = true;
    }

    if (settings != nullptr && corvane::settings::currentSaveCount.read (*settings) > 5)
        checkNotifications();

    refreshLayerPanel();
    return true;
}

void GenericAppComponent::setUpEffectForNewImage (corvane::Retained<SxImageRgbaBytes> working, bool resetToDefaults)
{
    {
        // No pass may see the picture layer between the two pictures.
        const auto stackLock = layerManager->lockStack();

        auto* pictureLayer = getPictureLayer();
        if (pictureLayer == nullptr)
        {
            auto layer = std::make_unique<StaticImageLayer>();
            pictureLayer = layer.get();
            layerManager->appendLayer (layer.release());
        }

        pictureLayer->setPicture (working.get());
        std::swap (workingPicture, working);

        for (auto& app : apps)
        {
            for (auto* effectLayer : app.effects)
            {
                effectLayer->setLayerCallback (this);
                effectLayer->imageChanged (workingPicture.get(), resetToDefaults);
            }
        }
    }

    if (auto* effectLayer = getEffectLayer())
        effectLayer->setNeedsRender (true);
    else
        showEffectControls (0, false);

    setDocumentImage (workingPicture.get());
    if (document != nullptr)
        document->fitInWindow (false);

    undoHistory.reset();
    pendingUndoState.reset();
    layerSettingsChanged();
    requestRender();
}

void GenericAppComponent::setUpLayersForNewImage (corvane::Retained<SxImageRgbaBytes> working)
{
    activateTool (nullptr);
    {
        // The old layers' pages and tools go first, then the layers themselves; no
        // pass may run meanwhile.
        const auto stackLock = layerManager->lockStack();
        releaseLayerControls();
        if (subToolInside != nullptr)
            subToolInside->deleteAllChildren();

        clearLayerStack (true);
        std::swap (workingPicture, working);
        startStackWithWorkingPicture (false);
    }

    setDocumentImage (workingPicture.get());
    if (document != nullptr)
        document->fitInWindow (false);

    // The stored start-up stack, else the app's first effect.
    SxPropertySet stored;
    if (settings != nullptr && canSaveLayersAsDefaults())
        if (const auto xml = corvane::parseUntrustedXml (corvane::settings::startupLayerSettings.read (*settings)))
            stored.fromXml (xml.get());

    if (stored.getAllProperties().size() > 0)
    {
        layerManager->loadDocument (stored, this, {}, false);
        refreshLayerPanel();
        if (auto* selected = layerManager->getSelectedLayer(); selected != nullptr && selected != getPictureLayer())
            layerSelected (selected);
        layerManager->invalidateAll();
        requestRender();
    }
    else
    {
        showFirstEffect();
    }

    undoHistory.reset();
    pendingUndoState.reset();
    layerSettingsChanged();
}

void GenericAppComponent::sharpenWorkingPicture (SxImageRgbaBytes& picture) const
{
    corvane::sharpenGaussian (&picture, &picture, workingSharpenSigma, workingSharpenAmount);
}

void GenericAppComponent::showFirstEffect()
{
    showEffectControls (0, false);
    requestRender();
}

//==============================================================================
int GenericAppComponent::pickRandomEffectIndex()
{
    const auto count = juce::isPositiveAndBelow (currentApp, (int) apps.size()) ? (int) apps[(size_t) currentApp].effects.size() : 0;
    // The guarded generator: the render thread draws from the random sources too.
    return count > 0 ? juce::jlimit (0, count - 1, (int) (corvane::sharedRandomFloat() * (float) count)) : 0;
}

void GenericAppComponent::selectRandomEffect()
{
    if (isMultiLayerMode())
        applyEffectPresetsFolder();
    else
        showRandomEffectRandomized();
}

void GenericAppComponent::showRandomEffectRandomized()
{
    showEffectControls (pickRandomEffectIndex(), false);
    layerManager->randomizeAllLayers();
    layerManager->invalidateAll();
    requestRender();
    layerSettingsChanged();
    startTimer (presetPreviewsTimerId, 2000);
}
