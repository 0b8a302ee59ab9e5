#pragma once

// Scratch space for the fuzz targets that need files: a folder of their own in the
// temporary folder, removed when the process ends. A run that ends without that (a
// crash, or a fork-mode job stopped at its time) leaves its folder behind; the next
// run removes the folders whose process is gone.
#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace corvane::fuzz
{
namespace detail
{
    struct ScratchFolders
    {
        ~ScratchFolders()
        {
            for (const auto& folder : folders)
                folder.deleteRecursively();
        }

        juce::Array<juce::File> folders;
    };

    inline ScratchFolders& scratchFolders()
    {
        static ScratchFolders all;
        return all;
    }
} // namespace detail

// "<temporary folder>/corvane-fuzz-<name>-<process id>", new and empty.
inline juce::File makeScratchFolder (const juce::String& name)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto prefix = "corvane-fuzz-" + name + "-";

    for (const auto& entry : juce::RangedDirectoryIterator (temp, false, prefix + "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().fromLastOccurrenceOf ("-", false, false).getIntValue();
        if (pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH)
            entry.getFile().deleteRecursively();
    }

    const auto folder = temp.getChildFile (prefix + juce::String ((int) ::getpid()));
    folder.deleteRecursively();
    folder.createDirectory();
    detail::scratchFolders().folders.add (folder);
    return folder;
}

// Writes the bytes as the whole file; an empty input leaves an empty file (where the
// framework's own call would delete it).
inline bool writeInputFile (const juce::File& file, const void* data, size_t size)
{
    return size == 0 ? file.deleteFile() && file.create() : file.replaceWithData (data, size);
}

} // namespace corvane::fuzz
