/*
 * Creates the black-and-white effects and hands the layer factory plain pointers to them, while
 * ownership stays in the vector.
 */
#include "effects/EffectPrototypes.h"

#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/LayerFactory.h"

namespace corvane
{
std::vector<std::unique_ptr<BlackWhite>> createBlackWhiteEffects()
{
    std::vector<std::unique_ptr<BlackWhite>> effects;
    effects.push_back (std::make_unique<BlackWhite>());
    effects.push_back (std::make_unique<CorvaneBlackWhite>());
    effects.push_back (std::make_unique<CorvaneInfrared>());
    return effects;
}

void registerEffectPrototypes (const std::vector<std::unique_ptr<BlackWhite>>& effects)
{
    // Moving the vector afterwards leaves these pointers valid, but clearing it or resetting an
    // element would leave them dangling.
    for (const auto& effect : effects)
        registerLayerPrototype (effect.get());
}

} // namespace corvane
