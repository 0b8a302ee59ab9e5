// Saving the current effect (or the selected layers) as a preset of the user's own,
// and writing the built-in presets again.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/ThreadedActivityWindow.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/SxTool.h"
#include "image/SxContainerFile.h"
#include "platform/FileMoves.h"
#include "platform/PlatformFolders.h"
#include "presets/PresetImageList.h"
#include "presets/PresetManager.h"
#include "widgets/SxNamingDialog.h"

namespace
{
// nameEntered() compares the dialog's own name with this text to tell a layer preset from an
// ordinary one, so the dialog must be created with this same constant.
constexpr const char* layerPresetDialogName = "PresetLayersSaveDialog";

juce::String presetExtension (bool layerPreset)
{
    return layerPreset ? ".prel" : ".pre";
}

// The multi-layer configuration writes on a worker behind the "Saving Preset..." card.
class SavePresetActivityWindow : public ThreadedActivityWindow
{
public:
    SavePresetActivityWindow (GenericAppComponent& o, const juce::String& name, bool layerPreset)
        : ThreadedActivityWindow (o, "Saving Preset..."), isLayerPreset (layerPreset), presetName (name)
    {
    }

    // Runs on the worker; nameEntered() reads the result only after runThread() has returned.
    void work() override { written = owner.writePresetFile (presetName, isLayerPreset); }

    // Stays false until the write has reported success, so a run that never gets that far counts
    // as a failed save.
    bool written = false;

private:
    const bool isLayerPreset;
    const juce::String presetName;
};
} // namespace

//==============================================================================
void GenericAppComponent::showSavePresetDialog()
{
    namingDialog = new SxNamingDialog ("PresetSaveDialog", this, "Save Preset");
}

void GenericAppComponent::saveSelectedLayersAsPreset()
{
    if (isMultiLayerMode())
        namingDialog = new SxNamingDialog (layerPresetDialogName, this, "Save selected Layer(s) as Preset");
}

bool GenericAppComponent::isUsablePresetName (const juce::String& name)
{
    return SxNamingDialog::isUsableName (name);
}

juce::File GenericAppComponent::getPresetSaveFolder() const
{
    // An empty File means there is nowhere to save, and callers test for it. The last line of this
    // method also relies on this check when it uses the effect layer outside multi-layer mode.
    if (! isMultiLayerMode() && getEffectLayer() == nullptr)
        return {};

    if (auto* panel = getPresetPanel())
        return juce::File (panel->getCurrentEffectPresetFolder());

    // Before the panel is built the folder comes from the same place.
    const auto root = corvane::platform::getProductFolder (getProductName()).getChildFile ("EffectPresets");
    // Stacks share the root folder, while a single effect keeps its presets in a subfolder with
    // its own name.
    return isMultiLayerMode() ? root : root.getChildFile (getEffectLayer()->getEffectName());
}

void GenericAppComponent::nameEntered (juce::String name, SxDialogPanelComponent* dialog)
{
    // Only the dialog opened last may answer; a late call from an earlier one is ignored.
    if (dialog == nullptr || dialog != namingDialog.getComponent())
        return;

    // Clearing this makes a second call for the same dialog fail the check above. The dialog
    // itself is still needed on the next line.
    namingDialog = nullptr;
    const bool layerPreset = dialog->getName() == layerPresetDialogName;

    const auto folder = getPresetSaveFolder();
    if (! isUsablePresetName (name) || folder == juce::File())
    {
        showFailure ("Save Preset", SxNamingDialog::describeUnusableName (name, "preset"));
        return;
    }

    // Both extensions are looked up because a save leaves just one of them. Saving "Glow" as a
    // layer preset while Glow.pre exists has to ask first, since writePresetFile() deletes
    // Glow.pre after writing Glow.prel.
    auto target = folder.getChildFile (name + ".pre");
    if (! target.exists())
        target = folder.getChildFile (name + ".prel");

    if (target.exists())
    {
        beforeNativeQuestion();
        const bool replace = confirmReplacePreset (name);
        afterNativeQuestion();

        if (! replace)
        {
            startTimer (layerPreset ? layerPresetDialogTimerId : savePresetDialogTimerId, 400);
            return;
        }
    }

    // Neither the thumbnail thread nor a preview render may use the stack meanwhile.
    stopPresetPreviews();
    finishRunningRender();

    // Used for reporting only: writePresetFile() builds the same path again from the name and the
    // flag, so both places must keep the same naming rule.
    const auto written = folder.getChildFile (name + presetExtension (layerPreset));

    if (isMultiLayerMode())
    {
        SavePresetActivityWindow activity (*this, name, layerPreset);
        activity.runThread (juce::Thread::Priority::normal);
        presetWritten (written, activity.written);
    }
    else
    {
        presetWritten (written, writePresetFile (name, layerPreset));
    }
}

