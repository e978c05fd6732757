#pragma once
// Terminating signals (SIGTERM, SIGHUP, SIGINT) end the program the way Ctrl-Break does. The
// handler only notes the signal; the console reports it at its next operation, so the program
// unwinds normally and the terminal is restored on the way out.

// Installs the handlers, keeping the ones that were there; calls nest.
void CatchEndSignals();
// Puts the earlier handlers back when the last CatchEndSignals is undone.
void ReleaseEndSignals();
// A terminating signal has arrived since the handlers were installed.
bool EndSignalArrived();
