#pragma once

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

} // namespace corvane
