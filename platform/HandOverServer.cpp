/*
 * Receives command lines over a listening socket and passes them to the deliverer. Each call of
 * step polls, reads what has arrived, accepts newcomers, then drops connections past their
 * deadline. A connection is kept between rounds only while its peer is still sending; at the end
 * of its stream, receive parses, delivers and acknowledges. Delivery runs inside step, so a slow
 * deliverer holds up the other connections.
 */
#include "HandOverServer.h"

#include "SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    constexpr char acknowledgement = 1;

    // After accept fails for want of descriptors, the next try waits this long instead
    // of spinning on a socket that stays readable.
    constexpr int acceptPauseMs = 100;

    std::int64_t steadyMilliseconds()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }
} // namespace

// The kernel supplies these credentials, not the peer; when they cannot be read the answer is
// false.
bool peerIsSameUser (int connection)
{
    ucred credentials {};
    socklen_t size = sizeof (credentials);

    return ::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && size == sizeof (credentials) && credentials.uid == ::geteuid();
}

HandOverServer::HandOverServer (int listeningSocket, Deliverer deliverer, Options optionsToUse)
    : listener (listeningSocket), deliver (std::move (deliverer)), options (std::move (optionsToUse))
{
    jassert (deliver != nullptr && options.maxConnections > 0);

    if (options.peerCheck == nullptr)
        options.peerCheck = peerIsSameUser;

    if (options.clockMs == nullptr)
        options.clockMs = steadyMilliseconds;
}

HandOverServer::HandOverServer (int listeningSocket, Deliverer deliverer)
    : HandOverServer (listeningSocket, std::move (deliverer), Options())
{
}

HandOverServer::~HandOverServer()
{
    for (auto& connection : connections)
        ::close (connection.fd);
}

std::int64_t HandOverServer::now() const
{
    return options.clockMs();
}

// Returns false when wakeFd has an event or poll fails other than by a signal. A negative waitMs
// waits without limit unless a deadline or accept pause sets one.
bool HandOverServer::step (int waitMs, int wakeFd)
{
    const auto start = now();
    const bool accepting = start >= acceptPausedUntil;

    // Wake up for the nearest deadline, and for the end of a pause in accepting.
    int timeout = waitMs;
    // This only shortens the wait: with waitMs -1, deadlines 250 and 900 ms ahead give 250, and
    // one already past gives 0.
    const auto wakeAt = [&] (std::int64_t when)
    {
        const auto left = (int) std::clamp<std::int64_t> (when - start, 0, INT_MAX);
        if (timeout < 0 || left < timeout)
            timeout = left;
    };

    for (const auto& connection : connections)
        wakeAt (connection.deadline);

    if (! accepting)
        wakeAt (acceptPausedUntil);

    // poll ignores negative descriptors, so the slots keep their places.
    std::vector<pollfd> fds;
    // Slot 0 is the wake descriptor, slot 1 the listener, and connection i sits in slot i + 2.
    fds.reserve (connections.size() + 2);
    fds.push_back ({ wakeFd, POLLIN, 0 });
    fds.push_back ({ accepting ? listener : -1, POLLIN, 0 });
    for (const auto& connection : connections)
        fds.push_back ({ connection.fd, POLLIN, 0 });

    if (::poll (fds.data(), (nfds_t) fds.size(), timeout) < 0)
    {
        // After an interrupted wait the round goes on without events, so deadlines are still
        // enforced.
        if (errno != EINTR)
            return false;

        for (auto& fd : fds)
            fd.revents = 0;
    }

    if (fds[0].revents != 0)
        return false;

    // What has arrived is served before new connections may push anyone out.
    for (size_t i = connections.size(); i-- > 0;)
        if (fds[i + 2].revents != 0 && receive (connections[i]) == Progress::finished)
            close (i);

    if (fds[1].revents != 0)
        acceptWaiting();

    // The time is read anew because delivering may have taken long; the loop runs backwards
    // because close moves later entries down.
    const auto end = now();
    for (size_t i = connections.size(); i-- > 0;)
        if (end >= connections[i].deadline)
            close (i);

    return true;
}

void HandOverServer::acceptWaiting()
{
    // Refused peers count too, so a steady stream of connects cannot keep this loop from ending.
    for (size_t accepted = 0; accepted < options.maxConnections;)
    {
        const int fd = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;

            // Out of descriptors: an idle peer makes room, else try again a little later.
            if ((errno == EMFILE || errno == ENFILE) && shedOldest())
                continue;

            if (errno != EAGAIN && errno != EWOULDBLOCK)
                acceptPausedUntil = now() + acceptPauseMs;

            return;
        }

        ++accepted;

        if (! options.peerCheck (fd))
        {
            ::close (fd);
            continue;
        }

        // A second start has usually sent everything before it is accepted.
        Connection connection { fd, now() + options.receiveTimeoutMs, {} };
        // The deadline is set once, at accept; bytes that arrive later do not extend it.
        if (receive (connection) == Progress::finished)
        {
            ::close (fd);
            continue;
        }

        // With maxConnections 4 and 4 held, the oldest is closed, leaving 3 and room for this one.
        if (connections.size() >= options.maxConnections)
            shedOldest();

        connections.push_back (std::move (connection));
    }
}

bool HandOverServer::shedOldest()
{
    if (connections.empty())
        return false;

    // Connections are kept in the order they were accepted.
    close (0);
    return true;
}

// Finished covers success and failure alike, and the caller then closes the connection; waiting
// keeps the bytes so far for a later round. The message is complete only when the peer ends its
// sending side.
HandOverServer::Progress HandOverServer::receive (Connection& connection)
{
    char buffer[8192];

    for (;;)
    {
        const auto got = ::read (connection.fd, buffer, sizeof (buffer));

        if (got > 0)
        {
            if (connection.bytes.size() + (size_t) got > maxHandOverBytes)
                return Progress::finished;

            connection.bytes.append (buffer, (size_t) got);
        }
        else if (got == 0)
        {
            break;
        }
        else if (errno == EINTR)
        {
            continue;
        }
        else
        {
            return errno == EAGAIN || errno == EWOULDBLOCK ? Progress::waiting : Progress::finished;
        }
    }

    // Without a parsed line and a successful delivery, the peer sees only the close. MSG_NOSIGNAL
    // prevents SIGPIPE when the peer has already gone.
    if (const auto line = commandLineFromHandOver (connection.bytes.data(), connection.bytes.size()))
        if (deliver (*line))
            ::send (connection.fd, &acknowledgement, 1, MSG_NOSIGNAL);

    return Progress::finished;
}

void HandOverServer::close (size_t index)
{
    ::close (connections[index].fd);
    connections.erase (connections.begin() + (std::ptrdiff_t) index);
}

} // namespace corvane::platform
