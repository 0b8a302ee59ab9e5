#include "TempHome.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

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

    // ctest starts many test processes at once: the name carries the process id, so two
    // processes never pick the same free name and delete each other's folder.
    juce::File makeUniqueTempFolder (const juce::String& prefix)
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile (prefix + "-" + juce::String ((int) getpid()), {}, false);
        f.createDirectory();
        return f;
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
    home.deleteRecursively();
}

TempFolder::TempFolder() : folder (makeUniqueTempFolder ("corvane-test")) {}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace corvane::test
