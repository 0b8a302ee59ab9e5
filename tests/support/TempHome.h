#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <source_location>

namespace corvane::test
{
// Points HOME and the XDG folders at a fresh temporary folder for its lifetime, so
// nothing a test does reaches the real user's files. Restores the old values after.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& getHome() const { return home; }
    juce::File getConfigFolder() const { return home.getChildFile (".config"); }

private:
    juce::File home;
    juce::String oldHome, oldConfig, oldData, oldRuntime;
    bool hadHome = false, hadConfig = false, hadData = false, hadRuntime = false;

    JUCE_DECLARE_NON_COPYABLE (TempHome)
};

// A fresh empty temporary folder, removed with its contents on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& get() const { return folder; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

// Every name in the folder, hidden ones and folders too, sorted: what a failed write
// must not have left beside its target.
juce::StringArray namesIn (const juce::File& folder);

// Every wait of a test is bounded only to keep a broken test from hanging the suite: a
// busy machine must never turn a wait into a failure, so no bound is shorter than
// hangGuardMs. A wait that runs out fails the test where it was called, saying what it
// waited for (what, or the condition given there). Once one wait of a test has run out,
// the test's later waits give up at once: a fault costs a test one bound, well within
// the test runner's own time-out, which would tell nothing.
inline constexpr int hangGuardMs = 120000;

// Runs the JUCE message loop until the predicate holds or the bound runs out. A question
// or dialog that came up inside the wait runs a loop of its own, which would hold the
// wait past its bound: whatever is modal at the bound is closed, and named in the failure.
// Only for GUI suites (the message manager must exist).
bool runMessageLoopUntil (const std::function<bool()>& done,
                          int timeoutMs = hangGuardMs,
                          const char* what = nullptr,
                          std::source_location where = std::source_location::current());

// Posts a marker and runs the message loop until it has been handled: by then every
// message posted before it has been delivered. How a test sees that nothing more came.
bool flushMessageQueue (std::source_location where = std::source_location::current());

// Polls the predicate on a thread that runs no message loop, under the same bound.
bool waitUntil (const std::function<bool()>& done,
                const char* what = nullptr,
                std::source_location where = std::source_location::current());

} // namespace corvane::test
