#pragma once

#include "image/ContentPackBuilder.h"
#include "image/SxImageAlphaByte.h"

#include <memory>

// The textures of the oil and paper looks, made from fixed seeds so that every build
// packs the same bytes: a woven canvas and paper fibres, in "Oil_Effect_General".
namespace corvane
{
inline constexpr const char* oilTexturePackName = "Oil_Effect_General";

// 256 x 256: threads four pixels wide crossing over and under each other.
std::unique_ptr<SxImageAlphaByte> generateCanvasTexture();
// 512 x 512: a light ground crossed by thin darker and lighter fibres.
std::unique_ptr<SxImageAlphaByte> generateFibersTexture();
// Adds "Canvas" and "Fibers" as grey pictures.
void addOilTexturesToPack (ContentPackBuilder& builder);

} // namespace corvane
