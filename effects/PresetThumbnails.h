#pragma once

#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/SxSmartPtr.h"

#include <cstdint>
#include <span>
#include <vector>

class BlackWhite;

namespace corvane
{
// Preset thumbnails rendered from the user's picture. Each preset gets a stack of its
// own: the picture layer over source and a new instance of effect's class with the
// preset loaded in isolation (no shared spotlights, no controls touched), rendered at
// renderScale with the given spotlight dither seed, so that the result depends only on
// the arguments. source is read, never written; the caller keeps it alive.

// One preset; null when the render gives nothing, std::bad_alloc when it runs out of memory.
Retained<SxImageRgbaBytes> renderPresetThumbnail (const BlackWhite& effect,
                                                  SxImageRgbaBytes& source,
                                                  const SxPropertySet& preset,
                                                  float renderScale,
                                                  std::uint32_t ditherSeed);

// Every preset, in order, one preset per pool thread (its row bands then run inline on
// that thread). The same pictures as renderPresetThumbnail called one by one; a preset
// whose render runs out of memory gets null.
std::vector<Retained<SxImageRgbaBytes>> renderPresetThumbnails (const BlackWhite& effect,
                                                                SxImageRgbaBytes& source,
                                                                std::span<const SxPropertySet> presets,
                                                                float renderScale,
                                                                std::uint32_t ditherSeed);

} // namespace corvane
