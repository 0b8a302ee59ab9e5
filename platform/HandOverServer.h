#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace corvane::platform
{
// Serves the connections of second starts on a listening socket, many at a time and
// each with a deadline of its own, so a peer that connects and then sends nothing
// holds up nobody else. Every waiting connection is accepted: when all places are
// taken, the one accepted longest ago gives up its place, so idle peers cannot lock
// out a second start, which sends its line at once. A connection is taken only from
// a peer of our own user; it
// may send at most maxHandOverBytes of valid UTF-8 (SingleInstance.h) and then shut
// its side; the line goes to the deliverer, and the peer gets one acknowledging byte
// when the deliverer took it. Anything else closes the connection without an answer.
//
// Not thread-safe: one thread calls step() in a loop.
class HandOverServer
{
public:
    // Answers true when it took the line (it may pass it on to another thread).
    using Deliverer = std::function<bool (const juce::String& commandLine)>;

    struct Options
    {
        // From its accept, how long a connection may take to send its line.
        int receiveTimeoutMs = 1000;
        // Connections held at once; a new one beyond them closes the oldest. Also the
        // most accepted in one step.
        size_t maxConnections = 64;
        // Whether the peer on a connection may hand over; by default, whether it
        // runs as our effective user.
        std::function<bool (int connection)> peerCheck;
        // Milliseconds of a steady clock; by default the system's.
        std::function<std::int64_t()> clockMs;
    };

    // The listening socket stays the caller's; it should be non-blocking.
    HandOverServer (int listeningSocket, Deliverer deliverer, Options options);
    HandOverServer (int listeningSocket, Deliverer deliverer);
    ~HandOverServer();

    // Waits up to waitMs (-1: until something happens) for a new connection, data or
    // the wake-up descriptor, then accepts, reads, answers and drops connections
    // past their deadline. False once wakeFd is readable (the caller should stop).
    bool step (int waitMs, int wakeFd = -1);

    size_t getNumConnections() const noexcept { return connections.size(); }

private:
    struct Connection
    {
        int fd;
        std::int64_t deadline;
        std::string bytes;
    };

    enum class Progress
    {
        waiting,
        finished
    };

    std::int64_t now() const;
    void acceptWaiting();
    bool shedOldest();
    Progress receive (Connection& connection);
    void close (size_t index);

    int listener;
    Deliverer deliver;
    Options options;
    std::vector<Connection> connections;
    std::int64_t acceptPausedUntil = 0;

    JUCE_DECLARE_NON_COPYABLE (HandOverServer)
};

// Whether the peer on a Unix socket runs as our effective user.
bool peerIsSameUser (int connection);

} // namespace corvane::platform
