/*
 * Writes the layer stack into property sets and rebuilds it from them, for documents, undo steps
 * and presets. Both savers pass each chosen layer to saveStoredLayer, and both loaders rebuild
 * layers through loadStoredLayer while holding the stack lock; they notify only after that lock is
 * gone. Documents number their entries from 1, equal to the stack index, and leave out the layer
 * at index 0. Presets number theirs from 0. The key words and the numbering must stay the same on
 * the saving and loading sides.
 */
#include "effects/Layer.h"
#include "effects/LayerFactory.h"
#include "effects/LayerManager.h"
#include "effects/LayerStoredSets.h"

#include <algorithm>

namespace
{
juce::String keyFor (const char* word, int entry)
{
    return word + juce::String (entry);
}

// The "Sub" between the numbers keeps keys apart: entry 1, sub 12 and entry 11, sub 2 would
// otherwise both end in 112.
juce::String subKeyFor (const char* word, int entry, int sub)
{
    return word + juce::String (entry) + "Sub" + juce::String (sub);
}

} // namespace

//==============================================================================
void LayerManager::saveStoredLayer (SxPropertySet& set, Layer& layer, int entry, const LayerSettingsOptions& options)
{
    set.setString (keyFor ("ClassName", entry), layer.getClassName());

    SxPropertySet settings;
    layer.saveSettings (settings, options);
    // The form chosen here must be the one the loader is told to expect: a child set is read back
    // by StoredSettings::nestedSet, XML text by the other two forms.
    if (options.nestedSets)
        set.addChildSet (settings, keyFor ("EffectDictionary", entry));
    else
        corvane::writeNestedSetAsXmlText (settings, set, keyFor ("EffectDictionary", entry));

    const auto subs = layer.getSubLayers();
    set.setInt (keyFor ("SubLayerCount", entry), (int) subs.size());
    for (size_t j = 0; j < subs.size(); ++j)
    {
        set.setString (subKeyFor ("SubLayerClassName", entry, (int) j), subs[j]->getClassName());
        SxPropertySet subSettings;
        subs[j]->saveSettings (subSettings, options);
        // Sub-layer settings are XML text even when options.nestedSets is set, and loadStoredLayer
        // reads them that way for every form.
        corvane::writeNestedSetAsXmlText (subSettings, set, subKeyFor ("SubLayerEffectDictionary", entry, (int) j));
    }
}

// Appends one stored layer to the stack. The caller must hold the stack lock. An entry whose class
// cannot be created is skipped, so later entries then land at a lower index than they were saved
// from.
void LayerManager::loadStoredLayer (const SxPropertySet& set, int entry, LayerCallback* layerCallback, const LayerSettingsOptions& options, StoredSettings form)
{
    auto layer = corvane::createLayerByClassName (set.getValue (keyFor ("ClassName", entry), {}));
    if (layer == nullptr)
        return;

    layer->setManager (this);
    layer->setLayerCallback (layerCallback);

    const auto key = keyFor ("EffectDictionary", entry);
    switch (form)
    {
        case StoredSettings::nestedSet:
            layer->loadSettings (set.getChildSet (key), options);
            break;
        // Missing or unreadable text still leads to a loadSettings call, with an empty set. The
        // next case makes no call then, and the layer stays as it was created.
        case StoredSettings::xmlText:
            layer->loadSettings (corvane::readNestedSetFromXmlText (set, key), options);
            break;
        case StoredSettings::xmlTextWhenPresent:
            if (const auto settings = corvane::readXmlTextSet (set, key))
                layer->loadSettings (*settings, options);
            break;
    }

    const auto subCount = corvane::readStoredCount (set, keyFor ("SubLayerCount", entry));
    for (int j = 0; j < subCount; ++j)
    {
        auto sub = corvane::createLayerByClassName (set.getValue (subKeyFor ("SubLayerClassName", entry, j), {}));
        if (sub == nullptr)
            continue;

        sub->setManager (this);
        sub->setLayerCallback (layerCallback);
        sub->setParent (layer.get());

        // A sub-layer is attached only when its settings can be read; otherwise its smart pointer
        // destroys it at the end of this pass.
        if (const auto settings = corvane::readXmlTextSet (set, subKeyFor ("SubLayerEffectDictionary", entry, j)))
        {
            sub->loadSettings (*settings, options);
            layer->addSubLayer (sub.release());
        }
    }

    layers.push_back (layer.release());
}

//==============================================================================
void LayerManager::saveDocument (SxPropertySet& set, const LayerSettingsOptions& options) const
{
    const auto stack = getLayers();
    // The cast comes before the subtraction, so an empty stack gives -1 and then 0 instead of a
    // wrapped unsigned value. Four layers give 3, for entries 1 to 3.
    set.setInt ("LayerCount", std::max (0, (int) stack.size() - 1));
    set.setInt ("SelectedLayer", getSelectedIndex());

    for (size_t i = 1; i < stack.size(); ++i)
        saveStoredLayer (set, *stack[i], (int) i, options);
}

