// The main component's side of the panels that only the multi-layer and category
// configurations build: the layers panel and the preset panel with categories.

#include "GenericAppComponent.h"

#include "effects/LayerManager.h"
#include "presets/LayersPanel.h"
#include "presets/PresetCategories.h"

juce::Component* GenericAppComponent::createLayerController()
{
    auto* panel = new LayerController (getMaxLayerCount());
    panel->delegate = this;
    panel->layerManager = layerManager.get();
    panel->layerCallback = this;
    return panel;
}

void GenericAppComponent::refreshLayerPanel()
{
    if (auto* panel = dynamic_cast<LayerController*> (layerController))
        panel->update();
}

void GenericAppComponent::focusMainComponent()
{
    if (isShowing())
        grabKeyboardFocus();
}

void GenericAppComponentLayers::selectAll()
{
    if (auto* panel = dynamic_cast<LayerController*> (layerController); panel != nullptr && isMultiLayerMode())
        panel->selectAllLayers();
    else
        GenericAppComponent::selectAll();
}

PresetManager* GenericAppComponent::createCategoryPresetPanel()
{
    auto* panel = new PresetManagerCategory();
    panel->setProjectsEnabled (listsProjectsCategory() ? 1 : 0);
    return panel;
}
