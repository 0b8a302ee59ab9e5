#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace corvane::platform
{
// The most a second start may hand over: one command line of valid UTF-8.
constexpr size_t maxHandOverBytes = 64 * 1024;

// The command line in the bytes a second start handed over, or nothing when they
// are not one: more than maxHandOverBytes, malformed UTF-8 or a NUL.
std::optional<juce::String> commandLineFromHandOver (const char* bytes, size_t size);

// Keeps one running instance per user and product folder, and lets a second start
// hand its command line to the running one.
//
// The lock is an flock on a 0600 file in the product folder. The running instance
// listens on a Unix socket in $XDG_RUNTIME_DIR (when it is a 0700 folder of ours),
// else in the product folder, which is then kept at 0700. Its HandOverServer accepts
// only peers of its own user and at most maxHandOverBytes of valid UTF-8 per
// connection, serving many connections at once; each accepted line goes to the
// receiver on the message thread. The socket goes when the object does, and when a
// signal ends the program (SignalDefaults.h).
//
// startListening and the destructor belong on the message thread; acquire and
// sendToPrimary may also run before the message manager exists.
class SingleInstance
{
public:
    using Receiver = std::function<void (const juce::String& commandLine)>;

    enum class Role
    {
        primary, // we hold the lock (and listen, when the socket could be made)
        secondary, // another instance holds it
        failed // neither: the folder or lock file is unusable
    };

    explicit SingleInstance (const juce::File& productFolder);
    ~SingleInstance();

    // Takes the lock, or finds that another instance has it. A stale socket left by
    // an instance that died is replaced.
    Role acquire();

    // Hands a command line (possibly empty) to the running instance and waits for it
    // to acknowledge. Gives up after about timeoutMs; true only when it was accepted.
    bool sendToPrimary (const juce::String& commandLine, int timeoutMs = 1000);

    // Primary only: starts a background thread that passes every accepted command
    // line to the receiver through MessageManager::callAsync. The clock (milliseconds
    // of a steady clock, the system's by default) times the connections' deadlines.
    void startListening (Receiver onCommandLine, std::function<std::int64_t()> clockMs = {});

    juce::File getLockFile() const { return lockFile; }
    juce::File getSocketFile() const { return socketFile; }

private:
    struct Target;

    void listen();
    bool bindSocket();

    juce::File productFolder, lockFile, socketFile;
    int lockFd = -1, listenFd = -1, wakeFd = -1;
    std::shared_ptr<Target> target;
    std::function<std::int64_t()> listenerClock;
    std::thread listener;

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};

} // namespace corvane::platform
