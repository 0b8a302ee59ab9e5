/*
 * Starts other programs as child processes and returns without waiting for them to end.
 * launchProgram, openUrl and revealFolder check their input first and then go through spawn, which
 * builds the argument list, resets some signals for the child and leaves the waiting to a detached
 * thread. A true result therefore means that the child was started, not that it did its work.
 */
#include "Launcher.h"

#include "FileMoves.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane::platform
{
namespace
{
    // The child is reaped by a detached thread so no zombie is left behind.
    bool spawn (const char* file, const juce::StringArray& argumentsWithName, bool searchPath)
    {
        std::vector<std::string> storage;
        for (const auto& a : argumentsWithName)
            storage.push_back (a.toStdString());

        // The pointers are taken only once storage is complete: a later push_back could move the
        // strings and leave argv dangling.
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        // A signal ignored here would stay ignored across exec, so these go back to their default
        // action in the child.
        for (int s : { SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ })
            sigaddset (&defaults, s);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        pid_t pid = -1;
        const int result = searchPath ? posix_spawnp (&pid, file, nullptr, &attributes, argv.data(), environ)
                                      : posix_spawn (&pid, file, nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy (&attributes);

        if (result != 0)
            return false;

        std::thread ([pid]
                     { ::waitpid (pid, nullptr, 0); })
            .detach();
        return true;
    }
} // namespace

bool launchProgram (const juce::File& program, const juce::StringArray& arguments)
{
    if (! program.existsAsFile())
        return false;

    juce::StringArray argv { program.getFullPathName() };
    argv.addArray (arguments);
    return spawn (program.getFullPathName().toRawUTF8(), argv, false);
}

bool isWebOrMailLink (const juce::String& url)
{
    const auto lower = url.toLowerCase();
    return lower.startsWith ("http://") || lower.startsWith ("https://") || lower.startsWith ("mailto:");
}

bool openUrl (const juce::String& url)
{
    return isWebOrMailLink (url) && spawn ("xdg-open", { "xdg-open", url }, true);
}

bool revealFolder (const juce::File& folder)
{
    if (! isFolder (folder))
        return false;

    return spawn ("xdg-open", { "xdg-open", folder.getFullPathName() }, true);
}

} // namespace corvane::platform
