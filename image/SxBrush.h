#pragma once

#include "image/SxImageAlphaByte.h"

#include <cstdint>
#include <memory>

// The round soft brush of the painting tools and dab routines: diameter, softness and
// opacity make a dab mask whose values fall off from the centre with a smoothstep
// edge. One thread at a time.
class SxBrush
{
public:
    SxBrush (int diameter, float softness, float opacity);
    virtual ~SxBrush();

    // Builds the full-size dab mask.
    virtual void rebuildMask();

    // The dab mask at the scale (the brush's own mask at the scale that gives its size,
    // else one cached resampled copy); valid until the next call. The second argument is
    // not read by the round brush.
    virtual SxImageAlphaByte* getScaledMask (float scale, float unused);

    // The byte at column trunc(x), row trunc(y) of the mask getScaledMask returned last;
    // 0 outside it or before the first call.
    virtual std::uint8_t getScaledValueAt (float x, float y) const;

    float getDiameter() const noexcept { return diameter; }
    float getSoftness() const noexcept { return softness; }
    float getOpacity() const noexcept { return opacity; }

    // New settings for the next rebuildMask; a derived brush keeps its own kind of dab.
    void setShape (float newDiameter, float newSoftness, float newOpacity) noexcept
    {
        diameter = newDiameter;
        softness = newSoftness;
        opacity = newOpacity;
    }

    // Sides of a dab mask are at most this: diameters come from files.
    static constexpr int maxSide = 8192;

protected:
    // The dab of rebuildMask; a hard edge falls off as e^4 instead of smoothstep where
    // no tip image shapes the dab.
    void buildMask (bool hardEdge);

    std::unique_ptr<SxImageAlphaByte> mask, scaledMask;
    // Multiplied into the dab; set only by derived brushes.
    std::unique_ptr<SxImageAlphaByte> tipImage;
    float diameter, softness, opacity;

private:
    SxImageAlphaByte* lastScaled = nullptr;

    SxBrush (const SxBrush&) = delete;
    SxBrush& operator= (const SxBrush&) = delete;
};
