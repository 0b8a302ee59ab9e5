#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Length of the well-formed UTF-8 sequence at the start of bytes (1 to 4), or 0
// when it is not one: overlong forms, surrogates, code points past U+10FFFF,
// stray continuation bytes, cut-off sequences and NUL are all refused.
int wellFormedUtf8Length (const uint8_t* bytes, size_t available) noexcept;

bool isWellFormedUtf8 (const void* bytes, size_t numBytes) noexcept;

// Text from bytes read out of a file. Each malformed piece becomes U+FFFD, so the
// framework's string never holds bytes it cannot decode.
juce::String stringFromUntrustedUtf8 (const void* bytes, size_t numBytes);

} // namespace corvane
