#pragma once

#include "image/SxPathPoint.h"
#include "image/SxRgbaPixel.h"

#include <juce_core/juce_core.h>

#include <vector>

class SxPropertySet;

// One painted brush stroke: the dragged path in picture pixels with the brush values
// current when it was drawn. Strokes are values; lists of them are vectors.
class SxStroke
{
public:
    SxStroke() = default;
    SxStroke (std::vector<SxPathPoint> points, SxRgbaPixel colour, float opacity);
    SxStroke (const SxStroke&) = default;
    SxStroke (SxStroke&&) = default;
    SxStroke& operator= (const SxStroke&) = default;
    SxStroke& operator= (SxStroke&&) = default;
    virtual ~SxStroke();

    // Stretches the path from a picture of the old size (x width, y height) to the new
    // one; the diameter follows the width ratio.
    virtual void fitToSize (SxPathPoint newSize, SxPathPoint oldSize);
    // Stored as a nested set's XML text under the key.
    virtual void save (SxPropertySet& target, const juce::String& key) const;
    // Leaves the stroke as it is when the key is missing or its text is not XML.
    virtual void load (const SxPropertySet& source, const juce::String& key);

    void setDiameter (float value) noexcept { mDiameter = value; }
    float getDiameter() const noexcept { return mDiameter; }
    void setSoftness (float value) noexcept { mSoftness = value; }
    float getSoftness() const noexcept { return mSoftness; }
    void setOpacity (float value) noexcept { mOpacity = value; }
    float getOpacity() const noexcept { return mOpacity; }
    void setColor (SxRgbaPixel value) noexcept { mColor = value; }
    SxRgbaPixel getColor() const noexcept { return mColor; }

    std::vector<SxPathPoint> mLine;
    SxRgbaPixel mColor { 255, 255, 255, 255 };
    float mOpacity = 1.0f;
    float mDiameter = 10.0f;
    float mSoftness = 1.0f;
    // 1 erases; every other value paints.
    int strokeStyle = 0;

protected:
    // The keys of this record, shared with derived records that add their own.
    void saveBaseKeys (SxPropertySet& set) const;
    void loadBaseKeys (const SxPropertySet& set);
};

namespace corvane
{
// The list as base-64 text of a little-endian block: 258, the count, then six words a
// point (x, y, weight and the three further words, bits unchanged).
void savePointList (const std::vector<SxPathPoint>& points, SxPropertySet& target, const juce::String& key);

// Clears the list and reads it back; also reads the older nested form ("Count" and
// "Item=<i>ValueX" / "ValueY") and the block without marker (count, then x, y pairs).
// A count beyond what the stored bytes or keys hold reads only what is there.
void loadPointList (std::vector<SxPathPoint>& points, const SxPropertySet& source, const juce::String& key);

// SxPathPoint::fitToSize on every point; returns the point count.
int fitPointsToSize (std::vector<SxPathPoint>& points, SxPathPoint newSize, SxPathPoint oldSize, int mode);

// A stored float; a missing key or a value that is not finite as a float gives the
// default.
float readStoredFloat (const SxPropertySet& set, const juce::String& key, float defaultValue);
// The same for a stored text already in hand.
float storedFloatFromText (const juce::String& text, float defaultValue);

} // namespace corvane
