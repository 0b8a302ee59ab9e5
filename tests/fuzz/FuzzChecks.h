#pragma once

// What the fuzz targets that apply settings to effects and stacks expect of the result.
#include "PictureBounds.h" // check
#include "effects/BlackWhite.h"
#include "effects/EffectPrototypes.h"
#include "effects/LayerCallbacks.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "image/SxPropertySet.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace corvane::fuzz
{
// Targets with two readers: the first byte's lowest bit picks one, which gets the rest.
template <typename Even, typename Odd>
int byFirstByte (const uint8_t* data, size_t size, Even even, Odd odd)
{
    if (size > 0)
        ((data[0] & 1) == 0 ? even : odd) (data + 1, size - 1);
    return 0;
}

// The framework's message services, for targets whose classes are components or
// timers. They stay for the whole run (the replay program shuts them down).
inline void useFrameworkServices()
{
    juce::MessageManager::getInstance();
}

// The three effects, registered as the layer factory's prototypes for the whole run.
inline const std::vector<std::unique_ptr<BlackWhite>>& effectPrototypes()
{
    static const auto effects = []
    {
        auto made = createBlackWhiteEffects();
        registerEffectPrototypes (made);
        return made;
    }();
    return effects;
}

// Whatever an effect took from a set, it saves within its parameters' ranges, and what
// it saves loads back to the same.
inline void checkEffectSettings (BlackWhite& effect)
{
    SxPropertySet saved;
    effect.saveSettings (saved, {});

    for (const auto& row : effect.getParameterTable().rows)
    {
        if (row.type == ParameterType::text)
            continue;

        const auto value = saved.getDoubleValue (row.key, std::nan (""));
        check (std::isfinite (value) && value >= row.minValue && value <= row.maxValue);
    }

    effect.loadSettings (saved, {});
    SxPropertySet again;
    effect.saveSettings (again, {});
    check (again.getAllProperties() == saved.getAllProperties());
}

// A stack over a small picture, as a project's or a host's document loads into it. As
// the main component does, it gives its layers the stack's picture as the source.
class FuzzStack : private LayerCallback
{
public:
    FuzzStack() { manager.appendLayer (new StaticImageLayer (picture.get())); }

    void load (const SxPropertySet& set) { manager.loadDocument (set, this, {}, false); }

    SxPropertySet save() const
    {
        SxPropertySet set;
        manager.saveDocument (set, {});
        return set;
    }

private:
    SxImageRgbaBytes* getSourceImage() override { return picture.get(); }

    Retained<SxImageRgbaBytes> picture { SxImageRgbaBytes::create (4, 3) };

public:
    LayerManager manager;
};

// Whatever a stack made of a document saves, it makes again: a second stack loading the
// saved set saves the same set.
inline void checkStackRoundTrip (const SxPropertySet& document)
{
    FuzzStack first;
    first.load (document);
    auto saved = first.save();

    FuzzStack second;
    second.load (saved);
    check (second.save().getAllProperties() == saved.getAllProperties());
}

} // namespace corvane::fuzz
