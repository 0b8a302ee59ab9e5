#include "GenericAppComponent.h"
#include "app/PresetThumbnailThread.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/LayerStoredSets.h"
#include "effects/RandomSources.h"
#include "effects/StaticImageLayer.h"
#include "framework_changes/SettingsFile.h"
#include "image/SafeXml.h"
#include "image/SxContainerFile.h"
#include "image/SxContentPack.h"
#include "platform/PlatformFolders.h"
#include "presets/PresetCategories.h"
#include "presets/PresetManager.h"
#include "widgets/SxAlertComponent.h"

namespace
{
// The keys of one stored layer: the word, the entry number and, for sub-layers,
// "Sub" and the sub-layer's number.
const char* const storedLayerWords[] = { "SubLayerEffectDictionary", "SubLayerClassName", "SubLayerCount", "EffectDictionary", "ClassName" };

// The stored layers of a document set (entries 1 .. "LayerCount") renumbered as the
// entries 0 .. n - 1 of a layer preset, which the stack adds on top of its layers.
SxPropertySet documentLayersAsPreset (SxPropertySet document)
{
    SxPropertySet preset;
    const int count = corvane::readStoredCount (document, "LayerCount");
    preset.setInt ("LayerCount", count);

    const auto& properties = document.getAllProperties();
    for (int i = 0; i < properties.size(); ++i)
    {
        const auto key = properties.getAllKeys()[i];
        for (const auto* word : storedLayerWords)
        {
            if (! key.startsWith (word))
                continue;

            const auto rest = key.substring ((int) std::strlen (word));
            const auto number = rest.initialSectionContainingOnly ("0123456789");
            const int entry = number.getIntValue();
            if (number.isNotEmpty() && entry >= 1 && entry <= count)
                preset.setString (word + juce::String (entry - 1) + rest.substring (number.length()), properties.getAllValues()[i]);
            break;
        }
    }

    // Snapshots keep the settings as nested sets; a preset reads XML text.
    for (int entry = 1; entry <= count; ++entry)
    {
        const auto name = "EffectDictionary" + juce::String (entry);
        auto nested = document.getChildSet (name);
        if (nested.getAllProperties().size() > 0)
            corvane::writeNestedSetAsXmlText (nested, preset, "EffectDictionary" + juce::String (entry - 1));
    }

    return preset;
}

// One effect's own settings as a one-layer preset of that class.
SxPropertySet effectSettingsAsPreset (const SxPropertySet& settings, const juce::String& className)
{
    SxPropertySet preset;
    preset.setInt ("LayerCount", 1);
    preset.setString ("ClassName0", className);
    corvane::writeNestedSetAsXmlText (settings, preset, "EffectDictionary0");
    return preset;
}

// The whole text of a preset file read as text, with the container reader's limits.
bool readPresetText (const juce::File& file, SxPropertySet& set, juce::StringArray& lines)
{
    juce::FileInputStream in (file);
    return in.openedOk() && corvane::container::readTextForm (in, set, lines);
}
} // namespace

SxPropertySet GenericAppComponent::loadPropertySetFromXmlFile (const juce::File& file)
{
    SxPropertySet set;
    juce::StringArray lines;
    if (! readPresetText (file, set, lines))
        set.clear();
    return set;
}

juce::StringArray GenericAppComponent::loadPropertySetFromFile (const juce::File& file)
{
    SxPropertySet set;
    juce::StringArray lines;
    if (readPresetText (file, set, lines))
        lines.clear();
    return lines;
}

bool GenericAppComponent::presetChosen (const juce::File& preset)
{
    stopTimer (switchEffectTimerId);
    stopTimer (applyPresetTimerId);

    // A choice made while a render runs is dropped.
    if (isRendering() || busy)
        return false;

    presetFile = preset;
    const auto sizeKb = preset.getSize() / 1024;

    if (getSourceImage() == nullptr)
        return false;

    if (! isMultiLayerMode() && sizeKb < synchronousPresetLimitKb)
    {
        timerCallback (applyPresetTimerId);
        return true;
    }

    // A large preset waits, so the interface can show its state first.
    if (shouldShowBusyOverlay())
        showActivityOverlay ("Loading Preset", true, true);

    startTimer (applyPresetTimerId, 100);
    return true;
}

