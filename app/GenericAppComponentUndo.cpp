// Undo states: the current effect's settings with its name (or the whole stack in
// multi-layer mode), recorded after every finished change.

#include "GenericAppComponent.h"

#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "framework_changes/SettingsFile.h"

namespace
{
// Snapshots keep layer sets nested rather than as XML text.
constexpr LayerSettingsOptions undoOptions { true, false, false };
} // namespace

void GenericAppComponent::layerSettingsChanged()
{
    if (workingPicture == nullptr || layerManager == nullptr)
        return;

    using namespace corvane::settings;
    SxPropertySet state;

    if (isMultiLayerMode())
    {
        layerManager->saveDocument (state, undoOptions);
        if (layerManager->getSelectedLayers().size() == 1)
            state.setInt (activeUndoLayer.name, layerManager->getSelectedIndex());
    }
    else if (auto* effectLayer = getEffectLayer())
    {
        effectLayer->saveSettings (state, undoOptions);
        state.setString (currentEffectName.name, effectLayer->getTypeName());
    }

    undoHistory.record (state);

    if (settings == nullptr)
        return;

    // The first state after an open or a save is the work as it was opened.
    const auto count = freshProjectUndoCount.read (*settings);
    freshProjectUndoCount.write (*settings, count + 1);
    if (count > 0)
        settings->setValue (freshProject.name, juce::String());
}

void GenericAppComponent::undo()
{
    if (workingPicture != nullptr)
        restoreUndoState (undoHistory.undo());
}

void GenericAppComponent::redo()
{
    if (workingPicture != nullptr)
        restoreUndoState (undoHistory.redo());
}

void GenericAppComponent::restoreUndoState (SxPropertySet state)
{
    if (state.getAllProperties().size() == 0)
        return;

    // The running pass reads the settings: the state waits for its completion, which
    // applies the newest one, rather than the message thread waiting for the pass.
    if (renderThread != nullptr)
    {
        pendingUndoState = std::move (state);
        return;
    }

    applyUndoState (std::move (state));
}

void GenericAppComponent::applyPendingUndoState()
{
    if (! pendingUndoState.has_value())
        return;

    auto state = std::move (*pendingUndoState);
    pendingUndoState.reset();
    applyUndoState (std::move (state));
}

void GenericAppComponent::applyUndoState (SxPropertySet state)
{
    if (state.getAllProperties().size() == 0 || layerManager == nullptr)
        return;

    if (isMultiLayerMode())
    {
        activateTool (nullptr);
        {
            // A running pass ends before the layers it uses are released.
            const auto stackLock = layerManager->lockStack();
            releaseLayerControls();
        }
        layerManager->loadDocument (state, this, undoOptions, true);
        // The rows showed the layers just replaced.
        refreshLayerPanel();

        if (auto* selected = layerManager->getSelectedLayer())
            layerSelected (selected);
        return;
    }

    const auto name = state.getValue (corvane::settings::currentEffectName.name);
    int index = 0;
    if (juce::isPositiveAndBelow (currentApp, (int) apps.size()))
    {
        const auto& effects = apps[(size_t) currentApp].effects;
        for (size_t i = 0; i < effects.size(); ++i)
        {
            if (effects[i]->getTypeName().equalsIgnoreCase (name))
            {
                index = (int) i;
                break;
            }
        }
    }

    {
        // A running pass must not see the effect switched or its settings half loaded;
        // its completion renders what is marked here.
        const auto stackLock = layerManager->lockStack();
        showEffectControls (index, false);
        if (auto* effectLayer = getEffectLayer())
            effectLayer->loadSettings (state, undoOptions);
    }

    requestRender();
}
