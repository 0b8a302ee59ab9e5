// Projects: the unedited picture, its resolution, the layers' settings and the colour
// history in one container file, saved behind the activity card and opened again.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/OriginalPictureFile.h"
#include "app/ThreadedActivityWindow.h"
#include "app/WorkingPicture.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/LayerStoredSets.h"
#include "effects/StaticImageLayer.h"
#include "framework_changes/FileDialogs.h"
#include "framework_changes/ImageFormats.h"
#include "framework_changes/SettingsFile.h"
#include "image/SxContainerFile.h"
#include "platform/FileMoves.h"
#include "widgets/SxLabel.h"
#include "widgets/SxTabs.h"

#include <utility>

namespace
{
constexpr const char* pictureKeyPrefix = "ORIG_IMAGE";

class SaveProjectActivityWindow : public ThreadedActivityWindow
{
public:
    SaveProjectActivityWindow (GenericAppComponent& o, const juce::File& target)
        : ThreadedActivityWindow (o, "Saving Project..."), targetFile (target)
    {
    }

    void work() override { written = owner.writeProjectFile (targetFile); }

    bool written = false;

private:
    const juce::File targetFile;
};
} // namespace

//==============================================================================
void GenericAppComponent::writeDocumentInfo (SxPropertySet& set) const
{
    if (fullPicture != nullptr)
        fullPicture->saveToPropertySet (set, pictureKeyPrefix, false);

    set.setValue ("doc_WidthDPI", (double) pictureResolutionX);
    set.setValue ("doc_HeightDPI", (double) pictureResolutionY);
}

bool GenericAppComponent::readDocumentInfo (const SxPropertySet& set, ProjectDocument& info)
{
    // The project's picture is rendered like an opened one: its render must fit too.
    const corvane::ScopedPictureOpening opening;
    info.picture.reset (SxImageRgbaBytes::createFromPropertySet (set, pictureKeyPrefix, false));
    info.resolutionX = (float) set.getDoubleValue ("doc_WidthDPI", 72.0);
    info.resolutionY = (float) set.getDoubleValue ("doc_HeightDPI", 72.0);
    return info.picture != nullptr && ! info.picture->isEmpty();
}

bool GenericAppComponent::writeProjectFile (const juce::File& target)
{
    if (layerManager == nullptr || fullPicture == nullptr)
        return false;

    SxPropertySet set;
    layerManager->saveDocument (set, {});
    writeToPropertySet (set);
    writeDocumentInfo (set);

    corvane::Retained<SxImageRgbaBytes> thumbnail;
    {
        // The stack's result is only ours while no other pass can reuse its buffer.
        const auto stackLock = layerManager->lockStack();
        thumbnail = corvane::container::makeThumbnail (layerManager->render (nullptr, false, false));
    }

    return thumbnail != nullptr && corvane::container::writeContainerFile (target, set, thumbnail.get());
}

//==============================================================================
juce::File GenericAppComponent::chooseProjectSaveFile (const juce::File& suggested)
{
    return corvane::showFileDialog ("Save Project Location", suggested, "*." + getProjectFileExtension() + ";", true, true);
}

juce::File GenericAppComponent::chooseProjectToOpen()
{
    return corvane::showFileDialog ("Image Selection", juce::File(), "*" + getProjectFileExtension() + ";", false, false);
}

void GenericAppComponentLayers::chooseAndOpenProject()
{
    const auto file = chooseProjectToOpen();
    if (file != juce::File())
        openProject (file);
}

corvane::platform::Answer GenericAppComponent::askToSaveChanges()
{
    return corvane::platform::askYesNoCancel ("Save Image?", "You have unsaved changes. Would you like to save?", corvane::platform::MessageIcon::none);
}

bool GenericAppComponent::runProjectSave (const juce::File& target)
{
    // The worker renders the thumbnail through the stack.
    finishRunningRender();

    SaveProjectActivityWindow activity (*this, target);
    activity.runThread (juce::Thread::Priority::normal);

    if (! activity.written)
        showFailure ("Save Project", "The project could not be saved as \"" + target.getFullPathName() + "\"" + (activity.ranOutOfMemory() ? juce::String (": this computer's memory ran out.") : juce::String (".")));

    return activity.written;
}

void GenericAppComponent::projectSaved (bool openPending)
{
    if (settings != nullptr)
    {
        settings->setValue (corvane::settings::freshProjectUndoCount.name, juce::String());
        corvane::settings::freshProject.write (*settings, true);
        settings->save();
    }

    if (openPending)
        openPendingFile();
}