void GenericAppComponent::applyChosenPreset()
{
    stopTimer (applyPresetTimerId);
    stopTimer (switchEffectTimerId);

    if (isRendering() || busy)
        return;

    if (isMultiLayerMode())
    {
        SxPropertySet set;
        juce::StringArray lines;
        corvane::container::readPresetFile (presetFile, set, lines);
        applyMultiLayerPreset (set, corvane::isLayerPresetFile (presetFile));
        return;
    }

    auto* effectLayer = getEffectLayer();
    if (effectLayer == nullptr)
        return;

    SxPropertySet set;
    juce::StringArray lines;

    // A set goes into the layer; plain text only makes it render again.
    if (corvane::container::readPresetFile (presetFile, set, lines))
        effectLayer->loadSettings (set, {});
    else if (! lines.isEmpty())
        effectLayer->invalidate();
    else
        return;

    effectLayer->setNeedsRender (true);
    layerSettingsChanged();
    requestRender();
}

void GenericAppComponent::applyMultiLayerPreset (const SxPropertySet& chosen, bool layerPreset)
{
    SxPropertySet set (chosen);

    // Nothing renders when the preset changes nothing: the "Loading Preset" card goes.
    if (layerManager == nullptr || workingPicture == nullptr || set.getAllProperties().size() == 0)
    {
        hideActivityOverlay();
        return;
    }

    SxPropertySet preset = layerPreset ? set : documentLayersAsPreset (set);

    // An effect's own settings (no stack in them) become a layer of the effect being
    // edited, or of the app's first effect.
    if (! layerPreset && ! set.getAllProperties().containsKey ("LayerCount"))
    {
        auto* model = layerManager->getSelectedLayers().size() == 1 ? layerManager->getSelectedLayer() : nullptr;
        if (model == nullptr || model == getPictureLayer())
            if (const auto* app = getCurrentApp(); app != nullptr && ! app->effects.empty())
                model = app->effects.front();

        if (model == nullptr)
        {
            hideActivityOverlay();
            return;
        }

        preset = effectSettingsAsPreset (set, model->getClassName());
    }

    const int adding = corvane::readStoredCount (preset, "LayerCount");
    const int kept = layerPreset ? 0 : layerManager->getNumLayers() - 1;
    const int limit = getMaxLayerCount();
    if (adding == 0 || (limit >= 0 && kept + adding > limit))
    {
        hideActivityOverlay();
        if (adding > 0)
            showTooManyLayersAlert();
        return;
    }

    activateTool (nullptr);
    {
        // The pages and tools of the layers being replaced go before their layers.
        const auto stackLock = layerManager->lockStack();
        releaseLayerControls();
        if (layerPreset)
            clearLayerStack (false);
    }

    // Counted above: the stack takes the preset's layers (and starts their render).
    if (! layerManager->loadPreset (preset, this))
    {
        hideActivityOverlay();
        showTooManyLayersAlert();
        return;
    }

    refreshLayerPanel();
    if (auto* selected = layerManager->getSelectedLayer(); selected != nullptr && selected != getPictureLayer())
        layerSelected (selected);

    layerSettingsChanged();
    requestRender();
}

void GenericAppComponent::showTooManyLayersAlert()
{
    // Without a window nobody could close the alert.
    if (getPeer() == nullptr || batchRequested)
        return;

    new SxAlertComponent (tooManyLayersAlertName, "Too Many Layers", "Cannot add this as it will exceed the maximum number of layers.", nullptr);
}

