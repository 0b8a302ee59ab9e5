#include "platform/HandOverServer.h"
#include "platform/SingleInstance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using corvane::platform::HandOverServer;

namespace
{
// A listening socket in a temporary folder, a server on it driven step by step with a
// clock of the test's own, and clients that connect to it.
class HandOverServerTest : public testing::Test
{
protected:
    HandOverServerTest()
    {
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, folder.file ("s.sock").getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);

        listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        EXPECT_EQ (::bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        EXPECT_EQ (::listen (listening, 128), 0);
    }

    ~HandOverServerTest() override
    {
        server.reset();
        for (int fd : clients)
            ::close (fd);
        ::close (listening);
    }

    void startServer (size_t maxConnections = 64)
    {
        HandOverServer::Options options;
        options.maxConnections = maxConnections;
        options.clockMs = [this]
        { return clock; };
        options.peerCheck = [this] (int)
        { return peerAllowed; };

        server = std::make_unique<HandOverServer> (
            listening,
            [this] (const juce::String& line)
            {
                delivered.add (line);
                return takesLines; },
            options);
    }

    // A connected client that has sent the bytes; with finish, it has also shut its side.
    int connect (const std::string& bytes = {}, bool finish = false)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        if (! bytes.empty())
        {
            EXPECT_EQ (::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t) bytes.size());
        }
        if (finish)
            ::shutdown (fd, SHUT_WR);
        clients.push_back (fd);
        return fd;
    }

    // Steps without moving the clock until the condition holds; the kernel hands a
    // local socket's data over at once, so a few rounds always suffice.
    bool stepUntil (const std::function<bool()>& done)
    {
        for (int round = 0; round < 100; ++round)
        {
            if (done())
                return true;
            server->step (0);
        }
        return done();
    }

    enum class Answer
    {
        none, // still open, nothing sent
        acknowledged,
        closedWithoutAnswer
    };

    static Answer answerOn (int client)
    {
        char reply = 0;
        const auto n = ::recv (client, &reply, 1, MSG_DONTWAIT);
        if (n == 1)
            return reply == 1 ? Answer::acknowledged : Answer::none;
        // Closing with our bytes unread resets the connection instead of ending it.
        return n == 0 || (n < 0 && errno != EAGAIN) ? Answer::closedWithoutAnswer : Answer::none;
    }

    corvane::test::TempFolder folder;
    sockaddr_un address;
    int listening = -1;
    std::vector<int> clients;
    std::unique_ptr<HandOverServer> server;
    std::int64_t clock = 0;
    bool peerAllowed = true, takesLines = true;
    juce::StringArray delivered;
};

TEST_F (HandOverServerTest, IdlePeersDoNotHoldUpAHandOver)
{
    startServer();

    for (int i = 0; i < 30; ++i)
        connect();
    connect ("/tmp/half a li"); // sent part of its line and stopped

    const int secondStart = connect ("/tmp/photo.jpg", true);

    // The clock stands still: nobody's deadline runs out while the line gets through.
    ASSERT_TRUE (stepUntil ([&]
                            { return delivered.size() == 1; }));
    EXPECT_EQ (delivered, juce::StringArray ("/tmp/photo.jpg"));
    EXPECT_EQ (answerOn (secondStart), Answer::acknowledged);
    EXPECT_EQ (server->getNumConnections(), 31u);
    EXPECT_EQ (answerOn (clients.front()), Answer::none);
}

TEST_F (HandOverServerTest, EachConnectionHasItsOwnDeadline)
{
    startServer();

    const int early = connect();
    ASSERT_TRUE (stepUntil ([&]
                            { return server->getNumConnections() == 1; }));

    clock = 600;
    const int late = connect ("/tmp/slow");
    ASSERT_TRUE (stepUntil ([&]
                            { return server->getNumConnections() == 2; }));

    clock = 999;
    server->step (0);
    EXPECT_EQ (server->getNumConnections(), 2u);

    clock = 1000;
    server->step (0);
    EXPECT_EQ (answerOn (early), Answer::closedWithoutAnswer);
    EXPECT_EQ (answerOn (late), Answer::none);

    // The late one finishes within its own time.
    ::shutdown (late, SHUT_WR);
    clock = 1599;
    ASSERT_TRUE (stepUntil ([&]
                            { return delivered.size() == 1; }));
    EXPECT_EQ (delivered[0], "/tmp/slow");
    EXPECT_EQ (answerOn (late), Answer::acknowledged);
    EXPECT_EQ (server->getNumConnections(), 0u);
}

TEST_F (HandOverServerTest, WhenFullTheOldestPeerMakesRoom)
{
    startServer (2);

    const int oldest = connect();
    ASSERT_TRUE (stepUntil ([&]
                            { return server->getNumConnections() == 1; }));
    const int second = connect();
    const int third = connect();
    ASSERT_TRUE (stepUntil ([&]
                            { return answerOn (oldest) != Answer::none; }));
    EXPECT_EQ (answerOn (oldest), Answer::closedWithoutAnswer);
    EXPECT_EQ (answerOn (second), Answer::none);
    EXPECT_EQ (answerOn (third), Answer::none);
    EXPECT_EQ (server->getNumConnections(), 2u);

    // Nobody's deadline has run out, and a second start still gets through.
    const int secondStart = connect ("/tmp/photo.jpg", true);
    ASSERT_TRUE (stepUntil ([&]
                            { return delivered.size() == 1; }));
    EXPECT_EQ (delivered[0], "/tmp/photo.jpg");
    EXPECT_EQ (answerOn (secondStart), Answer::acknowledged);
    EXPECT_EQ (server->getNumConnections(), 2u);
}

