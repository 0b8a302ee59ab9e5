#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/types.h>

namespace corvane::platform
{
// A file that takes its target's place only once every byte of it is on the disk. It is
// written in the folder of the file the target's links lead to, without a name (O_TMPFILE),
// or, where the file system has no such files, under a hidden temporary name. Either way a
// write that fails leaves the old file as it was and nothing beside it.
//
// A process killed half way can leave a hidden temporary (the named one, or the nameless
// file linked under a hidden name just before its rename). The writer holds a lock on it
// while it lives, so a later ReplacingFile in that folder, or the sweep at the next start,
// removes it once that lock is gone and never a live writer's.
//
// A replaced file keeps its mode, and its owner where the process may give it; a link at
// the target stays a link and its target is written. Only a regular file is ever replaced:
// a character device where the links lead (/dev/null) is written into as it stands, and a
// pipe, a socket or a block device is refused (ENXIO) and left as it is. The rename is not
// followed by a sync of the folder: after a power cut the target holds the old bytes or the
// new ones, whole.
//
// Every write is checked, short ones too (a full disk or a file-size limit ends a write
// part way): the first failure is kept, later writes do nothing, and commit refuses.
class ReplacingFile : public juce::OutputStream
{
public:
    // Opens the file beside target; isOpen tells whether that worked (errno in getError).
    // mode is a new file's (less the umask); a replaced file keeps the old one's.
    explicit ReplacingFile (const juce::File& target, mode_t mode = 0666);
    // A file not committed is gone with it.
    ~ReplacingFile() override;

    bool isOpen() const noexcept { return fd >= 0; }
    // Whether everything written so far reached the file.
    bool isOk() const noexcept { return fd >= 0 && error == 0; }
    // The errno of the first failure, 0 while there was none.
    int getError() const noexcept { return error; }
    const juce::File& getTarget() const noexcept { return target; }

    // Writes the buffered bytes and gives the descriptor, for a writer of its own (libtiff);
    // -1 once a write failed. Whatever that writer leaves at its end of the file counts,
    // and a failure it meets is kept with noteFailure.
    int takeDescriptor();
    // Records a failure met outside this stream: commit then refuses with that reason.
    void noteFailure (int errorNumber) noexcept;

    // Syncs the bytes to the disk, then puts the file in place of the target (replacing a
    // regular file there, nothing else; into a device the bytes have gone already). False,
    // with the target as it was, when any write, the sync or the rename failed; getError
    // then tells why, and the file is gone.
    bool commit();
    // The same under a new name in the folder the file is written in (the one the target's
    // links lead to), replacing nothing: a taken name fails with errno EEXIST and the file
    // stays uncommitted, to be tried under another. Bytes written into a device are no file
    // to name (ENXIO).
    bool commitAs (const juce::File& name);

    // juce::OutputStream
    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

    // Writes bytes to a descriptor, again after short writes and interrupts; false with
    // errno set when not all of them went.
    static bool writeAll (int fd, const void* data, size_t numBytes) noexcept;

    // The steps that decide what a crash or a kill leaves, for tests that watch their order.
    enum class Step
    {
        synced, // the bytes (and the mode) are on the disk
        linkedHidden, // the nameless file got its hidden name
        placed // the file is in the target's place
    };
    // Called after each step, on the writing thread; set while nothing is written.
    static void setStepObserver (std::function<void (Step)> observer);
    // For tests: every file system taken as one without nameless files.
    static void setNamelessFilesRefused (bool refused) noexcept;

private:
    juce::File target;
    // Where the bytes go: the target with its links followed.
    juce::File destination;
    int fd = -1;
    int error = 0;
    bool committed = false;
    // The bytes go straight into the character device at the target.
    bool intoDevice = false;
    // Without nameless files: the hidden name the bytes are written under.
    juce::File namedTemporary;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;

    void openDevice();
    bool flushBuffer();
    // Keeps the reason and lets the file go: nothing of it stays once it cannot be committed.
    bool refuse (int errorNumber);
    void discard() noexcept;
    bool commitTo (const juce::File& place, bool replace);
    bool placeAs (const juce::File& name, bool replace);
    bool linkTo (const juce::File& name);
    void close() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ReplacingFile)
};

// Writes the bytes as the target's new content through a ReplacingFile; false (the old
// file kept, errno set) when anything failed.
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes, mode_t mode = 0666);

// The file a write to path lands on: symbolic links followed to the last one's target,
// which need not exist, in its folder's own path. A null File, errno set, for a loop.
juce::File followLinks (const juce::File& path);

// Removes the temporaries that killed writers left in the folder (and in the folders below
// it, down to depth levels), never one a live writer holds. Only this user's files of the
// temporaries' own name pattern are looked at.
void removeDeadTemporaries (const juce::File& folder, int depth = 0);

// Why a file could not be written, in a few words for a message ("the disk is full").
juce::String describeWriteError (int errorNumber);

} // namespace corvane::platform
