#include "image/NumberText.h"

#include <charconv>

namespace corvane
{
juce::String numberText (double value)
{
    // to_chars follows printf's %.6g but never looks at the C locale.
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6);
    jassert (result.ec == std::errc());
    return juce::String (text, (size_t) (result.ptr - text));
}

} // namespace corvane
