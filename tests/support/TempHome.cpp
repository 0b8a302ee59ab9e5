#include "TempHome.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace corvane::test
{
namespace
{
    void saveVar (const char* name, juce::String& value, bool& had)
    {
        const char* v = std::getenv (name);
        had = v != nullptr;
        value = had ? juce::String::fromUTF8 (v) : juce::String();
    }

    void restoreVar (const char* name, const juce::String& value, bool had)
    {
        if (had)
            setenv (name, value.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    // mkdtemp, because test processes run in parallel: checking for a free name and
    // then creating it lets two of them end up with the same folder.
    juce::File makeUniqueTempFolder (const juce::String& prefix)
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (prefix + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }
        return juce::File (pattern);
    }

    // The framework's recursive delete passes over sockets and pipes (its listing of a
    // folder leaves them out), so a killed program's socket kept the whole folder.
    void removeFolder (const juce::File& folder)
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
    }
} // namespace

TempHome::TempHome()
{
    saveVar ("HOME", oldHome, hadHome);
    saveVar ("XDG_CONFIG_HOME", oldConfig, hadConfig);
    saveVar ("XDG_DATA_HOME", oldData, hadData);
    saveVar ("XDG_RUNTIME_DIR", oldRuntime, hadRuntime);

    home = makeUniqueTempFolder ("corvane-home");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    auto runtime = home.getChildFile ("run");
    runtime.createDirectory();
    runtime.setExecutePermission (true);
    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    restoreVar ("HOME", oldHome, hadHome);
    restoreVar ("XDG_CONFIG_HOME", oldConfig, hadConfig);
    restoreVar ("XDG_DATA_HOME", oldData, hadData);
    restoreVar ("XDG_RUNTIME_DIR", oldRuntime, hadRuntime);
    removeFolder (home);
}

TempFolder::TempFolder() : folder (makeUniqueTempFolder ("corvane-test")) {}

TempFolder::~TempFolder() { removeFolder (folder); }

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    // The time-out only keeps a broken test from hanging: a busy machine must never
    // turn a wait into a failure, so it is never shorter than a generous bound.
    timeoutMs = std::max (timeoutMs, hangGuardMs);
    auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool flushMessageQueue()
{
    // Shared, so a marker handled after a timed-out wait finds its flag still there.
    auto handled = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([handled]
                                           { *handled = true; }))
        return false;

    return runMessageLoopUntil ([&handled]
                                { return handled->load(); },
                                hangGuardMs);
}

bool waitUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace corvane::test
