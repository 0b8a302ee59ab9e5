#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane::test
{
// A small HTTP server on 127.0.0.1 for the requests the program makes: it answers the
// paths it was given (404 for others) and records each request line's target. A
// silent server accepts connections and never answers. It stops with its owner.
class LoopbackServer : private juce::Thread
{
public:
    explicit LoopbackServer (bool answers = true) : juce::Thread ("LoopbackServer"), answering (answers)
    {
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        stopThread (10000);
    }

    bool isListening() const { return listening; }
    juce::String getRoot() const { return "http://127.0.0.1:" + juce::String (socket.getBoundPort()); }

    void setReply (const juce::String& path, int status, const juce::MemoryBlock& body)
    {
        const std::scoped_lock lock (mutex);
        replies[path] = { status, body };
    }

    void setReply (const juce::String& path, int status, const juce::String& body)
    {
        setReply (path, status, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
    }

    // The request targets (path and query) in arrival order.
    juce::StringArray getRequests() const
    {
        const std::scoped_lock lock (mutex);
        return requests;
    }

private:
    struct Reply
    {
        int status = 404;
        juce::MemoryBlock body;
    };

    void run() override
    {
        std::vector<std::unique_ptr<juce::StreamingSocket>> held;

        while (! threadShouldExit())
        {
            if (socket.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (socket.waitForNextConnection());
            if (connection == nullptr)
                continue;

            const auto target = readRequestTarget (*connection);
            {
                const std::scoped_lock lock (mutex);
                requests.add (target);
            }

            if (! answering)
            {
                held.push_back (std::move (connection));
                continue;
            }

            Reply reply;
            {
                const std::scoped_lock lock (mutex);
                const auto found = replies.find (target.upToFirstOccurrenceOf ("?", false, false));
                if (found != replies.end())
                    reply = found->second;
            }

            juce::String head;
            head << "HTTP/1.1 " << reply.status << " X\r\nContent-Length: " << (int) reply.body.getSize() << "\r\nConnection: close\r\n\r\n";
            connection->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
            if (reply.body.getSize() > 0)
                connection->write (reply.body.getData(), (int) reply.body.getSize());
        }
    }

    // The request line's target; the headers are read up to the empty line.
    juce::String readRequestTarget (juce::StreamingSocket& connection)
    {
        juce::MemoryBlock received;
        char buffer[1024];

        while (received.getSize() < 65536 && ! threadShouldExit())
        {
            if (connection.waitUntilReady (true, 50) != 1)
                continue;

            const int n = connection.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                break;

            received.append (buffer, (size_t) n);
            if (received.toString().contains ("\r\n\r\n"))
                break;
        }

        return received.toString().upToFirstOccurrenceOf ("\r\n", false, false).fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
    }

    juce::StreamingSocket socket;
    bool listening = false;
    const bool answering;
    mutable std::mutex mutex;
    std::map<juce::String, Reply> replies;
    juce::StringArray requests;
};

} // namespace corvane::test
