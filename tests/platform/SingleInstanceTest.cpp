/*
 * Checks that one program per product folder becomes primary and that later starts hand it their
 * command lines over a local socket. Most tests acquire a primary, start it listening with
 * collect(), send through a second SingleInstance or a RawClient, then run the message loop until
 * the line lands in received. An acknowledged line is only queued, so received must not be read
 * before the loop has run. Tests about crashes, signals and other users fork a child and judge it
 * by pipes, exit status and the socket file it leaves.
 */
#include "platform/SingleInstance.h"
#include "ForkedChild.h"
#include "platform/PlatformFolders.h"
#include "platform/SignalDefaults.h"
#include "platform/TerminationRequests.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using Role = platform::SingleInstance::Role;

namespace
{
// Gives the type and permission bits of what stands at the path, without following a link. A
// missing file gives 0, which the signal test uses to tell that the socket is gone.
mode_t modeOf (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}

// A client that speaks the hand-over protocol with arbitrary bytes. Uses only system
// calls once built, so a forked child may use it.
class RawClient
{
public:
    // The address is built here so that send() needs no allocation after a fork. The zeroed
    // structure and the size minus one keep the path terminated; a path too long for sun_path is
    // cut, so this client suits short socket paths only.
    explicit RawClient (const juce::File& socket)
    {
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        auto path = socket.getFullPathName();
        std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    }

    // The order matters: OtherUsersAreRefused passes these values through a child's exit code, so
    // refused is 0, accepted 1, noConnection 2 and noAnswer 3.
    enum Result
    {
        refused,
        accepted,
        noConnection,
        noAnswer
    };

    // Sends the bytes, then waits for the answer (bounded only against a hang).
    Result send (const char* data, size_t size) const
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            return noConnection;
        }

        // Whole seconds only, so hangGuardMs must be at least 1000: a zero timeout would mean
        // waiting without limit.
        timeval limit { test::hangGuardMs / 1000, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));
        ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof (limit));

        for (size_t sent = 0; sent < size;)
        {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // would end the test program.
            const auto n = ::send (fd, data + sent, size - sent, MSG_NOSIGNAL);
            // A server may hang up before it has read everything, as with an oversized message.
            // That is no verdict yet, so the answer is still read below.
            if (n <= 0)
                break;
            sent += (size_t) n;
        }

        ::shutdown (fd, SHUT_WR);
        // Closing only the write side marks the end of the message and leaves the way open for the
        // one-byte reply.
        char reply = 0;
        const auto n = ::recv (fd, &reply, 1, 0);
        // Worked out before close(), which may change errno.
        const bool timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        ::close (fd);
        // Only a single byte of value 1 counts as accepted. A connection closed without a byte, a
        // reset or another value counts as refused, and a wait that ran out as noAnswer.
        return n == 1 && reply == 1 ? accepted : (timedOut ? noAnswer : refused);
    }

    Result send (const std::string& bytes) const { return send (bytes.data(), bytes.size()); }

private:
    sockaddr_un address;
};

// Gives each test its own home, product folder and message manager. The instances are locals of
// the test bodies, so they are gone before the fixture that their receivers point to.
class SingleInstanceTest : public testing::Test
{
protected:
    SingleInstanceTest()
    {
        // A session's runtime folder is private to its user.
        ::chmod (runtimeFolder().getFullPathName().toRawUTF8(), 0700);
        // Created on the test's own thread, which thereby becomes the one that runs the message
        // loop.
        juce::MessageManager::getInstance();
    }

    ~SingleInstanceTest() override { juce::MessageManager::deleteInstance(); }

