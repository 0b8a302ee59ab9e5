/*
 * Lets one process per product folder run as primary and passes later starts' command lines to it.
 * acquire takes a lock on a file and, once it holds it, binds a Unix socket; startListening then
 * runs a thread that feeds received lines to the receiver on the JUCE message thread. A start that
 * acquire calls secondary uses sendToPrimary, which writes its line, closes its sending side and
 * waits for a one-byte answer. The lock decides who may remove the socket file, so it is taken
 * before binding and released last.
 */
#include "SingleInstance.h"

#include "FileMoves.h"
#include "HandOverServer.h"
#include "SignalDefaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    constexpr char acknowledgement = 1;

    // Connections a second start may find waiting to be accepted.
    constexpr int listenBacklog = 64;

    class ScopedFd
    {
    public:
        explicit ScopedFd (int fdToOwn = -1) : fd (fdToOwn) {}
        ~ScopedFd() { reset(); }

        // The old descriptor is closed before the new one is taken over, which lets
        // sendToPrimary's retry loop assign a fresh socket each round without leaking.
        ScopedFd& operator= (ScopedFd&& other) noexcept
        {
            if (this != &other)
            {
                reset();
                fd = other.release();
            }
            return *this;
        }

        void reset()
        {
            if (fd >= 0)
                ::close (std::exchange (fd, -1));
        }

        int get() const { return fd; }
        bool isValid() const { return fd >= 0; }
        int release() { return std::exchange (fd, -1); }

    private:
        int fd;

        JUCE_DECLARE_NON_COPYABLE (ScopedFd)
    };

    class Deadline
    {
    public:
        explicit Deadline (int milliseconds)
            : end (std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds))
        {
        }

        // Never negative, because poll reads a negative timeout as wait for ever; once the time is
        // up the result is 0 and poll only checks and returns.
        int remainingMs() const
        {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());
            return (int) std::max<long long> (0, left.count());
        }

        bool hasPassed() const { return std::chrono::steady_clock::now() >= end; }

    private:
        std::chrono::steady_clock::time_point end;
    };

    // A socket address for a path. sun_path holds only 107 bytes, so a longer path is
    // reached through /proc/self/fd and an open handle on its folder.
    class SocketAddress
    {
    public:
        explicit SocketAddress (const juce::File& file)
        {
            std::memset (&address, 0, sizeof (address));
            address.sun_family = AF_UNIX;

            auto path = file.getFullPathName().toStdString();
            if (path.size() >= sizeof (address.sun_path))
            {
                folder = ScopedFd (::open (file.getParentDirectory().getFullPathName().toRawUTF8(),
                                           O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (! folder.isValid())
                    return;

                // Handle 7 and a file a.sock give /proc/self/fd/7/a.sock. The path resolves only
                // while the handle is open, so folder is a member and the address must stay alive
                // until bind or connect has used it.
                path = "/proc/self/fd/" + std::to_string (folder.get()) + "/"
                       + file.getFileName().toStdString();
                if (path.size() >= sizeof (address.sun_path))
                    return;
            }

            std::memcpy (address.sun_path, path.data(), path.size());
            // Counts the path's closing NUL, which the memset has supplied. A length still 0 marks
            // an address that could not be built.
            length = (socklen_t) (offsetof (sockaddr_un, sun_path) + path.size() + 1);
        }

        bool isValid() const { return length > 0; }
        const sockaddr* get() const { return reinterpret_cast<const sockaddr*> (&address); }
        socklen_t size() const { return length; }

    private:
        sockaddr_un address;
        socklen_t length = 0;
        ScopedFd folder;
    };

    // Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF. A NUL
    // cannot be part of a command line, and would cut the text short.
    bool isValidCommandLine (const std::string& bytes)
    {
        auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
        const size_t n = bytes.size();

        for (size_t i = 0; i < n;)
        {
            const unsigned char lead = p[i];

            if (lead == 0)
                return false;

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t length;
            uint32_t codePoint, smallest;

            if ((lead & 0xe0) == 0xc0)
                length = 2, codePoint = lead & 0x1fu, smallest = 0x80;
            else if ((lead & 0xf0) == 0xe0)
                length = 3, codePoint = lead & 0x0fu, smallest = 0x800;
            else if ((lead & 0xf8) == 0xf0)
                length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
            else
                return false;

            if (n - i < length)
                return false;

            for (size_t k = 1; k < length; ++k)
            {
                if ((p[i + k] & 0xc0) != 0x80)
                    return false;

                // For the bytes c3 a9 the lead gives 3 and the next byte 0x29, so 3 * 64 + 41 =
                // 233, U+00E9.
                codePoint = (codePoint << 6) | (p[i + k] & 0x3fu);
            }

            // c0 80 decodes to 0, below the 0x80 a two-byte form must reach, and is refused as
            // overlong.
            if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += length;
        }

        return true;
    }

    // Waits until fd is ready for the given events. False on time-out or error.
    bool waitFor (int fd, short events, const Deadline& deadline)
    {
        for (;;)
        {
            pollfd ready { fd, events, 0 };
            const int result = ::poll (&ready, 1, deadline.remainingMs());

            if (result < 0 && errno == EINTR)
                continue;

            // An error or hang-up on fd also counts as ready; the send or recv that follows then
            // reports it.
            return result > 0;
        }
    }

    juce::File chooseSocketFolder (const juce::File& productFolder)
    {
        // Only a runtime folder as the session sets it up: ours, and closed to others.
        if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        {
            // A mode of 0700 passes, while 0750 leaves 050 under the mask and falls back to the
            // product folder, as does a missing or relative path.
            struct stat info;
            if (::stat (runtime, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid()
                && (info.st_mode & 077) == 0)
                return juce::File (juce::String::fromUTF8 (runtime));
        }

        return productFolder;
    }

    // Creates the folder as 0700 when missing; it must belong to us. When others may
    // not enter it (the socket lives there), it is closed to them.
    bool prepareFolder (const juce::File& folder, bool makePrivate)
    {
        const auto path = folder.getFullPathName();

        if (! isFolder (folder))
        {
            folder.getParentDirectory().createDirectory();
            // EEXIST is no failure here: another start may have made the folder meanwhile. The
            // stat below decides whether it will do.
            if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
                return false;
        }

        struct stat info;
        if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
            return false;

        if (makePrivate && (info.st_mode & 077) != 0)
            return ::chmod (path.toRawUTF8(), info.st_mode & 0700) == 0;

        return true;
    }
} // namespace

// Shared by the listener thread and the calls it has queued, so one that runs after the
// SingleInstance is gone still finds alive and skips the receiver.
struct SingleInstance::Target
{
    explicit Target (Receiver r) : receiver (std::move (r)) {}

    Receiver receiver;
    std::atomic<bool> alive { true };
};

// The hash of the product folder's path keeps instances with different product folders apart when
// their sockets share one runtime folder.
SingleInstance::SingleInstance (const juce::File& folder)
    : productFolder (folder),
      lockFile (folder.getChildFile ("instance.lock")),
      socketFile (chooseSocketFolder (folder).getChildFile (
          "corvane-" + juce::String::toHexString (folder.getFullPathName().hashCode64()) + ".sock"))
{
}

SingleInstance::~SingleInstance()
{
    if (target != nullptr)
        target->alive = false;

    // The thread uses wakeFd and listenFd, so it is woken and joined before either is closed.
    if (listener.joinable())
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write (wakeFd, &one, sizeof (one));
        listener.join();
    }

    if (wakeFd >= 0)
        ::close (wakeFd);

    // Still holding the lock, so the file is ours to remove.
    if (listenFd >= 0)
    {
        ::close (listenFd);
        // Forgotten while the lock is still held: afterwards a new primary may bind the same path,
        // and a signal here would remove its socket.
        forgetAtSignalEnd (socketFile.getFullPathName().toRawUTF8());
        ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

    // Released last; a new primary can then not have its fresh socket unlinked by the lines above.
    if (lockFd >= 0)
        ::close (lockFd);
}

SingleInstance::Role SingleInstance::acquire()
{
    if (lockFd >= 0)
        return Role::primary;

    const bool socketInProductFolder = socketFile.getParentDirectory() == productFolder;
    if (! prepareFolder (productFolder, socketInProductFolder))
        return Role::failed;

    ScopedFd fd (::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (! fd.isValid())
        return Role::failed;

    struct stat info;
    // The checks run on the opened descriptor, not the path, so they hold for the very file that
    // gets locked.
    if (::fstat (fd.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
        return Role::failed;

    if ((info.st_mode & 077) != 0 && ::fchmod (fd.get(), 0600) != 0)
        return Role::failed;

    int result;
    while ((result = ::flock (fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }

    if (result != 0)
        return errno == EWOULDBLOCK ? Role::secondary : Role::failed;

    // The lock lasts as long as this descriptor stays open, so it leaves the ScopedFd, which
    // closes it on the failed and secondary returns.
    lockFd = fd.release();

    // Without the socket we still run alone; a second start just cannot hand over.
    if (! bindSocket())
    {
        DBG ("SingleInstance: cannot listen on " << socketFile.getFullPathName());
    }

    return Role::primary;
}

bool SingleInstance::bindSocket()
{
    SocketAddress address (socketFile);
    if (! address.isValid())
        return false;

    ScopedFd fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (! fd.isValid())
        return false;

    // We hold the lock, so a socket already there was left by an instance that died.
    const auto path = socketFile.getFullPathName();
    struct stat info;
    // Only a socket is removed; anything else at the path stays and makes bind fail.
    if (::lstat (path.toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode))
        ::unlink (path.toRawUTF8());

    if (::bind (fd.get(), address.get(), address.size()) != 0)
        return false;

    if (::listen (fd.get(), listenBacklog) != 0)
    {
        ::unlink (path.toRawUTF8());
        return false;
    }

    listenFd = fd.release();
    // A program ended by a signal (a request nobody took up, a second one, a crash) takes
    // its socket with it too.
    removeAtSignalEnd (path.toRawUTF8());
    return true;
}

void SingleInstance::startListening (Receiver onCommandLine, std::function<std::int64_t()> clockMs)
{
    jassert (onCommandLine != nullptr);

    // Needs a primary whose socket was bound; otherwise, or when already listening, the call does
    // nothing.
    if (listenFd < 0 || listener.joinable())
        return;

    wakeFd = ::eventfd (0, EFD_CLOEXEC);
    if (wakeFd < 0)
        return;

    // Both are set before the thread starts, because listen reads them without a lock.
    target = std::make_shared<Target> (std::move (onCommandLine));
    listenerClock = std::move (clockMs);
    listener = std::thread ([this]
                            { listen(); });
}

void SingleInstance::listen()
{
    auto receiverTarget = target;
    HandOverServer::Options options;
    options.clockMs = listenerClock;
    HandOverServer server (
        listenFd,
        [receiverTarget] (const juce::String& line)
        { return juce::MessageManager::callAsync ([receiverTarget, line]
                                                  {
                                                      if (receiverTarget->alive)
                                                          receiverTarget->receiver (line); }); },
        options);

    while (server.step (-1, wakeFd))
    {
    }
}

// Null for text over the limit, not strict UTF-8 or with a NUL; exactly maxHandOverBytes is still
// accepted, and empty text gives an empty line.
std::optional<juce::String> commandLineFromHandOver (const char* bytes, size_t size)
{
    if (size > maxHandOverBytes)
        return std::nullopt;

    const std::string text (bytes, size);
    if (! isValidCommandLine (text))
        return std::nullopt;

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

bool SingleInstance::sendToPrimary (const juce::String& commandLine, int timeoutMs)
{
    // One budget for all waits: with a timeout of 500 ms, 200 spent connecting leave 300 for
    // sending and for the answer.
    const Deadline deadline (timeoutMs);
    SocketAddress address (socketFile);
    if (! address.isValid())
        return false;

    ScopedFd fd;

    // The running instance may have taken the lock but not bound its socket yet.
    for (;;)
    {
        fd = ScopedFd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (! fd.isValid())
            return false;

        if (::connect (fd.get(), address.get(), address.size()) == 0)
            break;

        // No socket file yet, a file nobody listens on, a full backlog or an interruption may
        // pass, so these are tried again; other errors end the attempt.
        if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR)
            return false;

        if (deadline.hasPassed())
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (std::min (10, deadline.remainingMs())));
    }

    const auto bytes = commandLine.toStdString();

    for (size_t sent = 0; sent < bytes.size();)
    {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE, which by
        // default would end this process. A short send moves sent on and the rest goes next round.
        const auto n = ::send (fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

        if (n > 0)
            sent += (size_t) n;
        else if (n < 0 && errno != EINTR && (errno != EAGAIN || ! waitFor (fd.get(), POLLOUT, deadline)))
            return false;
    }

    ::shutdown (fd.get(), SHUT_WR);

    // True only when the acknowledgement byte arrives. A connection closed without an answer gives
    // 0 and fails, and is tested first because errno means nothing then.
    for (;;)
    {
        char reply = 0;
        const auto n = ::recv (fd.get(), &reply, 1, 0);

        if (n == 1)
            return reply == acknowledgement;

        if (n == 0 || (errno != EINTR && (errno != EAGAIN || ! waitFor (fd.get(), POLLIN, deadline))))
            return false;
    }
}

} // namespace corvane::platform
