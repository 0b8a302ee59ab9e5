#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corvane
{
// An OK/Cancel question the user must answer before an operation goes on: the
// native message box, or the answerer a test put in place. True for OK.
bool confirm (const juce::String& title, const juce::String& text);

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
