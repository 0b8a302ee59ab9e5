#include "platform/FileMoves.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform
{
bool moveFileWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), destination = to.getFullPathName();
    if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, destination.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system without that flag: a hard link is refused for a taken name too.
    if (::link (source.toRawUTF8(), destination.toRawUTF8()) != 0)
        return false;

    ::unlink (source.toRawUTF8());
    return true;
}

bool syncAndRename (const juce::File& temporary, const juce::File& target, bool replace)
{
    const auto path = temporary.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;

    struct stat info = {};
    const bool synced = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::fdatasync (fd) == 0;
    ::close (fd);
    if (! synced)
        return false;

    if (! replace)
        return moveFileWithoutReplacing (temporary, target);

    // rename(2) replaces the target in one step and refuses to replace a folder.
    return std::rename (path.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info = {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

} // namespace corvane::platform
