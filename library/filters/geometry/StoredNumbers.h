#pragma once

#include "image/PictureLoops.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
// A stored whole number read through a double, so that damaged text ("1e30", "nan",
// twenty digits) gives the default or a saturated value rather than an overflow.
inline int readStoredWhole (const SxPropertySet& set, const juce::String& key, int defaultValue)
{
    if (! set.containsKey (key))
        return defaultValue;

    const double v = set.getDoubleValue (key, (double) defaultValue);
    if (! std::isfinite (v))
        return defaultValue;

    return (int) std::clamp (v, -2147483648.0, 2147483647.0);
}

} // namespace corvane
