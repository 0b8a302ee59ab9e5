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

ScopedConfirmAnswerer::ScopedConfirmAnswerer (Answerer answerer)
    : previous (std::exchange (currentAnswerer(), std::move (answerer)))
{
}

ScopedConfirmAnswerer::~ScopedConfirmAnswerer()
{
    currentAnswerer() = std::move (previous);
}

} // namespace corvane
