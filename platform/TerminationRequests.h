#pragma once

namespace corvane::platform
{
// SIGTERM, SIGINT and SIGHUP (log-off, a terminal closing, `kill`) become a polite
// request: the handler only records it, and the application asks itself to quit from
// the message thread, as when the close button is pressed.
void installTerminationHandler();

// True once per received request.
bool takeTerminationRequest();

} // namespace corvane::platform
