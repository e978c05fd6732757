#pragma once
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) while curses has the terminal skips every
// way out that gives it back. The handler writes a reset prepared beforehand and puts back the
// terminal's modes, then lets the signal end the program as it would have (its exit status, its
// core dump). It runs on a stack of its own, so a stack overflow on the main thread still reaches
// it. A signal that was ignored when the program started stays ignored.
#include <string_view>

// Installs the handlers, which write to `fd` and put back the modes it has now: called before
// curses changes them.
void CatchCrashSignals(int fd);
// The handlers and the signal stack as they were before CatchCrashSignals.
void ReleaseCrashSignals();

// The bytes a crash writes from now on (truncated past a few hundred, far more than a reset is).
void ArmCrashRestore(std::string_view bytes);
// The terminal has been given back: a crash writes nothing and leaves the modes as they are.
void DisarmCrashRestore();
