#include "CrashHandler.h"

#include "MinidumpWriter.h"
#include "PlatformFolders.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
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

    bool writeDump (int signal, const siginfo_t* info, const ucontext_t* context, pid_t threadId)
    {
        const int folder = state.dumpFolder.load();

        if (folder < 0)
            return false;

        for (int attempt = 0; attempt < 4; ++attempt)
        {
            char name[41];

            if (! makeDumpName (name))
                return false;

            const int fd = openat (folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);

            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;

                return false;
            }

            const bool written = writeMinidump (fd, { signal, info, context, threadId }, state.facts);
            close (fd);

            if (! written)
                unlinkat (folder, name, 0); // a torn dump helps nobody

            return written;
        }

        return false;
    }

    // Runs the message program and waits until the user has closed it. _Fork, unlike
    // fork, takes none of the C library's locks, which a crash may have left held.
    void showMessage()
    {
        if (! state.message.ready)
            return;

        const pid_t child = _Fork();

        if (child == 0)
        {
            sigset_t none;
            sigemptyset (&none);
            pthread_sigmask (SIG_SETMASK, &none, nullptr); // exec keeps the handler's blocked signals
            execv (state.message.argv[0], state.message.argv);
            _exit (127);
        }

        if (child < 0)
            return;

        int status = 0;

        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }

    [[noreturn]] void endWithDefaultAction (int signal)
    {
        struct sigaction action
        {
        };
        action.sa_handler = SIG_DFL;
        sigemptyset (&action.sa_mask);
        sigaction (signal, &action, nullptr);

        sigset_t unblock;
        sigemptyset (&unblock);
        sigaddset (&unblock, signal);
        pthread_sigmask (SIG_UNBLOCK, &unblock, nullptr);
        raise (signal);
        _exit (128 + signal);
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

        writeDump (signal, info, static_cast<const ucontext_t*> (context), self);
        showMessage();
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

    const int folderFd = openDumpFolder (folder);

    if (const int previous = state.dumpFolder.exchange (folderFd); previous >= 0)
        close (previous);

    installAlternateStack();
    installSignalHandlers();
    return folderFd >= 0;
}

} // namespace corvane::platform
