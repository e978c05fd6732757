#pragma once
// Terminating signals (SIGTERM, SIGHUP, SIGINT) end the program the way Ctrl-Break does. The
// handler only notes the signal; the console reports it at its next operation, so the program
// unwinds normally and the terminal is restored on the way out.

// The interactive program's three, or for a command also SIGQUIT and SIGPIPE: a command makes
// files under temporary names, which must go however the run is ended.
enum class EndSignals { Program, Command };

// Installs the handlers, keeping the ones that were there; calls nest, the first choosing which.
void CatchEndSignals(EndSignals which = EndSignals::Program);
// Puts the earlier handlers back when the last CatchEndSignals is undone.
void ReleaseEndSignals();
// A terminating signal has arrived since the handlers were installed.
bool EndSignalArrived();
// The last terminating signal that arrived; 0 when none has.
int EndSignalNumber();

// For a helper thread of the program's own: the signals sent to the program (the terminating
// ones, a terminal's resize, job control) are left to the main thread, whose waits they must cut
// short. Signals that a thread's own operation raises (a fault, a file grown past its limit) stay.
void LeaveSignalsToTheMainThread();
