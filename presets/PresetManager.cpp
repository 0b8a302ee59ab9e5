#include "PresetManager.h"

PresetManager::PresetManager() = default;

PresetManager::~PresetManager() = default;

void PresetManager::buildPanel() {}

void PresetManager::buildEffectTiles() {}

void PresetManager::selectEffectTile (int) {}

void PresetManager::selectEffectTileByName (const juce::String&) {}

void PresetManager::setAppTitle (const juce::String&) {}

void PresetManager::showPanel() {}

void PresetManager::hidePanel() {}

void PresetManager::buttonClicked (juce::Button*) {}

void PresetManager::timerCallback (int timerId)
{
    stopTimer (timerId);
}
