#include "GenericAppComponent.h"
#include "app/PresetThumbnailThread.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "framework_changes/SettingsFile.h"
#include "image/SxContainerFile.h"
#include "presets/PresetManager.h"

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

    auto* effectLayer = getEffectLayer();

    if (isRendering() || busy || effectLayer == nullptr)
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
