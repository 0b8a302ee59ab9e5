#pragma once

#include "effects/ValueNoise.h"

#include <juce_core/juce_core.h>

class SxPropertySet;
class SxSegment;

// The style of one paper crease, with its own noise. The renderers draw each segment
// with a copy, because prepareForSegment reseeds and retunes the noise.
class SxCreaseData
{
public:
    // Ridges of two scalings, a one-sided fold, a corner fold (drawn only by
    // renderCreaseFolds) and a groove; other values draw nothing.
    enum CreaseType
    {
        ridge = 0,
        fold = 1,
        oneSidedFold = 2,
        cornerFold = 3,
        groove = 9
    };

    SxCreaseData() noexcept { noise.init (200); }
    SxCreaseData (const SxCreaseData&) = default;
    SxCreaseData& operator= (const SxCreaseData&) = default;
    virtual ~SxCreaseData() = default;

    // The eight settings as a nested set stored as XML under the key (the form of
    // SxSegment::save). Loading a missing key leaves the record as it is; a missing or
    // not finite value inside reads as 0. The noise is not stored.
    virtual void save (SxPropertySet& parent, const juce::String& key) const;
    virtual void load (const SxPropertySet& parent, const juce::String& key);

    // Stores the segment's length, its inverse, the sign from way up and the unit normal
    // (-dy, dx) / length; reseeds the noise with 34 x seed, lacunarity frequency / 50 and
    // 7 octaves. The segment's cache must be up to date (SxSegment::updateCache).
    void prepareForSegment (const SxSegment& segment) noexcept;

    int mCreaseType = fold;
    float mDepth = 0.5f;
    // Types 0 and 1: a fraction of the picture; types 2 and 9: pixels.
    float mWidth = 0.25f;
    // Non-zero raises, zero lowers.
    int mWayup = 0;
    float mFrequency = 50.0f;
    int mSeed = 5;
    float mUneven = 0.25f;
    float mBumps = 0.65f;
    corvane::ValueNoise noise;

    // Filled by prepareForSegment.
    double segmentLength = 0.0, inverseLength = 0.0;
    float sign = -1.0f;
    double normalX = 0.0, normalY = 0.0;
};
