#pragma once

namespace corvane::platform
{
// SIGTERM, SIGINT and SIGHUP (log-off, a terminal closing, `kill`) become a polite
// request: the handler only records it and makes a descriptor readable, and the
// application asks itself to quit from the message thread, as when the close button
// is pressed.
void installTerminationHandler();

// Readable once a request has come (-1 before installTerminationHandler, or when it
// could not be made), so the message loop can wait for it instead of asking.
int terminationRequestDescriptor();

// True once per received request; empties the descriptor.
bool takeTerminationRequest();

} // namespace corvane::platform