// Either reloads the settings of a single layer in place or clears the stack and builds it again
// from the set.
void LayerManager::loadDocument (const SxPropertySet& set, LayerCallback* layerCallback, const LayerSettingsOptions& options, bool notify)
{
    bool tookFastPath = false;
    {
        const auto lock = lockStack();

        const auto selected = set.getIntValue ("SelectedLayer", -1);
        const auto storedCount = set.getIntValue ("LayerCount", 0);
        const auto size = (int) layers.size();

        // An undo step that changed one layer's settings: reload only that layer.
        if (options.nestedSets && storedCount == size - 1 && getSelectedIndex() == selected)
        {
            // Without this key the index is -1 and the stack is rebuilt. The class names are
            // compared entry by entry, so one layer of another class is enough to force the
            // rebuild as well.
            const auto active = set.getIntValue ("ActiveUndoLayer", -1);
            bool sameClasses = juce::isPositiveAndBelow (active, size);
            for (int i = 1; sameClasses && i <= storedCount; ++i)
                sameClasses = set.getValue (keyFor ("ClassName", i), {}) == layers[(size_t) i]->getClassName();

            if (sameClasses)
            {
                auto* layer = layers[(size_t) active];
                layer->loadSettings (set.getChildSet (keyFor ("EffectDictionary", active)), options);
                // The layers above that depend on it must not keep outputs made from its
                // old settings.
                invalidateFrom (layer, false);
                tookFastPath = true;
            }
        }

        if (! tookFastPath)
        {
            clearLayers (false, true);

            const auto count = corvane::readStoredCount (set, "LayerCount");
            const auto form = options.nestedSets ? StoredSettings::nestedSet : StoredSettings::xmlText;
            for (int i = 1; i <= count; ++i)
                loadStoredLayer (set, i, layerCallback, options, form);

            if (getSelectedLayer() == nullptr && layers.size() >= 2)
            {
                // Skipped entries can leave the saved index too high. With entries 1 to 3 saved, 3
                // selected and one skipped, top is 2 and layer 2 is selected. An index below 1
                // also falls back to the top.
                const auto top = (int) layers.size() - 1;
                selectLayer (layers[(size_t) (selected < 1 || selected > top ? top : selected)], true);
            }
        }
    }

    // The block above has ended, so the callback runs without the stack lock. This path informs it
    // whatever notify says.
    if (tookFastPath)
    {
        // The render switch of the main component, always on in this product.
        if (auto* owner = getCallback())
            owner->layersChanged (true, nullptr);
        return;
    }

    if (notify)
        notifyChanged (nullptr);
}

void LayerManager::savePreset (SxPropertySet& set) const
{
    const auto stack = getLayers();
    // The start moves past index 0 by at most the stack's size, because begin() + 1 would be
    // invalid for an empty stack.
    const auto selectedCount = std::count_if (stack.begin() + std::min<std::ptrdiff_t> (1, (std::ptrdiff_t) stack.size()), stack.end(), [] (const Layer* layer)
                                              { return layer->isSelected(); });
    set.setInt ("LayerCount", (int) selectedCount);

    const LayerSettingsOptions options;
    // Counts written layers, not stack positions: layers 2 and 5 become entries 0 and 1.
    int entry = 0;
    for (size_t i = 1; i < stack.size(); ++i)
        if (stack[i]->isSelected() && stack[i]->isIncludedInPresets())
            saveStoredLayer (set, *stack[i], entry++, options);
}

bool LayerManager::loadPreset (const SxPropertySet& set, LayerCallback* layerCallback, const LayerSettingsOptions& options)
{
    {
        const auto lock = lockStack();

        const auto storedCount = std::max (0, set.getIntValue ("LayerCount", 0));
        const auto limit = getMaxLayerCount();
        // A negative limit means no limit. The sum is 64-bit because a stored count near the int
        // maximum would overflow. With a limit of 10 and 8 layers, 7 count, so 3 more fit and 4
        // are refused before anything has changed.
        if (limit >= 0 && (juce::int64) layers.size() - 1 + storedCount > limit)
            return false;

        const auto count = std::min (storedCount, corvane::maxStoredLayerCount);
        for (int k = 0; k < count; ++k)
            loadStoredLayer (set, k, layerCallback, options, StoredSettings::xmlTextWhenPresent);

        if (layers.size() > 1)
            selectLayer (layers.back(), true);
    }

    notifyChanged (nullptr);
    return true;
}