void GenericAppComponent::applyEffectPresetsFolder()
{
    const auto packs = getPresetPackNames();
    if (packs.isEmpty())
        return;

    const auto pick = [] (int count)
    { return juce::jlimit (0, count - 1, (int) (corvane::sharedRandomFloat() * (float) count)); };

    const auto pack = packs[pick (packs.size())];
    juce::StringArray presets;
    for (const auto& name : SxContentPack::getItemNames (pack, true))
        if (name.endsWithIgnoreCase (".pre"))
            presets.add (name);

    if (presets.isEmpty())
        return;

    const auto item = presets[pick (presets.size())];
    juce::MemoryBlock bytes;
    if (! SxContentPack::readItem (pack, item, bytes))
        return;

    // With categories the panel shows the pack's category.
    if (auto* categories = dynamic_cast<PresetManagerCategory*> (getPresetPanel()))
        categories->selectCategoryByName (pack);

    // Only the name: the file itself is not read.
    presetFile = corvane::platform::getProductFolder (getProductName()).getChildFile ("EffectPresets").getChildFile (corvane::ContentPack::getShortName (item) + ".pre");

    stopTimer (switchEffectTimerId);
    stopTimer (applyPresetTimerId);
    if (isRendering() || busy)
        return;

    SxPropertySet set;
    corvane::container::readPresetBlock (bytes.getData(), bytes.getSize(), set);
    applyMultiLayerPreset (set, false);
}

void GenericAppComponent::saveStartupLayerSettings()
{
    if (settings == nullptr || layerManager == nullptr)
        return;

    // The thumbnail thread must not render from layers being saved.
    stopPresetPreviews();

    // Every layer, in the document form that a new picture's stack is loaded from
    // (the preset form would hold only the selected layers, numbered differently).
    SxPropertySet set;
    if (isMultiLayerMode())
        layerManager->saveDocument (set, {});
    else if (auto* effectLayer = getEffectLayer())
        effectLayer->saveSettings (set, {});

    if (auto xml = set.toXml())
    {
        xml->setTagName (corvane::settings::startupLayerSettings.name);
        corvane::settings::startupLayerSettings.write (*settings, corvane::xmlOneLineText (*xml));
    }
    settings->saveIfNeeded();

    startTimer (defaultSettingsMessageTimerId, 200);
}

void GenericAppComponent::startPresetPreviews()
{
    stopPresetPreviews();

    auto* panel = getPresetPanel();
    auto* strip = panel != nullptr ? panel->getStrip() : nullptr;
    auto* effectLayer = getEffectLayer();

    // Several layers: the thumbnails start from the app's first effect while the stack
    // holds none.
    if (effectLayer == nullptr && isMultiLayerMode())
        if (const auto effects = getCurrentAppEffects(); ! effects.empty())
            effectLayer = effects.front();

    if (strip == nullptr || effectLayer == nullptr || workingPicture == nullptr)
        return;

    // The thread gets copies of everything it reads, taken here on the message thread.
    corvane::PresetThumbnailJob job;
    job.presetFiles = strip->collectPresetFiles();
    job.renderedPaths = strip->getRenderedPreviewPaths();
    job.effect = effectLayer->createInstance();
    job.picture = corvane::retainShared (workingPicture.get());
    job.multiLayer = isMultiLayerMode();

    previewThread = std::make_unique<RenderPresetImagePreviewsThread> (std::move (job), strip);
    previewThread->startThread();
}

void GenericAppComponent::stopPresetPreviews()
{
    // Waits without a limit for the preset being rendered; queued thumbnails are dropped.
    previewThread.reset();
}

void GenericAppComponent::presetDeleted (const juce::File&)
{
    // The browser deleted the files; the thumbnails must be rendered again.
    stopPresetPreviews();
    startTimer (presetPreviewsTimerId, 1000);
}

void GenericAppComponent::effectTileChosen (int effectIndex)
{
    // The thumbnail thread must not render from a layer that is being replaced.
    stopPresetPreviews();
    showEffectControls (effectIndex, true);
    layerSettingsChanged();
    startTimer (presetPreviewsTimerId, 2000);
}

