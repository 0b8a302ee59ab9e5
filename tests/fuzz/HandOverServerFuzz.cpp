// Feeds arbitrary bytes as a script of what second starts and other local programs do
// to the running instance's listener: connect (each peer allowed or refused by the
// peer check), send bytes (a few, or many past the 64 KiB limit), shut their side,
// hang up, read the answer, while the clock moves on and the server steps.
// Every line delivered is the whole of what an allowed peer sent before shutting its
// side, valid and within the limit, never more often than sent; only such a peer is
// answered; the server never holds more connections than its limit, none past its
// deadline, and once the others are gone a fresh hand-over gets through at once.
#include "FuzzChecks.h"
#include "platform/HandOverServer.h"
#include "platform/SingleInstance.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using corvane::fuzz::check;
using corvane::platform::HandOverServer;

namespace
{
constexpr size_t maxConnections = 4, maxClients = 12;
constexpr int timeoutMs = 1000;

struct Client
{
    int fd = -1;
    bool allowed = true, finished = false, answered = false;
    std::string sent;
};

class Script
{
public:
    Script (const uint8_t* d, size_t n) : data (d), size (n) {}

    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }

private:
    const uint8_t* data;
    size_t size, at = 0;
};

// Peers connect from names of their own in the abstract namespace (no files to leave
// behind), so the peer check can tell which one it sees.
sockaddr_un abstractAddress (const std::string& name, socklen_t& length)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto full = "corvane-fuzz-handover-" + std::to_string (::getpid()) + "-" + name;
    std::memcpy (address.sun_path + 1, full.data(), std::min (full.size(), sizeof (address.sun_path) - 1));
    length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + std::min (full.size(), sizeof (address.sun_path) - 1));
    return address;
}

class Listener
{
public:
    Listener() : address (abstractAddress ("server", length))
    {
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        check (fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0 && ::listen (fd, 64) == 0);
    }

    ~Listener() { ::close (fd); }

    int connect (size_t peer) const
    {
        const int client = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        socklen_t ownLength = 0;
        const auto own = abstractAddress (std::to_string (peer), ownLength);
        check (client >= 0 && ::bind (client, reinterpret_cast<const sockaddr*> (&own), ownLength) == 0
               && ::connect (client, reinterpret_cast<const sockaddr*> (&address), length) == 0);
        return client;
    }

    // The peer a connection the server accepted came from, or -1.
    static int peerOf (int connection)
    {
        sockaddr_un peer {};
        socklen_t peerLength = sizeof (peer);
        if (::getpeername (connection, reinterpret_cast<sockaddr*> (&peer), &peerLength) != 0 || peerLength <= offsetof (sockaddr_un, sun_path) + 1)
            return -1;

        const std::string name (peer.sun_path + 1, peerLength - offsetof (sockaddr_un, sun_path) - 1);
        const auto dash = name.find_last_of ('-');
        return dash == std::string::npos ? -1 : std::atoi (name.c_str() + dash + 1);
    }

    int fd = -1;

private:
    socklen_t length = 0;
    sockaddr_un address;
};

void sendBytes (Client& client, const std::string& bytes)
{
    if (client.fd < 0 || client.finished)
        return;

    const auto n = ::send (client.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0)
        client.sent.append (bytes, 0, (size_t) n);
}

void readAnswer (Client& client)
{
    char reply = 0;
    if (client.fd >= 0 && ::recv (client.fd, &reply, 1, MSG_DONTWAIT) == 1)
    {
        check (reply == 1 && ! client.answered);
        client.answered = true;
    }
}