    // Reads the environment on each call, so after a test has changed XDG_RUNTIME_DIR it gives the
    // new folder.
    static juce::File runtimeFolder() { return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {})); }

    // The receiver captures the fixture and appends to received, so the instance holding it must
    // not outlive the test.
    platform::SingleInstance::Receiver collect()
    {
        return [this] (const juce::String& line)
        { received.add (line); };
    }

    // Runs the message loop until at least count lines have come in total, not count new ones.
    // Extra lines pass too, so tests that care compare received as a whole.
    bool waitForLines (int count)
    {
        return test::runMessageLoopUntil ([&]
                                          { return received.size() >= count; },
                                          test::hangGuardMs);
    }

    // A hand-over that should get through: it may take as long as the machine needs.
    static bool handOver (platform::SingleInstance& secondary, const juce::String& line) { return secondary.sendToPrimary (line, test::hangGuardMs); }

    // Must stay ahead of productFolder: members are initialised in order of declaration, and the
    // home has to be in place when the product folder is looked up.
    test::TempHome home;
    const juce::File productFolder = platform::getProductFolder ("Corvane Black & White");
    juce::StringArray received;
};

// Both objects live in one process, so the lock has to exclude other objects and not just other
// processes. A POSIX record lock, which belongs to the process, would let both in.
TEST_F (SingleInstanceTest, OnlyOneObjectHoldsTheLock)
{
    auto first = std::make_unique<platform::SingleInstance> (productFolder);
    platform::SingleInstance second (productFolder);

    EXPECT_EQ (first->acquire(), Role::primary);
    EXPECT_EQ (second.acquire(), Role::secondary);
    // Asking again does not cost the holder its role.
    EXPECT_EQ (first->acquire(), Role::primary);

    first.reset();
    // A secondary can try again with the same object and takes over once the holder is destroyed.
    EXPECT_EQ (second.acquire(), Role::primary);
}

// The lock is taken only in a folder: anything else at the product folder's name (a socket
// or a block device too, whose modes carry the folder bit) leaves the program on its own.
TEST_F (SingleInstanceTest, OnlyAFolderHoldsTheLock)
{
    for (const auto& kind : test::everyFileKind())
    {
        // Both names are cleared so that each kind starts from an empty place.
        for (const auto& left : { productFolder.getFullPathName(), productFolder.getFullPathName() + ".target" })
            std::filesystem::remove_all (left.toStdString());
        // Some kinds cannot be made everywhere, such as a device node without root; those are
        // passed over.
        if (! productFolder.getParentDirectory().createDirectory() || ! test::makeFileKind (kind, productFolder))
            continue;
        SCOPED_TRACE (kind.what);
        // Noted before acquire(), so that the comparison afterwards shows whether the attempt
        // replaced or removed what stood there.
        const auto standing = test::kindAt (productFolder);
        platform::SingleInstance instance (productFolder);
        EXPECT_EQ (instance.acquire(), kind.isFolder() ? Role::primary : Role::failed);
        EXPECT_EQ (test::kindAt (productFolder), standing) << "what stood there is left as it was";
    }
}

