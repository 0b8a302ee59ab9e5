#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxSmartPtr.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
class ContentPack;
class ContentPackBuilder;

// The content-pack names of the grain textures and of their thumbnails (the same item
// names in the same order).
inline constexpr const char* grainPackName = "Corvane_Grains";
inline constexpr const char* grainThumbnailPackName = "Corvane_Thumbnail_Grains";

//==============================================================================
// Looking the textures up. By default they come from the product's content pack;
// a pack of one's own may replace it (tools, tests). Safe from any thread.

juce::StringArray getGrainTextureNames();
int getGrainTextureCount();
// A new mask (the creator's reference) of the grey texture, or null when the pack has no
// such item or it cannot be decoded.
SxImageAlphaByte* loadGrainTexture (const juce::String& name);
// Null goes back to the product's pack. Forgets every texture decoded from the last one.
void useGrainTexturePack (std::shared_ptr<const ContentPack> pack);

// The texture decoded once and then shared by reference: never written, so it may be
// read from any thread. Null as loadGrainTexture. Each item of the pack is decoded at most
// once and kept for the life of the pack (the product's 12 textures take 12 MiB), whatever
// name form (short or whole) it is asked by; unknown names are not kept.
Retained<SxImageAlphaByte> getSharedGrainTexture (const juce::String& name);

//==============================================================================
// Making the textures: fractal value noise with fixed seeds, stretched around 127 so that
// the grain strength spans light to heavy grain. The build packs them.

int getGeneratedGrainCount() noexcept;
// "Grain-01" onward; index from 0.
juce::String getGrainTextureName (int index);
std::unique_ptr<SxImageAlphaByte> generateGrainTexture (int index);
// The top-left corner of the texture at its own resolution, as the grain appears.
std::unique_ptr<SxImageAlphaByte> generateGrainThumbnail (int index);
juce::MemoryBlock encodeGreyPng (const SxImageAlphaByte& mask);
// Adds every texture to "Corvane_Grains" and every thumbnail to "Corvane_Thumbnail_Grains".
void addGrainTexturesToPack (ContentPackBuilder& builder);

} // namespace corvane
