/*
 * Stores a placement as a nested property set under the caller's key, reads it back for a picture
 * of another size, and moves a placement along with a frame. Both directions convert in a separate
 * transform, so saving leaves the item unchanged. The mode is not stored, so load has to be given
 * the one used for saving. Changes to the members end with updateCorners, because the corners are
 * derived from them.
 */
#include "library/tools/geometry/SxPlacement.h"

#include "library/filters/geometry/StoredNumbers.h"

#include <cmath>

namespace
{
constexpr float frameSide = 1000.0f;
}

SxPlacement::SxPlacement()
{
    scale = { 1.0f, 1.0f };
    SxPlacement::updateCorners();
}

void SxPlacement::followFrames (SxTransform newFrame, SxTransform oldFrame)
{
    const auto ratio = [] (float to, float from)
    {
        const float r = to / from;
        // A side growing from 200 to 300 gives 1.5. Division by zero gives infinity or NaN, and
        // the side then keeps its scale.
        return std::isfinite (r) ? r : 1.0f;
    };

    scale.x *= ratio (newFrame.scale.x, oldFrame.scale.x);
    scale.y *= ratio (newFrame.scale.y, oldFrame.scale.y);

    float x = centre.x, y = centre.y;
    // The centre keeps its relative place: a quarter of the way across the old frame becomes a
    // quarter of the way across the new one.
    oldFrame.imageToUnit (x, y);
    newFrame.unitToImage (x, y);
    centre.x = x;
    centre.y = y;

    orientation += newFrame.orientation - oldFrame.orientation;
    updateCorners();
}

void SxPlacement::save (SxPropertySet& parent, const juce::String& key, SxPathPoint pictureSize, int mode) const
{
    SxTransform t (centre, orientation, scale);
    if (mode == 1)
        t.fitToSize ({ frameSide, frameSide }, pictureSize, 1);

    SxPropertySet nested;
    nested.setFloat ("origImageSize.x", pictureSize.x);
    nested.setFloat ("origImageSize.y", pictureSize.y);
    nested.setFloat ("transform.center.x", t.centre.x);
    nested.setFloat ("transform.center.y", t.centre.y);
    nested.setFloat ("transform.scale.x", t.scale.x);
    nested.setFloat ("transform.scale.y", t.scale.y);
    nested.setFloat ("transform.orientation", (float) t.orientation);
    nested.setInt ("isSelected", isSelected ? 1 : 0);
    parent.setValue (key, nested.toXml().get());
}

void SxPlacement::load (const SxPropertySet& parent, const juce::String& key, SxPathPoint pictureSize, int mode)
{
    SxPropertySet nested;
    if (auto xml = parent.getXmlValue (key))
        nested.fromXml (xml.get());

    const auto read = [&nested] (const char* name)
    { return corvane::readStoredFloat (nested, name, 0.0f); };

    SxTransform t;
    t.centre.x = read ("transform.center.x");
    t.centre.y = read ("transform.center.y");
    t.scale.x = read ("transform.scale.x");
    t.scale.y = read ("transform.scale.y");
    t.orientation = (double) read ("transform.orientation");
    // Negative sizes become 0, and so would NaN, because fmax returns its other argument. The test
    // for 0 below then catches them.
    const SxPathPoint stored (std::fmax (read ("origImageSize.x"), 0.0f), std::fmax (read ("origImageSize.y"), 0.0f));
    isSelected = corvane::readStoredWhole (nested, "isSelected", 0) != 0;

    if (mode == 1 || stored.x == 0.0f || stored.y == 0.0f)
    {
        // Without a stored size the values cannot be read as pixels of a known picture, so the
        // square serves as the old size here too, with the caller's mode.
        t.fitToSize (pictureSize, { frameSide, frameSide }, mode);
    }
    else
    {
        t.scale.fitToSize (pictureSize.x, pictureSize.y, stored.x, stored.y, 3);
        t.centre.fitToSize (pictureSize.x, pictureSize.y, stored.x, stored.y, 4);
    }

    // Taken over field by field, as the corners in t were not worked out for the loaded values.
    centre.x = t.centre.x;
    centre.y = t.centre.y;
    scale.x = t.scale.x;
    scale.y = t.scale.y;
    orientation = t.orientation;
    updateCorners();
}
