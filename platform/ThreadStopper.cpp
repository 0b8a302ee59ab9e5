#include "ThreadStopper.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    struct Tracee
    {
        int signalToPassOn = 0;
        bool stopped = false;
    };

    StoppedThread stoppedThreads[maxDumpedThreads];
    Tracee tracees[maxDumpedThreads];
    int traceeCount = 0;

    // Threads that have not stopped after this many polls of 1 ms, all together, are
    // left out rather than letting the crashed process wait for ever.
    constexpr int stopPolls = 2000;
    int pollsLeft = 0;

    void appendNumber (char*& p, unsigned value)
    {
        char digits[12];
        int count = 0;

        do
            digits[count++] = (char) ('0' + value % 10);
        while ((value /= 10) != 0);

        while (count > 0)
            *p++ = digits[--count];
    }

    void appendText (char*& p, const char* text)
    {
        const auto length = std::strlen (text);
        std::memcpy (p, text, length);
        p += length;
    }

    // "/proc/<pid>/task", the folder of a process's threads.
    void appendTaskFolder (char*& p, pid_t processId)
    {
        appendText (p, "/proc/");
        appendNumber (p, (unsigned) processId);
        appendText (p, "/task");
    }

    // A zombie thread never reports a stop, so waiting for one would never end.
    bool isZombie (pid_t processId, pid_t threadId)
    {
        char path[64];
        char* p = path;
        appendTaskFolder (p, processId);
        appendText (p, "/");
        appendNumber (p, (unsigned) threadId);
        appendText (p, "/stat");
        *p = 0;

        const int fd = open (path, O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return true;

        char text[512];
        const ssize_t length = read (fd, text, sizeof (text));
        close (fd);

        // "tid (name) S ...": the name may hold anything, so the state follows its last ')'.
        for (ssize_t i = length - 1; i > 0; --i)
            if (text[i] == ')')
                return i + 2 >= length || text[i + 2] == 'Z' || text[i + 2] == 'X';

        return true;
    }

    bool isTraced (pid_t threadId)
    {
        for (int i = 0; i < traceeCount; ++i)
            if (stoppedThreads[i].threadId == threadId)
                return true;

        return false;
    }

    // Seizes the threads not seized yet; true when there was one.
    bool seizeNewThreads (pid_t processId, pid_t threadToLeave)
    {
        char path[48];
        char* p = path;
        appendTaskFolder (p, processId);
        *p = 0;

        const int directory = open (path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (directory < 0)
            return false;

        static char entries[8192];
        bool added = false;

        for (;;)
        {
            const long length = syscall (SYS_getdents64, directory, entries, sizeof (entries));

            if (length <= 0)
                break;

            for (long offset = 0; offset < length;)
            {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name
                unsigned short recordLength = 0;
                std::memcpy (&recordLength, entries + offset + 16, sizeof (recordLength));
                const char* name = entries + offset + 19;
                offset += recordLength;

                pid_t threadId = 0;

                for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
                    threadId = threadId * 10 + (*c - '0');

                if (threadId <= 0 || threadId == threadToLeave || isTraced (threadId) || traceeCount == maxDumpedThreads)
                    continue;

                if (isZombie (processId, threadId) || ptrace (PTRACE_SEIZE, threadId, nullptr, nullptr) != 0)
                    continue;

                ptrace (PTRACE_INTERRUPT, threadId, nullptr, nullptr);
                stoppedThreads[traceeCount] = {};
                stoppedThreads[traceeCount].threadId = threadId;
                tracees[traceeCount++] = {};
                added = true;
            }
        }

        close (directory);
        return added;
    }

    void waitForStop (int index)
    {
        auto& thread = stoppedThreads[index];
        auto& tracee = tracees[index];

        for (; pollsLeft > 0; --pollsLeft)
        {
            int status = 0;
            const pid_t result = waitpid (thread.threadId, &status, __WALL | WNOHANG);

            if (result < 0 && errno == EINTR)
                continue;

            if (result < 0 || (result == thread.threadId && ! WIFSTOPPED (status)))
                return; // gone

            if (result == thread.threadId)
            {
                // A stop for a signal on its way holds that signal back; it goes on at detach.
                if ((status >> 16) == 0)
                    tracee.signalToPassOn = WSTOPSIG (status);

                tracee.stopped = true;
                return;
            }

            const timespec oneMillisecond { 0, 1000 * 1000 };
            nanosleep (&oneMillisecond, nullptr);
        }
    }

    bool readRegisters (StoppedThread& thread)
    {
        if (ptrace (PTRACE_GETREGS, thread.threadId, nullptr, &thread.registers) != 0)
            return false;

        thread.hasFloatingPoint = ptrace (PTRACE_GETFPREGS, thread.threadId, nullptr, &thread.floatingPoint) == 0;
        return true;
    }

    void detach (int index)
    {
        ptrace (PTRACE_DETACH, stoppedThreads[index].threadId, nullptr, (void*) (long) tracees[index].signalToPassOn);
    }
} // namespace

ThreadStopper::ThreadStopper (pid_t processId, pid_t threadToLeave)
{
    traceeCount = 0;
    pollsLeft = stopPolls;

    // Threads started while we seize the first ones show up in the next listing.
    for (int pass = 0; pass < 8 && seizeNewThreads (processId, threadToLeave); ++pass)
    {
    }

    for (int i = 0; i < traceeCount; ++i)
        waitForStop (i);

    // Only the threads that stopped and gave their registers stay in the list. One
    // that never stopped is let go by the kernel when this process ends.
    int kept = 0;

    for (int i = 0; i < traceeCount; ++i)
    {
        if (! tracees[i].stopped)
            continue;

        if (! readRegisters (stoppedThreads[i]))
        {
            detach (i);
            continue;
        }

        stoppedThreads[kept] = stoppedThreads[i];
        tracees[kept++] = tracees[i];
    }

    traceeCount = kept;
}

ThreadStopper::~ThreadStopper()
{
    for (int i = 0; i < traceeCount; ++i)
        detach (i);

    traceeCount = 0;
}

const StoppedThread* ThreadStopper::threads() const
{
    return stoppedThreads;
}

int ThreadStopper::count() const
{
    return traceeCount;
}

} // namespace corvane::platform
