#pragma once

#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane::test
{
// A display server that accepts its clients and never says a word: the X library
// waits for its answer for ever. Listens on the abstract socket a display number
// nobody uses names; while it lives, DISPLAY names it for the programs the test starts.
class FrozenDisplay
{
public:
    FrozenDisplay()
    {
        for (int number = 4711; number < 4811 && listener < 0; ++number)
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
            std::memcpy (address.sun_path + 1, path.data(), path.size());
            const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size());
            if (fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), length) == 0 && ::listen (fd, 4) == 0)
            {
                listener = fd;
                name = ":" + std::to_string (number);
            }
            else if (fd >= 0)
                ::close (fd);
        }

        const char* previous = std::getenv ("DISPLAY");
        hadDisplay = previous != nullptr;
        savedDisplay = hadDisplay ? previous : "";
        if (listener >= 0)
            ::setenv ("DISPLAY", name.c_str(), 1);
    }

    ~FrozenDisplay()
    {
        if (hadDisplay)
            ::setenv ("DISPLAY", savedDisplay.c_str(), 1);
        else
            ::unsetenv ("DISPLAY");

        for (const int fd : { client, listener })
            if (fd >= 0)
                ::close (fd);
    }

    bool isListening() const { return listener >= 0; }

    // Whether the program connected while it ran (within the suite's hang guard).
    bool waitForClient (ChildProcess& child)
    {
        for (int waited = 0; client < 0 && waited < hangGuardMs && child.isRunning(); waited += 50)
        {
            pollfd ready { listener, POLLIN, 0 };
            if (::poll (&ready, 1, 50) == 1)
                client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return client >= 0;
    }

private:
    int listener = -1, client = -1;
    std::string name, savedDisplay;
    bool hadDisplay = false;

    JUCE_DECLARE_NON_COPYABLE (FrozenDisplay)
};
} // namespace corvane::test
