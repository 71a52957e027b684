// The registration of linecheck's event handlers and the arming of the
// lines at start-up.
#pragma once

#include <kql.h>

// A handler of this program as the event runtime calls it.
template <int (*F)()> long kq_handler() { return F(); }

// Registers every handler and arms the lines; 0, or 1 at the first failing
// step (its message is printed on standard output).
int HandleCalls();
// Registers the second restart handler of every line; a failure is shown
// in the window and ends the registrations.
void RestartEnable();
