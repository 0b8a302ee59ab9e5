#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
// Drawing through juce::Graphics creates the framework's shared font caches; without a
// GUI initialiser nothing deletes them before the leak detectors run at exit.
struct SharedObjectsCleanup : testing::Environment
{
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); }
};

const auto* const cleanup = testing::AddGlobalTestEnvironment (new SharedObjectsCleanup());

} // namespace