TEST_F (SingleInstanceTest, FilesArePrivateToTheUser)
{
    // Kept now, because the loop below overwrites or removes the variable that runtimeFolder()
    // reads.
    const auto ownRuntime = runtimeFolder();
    const auto openRuntime = home.getHome().getChildFile ("open-run");
    ASSERT_TRUE (openRuntime.createDirectory());
    ::chmod (openRuntime.getFullPathName().toRawUTF8(), 0755);

    struct Case
    {
        const char* name;
        std::optional<juce::String> runtime; // unset when empty
        // True when the socket belongs in the runtime folder, false when it must fall back to the
        // product folder.
        bool usesRuntime;
    };

    const Case cases[] = {
        { "private runtime folder", ownRuntime.getFullPathName(), true },
        { "runtime folder open to others", openRuntime.getFullPathName(), false },
        { "runtime folder missing", "/nonexistent/run", false },
        { "relative runtime folder", "run", false },
        { "no runtime folder", std::nullopt, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.runtime)
            ::setenv ("XDG_RUNTIME_DIR", c.runtime->toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");

        // An existing product folder that others may read is closed when the socket goes there.
        productFolder.createDirectory();
        ::chmod (productFolder.getFullPathName().toRawUTF8(), 0755);

        // Declared outside the block so that its absence can be checked after the primary is
        // destroyed.
        juce::File socket;
        {
            platform::SingleInstance primary (productFolder);
            ASSERT_EQ (primary.acquire(), Role::primary);
            primary.startListening (collect());

            socket = primary.getSocketFile();
            const auto socketFolder = socket.getParentDirectory();
            // The runtime value is read only where the case uses it, so the unset one is never
            // dereferenced and the relative one never becomes a juce::File.
            EXPECT_EQ (socketFolder, c.usesRuntime ? juce::File (*c.runtime) : productFolder);
            // In the fallback cases this shows the product folder going from 0755 to 0700; the
            // mask strips the file type bits.
            EXPECT_EQ (modeOf (socketFolder) & 0777, 0700u);
            EXPECT_TRUE (S_ISSOCK (modeOf (socket)));
            // The lock stays in the product folder wherever the socket goes, so starts with
            // different runtime folders still meet at one lock.
            EXPECT_EQ (primary.getLockFile().getParentDirectory(), productFolder);
            EXPECT_EQ (modeOf (primary.getLockFile()) & 0777, 0600u);

            platform::SingleInstance secondary (productFolder);
            EXPECT_EQ (secondary.acquire(), Role::secondary);
            // Lines pile up over the cases: the second case starts with one line and waits for
            // two.
            const auto count = received.size();
            EXPECT_TRUE (handOver (secondary, "hello " + juce::String (c.name)));
            ASSERT_TRUE (waitForLines (count + 1));
            EXPECT_EQ (received.strings.getLast(), "hello " + juce::String (c.name));
        }

        EXPECT_FALSE (socket.exists());
    }
}

TEST_F (SingleInstanceTest, CommandLinesArriveVerbatim)
{
    platform::SingleInstance primary (productFolder);
    ASSERT_EQ (primary.acquire(), Role::primary);
    primary.startListening (collect());

    // The empty line is a valid message. The last one is exactly maxHandOverBytes long, as each
    // "a" takes one byte, so the limit itself is still allowed; the next test goes one byte over
    // it.
    const juce::String lines[] = {
        "",
        "/home/user/Pictures/with space.jpg",
        "\"/tmp/quoted path.png\"",
        "-r /tmp/in.jpg, /tmp/out.png",
        juce::String::fromUTF8 ("/tmp/Grüße/写真 🌄.tif"),
        juce::String::repeatedString ("a", (int) platform::maxHandOverBytes),
    };

    platform::SingleInstance secondary (productFolder);
    for (const auto& line : lines)
    {
        // Cut to 40 characters so that the longest line does not flood a failure message.
        SCOPED_TRACE (line.substring (0, 40).toStdString());
        const auto count = received.size();
        EXPECT_TRUE (handOver (secondary, line));
        ASSERT_TRUE (waitForLines (count + 1));
        EXPECT_EQ (received.strings.getLast(), line);
    }

    // One delivery for each line: a repeated one would show here.
    EXPECT_EQ (received.size(), (int) std::size (lines));
}

TEST_F (SingleInstanceTest, OversizedOrInvalidMessagesAreRefused)
{
    platform::SingleInstance primary (productFolder);
    ASSERT_EQ (primary.acquire(), Role::primary);
    primary.startListening (collect());

    const std::string tooLong (platform::maxHandOverBytes + 1, 'a');
    // Apart from the oversized one, each message breaks one rule of the text. For example,
    // \xed\xa0\x80 would be U+D800, \xf4\x90\x80\x80 would be U+110000, and \xe2\x82 lacks its
    // third byte. The last needs its length of 12 (8 + 1 + 3), or the string would end at the nul.
    const std::string refusedMessages[] = {
        tooLong,
        "\xff",
        "\x80 stray continuation",
        "\xc0\xaf overlong slash",
        "\xe0\x80\xaf overlong slash",
        "\xed\xa0\x80 surrogate",
        "\xf4\x90\x80\x80 past U+10FFFF",
        "cut short \xe2\x82",
        std::string ("embedded\0nul", 12),
    };

    const RawClient client (primary.getSocketFile());
    for (const auto& bytes : refusedMessages)
    {
        SCOPED_TRACE (bytes.substr (0, 30));
        EXPECT_EQ (client.send (bytes), RawClient::refused);
    }

    platform::SingleInstance secondary (productFolder);
    EXPECT_FALSE (secondary.sendToPrimary (juce::String (tooLong)));

    // The listener is still there, and only the valid line gets through.
    EXPECT_EQ (client.send ("still listening"), RawClient::accepted);
    ASSERT_TRUE (waitForLines (1));
    // Waiting for one line is not enough: a bad message let through by mistake might still be
    // queued, so the queue is emptied before comparing.
    ASSERT_TRUE (test::flushMessageQueue());
    EXPECT_EQ (received, juce::StringArray ("still listening"));
}

// Another program of ours may hold hundreds of connections open without a word, more
// than the server's places and the socket's backlog: a second start still gets through.
// The listener's clock stands still, so no idle connection runs out of time to make way.
TEST_F (SingleInstanceTest, IdleConnectionsDoNotBlockAHandOver)
{
    platform::SingleInstance primary (productFolder);
    ASSERT_EQ (primary.acquire(), Role::primary);
    primary.startListening (collect(), []
                            { return std::int64_t { 0 }; });

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, primary.getSocketFile().getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);

    std::vector<int> idle;
    for (int i = 0; i < 300; ++i)
    {
        // A blocking connect waits while the backlog is full, so these 300 succeed only if the
        // listener keeps accepting.
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        idle.push_back (fd);
    }

    platform::SingleInstance secondary (productFolder);
    ASSERT_TRUE (handOver (secondary, "/tmp/photo.jpg"));
    ASSERT_TRUE (waitForLines (1));
    EXPECT_EQ (received[0], "/tmp/photo.jpg");

    // No idle one was answered: each is still open, or was closed to make room.
    for (int fd : idle)
    {
        char reply = 0;
        // Without waiting, 0 means the server closed the connection and EAGAIN that it is open
        // with nothing to read. A received byte would be an answer and fails the test.
        const auto n = ::recv (fd, &reply, 1, MSG_DONTWAIT);
        // Copied at once, as later calls may overwrite errno.
        const int error = errno;
        EXPECT_TRUE (n == 0 || (n < 0 && error == EAGAIN)) << "read " << n << ", error " << error;
        ::close (fd);
    }
}

