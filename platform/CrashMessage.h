#pragma once

#include "CrashHandler.h"

namespace corvane::platform
{
// The crash handler re-runs the program as "<program> --corvane-crash-message" to tell
// the user; main() checks for that before anything else starts.
bool isCrashMessageInvocation (int argc, char* argv[]);

// Shows "The Application has encountered an error and will now close." in a window
// titled "Exception" with one "OK" button, as a small application of its own, and
// returns once the user has closed it. Returns 1 at once when there is no display.
int runCrashMessage();

} // namespace corvane::platform
