#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The text a property set stores for a number: six significant digits in the
// shortest form ("72", "0.1", "1.23457e+06", "1e-05"), always with a point,
// whatever the user's locale. Stored files rely on this exact form.
juce::String numberText (double value);

// Floats are widened to double first, so 0.1f is written "0.1".
inline juce::String numberText (float value) { return numberText ((double) value); }

} // namespace corvane
