#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace corvane::platform
{
// A file that takes its target's place only once every byte of it is on the disk. It is
// written in the target's folder without a name (O_TMPFILE; a hidden temporary where the
// file system has no such files), so a write that fails, or a process killed half way,
// leaves the old file as it was and nothing beside it.
//
// Every write is checked, short ones too (a full disk or a file-size limit ends a write
// part way): the first failure is kept, later writes do nothing, and commit refuses.
class ReplacingFile : public juce::OutputStream
{
public:
    // Opens the file beside target; isOpen tells whether that worked (errno in getError).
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
    // -1 once a write failed. Whatever that writer leaves at its end of the file counts.
    int takeDescriptor();

    // Syncs the bytes to the disk, then puts the file in place of the target (replacing a
    // file there, never a folder). False, with the target as it was, when any write, the
    // sync or the rename failed; getError then tells why.
    bool commit();
    // The same under another name in the target's folder; without replace a taken name
    // fails with errno EEXIST and the file stays uncommitted, to be tried under another.
    bool commitAs (const juce::File& name, bool replace);

    // juce::OutputStream
    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

    // Writes bytes to a descriptor, again after short writes and interrupts; false with
    // errno set when not all of them went.
    static bool writeAll (int fd, const void* data, size_t numBytes) noexcept;

private:
    juce::File target;
    int fd = -1;
    int error = 0;
    bool committed = false;
    // Without nameless files: the hidden name the bytes are written under.
    juce::File namedTemporary;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;

    bool flushBuffer();
    void fail (int errorNumber) noexcept;
    bool placeAs (const juce::File& name, bool replace);
    bool linkTo (const juce::File& name);
    void close() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ReplacingFile)
};

// Writes the bytes as the target's new content through a ReplacingFile; false (the old
// file kept, errno set) when anything failed.
bool replaceFileContent (const juce::File& target, const void* data, size_t numBytes, mode_t mode = 0666);

// Why a file could not be written, in a few words for a message ("the disk is full").
juce::String describeWriteError (int errorNumber);

} // namespace corvane::platform