TEST_F (SingleInstanceTest, DestructionStopsListeningAndDropsQueuedLines)
{
    auto primary = std::make_unique<platform::SingleInstance> (productFolder);
    ASSERT_EQ (primary->acquire(), Role::primary);
    primary->startListening (collect());
    const auto socket = primary->getSocketFile();

    platform::SingleInstance secondary (productFolder);
    // Success here comes before the message loop has run, so the acknowledgement means queued, not
    // delivered.
    ASSERT_TRUE (handOver (secondary, "queued")); // posted, not yet delivered

    // A client that connects and never finishes must not hold up destruction.
    const int idle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::connect (idle, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);

    primary.reset(); // would wait for ever on the idle client
    ::close (idle);

    // Runs whatever is still queued, so an empty received means the line was dropped and not
    // merely late.
    ASSERT_TRUE (test::flushMessageQueue());
    EXPECT_TRUE (received.isEmpty());
    EXPECT_FALSE (socket.exists());

    // Nobody listens now: a second start gives up once its time is over.
    EXPECT_FALSE (secondary.sendToPrimary ("nobody", 0));
}

TEST_F (SingleInstanceTest, NoAcknowledgementWithoutAMessageLoop)
{
    platform::SingleInstance primary (productFolder);
    ASSERT_EQ (primary.acquire(), Role::primary);
    primary.startListening (collect());

    // Done after listening has begun: the listener is up but has nowhere to post a line. It must
    // then not acknowledge, or the sender would take a lost line for delivered.
    juce::MessageManager::deleteInstance();

    platform::SingleInstance secondary (productFolder);
    EXPECT_FALSE (secondary.sendToPrimary ("nowhere to go"));
}

