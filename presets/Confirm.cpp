/*
 * Asks OK/Cancel questions through a message box, or through the answerer that a living
 * ScopedConfirmAnswerer has put in its place.
 */
#include "Confirm.h"

#include "platform/MessageBoxes.h"

#include <utility>

namespace corvane
{
namespace
{
    // Message thread only, like the questions themselves.
    ScopedConfirmAnswerer::Answerer& currentAnswerer()
    {
        static ScopedConfirmAnswerer::Answerer answerer;
        return answerer;
    }
} // namespace

bool confirm (const juce::String& title, const juce::String& text)
{
    if (auto& answerer = currentAnswerer())
        return answerer (title, text);

    return platform::askOkCancel (title, text, platform::MessageIcon::question) == platform::Answer::ok;
}

void confirmAsync (const juce::String& title, const juce::String& text, std::function<void (bool ok)> answered)
{
    if (auto& answerer = currentAnswerer())
    {
        const bool ok = answerer (title, text);

        // Here the callback runs before confirmAsync returns, so a caller must have its state
        // ready beforehand; an empty one is skipped.
        if (answered)
            answered (ok);

        return;
    }

    platform::askOkCancelAsync (title, text, platform::MessageIcon::none, std::move (answered));
}

// Scopes nest and must end in reverse order: with A, then B inside it, B's destructor puts A back.
ScopedConfirmAnswerer::ScopedConfirmAnswerer (Answerer answerer)
    : previous (std::exchange (currentAnswerer(), std::move (answerer)))
{
}

ScopedConfirmAnswerer::~ScopedConfirmAnswerer()
{
    currentAnswerer() = std::move (previous);
}

} // namespace corvane
