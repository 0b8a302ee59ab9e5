#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// A String from UTF-8 bytes that came from outside. The framework trusts its UTF-8: a
// sequence cut short by the end of the text makes it read past the text later. Bytes
// that are not well-formed UTF-8 become U+FFFD here; text stops at a NUL byte.
juce::String stringFromUntrustedUtf8 (const char* data, size_t size);

} // namespace corvane