TEST_F (SingleInstanceTest, LongSocketPathsStillWork)
{
    // Four nested names of 40 characters with their separators add 164 bytes, more than the 108
    // that sun_path holds on Linux.
    auto deep = runtimeFolder();
    for (int i = 0; i < 4; ++i)
        deep = deep.getChildFile (juce::String::repeatedString ("r", 40));

    ASSERT_TRUE (deep.createDirectory());
    ::chmod (deep.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", deep.getFullPathName().toRawUTF8(), 1);

    platform::SingleInstance primary (productFolder);
    ASSERT_EQ (primary.acquire(), Role::primary);
    primary.startListening (collect());
    // Guards the test itself: with a path that fits, the rest would prove nothing about long ones.
    ASSERT_GT (primary.getSocketFile().getFullPathName().getNumBytesAsUTF8(), sizeof (sockaddr_un::sun_path));
    EXPECT_EQ (primary.getSocketFile().getParentDirectory(), deep);

    platform::SingleInstance secondary (productFolder);
    EXPECT_TRUE (handOver (secondary, "deep"));
    ASSERT_TRUE (waitForLines (1));
    EXPECT_EQ (received[0], "deep");
}

// A child process holds the lock and then dies without cleaning up, as in a crash.
TEST_F (SingleInstanceTest, LockIsExclusiveBetweenProcessesAndStaleSocketIsReplaced)
{
    // One pipe tells the parent which role the child got, the other tells the child when to die.
    int toParent[2], toChild[2];
    ASSERT_EQ (::pipe (toParent), 0);
    ASSERT_EQ (::pipe (toChild), 0);

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);

    // The child only acquires and never starts listening, so the socket file checked later comes
    // from acquire() alone. It then blocks on the pipe to keep the lock held.
    if (child == 0)
    {
        platform::SingleInstance instance (productFolder);
        const char role = instance.acquire() == Role::primary ? 'p' : 'x';
        [[maybe_unused]] auto w = ::write (toParent[1], &role, 1);
        char go;
        [[maybe_unused]] auto r = ::read (toChild[0], &go, 1);
        ::_exit (0); // no destructor: the socket file stays behind
    }

    char childRole = 0;
    // Blocks until the child has tried for the lock, so the parent's own attempt surely comes
    // second.
    ASSERT_EQ (::read (toParent[0], &childRole, 1), 1);
    EXPECT_EQ (childRole, 'p');

    platform::SingleInstance instance (productFolder);
    EXPECT_EQ (instance.acquire(), Role::secondary);

    [[maybe_unused]] auto w = ::write (toChild[1], "g", 1);
    int status = 0;
    // The child must be gone before the next acquire(), because its lock is released only when the
    // process ends.
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    for (int fd : { toParent[0], toParent[1], toChild[0], toChild[1] })
        ::close (fd);

    const auto socket = instance.getSocketFile();
    ASSERT_TRUE (S_ISSOCK (modeOf (socket))) << "the dead instance's socket should remain";
    // The file is there but no process listens behind it, so the connection itself fails.
    EXPECT_EQ (RawClient (socket).send ("x"), RawClient::noConnection);

    // The object that was secondary a moment ago takes the freed lock; the hand-over below then
    // works only if the stale socket was replaced.
    EXPECT_EQ (instance.acquire(), Role::primary);
    instance.startListening (collect());

    platform::SingleInstance secondary (productFolder);
    EXPECT_TRUE (handOver (secondary, "after the crash"));
    ASSERT_TRUE (waitForLines (1));
    EXPECT_EQ (received[0], "after the crash");
}

