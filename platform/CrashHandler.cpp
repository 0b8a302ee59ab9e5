#include "CrashHandler.h"

#include "MinidumpWriter.h"
#include "PlatformFolders.h"
#include "SignalDefaults.h"
#include "ThreadStopper.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    constexpr int crashSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };

    // Sanitizer builds give the handler's functions large frames.
    constexpr std::size_t alternateStackSize = 256 * 1024;

    // The message program's command line, laid out at install time in static storage
    // so the crash path reads nothing from a heap that may be damaged.
    struct MessageCommand
    {
        static constexpr int maxArguments = 32;
        char text[16 * 1024];
        char* argv[maxArguments + 2];
        bool ready = false;
    };

    struct HandlerState
    {
        std::atomic<int> dumpFolder { -1 };
        std::atomic<pid_t> handlingThread { 0 };
        MinidumpSystemFacts facts;
        MessageCommand message;
        bool showMessage = true;
        char folderPath[4096] {}; // for the report on standard error
        char dumpName[41] {}; // the last dump written
    };

    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
                   "the signal handler relies on lock-free atomics");

    HandlerState state;

    //==============================================================================
    pid_t currentThreadId()
    {
        return (pid_t) syscall (SYS_gettid);
    }

    // "<8>-<4>-<4>-<4>-<12>.dmp", lower-case hex of a random version-4 GUID.
    bool makeDumpName (char (&name)[41])
    {
        unsigned char bytes[16] {};

        if (getrandom (bytes, sizeof (bytes), 0) != (ssize_t) sizeof (bytes))
            return false;

        bytes[6] = (unsigned char) ((bytes[6] & 0x0f) | 0x40);
        bytes[8] = (unsigned char) ((bytes[8] & 0x3f) | 0x80);

        constexpr char hex[] = "0123456789abcdef";
        char* p = name;

        for (int i = 0; i < 16; ++i)
        {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                *p++ = '-';

            *p++ = hex[bytes[i] >> 4];
            *p++ = hex[bytes[i] & 0x0f];
        }

        std::memcpy (p, ".dmp", 5);
        return true;
    }

    int waitForChild (pid_t child)
    {
        int status = 0;

        while (waitpid (child, &status, 0) < 0)
            if (errno != EINTR)
                return -1;

        return status;
    }

    void restoreDefaultCrashActions()
    {
        struct sigaction action
        {
        };
        action.sa_handler = SIG_DFL;
        sigemptyset (&action.sa_mask);

        for (const int signal : crashSignals)
            sigaction (signal, &action, nullptr);

        sigset_t none;
        sigemptyset (&none);
        pthread_sigmask (SIG_SETMASK, &none, nullptr);
    }

    // A helper process stops the other threads with ptrace to read their registers,
    // which a process cannot do to itself. As a fork it holds a copy of the crashed
    // thread's signal context at the same address. The crashed thread waits here.
    bool writeDumpFromHelper (int fd, const CrashedThread& crashed)
    {
        int ready[2];

        if (pipe2 (ready, O_CLOEXEC) != 0)
            return false;

        const pid_t crashedProcess = getpid();
        const pid_t child = _Fork();

        if (child == 0)
        {
            // A fault in here must end the helper only, not wait on the crashed process.
            restoreDefaultCrashActions();
            close (ready[1]);
            char go = 0;

            while (read (ready[0], &go, 1) < 0 && errno == EINTR)
            {
            }

            bool written = false;
            {
                const ThreadStopper stopper (crashedProcess, crashed.threadId);
                written = writeMinidump (fd, crashedProcess, crashed, stopper.threads(), stopper.count(), state.facts);
            }
            exitNow (written ? 0 : 1);
        }

        close (ready[0]);

        if (child < 0)
        {
            close (ready[1]);
            return false;
        }

        // Where ptrace is limited to ancestors, the helper needs our leave.
        prctl (PR_SET_PTRACER, (unsigned long) child, 0, 0, 0);
        const char go = 1;
        [[maybe_unused]] const auto sent = write (ready[1], &go, 1);
        close (ready[1]);

        const int status = waitForChild (child);
        return status >= 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    // Written under a temporary name and renamed, so the folder never shows a torn dump.
    bool writeDump (const CrashedThread& crashed)
    {
        const int folder = state.dumpFolder.load();

        if (folder < 0)
            return false;

        for (int attempt = 0; attempt < 4; ++attempt)
        {
            char name[41], temporaryName[41];

            if (! makeDumpName (name))
                return false;

            std::memcpy (temporaryName, name, sizeof (name));
            std::memcpy (temporaryName + 36, ".tmp", 5);

            const int fd = openat (folder, temporaryName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);

            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;

                return false;
            }

            // Without a helper (no process to spare, or it failed) the crashed thread
            // writes what it can of itself.
            bool written = writeDumpFromHelper (fd, crashed);

            if (! written)
                written = ftruncate (fd, 0) == 0 && writeMinidump (fd, crashed, state.facts);

            written = fsync (fd) == 0 && written;
            close (fd);

            if (written && syscall (SYS_renameat2, folder, temporaryName, folder, name, RENAME_NOREPLACE) == 0)
            {
                std::memcpy (state.dumpName, name, sizeof (name));
                return true;
            }

            unlinkat (folder, temporaryName, 0); // a torn dump helps nobody
            return false;
        }

        return false;
    }

    // One line for whoever reads standard error when no message can be shown.
    void reportOnStandardError (int signal, bool written)
    {
        static char line[4096 + 128];
        char* p = line;
        const char* end = line + sizeof (line) - 2;

        const auto append = [&] (const char* text)
        {
            while (*text != 0 && p < end)
                *p++ = *text++;
        };

        char number[4] = {};
        number[0] = (char) ('0' + signal / 10 % 10);
        number[1] = (char) ('0' + signal % 10);

        append ("Crashed with signal ");
        append (signal < 10 ? number + 1 : number);

        if (written)
        {
            append ("; minidump written to ");
            append (state.folderPath);
            append ("/");
            append (state.dumpName);
        }
        else
        {
            append ("; no minidump could be written");
        }

        *p++ = '\n';

        for (const char* q = line; q < p;)
        {
            const ssize_t done = ::write (STDERR_FILENO, q, (std::size_t) (p - q));

            if (done < 0 && errno == EINTR)
                continue;

            if (done <= 0)
                break;

            q += done;
        }
    }

    // Runs the message program and waits until the user has closed it; false when it
    // could not run or found no display. _Fork, unlike fork, takes none of the C
    // library's locks, which a crash may have left held.
    bool showMessage()
    {
        if (! state.message.ready)
            return false;

        const pid_t child = _Fork();

        if (child == 0)
        {
            sigset_t none;
            sigemptyset (&none);
            pthread_sigmask (SIG_SETMASK, &none, nullptr); // exec keeps the handler's blocked signals

            // Its start-up chatter would only bury the one line that names the dump.
            if (const int nothing = open ("/dev/null", O_WRONLY); nothing >= 0)
            {
                dup2 (nothing, STDOUT_FILENO);
                dup2 (nothing, STDERR_FILENO);
            }

            execv (state.message.argv[0], state.message.argv);
            exitNow (127);
        }

        if (child < 0)
            return false;

        const int status = waitForChild (child);
        return status >= 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    void onCrashSignal (int signal, siginfo_t* info, void* context)
    {
        const pid_t self = currentThreadId();
        pid_t busy = 0;

        if (! state.handlingThread.compare_exchange_strong (busy, self))
        {
            if (busy == self)
                endWithDefaultAction (signal); // the handler itself failed

            // Another thread is writing its dump and will end the process when done.
            for (;;)
                pause();
        }

        const bool written = writeDump ({ signal, info, static_cast<const ucontext_t*> (context), self });

        // Nobody may be there to close a message (a batch, no display): then a line on
        // standard error, and the process ends at once.
        if (! state.showMessage || ! showMessage())
            reportOnStandardError (signal, written);

        endWithDefaultAction (signal);
    }

    //==============================================================================
    juce::String currentExecutablePath()
    {
        char path[4096];
        const ssize_t length = readlink ("/proc/self/exe", path, sizeof (path));

        if (length <= 0 || length == (ssize_t) sizeof (path))
            return {};

        return juce::String::fromUTF8 (path, (int) length);
    }

    bool prepareMessageCommand (const CrashHandlerOptions& options)
    {
        auto& command = state.message;
        command.ready = false;

        const auto program = options.messageProgram.isNotEmpty() ? options.messageProgram : currentExecutablePath();

        if (! juce::File::isAbsolutePath (program) || options.messageArguments.size() > MessageCommand::maxArguments)
            return false;

        std::size_t used = 0;
        int count = 0;

        const auto append = [&] (const juce::String& argument)
        {
            const char* utf8 = argument.toRawUTF8();
            const std::size_t size = std::strlen (utf8) + 1;

            if (used + size > sizeof (command.text))
                return false;

            std::memcpy (command.text + used, utf8, size);
            command.argv[count++] = command.text + used;
            used += size;
            return true;
        };

        if (! append (program))
            return false;

        for (const auto& argument : options.messageArguments)
            if (! append (argument))
                return false;

        command.argv[count] = nullptr;
        command.ready = true;
        return true;
    }

    int openDumpFolder (const juce::File& folder)
    {
        folder.getParentDirectory().createDirectory();
        const char* path = folder.getFullPathName().toRawUTF8();

        if (mkdir (path, 0700) != 0 && errno != EEXIST)
            return -1;

        const int fd = open (path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd < 0)
            return -1;

        // Dumps hold process memory: keep the folder private even when it was made otherwise.
        struct stat info
        {
        };

        if (fstat (fd, &info) == 0 && (info.st_mode & 07777) != 0700)
            fchmod (fd, 0700);

        return fd;
    }

    // Lets the handler run after a stack overflow. A guard page below it turns an
    // overflow of the handler itself into a fault rather than silent damage.
    void installAlternateStack()
    {
        static char* stackBase = nullptr;
        const auto page = (std::size_t) sysconf (_SC_PAGESIZE);

        if (stackBase == nullptr)
        {
            void* memory = mmap (nullptr, alternateStackSize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

            if (memory == MAP_FAILED)
                return;

            mprotect (memory, page, PROT_NONE);
            stackBase = static_cast<char*> (memory) + page;
        }

        stack_t stack {};
        stack.ss_sp = stackBase;
        stack.ss_size = alternateStackSize;
        sigaltstack (&stack, nullptr);
    }

    void installSignalHandlers()
    {
        struct sigaction action
        {
        };
        action.sa_sigaction = onCrashSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset (&action.sa_mask);

        // With every crash signal blocked in the handler, a fault inside it ends the process.
        for (const int signal : crashSignals)
            sigaddset (&action.sa_mask, signal);

        for (const int signal : crashSignals)
            sigaction (signal, &action, nullptr);
    }
} // namespace

bool installCrashHandler (const CrashHandlerOptions& options)
{
    const auto folder = options.dumpFolder.getFullPathName().isEmpty() ? getCrashDumpFolder() : options.dumpFolder;

    state.facts = gatherSystemFacts();
    prepareMessageCommand (options);

    const char* display = std::getenv ("DISPLAY");
    state.showMessage = options.showMessage && display != nullptr && display[0] != 0;

    const auto folderPath = folder.getFullPathName().toStdString();
    const auto folderPathLength = std::min (folderPath.size(), sizeof (state.folderPath) - 1);
    std::memcpy (state.folderPath, folderPath.data(), folderPathLength);
    state.folderPath[folderPathLength] = 0;

    const int folderFd = openDumpFolder (folder);

    if (const int previous = state.dumpFolder.exchange (folderFd); previous >= 0)
        close (previous);

    installAlternateStack();
    installSignalHandlers();
    return folderFd >= 0;
}

} // namespace corvane::platform
