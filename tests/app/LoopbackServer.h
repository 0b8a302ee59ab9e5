/*
 * Answers HTTP requests from a table of replies on a thread of its own, so a test can call the
 * program's blocking network code from another thread. The constructor opens the port and starts
 * the thread, which takes one connection at a time: read the request, record it, look up the
 * reply, write it, close. The reply table and the two request records are shared with the test's
 * thread and are touched under one mutex. A reply has to be set before the request for it arrives,
 * or the client gets the 404.
 */
#pragma once

#include "support/TempHome.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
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
    // Port 0 lets the system choose a free port, which getRoot() reads back. The listener is
    // opened before the thread starts, because run() waits on that socket at once.
    explicit LoopbackServer (bool answers = true) : juce::Thread ("LoopbackServer"), answering (answers)
    {
        listening = socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        // The thread uses this class's members, so it has to end here, before they are destroyed.
        // Both of its loops look at the exit flag between waits of 50 ms.
        signalThreadShouldExit();
        stopThread (hangGuardMs);
    }

    bool isListening() const { return listening; }
    juce::String getRoot() const { return "http://127.0.0.1:" + juce::String (socket.getBoundPort()); }

    // The path is given without a query, because run() cuts the query off before the lookup. A
    // second call for the same path replaces the first reply.
    void setReply (const juce::String& path, int status, const juce::MemoryBlock& body)
    {
        const std::scoped_lock lock (mutex);
        replies[path] = { status, body };
    }

    void setReply (const juce::String& path, int status, const juce::String& body)
    {
        // The byte count leaves out the terminating null, so the client receives only the text.
        setReply (path, status, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
    }

    // The request targets (path and query) in arrival order.
    juce::StringArray getRequests() const
    {
        const std::scoped_lock lock (mutex);
        return requests;
    }

    // Each request's method, headers and body (as far as its Content-Length goes).
    std::vector<juce::MemoryBlock> getRawRequests() const
    {
        const std::scoped_lock lock (mutex);
        return rawRequests;
    }

private:
    struct Reply
    {
        // The default doubles as the answer for a path that is not in the table.
        int status = 404;
        juce::MemoryBlock body;
    };

    void run() override
    {
        // Keeps unanswered connections open until the thread ends. Destroying one would close it,
        // and the client would see an end instead of silence.
        std::vector<std::unique_ptr<juce::StreamingSocket>> held;

        while (! threadShouldExit())
        {
            if (socket.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (socket.waitForNextConnection());
            if (connection == nullptr)
                continue;

            juce::MemoryBlock raw;
            const auto target = readRequest (*connection, raw);
            {
                // Recorded before the reply is written, so a client that has its answer already
                // finds its request in the lists.
                const std::scoped_lock lock (mutex);
                requests.add (target);
                rawRequests.push_back (raw);
            }

            if (! answering)
            {
                held.push_back (std::move (connection));
                continue;
            }

            Reply reply;
            {
                const std::scoped_lock lock (mutex);
                // A request for "/a?x=1" is looked up as "/a". The reply is copied out, so the
                // lock is not held while writing to the socket.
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

    // The request line's target; the headers are read up to the empty line, then the
    // body its Content-Length announces (a client that waits for "100 Continue" gets it).
    juce::String readRequest (juce::StreamingSocket& connection, juce::MemoryBlock& received)
    {
        char buffer[4096];
        juce::String head;
        size_t wanted = 0;
        bool headDone = false;

        // The limit of 16 MiB is tested before each read, so the last read may pass it by a little
        // less than one buffer.
        while (received.getSize() < (1 << 24) && ! threadShouldExit())
        {
            if (headDone && received.getSize() >= wanted)
                break;

            if (connection.waitUntilReady (true, 50) != 1)
                continue;

            // The false makes the call return what has arrived; waiting for a full buffer would
            // hang on a short request.
            const int n = connection.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                break;

            received.append (buffer, (size_t) n);
            if (headDone)
                continue;

            const auto* bytes = static_cast<const char*> (received.getData());
            const char* blank = "\r\n\r\n";
            // Searches from the start each time, because the empty line may be split between two
            // reads.
            const auto* end = std::search (bytes, bytes + received.getSize(), blank, blank + 4);
            if (end == bytes + received.getSize())
                continue;

            headDone = true;
            // The head is plain ASCII; the body may be anything.
            head = juce::String (bytes, (size_t) (end - bytes));
            const auto headerBytes = (size_t) (end - bytes) + 4;
            // The leading line break ties the match to the start of a header line. Without the
            // header the text is empty and counts as 0. With a head of 100 bytes and a length of
            // 20, wanted becomes 100 + 4 + 20 = 124.
            const auto length = head.fromFirstOccurrenceOf ("\r\nContent-Length:", false, true).upToFirstOccurrenceOf ("\r\n", false, false).trim();
            wanted = headerBytes + (size_t) juce::jmax (0, length.getIntValue());

            if (head.containsIgnoreCase ("Expect: 100-continue") && received.getSize() < wanted)
            {
                const char* goOn = "HTTP/1.1 100 Continue\r\n\r\n";
                connection.write (goOn, (int) std::strlen (goOn));
            }
        }

        // "GET /a?x=1 HTTP/1.1" becomes "/a?x=1". If the connection ended before the empty line,
        // head is still empty and so is the target.
        return head.upToFirstOccurrenceOf ("\r\n", false, false).fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
    }

    juce::StreamingSocket socket;
    bool listening = false;
    const bool answering;
    mutable std::mutex mutex;
    std::map<juce::String, Reply> replies;
    juce::StringArray requests;
    std::vector<juce::MemoryBlock> rawRequests;
};

} // namespace corvane::test
