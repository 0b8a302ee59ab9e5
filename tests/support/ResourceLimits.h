#pragma once

#include "platform/LargeBuffers.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::test
{
// Runs body in a forked child (without core files) and gives the child's exit code
// (body's result), or 128 + the signal that ended it; -1 when there was no child. The
// child ends with _exit: nothing of the parent's runs twice.
inline int runInChild (const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        const rlimit noCore { 0, 0 };
        ::setrlimit (RLIMIT_CORE, &noCore);
        ::_exit (body());
    }

    int status = 0;
    if (child < 0 || ::waitpid (child, &status, 0) != child)
        return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

// Runs body in a forked child with a resource limit set (125 when it could not be). A
// full disk is a file-size limit here: with SIGXFSZ ignored, a write past it fails with
// EFBIG, and a write that crosses it is cut short, as ENOSPC would.
inline int runWithLimit (int resource, rlim_t bytes, const std::function<int()>& body)
{
    return runInChild ([&]
                       {
        std::signal (SIGXFSZ, SIG_IGN);

        rlimit limit {};
        ::getrlimit (resource, &limit);
        limit.rlim_cur = bytes;
        if (::setrlimit (resource, &limit) != 0)
            return 125;
        return body(); });
}

inline int runWithFileSizeLimit (rlim_t bytes, const std::function<int()>& body)
{
    return runWithLimit (RLIMIT_FSIZE, bytes, body);
}

// The same limit on this whole process while it exists, for work that cannot move to a
// forked child (a message loop's timers, the toolkit's windows). Nothing else of the
// process may write files meanwhile.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &old);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, previousHandler);

        // Where the output goes to a file, a line written meanwhile (the toolkit's own
        // messages too) failed and left its stream failed, which would drop every line
        // after it: the streams start clean again.
        for (auto* stream : { static_cast<std::ostream*> (&std::cout), static_cast<std::ostream*> (&std::cerr), static_cast<std::ostream*> (&std::clog) })
            stream->clear();
        std::clearerr (stdout);
        std::clearerr (stderr);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit old {};
    void (*previousHandler) (int) = nullptr;
};

// Waits until the long buffers given back earlier are gone: they go back on threads of
// their own, which a forked child would not have (its next mapping would wait for them
// for ever), and which a count of the memory in use would still see.
inline void waitForBufferReleases()
{
    platform::unmapBuffer (platform::mapZeroedBuffer (4096, false));
}

} // namespace corvane::test
