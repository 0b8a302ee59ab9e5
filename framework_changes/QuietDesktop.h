#pragma once

#include <functional>
#include <sys/types.h>

namespace corvane
{
// Makes the toolkit's desktop (its display connection, the displays and the theme)
// without the helper programs it would start. Where the X server has no settings
// manager to tell the theme and the scale, as on a virtual server run for a batch, the
// toolkit asks gsettings (and dconf) for them, each a process of its own that it stops
// waiting for after a moment and then leaves running. Here the process those queries
// would make is refused on this thread, so they take their defaults: a light theme and
// the scale of the displays' density.
//
// For a batch, which paints nothing: call it before anything else makes the desktop.
void makeDesktopWithoutHelperProcesses();

// Runs work with every fork of this thread refused (EAGAIN); the refusal ends with
// work, also when it throws.
void withProcessesRefused (const std::function<void()>& work);

namespace quiet_desktop_detail
{
    using ForkFunction = pid_t (*)();

    // The fork the program's own hands on to: the next one the dynamic linker finds (a
    // sanitizer's, or the C library's), else the C library's own.
    ForkFunction forkBehind (ForkFunction next) noexcept;
} // namespace quiet_desktop_detail

} // namespace corvane