// Far more idle peers than places and than the listening socket's backlog: they are
// all taken in (pushing each other out), so a second start can connect and is served.
TEST_F (HandOverServerTest, HundredsOfIdlePeersDoNotLockOutASecondStart)
{
    startServer();

    // Connecting without blocking: a full backlog answers EAGAIN, and the server gets a
    // step to take the waiting ones in. The clock stands still throughout.
    const auto connectWhileServing = [&] (const std::string& bytes)
    {
        for (int round = 0; round < 1000; ++round)
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
            {
                clients.push_back (fd);
                if (! bytes.empty())
                {
                    EXPECT_EQ (::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t) bytes.size());
                    ::shutdown (fd, SHUT_WR);
                }
                return fd;
            }

            EXPECT_EQ (errno, EAGAIN);
            ::close (fd);
            server->step (0);
        }
        return -1;
    };

    for (int i = 0; i < 300; ++i)
        ASSERT_GE (connectWhileServing ({}), 0) << "idle peer " << i << " could not connect";

    const int secondStart = connectWhileServing ("/tmp/photo.jpg");
    ASSERT_GE (secondStart, 0);
    ASSERT_TRUE (stepUntil ([&]
                            { return delivered.size() == 1; }));
    EXPECT_EQ (delivered, juce::StringArray ("/tmp/photo.jpg"));
    EXPECT_EQ (answerOn (secondStart), Answer::acknowledged);
    EXPECT_LE (server->getNumConnections(), 64u);

    // The newest idle peers still hold their places; the oldest were let go.
    EXPECT_EQ (answerOn (clients[clients.size() - 2]), Answer::none);
    EXPECT_EQ (answerOn (clients.front()), Answer::closedWithoutAnswer);
}

// With no descriptor left for accept, the oldest idle peer gives up its place and the
// second start waiting behind it is served at once.
TEST_F (HandOverServerTest, OutOfDescriptorsAnIdlePeerMakesRoom)
{
    startServer();

    const int oldest = connect();
    const int newer = connect();
    ASSERT_TRUE (stepUntil ([&]
                            { return server->getNumConnections() == 2; }));

    // Every descriptor below a lowered limit taken; the last one freed for the second
    // start's own socket, so the server's accept finds none.
    rlimit old {};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &old), 0);
    const int firstFree = ::fcntl (listening, F_DUPFD_CLOEXEC, 0);
    ASSERT_GE (firstFree, 0);
    ::close (firstFree);
    struct RestoredLimit
    {
        rlimit limit;
        std::vector<int> fillers;
        ~RestoredLimit()
        {
            for (const int fd : fillers)
                ::close (fd);
            ::setrlimit (RLIMIT_NOFILE, &limit);
        }
    } restore { old, {} };

    rlimit lowered = old;
    lowered.rlim_cur = (rlim_t) firstFree + 16;
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &lowered), 0);
    for (int fd; (fd = ::fcntl (listening, F_DUPFD_CLOEXEC, 0)) >= 0;)
        restore.fillers.push_back (fd);
    ASSERT_EQ (errno, EMFILE);
    ASSERT_FALSE (restore.fillers.empty());
    ::close (restore.fillers.back());
    restore.fillers.pop_back();

    const int secondStart = connect ("/tmp/photo.jpg", true);
    ASSERT_TRUE (stepUntil ([&]
                            { return delivered.size() == 1; }));
    EXPECT_EQ (delivered, juce::StringArray ("/tmp/photo.jpg"));
    EXPECT_EQ (answerOn (secondStart), Answer::acknowledged);
    EXPECT_EQ (answerOn (oldest), Answer::closedWithoutAnswer);
    EXPECT_EQ (answerOn (newer), Answer::none);
    EXPECT_EQ (server->getNumConnections(), 1u);
}

TEST_F (HandOverServerTest, RefusedConnectionsGetNoAnswer)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool peerAllowed, takesLines;
    };

    const Case cases[] = {
        { "another user", "/tmp/a.jpg", false, true },
        { "more than the limit", std::string (corvane::platform::maxHandOverBytes + 1, 'a'), true, true },
        { "not UTF-8", "/tmp/\xff.jpg", true, true },
        { "a NUL", std::string ("/tmp/a\0b", 8), true, true },
        { "nowhere to deliver", "/tmp/a.jpg", true, false },
    };

    startServer();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        peerAllowed = c.peerAllowed;
        takesLines = c.takesLines;
        delivered.clear();

        const int client = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        clients.push_back (client);
        ASSERT_EQ (::connect (client, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);

        // A large line needs the server reading while it is sent.
        for (size_t sent = 0; sent < c.bytes.size();)
        {
            const auto n = ::send (client, c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += (size_t) n;
            else if (n < 0 && errno != EAGAIN)
                break; // refused and closed half-way
            server->step (0);
        }
        ::shutdown (client, SHUT_WR);

        ASSERT_TRUE (stepUntil ([&]
                                { return answerOn (client) != Answer::none; }));
        EXPECT_EQ (answerOn (client), Answer::closedWithoutAnswer);
        EXPECT_EQ (delivered.size(), c.takesLines ? 0 : 1);
        EXPECT_EQ (server->getNumConnections(), 0u);
    }
}

} // namespace