void GenericAppComponent::openPendingFile()
{
    if (settings == nullptr)
        return;

    const auto pending = corvane::settings::needsToLoadImagePath.read (*settings);
    corvane::settings::needsToLoadImagePath.write (*settings, juce::String());

    if (pending.isEmpty())
        return;

    if (pending == "newProject")
    {
        startNewProject (false);
        return;
    }

    const juce::File file (pending);
    if (! file.existsAsFile())
        return;

    // The open that waited for this save; one asked for meanwhile comes instead.
    const AskedOpen open { file, pending.endsWithIgnoreCase (getProjectFileExtension()), false, pendingOpenNumber };
    if (holdsBack (open))
        return;

    if (open.project)
        openProject (file);
    else
        openFile (file, false);
}

void GenericAppComponent::saveChosenProject()
{
    const OpensWait saving (*this);
    projectSaveChosen = false;
    const bool openPending = std::exchange (openAfterProjectSave, false);

    if (runProjectSave (projectSaveTarget))
    {
        projectSaved (openPending);
    }
    else if (settings != nullptr)
    {
        // The open waited for a save that did not happen: the changes would be lost.
        corvane::settings::needsToLoadImagePath.write (*settings, juce::String());
    }
}

//==============================================================================
void GenericAppComponentLayers::saveProject()
{
    saveProjectThenOpen (false);
}

void GenericAppComponentLayers::saveProjectThenOpen (bool openPending)
{
    if (settings == nullptr || layerManager == nullptr)
        return;

    // Under way from the chooser on; a chosen file's write, by timer 303, ends it.
    const OpensWait saving (*this);
    const auto extension = "." + getProjectFileExtension();
    const juce::File current (corvane::settings::imagePath.read (*settings));

    // The last opened file is a project: written over it, without a chooser.
    if (current.getFileExtension() == extension)
    {
        if (runProjectSave (current))
            projectSaved (false);
        return;
    }

    const auto suggested = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("project" + extension);
    auto result = chooseProjectSaveFile (suggested);

    if (result == juce::File())
    {
        // Nothing saved: the work stays unsaved and nothing is opened over it.
        corvane::settings::needsToLoadImagePath.write (*settings, juce::String());
        return;
    }

    if (result.getFileExtension().isEmpty())
        result = juce::File (result.getFullPathName() + extension);
    else if (result.getFileExtension() != extension)
        result = result.withFileExtension (extension);

    projectSaveTarget = result;
    openAfterProjectSave = openPending;
    projectSaveChosen = true;
    startTimer (projectSaveTimerId, 75);
}

//==============================================================================
bool GenericAppComponent::saveChangesBeforeOpening (const AskedOpen& open)
{
    // The question and the save it leads to belong to this open.
    const OpensWait asking (*this);
    const auto answer = askToSaveChanges();

    if (answer == corvane::platform::Answer::cancel)
        return false;

    if (answer == corvane::platform::Answer::yes)
    {
        const juce::File last (corvane::settings::imagePath.read (*settings));

        if (last.getFileExtension() != "." + getProjectFileExtension())
        {
            // The chooser's save runs later: the file opens once it has worked, never before.
            corvane::settings::needsToLoadImagePath.write (*settings, open.file.getFullPathName());
            pendingOpenNumber = open.number;
            settings->save();
            saveProjectThenOpen (true);
            return false;
        }

        saveProjectThenOpen (false);

        // A failed save keeps the changes and the picture.
        return corvane::settings::freshProject.read (*settings);
    }

    return true;
}

