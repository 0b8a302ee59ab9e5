#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

// Runs the JUCE message loop until the predicate holds or the time runs out.
// Only for GUI suites (the message manager must exist).
// Waits are bounded only to keep a broken test from hanging the suite.
inline constexpr int hangGuardMs = 120000;

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 5000);

// Posts a marker and runs the message loop until it has been handled: by then every
// message posted before it has been delivered. How a test sees that nothing more came.
bool flushMessageQueue();

// Polls the predicate on a thread that runs no message loop, under the same bound.
bool waitUntil (const std::function<bool()>& done);

} // namespace corvane::test
