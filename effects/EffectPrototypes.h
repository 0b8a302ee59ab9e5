#pragma once

#include "effects/BlackWhite.h"

#include <memory>
#include <vector>

namespace corvane
{
// The three black-and-white effects in the order the product lists them: BlackWhite,
// CorvaneBlackWhite, CorvaneInfrared. Each starts with random settings.
std::vector<std::unique_ptr<BlackWhite>> createBlackWhiteEffects();

// Registers the layers as the layer factory's prototypes, in the order given; the caller
// keeps them alive for the rest of the run.
void registerEffectPrototypes (const std::vector<std::unique_ptr<BlackWhite>>& effects);

} // namespace corvane
