#pragma once

#include "support/ResourceLimits.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace corvane::test
{
// A character device that takes every byte and gives none, as /dev/null does. Where this
// process may make device nodes (root) it is a node of its own in the folder, so that a
// write which replaced it would replace nothing of the machine's; elsewhere /dev/null
// itself, which such a process cannot replace. A null File when neither holds (root
// without the right to make nodes, or a folder where devices do not open).
inline juce::File makeNullDevice (const juce::File& folder)
{
    if (::geteuid() != 0)
        return juce::File ("/dev/null");

    const auto node = folder.getChildFile ("null-device");
    if (::mknod (node.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) != 0)
        return {};

    const int fd = ::open (node.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
    {
        ::unlink (node.getFullPathName().toRawUTF8());
        return {};
    }
    ::close (fd);
    return node;
}

// A block device node in the folder (never opened), where this process may make one.
inline juce::File makeBlockDevice (const juce::File& folder)
{
    const auto node = folder.getChildFile ("block-device");
    if (::geteuid() != 0 || ::mknod (node.getFullPathName().toRawUTF8(), S_IFBLK | 0600, makedev (7, 0)) != 0)
        return {};
    return node;
}

// A socket bound at the file, its descriptor closed again: the name stays.
inline bool makeSocket (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    if (fd >= 0)
        ::close (fd);
    return bound;
}

// What can stand where a folder is looked for: each kind of file that is no regular one,
// and a link to each. A socket's mode and a block device's carry the folder bit too.
struct FileKind
{
    enum class Type
    {
        folder,
        socket,
        blockDevice,
        fifo,
        characterDevice
    };

    const char* what;
    Type type;
    bool linked; // a link to it stands at the name
    bool isFolder() const noexcept { return type == Type::folder; }
};

inline const std::vector<FileKind>& everyFileKind()
{
    using Type = FileKind::Type;
    static const std::vector<FileKind> kinds {
        { "a folder", Type::folder, false },
        { "a socket", Type::socket, false },
        { "a block device", Type::blockDevice, false },
        { "a FIFO", Type::fifo, false },
        { "a character device", Type::characterDevice, false },
        { "a link to a folder", Type::folder, true },
        { "a link to a socket", Type::socket, true },
        { "a link to a block device", Type::blockDevice, true },
        { "a link to a FIFO", Type::fifo, true },
        { "a link to a character device", Type::characterDevice, true },
    };
    return kinds;
}

// Makes the kind at the path (a link leads to it at "<path>.target"). False, with the
// reason printed as a skip, where this process cannot: a device node needs root, and a
// linked character device is then /dev/null itself.
inline bool makeFileKind (const FileKind& kind, const juce::File& at)
{
    using Type = FileKind::Type;
    const auto made = kind.linked ? juce::File (at.getFullPathName() + ".target") : at;
    const auto path = made.getFullPathName().toStdString();
    bool ok = false;
    switch (kind.type)
    {
        case Type::folder:
            // Open to everyone, so that a child running as another user may write in it.
            ok = ::mkdir (path.c_str(), 0777) == 0 && ::chmod (path.c_str(), 0777) == 0;
            break;
        case Type::socket:
            ok = makeSocket (made);
            break;
        case Type::fifo:
            ok = ::mkfifo (path.c_str(), 0666) == 0;
            break;
        case Type::blockDevice:
            ok = ::geteuid() == 0 && ::mknod (path.c_str(), S_IFBLK | 0600, makedev (7, 0)) == 0;
            break;
        case Type::characterDevice:
            if (::geteuid() != 0 && kind.linked)
                return ::symlink ("/dev/null", at.getFullPathName().toRawUTF8()) == 0;
            ok = ::geteuid() == 0 && ::mknod (path.c_str(), S_IFCHR | 0666, makedev (1, 3)) == 0;
            break;
    }

    if (! ok)
    {
        const bool device = kind.type == Type::blockDevice || kind.type == Type::characterDevice;
        std::cout << "skipped: " << kind.what << " at " << at.getFullPathName() << " ("
                  << (device && ::geteuid() != 0 ? "making a device node needs root" : std::strerror (errno)) << ")\n";
        return false;
    }
    return ! kind.linked || ::symlink (path.c_str(), at.getFullPathName().toRawUTF8()) == 0;
}

// The kind of what stands at the path, links not followed: S_IFREG, S_IFCHR ..., 0 for nothing.
inline mode_t kindAt (const juce::File& file)
{
    struct stat info = {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Runs body in a forked child whose permissions bind it: where this process is root, the
// child runs as nobody (65534), so a folder or file it may not write or read refuses it as
// it would any user. Gives body's result, or 128 + the signal that ended the child; 125
// when the user could not be changed. Files the child must reach need modes that let
// everyone do so.
inline int runUnprivileged (const std::function<int()>& body)
{
    return runInChild ([&]
                       {
        if (::geteuid() == 0 && (::setgroups (0, nullptr) != 0 || ::setgid (65534) != 0 || ::setuid (65534) != 0))
            return 125;
        return body(); });
}

} // namespace corvane::test
