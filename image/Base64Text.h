#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The framework's MemoryBlock text form: the byte count in decimal, a full stop,
// then six bits a character, lowest bits first.
juce::String toBase64Text (const void* data, size_t numBytes);
juce::String toBase64Text (const juce::MemoryBlock& block);

// Reads that form. The declared count must be plain decimal and no larger than
// the characters can carry (6 * chars / 8, plus one), so damaged text never makes
// us allocate more than its own size. On failure out is emptied and false returned.
bool fromBase64Text (juce::StringRef text, juce::MemoryBlock& out);

} // namespace corvane
