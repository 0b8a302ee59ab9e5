#include "CorvaneBWAppComponent.h"

#include "effects/EffectPrototypes.h"
#include "framework_changes/SettingsFile.h"

void CorvaneBWAppComponent::initialiseSettings()
{
    GenericAppComponentLayers::initialiseSettings();

    // Once per version line the factory presets are written again; the mark is set only
    // when they all arrived.
    if (settings != nullptr && ! corvane::settings::hasRebuilt21Presets.read (*settings) && rebuildFactoryPresets())
        corvane::settings::hasRebuilt21Presets.write (*settings, true);
}

void CorvaneBWAppComponent::createEffects()
{
    GenericAppComponentLayers::createEffects();

    // BlackWhite, CorvaneBlackWhite, CorvaneInfrared: each becomes a layer prototype
    // and an effect of the one app.
    for (auto& effectLayer : corvane::createBlackWhiteEffects())
        addEffect (std::move (effectLayer));
}