void GenericAppComponent::openProject (const juce::File& file)
{
    if (layerManager == nullptr)
        return;

    const auto open = askOpen (file, true, false);
    if (holdsBack (open))
        return;

    // An open asked for under the question or its save comes instead of this one.
    if (settings != nullptr && ! corvane::settings::freshProject.read (*settings) && (! saveChangesBeforeOpening (open) || holdsBack (open)))
        return;

    // Everything is read and checked before anything current is let go.
    corvane::container::ProjectContents contents;
    ProjectDocument info;
    info.resolutionX = pictureResolutionX;
    info.resolutionY = pictureResolutionY;

    // Only a regular file: reading a pipe or a device would hold the window.
    bool usable = corvane::platform::isRegularFile (file) && corvane::container::readProjectFile (file, contents);
    if (usable && contents.oldFormPicture != nullptr)
        info.picture = std::move (contents.oldFormPicture);
    else if (usable)
        usable = readDocumentInfo (contents.set, info);

    corvane::Retained<SxImageRgbaBytes> working;
    if (usable)
    {
        const auto bounds = getWorkingPictureBounds();
        const SxPixelRect box { bounds.getX(), bounds.getY(), bounds.getRight(), bounds.getBottom() };
        working.reset (corvane::createWorkingPicture (*info.picture, box, usesBoxAverageForWorkingPicture() ? 3 : 1));
    }

    if (! usable || working == nullptr)
    {
        showFailure ("Open Project", "\"" + file.getFileName() + "\" could not be opened as a project.");
        return;
    }

    if (settings != nullptr)
    {
        corvane::settings::imagePath.write (*settings, file.getFullPathName());
        settings->save();
    }

    stopPresetPreviews();
    finishRunningRender();

    for (auto& edge : cropFrame)
        edge = 0.0f;
    cropAspectMode = 0;

    pictureProperties.clear();
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (pictureFile.getFileName());

    fitHostSelectionTo (*working);

    {
        // No pass may see the stack between the old pictures and the new ones.
        const auto stackLock = layerManager->lockStack();

        // The panel must not keep pointing at a layer that is about to go.
        detachTabPages();
        if (mainTabController != nullptr)
            mainTabController->layer = nullptr;

        for (int i = 1; i < layerManager->getNumLayers(); ++i)
            if (auto* layer = layerManager->getLayer (i))
                layer->releaseUI();

        clearLayerStack (true);

        fullPicture = std::move (info.picture);
        workingPicture = std::move (working);
        pictureResolutionX = info.resolutionX;
        pictureResolutionY = info.resolutionY;

        startStackWithWorkingPicture (true);
    }

    renderedPicture = nullptr;
    if (! batchRequested)
        writeOriginalPictureCopy();

    projectPictureHook();

    setDocumentImage (workingPicture.get());
    if (document != nullptr)
        document->fitInWindow (false);
    // The thumbnails show the project's picture, as the view does.
    renderPresetPreviewsAnew();
    undoHistory.reset();
    pendingUndoState.reset();

    if (! hasPicture)
    {
        refreshControls();
        hasPicture = true;
    }

    activateTool (nullptr);

    auto& set = contents.set;
    const bool hasSettings = set.getAllProperties().size() > 0;

    if (hasSettings && isMultiLayerMode())
    {
        layerManager->loadDocument (set, this, {}, true);
        refreshLayerPanel();
        if (auto* selected = layerManager->getSelectedLayer(); selected != nullptr && selected != getPictureLayer())
            layerSelected (selected);
    }
    else
    {
        // One effect at a time: the project's effect is the app list's effect of that
        // class, which takes the stored settings.
        const auto className = set.getValue ("ClassName1", {});
        Layer* stored = nullptr;
        int effectIndex = 0;

        for (size_t a = 0; a < apps.size() && stored == nullptr; ++a)
        {
            for (size_t e = 0; e < apps[a].effects.size() && stored == nullptr; ++e)
            {
                if (className.isNotEmpty() && apps[a].effects[e]->getClassName() == className)
                {
                    stored = apps[a].effects[e];
                    currentApp = (int) a;
                    effectIndex = (int) e;
                }
            }
        }

        if (stored != nullptr)
            stored->loadSettings (corvane::readNestedSetFromXmlText (set, "EffectDictionary1"), {});

        // Without a stored effect of this app the first one is shown.
        showEffectControls (effectIndex, false);
    }

    if (hasSettings)
        readFromPropertySet (set);

    layerSettingsChanged();
    requestRender();
}

void GenericAppComponent::clearLayerStack (bool all)
{
    // The app list owns its effects: they leave the stack without being deleted.
    for (auto& app : apps)
        for (auto* effectLayer : app.effects)
            if (layerManager->findLayer (effectLayer) < layerManager->getNumLayers())
                layerManager->detachLayer (effectLayer);

    layerManager->clearLayers (all, true);
}

void GenericAppComponent::releaseLayerControls()
{
    detachTabPages();
    for (int i = 1; i < layerManager->getNumLayers(); ++i)
        if (auto* layer = layerManager->getLayer (i))
            layer->releaseUI();
}

void GenericAppComponent::startStackWithWorkingPicture (bool tellEffects)
{
    auto pictureLayer = std::make_unique<StaticImageLayer>();
    pictureLayer->setPicture (workingPicture.get());
    layerManager->appendLayer (pictureLayer.release());

    for (auto& app : apps)
    {
        for (auto* effectLayer : app.effects)
        {
            effectLayer->setLayerCallback (this);
            if (tellEffects)
                effectLayer->imageChanged (workingPicture.get(), false);
        }
    }
}
