#pragma once

#include <juce_core/juce_core.h>

namespace corvane::platform
{
// Gives the file the target's name unless something of that name exists already, in
// one step, so no other writer's file can be replaced in between. On failure errno
// tells why (EEXIST: the name is taken).
bool moveFileWithoutReplacing (const juce::File& from, const juce::File& to);

// The last step of a save through a temporary file beside its target: the
// temporary's bytes reach the disk first (renamed unsynced, a crash can leave an
// empty file under the target's name), then it takes the target's name in one step.
// With replace a file of that name is replaced (a folder never is); without, a taken
// name fails with errno EEXIST. False, the temporary left as it was, on failure.
bool syncAndRename (const juce::File& temporary, const juce::File& target, bool replace);

// Whether the path names a regular file, links followed: opening a pipe or a device
// can wait for ever, and neither holds a picture.
bool isRegularFile (const juce::File& file);

} // namespace corvane::platform