// Can run on the worker thread, so it shows no message and starts no timer; it returns false for
// every failure it detects and leaves the reporting to presetWritten().
bool GenericAppComponent::writePresetFile (const juce::String& name, bool layerPreset)
{
    if (layerManager == nullptr || ! isUsablePresetName (name))
        return false;

    const auto folder = getPresetSaveFolder();
    if (folder == juce::File())
        return false;

    const auto target = folder.getChildFile (name + presetExtension (layerPreset));
    // getChildFile() resolves ".." parts, so the finished path is checked once more to lie below
    // the preset folder.
    if (! target.isAChildOf (folder))
        return false;

    SxPropertySet set;
    // A .prel holds the stack's preset form. A .pre holds the whole stack in document form or one
    // effect's settings, which applyMultiLayerPreset() later tells apart by the "LayerCount" key.
    if (layerPreset)
        layerManager->savePreset (set);
    else if (isMultiLayerMode())
        layerManager->saveDocument (set, {});
    else if (auto* effectLayer = getEffectLayer())
        effectLayer->saveSettings (set, {});

    // Declared outside the try block so that the thumbnail outlives the stack lock, which is
    // released before the file is written.
    corvane::Retained<SxImageRgbaBytes> thumbnail;
    try
    {
        // The stack's result is only ours while no other pass can reuse its buffer.
        const auto stackLock = layerManager->lockStack();
        thumbnail = corvane::container::makeThumbnail (layerManager->render (nullptr, false, false));
    }
    catch (const std::bad_alloc&)
    {
        // Without memory for its thumbnail nothing is written.
        return false;
    }

    if (thumbnail == nullptr || ! corvane::container::writeContainerFile (target, set, thumbnail.get()))
        return false;

    // Only now: a failed write keeps whatever the user had under that name.
    folder.getChildFile (name + presetExtension (! layerPreset)).deleteFile();
    // Neither deletion changes the result, because the preset itself is already written.
    folder.getChildFile (name + ".jpg").deleteFile();
    return true;
}

void GenericAppComponent::presetWritten (const juce::File& preset, bool written)
{
    if (! written)
        showFailure ("Save Preset", "The preset \"" + preset.getFileNameWithoutExtension() + "\" could not be saved.");

    // The timers start after a failed write too, since nameEntered() has already stopped the
    // previews. The panel's rebuild is due well before the previews, which take their file list
    // from the panel's strip.
    startTimer (rebuildPresetPanelTimerId, 400);
    forgetPresetPreview (preset);
    startTimer (presetPreviewsTimerId, 2000);
}

// Must come before the previews restart, because startPresetPreviews() hands the thread the
// strip's list of previews already rendered.
void GenericAppComponent::forgetPresetPreview (const juce::File& preset)
{
    // The strip would otherwise keep showing the look the preset had before it was written again.
    if (auto* panel = getPresetPanel())
        if (auto* strip = panel->getStrip())
            strip->removeRenderedPreview (preset);
}

void GenericAppComponent::beforeNativeQuestion()
{
    if (document != nullptr)
        document->setMouseCursor (juce::MouseCursor::NormalCursor);
}

// Without an active tool the normal cursor set before the question stays.
void GenericAppComponent::afterNativeQuestion()
{
    if (activeTool != nullptr)
        activeTool->zoomChanged();
}

// Any answer other than OK counts as a refusal.
bool GenericAppComponent::confirmReplacePreset (const juce::String& name)
{
    return corvane::platform::askOkCancel ("Replace Preset?",
                                           "You already have a preset named \"" + name + "\". Would you like to replace it?",
                                           corvane::platform::MessageIcon::none)
           == corvane::platform::Answer::ok;
}

//==============================================================================
bool GenericAppComponent::rebuildFactoryPresets()
{
    bool allInstalled = true;

    if (isMultiLayerMode())
    {
        multiLayerPresetHook (true);
    }
    else
    {
        // The install call stands left of the &&, so one effect's failure is remembered without
        // skipping the effects after it.
        for (auto& app : apps)
            for (auto* effectLayer : app.effects)
                allInstalled = effectLayer->installFactoryPresets() && allInstalled;
    }

    if (auto* panel = getPresetPanel())
        panel->buildPanel();

    if (! allInstalled)
        presetsNotInstalled();

    return allInstalled;
}

// Empties the product's folder but keeps the folder itself. False means either that the folder was
// refused and nothing was touched, or that at least one item could not be deleted.
bool GenericAppComponent::clearUserDataFolder()
{
    const auto product = getProductName();
    const auto appData = corvane::platform::getUserApplicationDataFolder();
    const auto folder = corvane::platform::getProductFolder (product);

    // An empty or odd name would make the folder the application-data folder itself
    // or one outside it.
    if (product.trim().isEmpty() || ! isUsablePresetName (product) || folder.getParentDirectory() != appData || ! corvane::platform::isFolder (folder))
        return false;

    bool cleared = true;
    // Links are not followed, so files that a linked folder holds elsewhere stay. A failed
    // deletion does not stop the loop.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*", juce::File::FollowSymlinks::no))
        cleared = file.deleteFile() && cleared;

    // Only the top level is listed, because deleting a folder takes its subfolders along. Hidden
    // files inside these folders go too, while those directly in the product's folder remain.
    for (const auto& child : folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::no))
        cleared = child.deleteRecursively (false) && cleared;

    return cleared;
}