// A program that a signal ends takes its socket with it, as a quit does: a second request
// or a grace that ran out. A fork of it that ends so before it started another program
// leaves its parent's socket be.
TEST_F (SingleInstanceTest, AProgramEndedByASignalTakesItsSocketWithIt)
{
    const struct
    {
        const char* what;
        // SIGALRM is sent by hand to play the end of the grace, since the 24 hours set below will
        // not run out during a test.
        int second; // ends the program after a first request
        bool forkEndsFirst;
    } cases[] = {
        { "a second request", SIGTERM, false },
        { "the grace running out", SIGALRM, false },
        { "a fork ended first", SIGTERM, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A temporary object that never acquires: it only yields the path and leaves the lock free
        // for the child.
        const auto socket = platform::SingleInstance (productFolder).getSocketFile();
        test::Reports reports;
        test::ForkedChild child ([&]
                                 {
                                     platform::SingleInstance instance (productFolder);
                                     // The exit codes 3 and 4 mark a failed setup, and show up in
                                     // the status printed below.
                                     if (instance.acquire() != Role::primary)
                                         ::_exit (3);
                                     platform::installTerminationHandler (std::chrono::hours (24));
                                     if (c.forkEndsFirst)
                                     {
                                         // The inner fork has to end before 'p' is reported, so
                                         // that the parent's look at the socket comes after it.
                                         test::ForkedChild fork ([]
                                                                 { platform::endWithDefaultAction (SIGTERM); });
                                         if (! fork.waitForEnd())
                                             ::_exit (4);
                                     }
                                     reports.send ('p');
                                     pollfd requested { platform::terminationRequestDescriptor(), POLLIN, 0 };
                                     // The signal itself can interrupt poll(), which then returns
                                     // -1; the loop goes on until the descriptor is readable.
                                     while (::poll (&requested, 1, -1) != 1)
                                     {
                                     }
                                     // The parent sends the second signal only after this. Two
                                     // SIGTERMs sent close together could merge into one, as
                                     // pending standard signals are not counted.
                                     reports.send ('s');
                                     // pause() returns whenever a handler has run, so it is
                                     // repeated until a signal ends the process.
                                     for (;;)
                                         ::pause(); });
        reports.forked();

        ASSERT_EQ (reports.next(), 'p') << "waited for the program to listen";
        EXPECT_TRUE (S_ISSOCK (modeOf (socket)));
        ::kill (child.pid(), SIGTERM);
        ASSERT_EQ (reports.next(), 's') << "waited for the program to take note of the request";
        ::kill (child.pid(), c.second);

        ASSERT_TRUE (child.waitForEnd()) << "waited for the program's end";
        // The end is by SIGTERM in each case, even when SIGALRM brought it about, so whoever waits
        // sees the signal of the request.
        EXPECT_TRUE (WIFSIGNALED (child.status()) && WTERMSIG (child.status()) == SIGTERM) << child.status();
        EXPECT_EQ (modeOf (socket), 0u) << "the socket was left";
    }
}

TEST_F (SingleInstanceTest, OtherUsersAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";

    platform::SingleInstance primary (productFolder);
    ASSERT_EQ (primary.acquire(), Role::primary);
    primary.startListening (collect());

    // Open the way to the socket so only the peer check stands between.
    const auto socket = primary.getSocketFile();
    ::chmod (home.getHome().getFullPathName().toRawUTF8(), 0711);
    ::chmod (socket.getParentDirectory().getFullPathName().toRawUTF8(), 0711);
    ::chmod (socket.getFullPathName().toRawUTF8(), 0777);

    // Built before the fork, so that the child needs system calls only.
    const RawClient client (socket);
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // The group goes first: once the user id has changed, the process may no longer change its
        // group.
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (9);
        ::_exit (client.send ("/tmp/from another user.jpg"));
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ::chmod (socket.getParentDirectory().getFullPathName().toRawUTF8(), 0700);

    ASSERT_TRUE (WIFEXITED (status));
    // The child's exit code is the Result itself, so 0 means refused; 9 lies outside the enum and
    // marks a failed change of user.
    EXPECT_EQ (WEXITSTATUS (status), RawClient::refused) << "1: accepted, 2: could not connect, 3: no answer, 9: could not change user";
    // Empties the queue first, so that a line taken in despite the refusal would be seen.
    ASSERT_TRUE (test::flushMessageQueue());
    EXPECT_TRUE (received.isEmpty());
}

} // namespace
