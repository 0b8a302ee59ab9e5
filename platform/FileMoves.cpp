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

namespace
{
    // The mode of what the path names, links followed; 0 when nothing is there.
    mode_t modeOf (const juce::File& file)
    {
        struct stat info = {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
    }
} // namespace

bool isRegularFile (const juce::File& file)
{
    return S_ISREG (modeOf (file));
}

bool isFolder (const juce::File& file)
{
    return S_ISDIR (modeOf (file));
}

} // namespace corvane::platform
