#pragma once

#include <juce_core/juce_core.h>

namespace corvane::platform
{
// Gives the file the target's name unless something of that name exists already, in
// one step, so no other writer's file can be replaced in between. On failure errno
// tells why (EEXIST: the name is taken).
bool moveFileWithoutReplacing (const juce::File& from, const juce::File& to);

// Whether the path names a regular file, links followed: opening a pipe or a device
// can wait for ever, and neither holds a picture.
bool isRegularFile (const juce::File& file);

// Whether the path names a folder, links followed, told by the file's type: the framework's
// File::isDirectory tests one bit of the mode, which sockets and block devices carry too.
bool isFolder (const juce::File& file);

} // namespace corvane::platform
