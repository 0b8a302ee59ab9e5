#include "platform/ReplacingFile.h"

#include "platform/FileMoves.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    constexpr size_t bufferSize = 65536;

    // Every temporary ends so: the sweep knows them by it and by the 16 hex digits before.
    constexpr char temporarySuffix[] = ".corvane-tmp";
    constexpr size_t temporarySuffixLength = sizeof (temporarySuffix) - 1;
    constexpr size_t temporaryDigits = 16;
    // The part of the target's name a temporary starts with, so it stays a valid name.
    constexpr size_t temporaryNameBytes = 96;

    std::atomic<bool> namelessFilesRefused { false };
    std::function<void (ReplacingFile::Step)> stepObserver;

    void observe (ReplacingFile::Step step)
    {
        if (stepObserver)
            stepObserver (step);
    }

    // The sync, whose order against the placing a test watches.
    int syncFile (int fd)
    {
        const int result = ::fsync (fd);
        observe (ReplacingFile::Step::synced);
        return result;
    }

    bool renameFile (const juce::File& from, const juce::File& to)
    {
        return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }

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

    bool isHexDigit (char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }

    // ".<start of the target's name>.<16 hex digits>.corvane-tmp"
    bool isTemporaryName (const char* name)
    {
        const auto length = std::strlen (name);
        constexpr auto tail = 1 + temporaryDigits + temporarySuffixLength;
        if (length < 2 + tail || name[0] != '.' || std::strcmp (name + length - temporarySuffixLength, temporarySuffix) != 0)
            return false;

        const auto* digits = name + length - temporarySuffixLength - temporaryDigits;
        for (size_t i = 0; i < temporaryDigits; ++i)
            if (! isHexDigit (digits[i]))
                return false;
        return digits[-1] == '.';
    }

    // A hidden name beside the target that nothing else uses now; the caller's open or
    // link with O_EXCL semantics settles a clash.
    juce::File hiddenNameBeside (const juce::File& target)
    {
        static std::atomic<uint64_t> counter { 0 };
        const auto now = (uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
        const auto n = (now * 0x9e3779b97f4a7c15ull) ^ ((uint64_t)::getpid() << 32) ^ counter.fetch_add (1);

        // Cut at a character's start, so a long name gives a short valid one.
        const std::string name = target.getFileName().toStdString();
        auto cut = std::min (name.size(), temporaryNameBytes);
        while (cut > 0 && cut < name.size() && ((unsigned char) name[cut] & 0xc0) == 0x80)
            --cut;

        char hidden[1 + temporaryNameBytes + 1 + temporaryDigits + temporarySuffixLength + 1];
        const int length = std::snprintf (hidden, sizeof (hidden), ".%.*s.%016llx%s", (int) cut, name.data(), (unsigned long long) n, temporarySuffix);
        return target.getSiblingFile (juce::String::fromUTF8 (hidden, length));
    }

    // Locks a temporary for as long as its writer lives. False when a sweep holds it: the
    // sweep removes it, and the writer takes another name. Where the file system has no
    // locks no sweep can take one either, and the file is the writer's.
    bool lockAsWriter (int fd)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
            return errno != EWOULDBLOCK;

        // A sweep that held the lock just before may have removed the name.
        struct stat info = {};
        return ::fstat (fd, &info) == 0 && info.st_nlink > 0;
    }

    int openNamedTemporary (const juce::File& target, mode_t mode, juce::File& name)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto candidate = hiddenNameBeside (target);
            const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return -1;

            if (lockAsWriter (fd))
            {
                name = candidate;
                return fd;
            }
            ::close (fd);
        }
        errno = EEXIST;
        return -1;
    }

    // The new file takes the old one's mode and, where this process may give them, its
    // owner and group; before the sync, so they are on the disk with the bytes.
    void takeModeOf (const juce::File& old, int fd)
    {
        struct stat info = {};
        if (::stat (old.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return;

        if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
            if (::fchown (fd, info.st_uid, info.st_gid) != 0)
                (void) ::fchown (fd, (uid_t) -1, info.st_gid);

        // A file system that keeps no modes keeps the bytes all the same.
        (void) ::fchmod (fd, info.st_mode & 07777);
    }

    // Removes the folder's temporaries whose writers are gone: a temporary whose lock this
    // sweep gets has no writer, and the lock is held until its name is gone.
    void sweepFolder (int folderFd, int depth)
    {
        DIR* dir = ::fdopendir (folderFd);
        if (dir == nullptr)
        {
            ::close (folderFd);
            return;
        }

        const auto self = ::geteuid();
        while (const auto* entry = ::readdir (dir))
        {
            const auto* name = entry->d_name;
            if (depth > 0 && name[0] != '.' && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
            {
                // Not every file system gives the type: a name that is no folder fails here.
                const int child = ::openat (folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    sweepFolder (child, depth - 1);
                continue;
            }

            // Looked at before it is opened: no device or pipe is ever opened here.
            struct stat named = {};
            if (! isTemporaryName (name) || ::fstatat (folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0
                || ! S_ISREG (named.st_mode) || named.st_uid != self)
                continue;

            // Opened for writing where it can be: a lock over the network needs that.
            constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
            int fd = ::openat (folderFd, name, O_RDWR | flags);
            if (fd < 0 && (errno == EACCES || errno == EPERM))
                fd = ::openat (folderFd, name, O_RDONLY | flags);
            if (fd < 0)
                continue;

            // Still the same file under that name once it is locked, so it is the one removed.
            struct stat opened = {};
            if (::fstat (fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
                && ::flock (fd, LOCK_EX | LOCK_NB) == 0
                && ::fstatat (folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0
                && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
                ::unlinkat (folderFd, name, 0);

            ::close (fd);
        }

        ::closedir (dir);
    }
} // namespace

void ReplacingFile::setStepObserver (std::function<void (Step)> observer)
{
    stepObserver = std::move (observer);
}

void ReplacingFile::setNamelessFilesRefused (bool refused) noexcept
{
    namelessFilesRefused = refused;
}

juce::File followLinks (const juce::File& path)
{
    std::string current = path.getFullPathName().toStdString();

    // The kernel's own bound on a chain of links.
    for (int links = 0; links <= 40; ++links)
    {
        struct stat info = {};
        if (::lstat (current.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            // The folder in its own path, so ".." in a link's target means what it meant to
            // the kernel; a folder that does not exist stays as given, for the open to refuse.
            const auto slash = current.find_last_of ('/');
            const auto folder = slash == 0 ? std::string ("/") : current.substr (0, slash);
            char real[PATH_MAX];
            if (slash == std::string::npos || ::realpath (folder.c_str(), real) == nullptr)
                return juce::File (juce::String::fromUTF8 (current.data(), (int) current.size()));

            const auto resolved = (std::strcmp (real, "/") == 0 ? std::string() : std::string (real)) + current.substr (slash);
            return juce::File (juce::String::fromUTF8 (resolved.data(), (int) resolved.size()));
        }

        char linked[PATH_MAX];
        const auto length = ::readlink (current.c_str(), linked, sizeof (linked));
        if (length <= 0 || (size_t) length >= sizeof (linked))
        {
            if (length >= 0)
                errno = ENAMETOOLONG;
            return {};
        }

        const std::string next (linked, (size_t) length);
        current = next[0] == '/' ? next : current.substr (0, current.find_last_of ('/') + 1) + next;
    }

    errno = ELOOP;
    return {};
}

void removeDeadTemporaries (const juce::File& folder, int depth)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        sweepFolder (fd, depth);
}

ReplacingFile::ReplacingFile (const juce::File& targetFile, mode_t mode) : target (targetFile), buffer (bufferSize)
{
    // Without memory for its buffer nothing is written: a failure like any other.
    if (buffer == nullptr)
    {
        error = ENOMEM;
        return;
    }

    destination = followLinks (target);
    if (destination == juce::File())
    {
        error = errno;
        return;
    }

    // Nothing but a regular file is ever replaced: a character device there (settings
    // linked to /dev/null) is written into as it stands, a pipe, a socket or a block device
    // not at all. A folder is refused by the rename.
    struct stat standing = {};
    if (::lstat (destination.getFullPathName().toRawUTF8(), &standing) == 0 && ! S_ISREG (standing.st_mode) && ! S_ISDIR (standing.st_mode))
    {
        if (S_ISCHR (standing.st_mode))
            openDevice();
        else
            error = ENXIO;
        return;
    }

    const auto folder = destination.getParentDirectory();
    removeDeadTemporaries (folder);

    if (canLinkDescriptors() && ! namelessFilesRefused)
    {
        fd = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
        {
            // Locked before it can have a name: a sweep never takes it for a dead one.
            (void) ::flock (fd, LOCK_EX | LOCK_NB);
            return;
        }

        // Only a file system without nameless files goes on to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        {
            error = errno;
            return;
        }
    }

    fd = openNamedTemporary (destination, mode, namedTemporary);
    if (fd < 0)
        error = errno;
}

void ReplacingFile::openDevice()
{
    // Opened without waiting for anything (a pipe put there meanwhile is refused), then
    // written as a file is.
    fd = ::open (destination.getFullPathName().toRawUTF8(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        return;
    }

    struct stat opened = {};
    const int flags = ::fcntl (fd, F_GETFL);
    if (::fstat (fd, &opened) != 0 || ! S_ISCHR (opened.st_mode) || flags < 0 || ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        close();
        error = ENXIO;
        return;
    }
    intoDevice = true;
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

void ReplacingFile::discard() noexcept
{
    // Removed while its lock is still held, so no sweep meets it half gone.
    if (! committed && namedTemporary != juce::File())
        ::unlink (namedTemporary.getFullPathName().toRawUTF8());
    namedTemporary = juce::File();
    close();
}

void ReplacingFile::close() noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

void ReplacingFile::noteFailure (int errorNumber) noexcept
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
        noteFailure (errno);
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
        noteFailure (errno);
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
        noteFailure (errno);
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
    const auto destinationPath = name.getFullPathName();
    return ::linkat (AT_FDCWD, descriptorPath (fd).toRawUTF8(), AT_FDCWD, destinationPath.toRawUTF8(), AT_SYMLINK_FOLLOW) == 0;
}

bool ReplacingFile::commit()
{
    // The replaced file is the one the target's links lead to.
    return commitTo (destination, true);
}

bool ReplacingFile::commitAs (const juce::File& name)
{
    // A new name is taken as it stands: a link there is a taken name.
    return commitTo (name, false);
}

bool ReplacingFile::commitTo (const juce::File& place, bool replace)
{
    if (committed)
    {
        errno = EINVAL;
        return false;
    }

    if (! flushBuffer())
        return refuse (error);

    // A device takes the bytes as they come: there is no file to sync or to put in place.
    if (intoDevice)
    {
        if (! replace)
            return refuse (ENXIO);
        committed = true;
        close();
        return true;
    }

    if (replace)
        takeModeOf (place, fd);

    // Renamed unsynced, a crash could leave an empty file under the target's name.
    if (syncFile (fd) != 0)
        return refuse (errno);

    // What took the target's place while the file was written is replaced only if it is a
    // regular file too.
    struct stat standing = {};
    if (replace && ::lstat (place.getFullPathName().toRawUTF8(), &standing) == 0 && ! S_ISREG (standing.st_mode))
        return refuse (S_ISDIR (standing.st_mode) ? EISDIR : ENXIO);

    const bool placed = placeAs (place, replace);
    const int why = errno;
    observe (Step::placed);
    if (placed)
    {
        committed = true;
        close();
        return true;
    }

    // A taken name may still be tried under another; anything else is the reason given.
    if (! replace && why == EEXIST)
    {
        errno = why;
        return false;
    }
    return refuse (why);
}

bool ReplacingFile::refuse (int errorNumber)
{
    noteFailure (errorNumber);
    discard();
    errno = error;
    return false;
}

bool ReplacingFile::placeAs (const juce::File& name, bool replace)
{
    if (namedTemporary != juce::File())
        return replace ? renameFile (namedTemporary, name) : moveFileWithoutReplacing (namedTemporary, name);

    // A link is refused for a taken name, in the same step that claims a free one; a
    // free target thus needs no hidden name in between.
    const bool linked = linkTo (name);
    if (linked || ! replace || errno != EEXIST)
        return linked;

    // Linked under a hidden name first; the rename then replaces the target in one step
    // and refuses to replace a folder. The hidden name is locked as the file is: a kill
    // in between leaves it for the next sweep.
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

    observe (Step::linkedHidden);

    if (! renameFile (hidden, name))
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
        case ENXIO:
            return "it is not a regular file";
        case ENAMETOOLONG:
            return "the name is longer than the file system allows";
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
