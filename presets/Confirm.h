#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corvane
{
// An OK/Cancel question the user must answer before an operation goes on: the
// native message box, or the answerer a test put in place. True for OK.
bool confirm (const juce::String& title, const juce::String& text);

// The same question asked without a modal loop, in a box without an icon: answered
// gets true for OK once the user has chosen (at once when an answerer is in place).
void confirmAsync (const juce::String& title, const juce::String& text, std::function<void (bool ok)> answered);

// Answers every confirmation while it lives, instead of the message box.
class ScopedConfirmAnswerer
{
public:
    using Answerer = std::function<bool (const juce::String& title, const juce::String& text)>;

    explicit ScopedConfirmAnswerer (Answerer answerer);
    ~ScopedConfirmAnswerer();

private:
    Answerer previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedConfirmAnswerer)
};

} // namespace corvane
