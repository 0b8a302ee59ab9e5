#pragma once

#include <chrono>
#include <functional>

namespace corvane::platform
{
// SIGTERM, SIGINT and SIGHUP (log-off, a terminal closing, `kill`) become a polite
// request: the handler only records it and makes a descriptor readable, and the
// application asks itself to quit from the message thread, as when the close button
// is pressed.
//
// A message thread busy with long work does not take the request up: then the program
// ends as the signal's default would, once the grace is over without the request taken,
// and at once at a second request (the grace runs out as SIGALRM, from a timer). Nothing
// it writes is lost that way but the write itself: files are written nameless until they
// are complete (platform/ReplacingFile.h).
inline constexpr std::chrono::milliseconds defaultTerminationGrace { 5000 };

// Called at the start of main, so a request is honoured whatever the start meets (an X
// server that takes the connection and never answers holds the program in its first
// call to the display). SIGHUP and SIGINT that the program was started with ignored
// (nohup, a shell's `&` without job control) stay ignored, as programs have long kept
// them; SIGTERM is taken all the same. What was inherited is noted at the first call.
void installTerminationHandler (std::chrono::milliseconds grace = defaultTerminationGrace);

// Runs the toolkit's set-up, which takes SIGINT for itself as its message manager is
// made, with the requests held back, and then puts the program's handlers back (and the
// inherited ignores): a request that came meanwhile is taken as any other.
void keepTerminationHandlerThrough (const std::function<void()>& setUp);

// Readable once a request has come (-1 before installTerminationHandler, or when it
// could not be made), so the message loop can wait for it instead of asking.
int terminationRequestDescriptor();

// True once per received request, which is then taken up (its grace no longer runs);
// empties the descriptor.
bool takeTerminationRequest();

// Ends the program as the signal of the first request would have, from the message
// thread that took it up: for work that must not go on once it is asked to end, and
// cannot be stopped half way.
void endAsRequested() noexcept;

// Puts something in place (a batch's picture under its name) so that the grace never
// ends the program between the placing and what follows it: while place runs, a grace
// that runs out waits. Once place returned true the grace ends nothing any more (the
// program ends by itself, with its own exit code; the message thread still takes a
// request up, and a second request still ends the program at once); when it returned
// false, a grace that ran out meanwhile ends the program then. Should the grace be
// ending the program already, place is never run and this does not return.
bool placeUncutByTheGrace (const std::function<bool()>& place);

// What is left of the grace of a request not taken up yet; zero while none runs.
std::chrono::nanoseconds terminationGraceLeft();

} // namespace corvane::platform
