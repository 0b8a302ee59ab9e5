#include "StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    bool outputWasClosed = false;
} // namespace

void fillClosedStandardStreams() noexcept
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (::fcntl (fd, F_GETFD) != -1 || errno != EBADF)
            continue;

        if (fd == STDOUT_FILENO)
            outputWasClosed = true;

        // Opened as the lowest free descriptor: this one, those below it being open or
        // filled already.
        [[maybe_unused]] const int nothing = ::open ("/dev/null", O_RDWR);
    }
}

bool standardOutputWasClosed() noexcept
{
    return outputWasClosed;
}
} // namespace corvane::platform
