#pragma once

namespace corvane
{
// Asks the framework's message loop to end, like JUCEApplicationBase::quit.
//
// On Linux the framework's loop forgets that it dispatched anything when a modal loop
// ran inside the current dispatch, and goes back to waiting for input; once a quit has
// been asked for no message may be posted, so nothing would wake it again. This also
// gives the loop one more event to wake up for.
void quitMessageLoop();

} // namespace corvane