void GenericAppComponent::randomizeEffect()
{
    Layer* target = getEffectLayer();

    // With several layers only a single selected one is randomised.
    if (isMultiLayerMode())
    {
        const auto selected = layerManager != nullptr ? layerManager->getSelectedLayers() : std::vector<Layer*>();
        target = selected.size() == 1 ? selected.front() : nullptr;
    }

    if (target != nullptr)
    {
        target->randomizeParameters();
        layerManager->invalidateFrom (target, true);
    }

    layerSettingsChanged();
}

std::vector<juce::Image> GenericAppComponent::getAppIcons()
{
    std::vector<juce::Image> icons;
    for (const auto& app : apps)
        icons.push_back (app.icon);
    return icons;
}

std::vector<juce::String> GenericAppComponent::getAppNames()
{
    std::vector<juce::String> names;
    for (const auto& app : apps)
        names.push_back (app.name);
    return names;
}

void GenericAppComponent::selectApp (int index, bool a, bool b)
{
    if (index == currentApp || apps.empty())
        return;

    currentApp = juce::jlimit (0, (int) apps.size() - 1, index);

    if (settings != nullptr)
        corvane::settings::lastCategory.write (*settings, currentApp);

    if (auto* panel = getPresetPanel())
    {
        panel->setAppTitle (apps[(size_t) currentApp].name);
        panel->buildEffectTiles();
    }

    // Callers pass false: the new app's first effect.
    showEffectControls (a ? 1 : 0, b);
}

void GenericAppComponent::selectAppByName (const juce::String& name, bool a, bool b)
{
    int index = 0;

    for (size_t i = 0; i < apps.size(); ++i)
    {
        if (apps[i].name == name)
        {
            index = (int) i;
            break;
        }
    }

    selectApp (index, a, b);
}

void GenericAppComponent::categoryChosen()
{
    stopPresetPreviews();
    startTimer (presetPreviewsTimerId, 500);
}

std::vector<Layer*> GenericAppComponent::getCurrentAppEffects()
{
    if (! juce::isPositiveAndBelow (currentApp, (int) apps.size()))
        return {};

    return apps[(size_t) currentApp].effects;
}

PresetManager* GenericAppComponent::getPresetPanel() const
{
    return dynamic_cast<PresetManager*> (findChildWithID ("presetControlComponent"));
}

bool GenericAppComponent::isPresetPanelOpen() const
{
    auto* panel = getPresetPanel();
    return panel != nullptr && panel->getY() < getHeight();
}

void GenericAppComponent::resumeWaitingPresetPreviews()
{
    // What timer 3005 waits for may have come: it looks again after its usual 100 ms.
    if (presetPreviewsWaiting && ! isTimerRunning (presetPreviewsTimerId))
        startTimer (presetPreviewsTimerId, 100);
}

void GenericAppComponent::renderPresetPreviewsAnew()
{
    if (auto* panel = getPresetPanel())
        panel->clearRenderedPreviews();

    startTimer (presetPreviewsTimerId, 100);
}

void GenericAppComponent::childBoundsChanged (juce::Component* child)
{
    if (presetPreviewsWaiting && child != nullptr && child == getPresetPanel() && isPresetPanelOpen())
        resumeWaitingPresetPreviews();
}

void GenericAppComponent::randomEffectTimerFired()
{
    stopTimer (randomEffectTimerId);

    if (layerManager != nullptr)
        showRandomEffectRandomized();
}

void GenericAppComponent::switchEffectTimerFired()
{
    stopTimer (applyPresetTimerId);
    stopTimer (switchEffectTimerId);

    if (isRendering() || busy)
        return;

    showEffectControls (queuedEffectIndex, true);
    layerSettingsChanged();
    startTimer (presetPreviewsTimerId, 2000);
}
