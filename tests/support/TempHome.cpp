#include "TempHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

namespace
{
    // The test one of whose waits ran out.
    std::atomic<const testing::TestInfo*> testThatRanOut { nullptr };

    const testing::TestInfo* currentTest()
    {
        return testing::UnitTest::GetInstance()->current_test_info();
    }

    std::string waitedFor (const char* what)
    {
        return what != nullptr ? what : "the condition given here";
    }

    // True, with a failure that says so, where an earlier wait of the test ran out.
    bool givesUpAtOnce (const char* what, const std::source_location& where)
    {
        const auto* test = currentTest();
        if (test == nullptr || testThatRanOut.load() != test)
            return false;

        ADD_FAILURE_AT (where.file_name(), (int) where.line()) << "Not waited for " << waitedFor (what) << ": an earlier wait of this test ran out";
        return true;
    }

    bool ranOut (int timeoutMs, const char* what, const std::source_location& where, const std::string& closed = {})
    {
        testThatRanOut = currentTest();
        ADD_FAILURE_AT (where.file_name(), (int) where.line()) << "Waited " << timeoutMs / 1000 << " s for " << waitedFor (what) << " in vain" << closed;
        return false;
    }

    // Closes whatever is modal once the bound has passed. A timer's callback comes inside
    // the loop of a question or a dialog too, from which the wait would never get back to
    // its own bound.
    class ModalCloser : private juce::Timer
    {
    public:
        explicit ModalCloser (int timeoutMs) { startTimer (timeoutMs); }
        ~ModalCloser() override { stopTimer(); }

        // What was closed, for the failure.
        std::string closed;

    private:
        void timerCallback() override
        {
            stopTimer();
            auto* modal = juce::Component::getCurrentlyModalComponent();
            if (modal == nullptr)
                return;

            const auto name = modal->getName().isNotEmpty() ? "\"" + modal->getName().toStdString() + "\"" : std::string ("a component without a name");
            closed = "; " + name + " was modal then, and was closed";
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        }
    };
} // namespace

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs, const char* what, std::source_location where)
{
    if (givesUpAtOnce (what, where))
        return false;

    timeoutMs = std::max (timeoutMs, hangGuardMs);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const ModalCloser closer (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return ranOut (timeoutMs, what, where, closer.closed);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Held past the bound inside a loop that nobody ended, whatever came meanwhile.
    if (! closer.closed.empty())
        return ranOut (timeoutMs, what, where, closer.closed);
    return true;
}

bool flushMessageQueue (std::source_location where)
{
    // Shared, so a marker handled after a timed-out wait finds its flag still there.
    auto handled = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([handled]
                                           { *handled = true; }))
        return false;

    return runMessageLoopUntil ([&handled]
                                { return handled->load(); },
                                hangGuardMs,
                                "the messages posted before a marker to be delivered",
                                where);
}

bool waitUntil (const std::function<bool()>& done, const char* what, std::source_location where)
{
    if (givesUpAtOnce (what, where))
        return false;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return ranOut (hangGuardMs, what, where);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace corvane::test
