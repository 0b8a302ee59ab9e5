#include "platform/ReplacingFile.h"

#include "platform/FileMoves.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    constexpr size_t bufferSize = 65536;

    // The name under which the nameless file's bytes can be linked into a folder; linking
    // the descriptor itself (AT_EMPTY_PATH) needs a privilege most users lack.
    juce::String descriptorPath (int fd)
    {
        return "/proc/self/fd/" + juce::String (fd);
    }

    bool canLinkDescriptors()
    {
        static const bool canLink = ::access ("/proc/self/fd", X_OK) == 0;
        return canLink;
    }

    // A hidden name beside the target that nothing else uses now; the caller's open or
    // link with O_EXCL semantics settles a clash.
    juce::File hiddenNameBeside (const juce::File& target)
    {
        static std::atomic<uint64_t> counter { 0 };
        const auto now = (uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
        const auto n = (now * 0x9e3779b97f4a7c15ull) ^ ((uint64_t)::getpid() << 32) ^ counter.fetch_add (1);
        return target.getSiblingFile ("." + target.getFileName() + "." + juce::String::toHexString ((juce::int64) n) + ".tmp");
    }

    int openNamedTemporary (const juce::File& target, mode_t mode, juce::File& name)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto candidate = hiddenNameBeside (target);
            const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd >= 0)
            {
                name = candidate;
                return fd;
            }
            if (errno != EEXIST)
                return -1;
        }
        errno = EEXIST;
        return -1;
    }
} // namespace

ReplacingFile::ReplacingFile (const juce::File& targetFile, mode_t mode) : target (targetFile), buffer (bufferSize)
{
    // Without memory for its buffer nothing is written: a failure like any other.
    if (buffer == nullptr)
    {
        error = ENOMEM;
        return;
    }

    const auto folder = target.getParentDirectory().getFullPathName();

    if (canLinkDescriptors())
    {
        fd = ::open (folder.toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
            return;

        // Only a file system without nameless files goes on to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        {
            error = errno;
            return;
        }
    }

    fd = openNamedTemporary (target, mode, namedTemporary);
    if (fd < 0)
        error = errno;
}

ReplacingFile::~ReplacingFile()
{
    close();

    if (! committed && namedTemporary != juce::File())
        ::unlink (namedTemporary.getFullPathName().toRawUTF8());
}

void ReplacingFile::close() noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

void ReplacingFile::fail (int errorNumber) noexcept
{
    if (error == 0)
        error = errorNumber != 0 ? errorNumber : EIO;
}

bool ReplacingFile::writeAll (int fd, const void* data, size_t numBytes) noexcept
{
    auto* p = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto n = ::write (fd, p, numBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // write(2) gives 0 only for a count of 0; anything else would loop for ever.
        if (n == 0)
        {
            errno = EIO;
            return false;
        }
        p += n;
        numBytes -= (size_t) n;
    }

    return true;
}

bool ReplacingFile::flushBuffer()
{
    if (error != 0 || fd < 0)
        return false;

    const auto count = std::exchange (buffered, 0);
    if (count > 0 && ! writeAll (fd, buffer.get(), count))
    {
        fail (errno);
        return false;
    }
    return true;
}

bool ReplacingFile::write (const void* data, size_t numBytes)
{
    if (error != 0 || fd < 0)
        return false;

    // Nothing to copy, and data may be null then.
    if (numBytes == 0)
        return true;

    if (buffered + numBytes <= bufferSize)
    {
        std::memcpy (buffer.get() + buffered, data, numBytes);
        buffered += numBytes;
    }
    else if (! flushBuffer())
    {
        return false;
    }
    else if (numBytes < bufferSize)
    {
        std::memcpy (buffer.get(), data, numBytes);
        buffered = numBytes;
    }
    else if (! writeAll (fd, data, numBytes))
    {
        fail (errno);
        return false;
    }

    position += (juce::int64) numBytes;
    return true;
}

void ReplacingFile::flush()
{
    flushBuffer();
}

bool ReplacingFile::setPosition (juce::int64 newPosition)
{
    if (! flushBuffer() || newPosition < 0)
        return false;

    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail (errno);
        return false;
    }

    position = newPosition;
    return true;
}

int ReplacingFile::takeDescriptor()
{
    return flushBuffer() ? fd : -1;
}

bool ReplacingFile::linkTo (const juce::File& name)
{
    const auto destination = name.getFullPathName();
    return ::linkat (AT_FDCWD, descriptorPath (fd).toRawUTF8(), AT_FDCWD, destination.toRawUTF8(), AT_SYMLINK_FOLLOW) == 0;
}

bool ReplacingFile::commit()
{
    return commitAs (target, true);
}

bool ReplacingFile::commitAs (const juce::File& name, bool replace)
{
    if (committed || ! flushBuffer())
    {
        errno = committed ? EINVAL : error;
        return false;
    }

    // Renamed unsynced, a crash could leave an empty file under the target's name.
    if (::fdatasync (fd) != 0)
    {
        fail (errno);
        errno = error;
        return false;
    }

    if (placeAs (name, replace))
    {
        committed = true;
        close();
        return true;
    }

    // A taken name may still be tried under another; anything else is the reason given.
    const int why = errno;
    if (replace || why != EEXIST)
        fail (why);
    errno = why;
    return false;
}

bool ReplacingFile::placeAs (const juce::File& name, bool replace)
{
    if (namedTemporary != juce::File())
        return replace ? std::rename (namedTemporary.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0
                       : moveFileWithoutReplacing (namedTemporary, name);

    // A link is refused for a taken name, in the same step that claims a free one.
    if (! replace)
        return linkTo (name);

    // Linked under a hidden name first; the rename then replaces the target in one step
    // and refuses to replace a folder.
    juce::File hidden;
    for (int attempt = 0; hidden == juce::File() && attempt < 100; ++attempt)
    {
        const auto candidate = hiddenNameBeside (name);
        if (linkTo (candidate))
            hidden = candidate;
        else if (errno != EEXIST)
            return false;
    }

    if (hidden == juce::File())
        return false;

    if (std::rename (hidden.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) != 0)
    {
        const int renameError = errno;
        ::unlink (hidden.getFullPathName().toRawUTF8());
        errno = renameError;
        return false;
    }

    return true;
}

bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes, mode_t mode)
{
    ReplacingFile file (target, mode);
    if (file.write (data, numBytes) && file.commit())
        return true;
    errno = file.getError() != 0 ? file.getError() : EIO;
    return false;
}

juce::String describeWriteError (int errorNumber)
{
    switch (errorNumber)
    {
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file is too large";
        case EROFS:
            return "the disk is read-only";
        case EACCES:
        case EPERM:
            return "permission was denied";
        case ENOENT:
        case ENOTDIR:
            return "the folder does not exist";
        case EISDIR:
            return "a folder of that name is in the way";
        case EIO:
            return "the disk reported an error";
        case ENOMEM:
            return "the memory ran out";
        case 0:
            return "the write failed";
        default:
            return juce::String (std::strerror (errorNumber)).toLowerCase();
    }
}

} // namespace corvane::platform
