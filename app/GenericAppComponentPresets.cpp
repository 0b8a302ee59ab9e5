#include "GenericAppComponent.h"

bool GenericAppComponent::presetChosen (const juce::File&) { return false; }

void GenericAppComponent::presetDeleted (const juce::File&) {}

void GenericAppComponent::effectTileChosen (int) {}

std::vector<juce::Image> GenericAppComponent::getAppIcons() { return {}; }

std::vector<juce::String> GenericAppComponent::getAppNames() { return {}; }

void GenericAppComponent::selectApp (int, bool, bool) {}

void GenericAppComponent::selectAppByName (const juce::String&, bool, bool) {}

void GenericAppComponent::categoryChosen() {}
