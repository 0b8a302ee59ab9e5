#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
class ContentPack;
}

namespace SxContentPack
{
// While alive, the readers in this process read this pack file instead of the one beside
// the executable; for tests. Create it while no other thread reads the pack. Items that
// were already cached by name keep their cached pictures.
class ScopedPackFile
{
public:
    explicit ScopedPackFile (const juce::File& packFile);
    ~ScopedPackFile();

    ScopedPackFile (const ScopedPackFile&) = delete;
    ScopedPackFile& operator= (const ScopedPackFile&) = delete;

private:
    std::unique_ptr<corvane::ContentPack> pack;
    const corvane::ContentPack* previous = nullptr;
};
} // namespace SxContentPack
