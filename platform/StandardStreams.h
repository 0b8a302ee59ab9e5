#pragma once

namespace corvane::platform
{
// Called first thing in main, before anything opens a descriptor. A standard stream the
// program was started without (`>&-`) would be the next descriptor it opens (the
// toolkit's socket pair, the crash-dump folder), and what is meant for the stream would
// go there: each of 0, 1 and 2 that is closed is opened on the null device instead.
void fillClosedStandardStreams() noexcept;

// Whether standard output was closed at the start: what is written there reaches nobody.
bool standardOutputWasClosed() noexcept;
} // namespace corvane::platform
