#pragma once

// Internal to the mosaic and its tests.
namespace corvane::mosaicinternal
{
// The process-wide random counter: raised before every draw, never reset.
int randomCounter() noexcept;

} // namespace corvane::mosaicinternal
