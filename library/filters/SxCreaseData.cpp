/*
 * Turns a crease's settings into the noise and direction values for drawing one segment, and
 * carries those settings through nested XML. save and load share their key strings, so both must
 * change together. load touches neither the noise nor the per-segment fields, so prepareForSegment
 * has to run again after it.
 */
#include "library/filters/SxCreaseData.h"

#include "image/SxPropertySet.h"
#include "image/SxStroke.h"
#include "library/filters/geometry/SxSegment.h"

#include <cstdint>

void SxCreaseData::prepareForSegment (const SxSegment& segment) noexcept
{
    segmentLength = segment.length;
    inverseLength = segment.inverseLength;
    sign = mWayup != 0 ? 1.0f : -1.0f;
    // A segment running along +x, with dy 0, gets the normal (0, 1).
    normalX = -segment.dy * segment.inverseLength;
    normalY = segment.dx * segment.inverseLength;

    // Seeds come from files: wrap rather than overflow.
    noise.setSeed ((int) (std::uint32_t) ((std::int64_t) mSeed * 34));
    // The default frequency of 50 gives 50 / 25 x 0.5 = 1.
    noise.setLacunarity (mFrequency / 25.0f * 0.5f);
    noise.setOctaves (7);
}

void SxCreaseData::save (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setInt ("mCreaseType", mCreaseType);
    nested.setFloat ("mDepth", mDepth);
    nested.setFloat ("mWidth", mWidth);
    nested.setInt ("mWayup", mWayup);
    nested.setFloat ("mFrequency", mFrequency);
    nested.setInt ("mSeed", mSeed);
    nested.setFloat ("mUneven", mUneven);
    nested.setFloat ("mBumps", mBumps);
    // The temporary XML lives until the end of this statement, so the pointer stays valid
    // throughout the call.
    parent.setValue (key, nested.toXml().get());
}

void SxCreaseData::load (const SxPropertySet& parent, const juce::String& key)
{
    auto xml = parent.getXmlValue (key);
    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.fromXml (xml.get());
    mCreaseType = nested.getIntValue ("mCreaseType", 0);
    mDepth = corvane::readStoredFloat (nested, "mDepth", 0.0f);
    mWidth = corvane::readStoredFloat (nested, "mWidth", 0.0f);
    mWayup = nested.getIntValue ("mWayup", 0);
    mFrequency = corvane::readStoredFloat (nested, "mFrequency", 0.0f);
    mSeed = nested.getIntValue ("mSeed", 0);
    mUneven = corvane::readStoredFloat (nested, "mUneven", 0.0f);
    mBumps = corvane::readStoredFloat (nested, "mBumps", 0.0f);
}