bool isDeliverable (const Client& client)
{
    return client.allowed && client.finished && corvane::platform::commandLineFromHandOver (client.sent.data(), client.sent.size()).has_value();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Listener listener;
    std::vector<Client> clients;
    std::vector<std::string> delivered;
    std::int64_t clock = 0;

    HandOverServer::Options options;
    options.receiveTimeoutMs = timeoutMs;
    options.maxConnections = maxConnections;
    options.clockMs = [&clock]
    { return clock; };
    options.peerCheck = [&clients] (int connection)
    {
        const auto peer = Listener::peerOf (connection);
        return peer >= 0 && (size_t) peer < clients.size() && clients[(size_t) peer].allowed;
    };

    HandOverServer server (
        listener.fd,
        [&delivered] (const juce::String& line)
        {
            delivered.push_back (line.toStdString());
            return true; },
        options);

    Script script (data, size);
    for (int steps = 0; script.more() && steps < 256; ++steps)
    {
        const auto op = script.next();
        const auto pick = script.next();
        Client* client = clients.empty() ? nullptr : &clients[pick % clients.size()];

        switch (op % 8)
        {
            case 0:
                if (clients.size() < maxClients)
                {
                    clients.push_back ({ listener.connect (clients.size()), (op & 0x80) == 0, false, false, {} });
                }
                break;
            case 1:
            {
                std::string bytes;
                for (int n = script.next() % 32; n > 0 && script.more(); --n)
                    bytes += (char) script.next();
                if (client != nullptr)
                    sendBytes (*client, bytes);
                break;
            }
            case 2:
                if (client != nullptr)
                    sendBytes (*client, std::string ((size_t) script.next() * 512, 'a'));
                break;
            case 3:
                if (client != nullptr && client->fd >= 0 && ! client->finished)
                {
                    ::shutdown (client->fd, SHUT_WR);
                    client->finished = true;
                }
                break;
            case 4:
                if (client != nullptr && client->fd >= 0)
                {
                    // Hanging up ends what it sent as shutting its side does.
                    ::close (std::exchange (client->fd, -1));
                    client->finished = true;
                }
                break;
            case 5:
                clock += script.next() * 8;
                break;
            case 6:
                server.step (0);
                check (server.getNumConnections() <= maxConnections);
                break;
            case 7:
                if (client != nullptr)
                    readAnswer (*client);
                break;
        }
    }

    // Nobody outlives the deadline: with the clock moving on, the server empties as
    // the peers still waiting are taken in turn (each group taken in one step, gone
    // in the next).
    constexpr size_t groups = (maxClients + maxConnections - 1) / maxConnections;
    for (size_t round = 0; round < 2 * groups + 1; ++round)
    {
        clock += timeoutMs;
        server.step (0);
    }
    check (server.getNumConnections() == 0);

    for (auto& client : clients)
    {
        readAnswer (client);
        if (client.fd >= 0)
        {
            ::close (std::exchange (client.fd, -1));
            client.finished = true;
        }
    }

    // Once the others are gone, a fresh hand-over gets through without the clock moving.
    clients.push_back ({ listener.connect (clients.size()), true, true, false, "/tmp/photo.jpg" });
    auto& fresh = clients.back();
    check (::send (fresh.fd, fresh.sent.data(), fresh.sent.size(), MSG_NOSIGNAL) == (ssize_t) fresh.sent.size()
           && ::shutdown (fresh.fd, SHUT_WR) == 0);
    for (int round = 0; round < 8 && ! fresh.answered; ++round)
    {
        server.step (0);
        readAnswer (fresh);
    }
    check (fresh.answered && ! delivered.empty() && delivered.back() == fresh.sent);
    ::close (fresh.fd);

    // What was delivered came whole from peers that may hand over, each line at most as
    // often as such peers sent it; an answered peer is one of them, and no line was
    // answered more often than delivered.
    std::map<std::string, int> deliveries, deliverable, answered;
    for (const auto& line : delivered)
        ++deliveries[line];

    for (const auto& client : clients)
    {
        if (isDeliverable (client))
            ++deliverable[client.sent];
        if (client.answered)
        {
            check (isDeliverable (client));
            ++answered[client.sent];
        }
    }

    for (const auto& [line, count] : deliveries)
        check (count <= deliverable[line]);
    for (const auto& [line, count] : answered)
        check (count <= deliveries[line]);

    return 0;
}
