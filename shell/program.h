#pragma once
// The whole program, in-process: the real main loop over the given backends.
#include "platform/console_backend.h"
#include "platform/exit.h"
#include "platform/presenter.h"

// Resets every global record, runs start-up and the main loop, and returns how the program ended.
ProgramExit RunVorlax(ConsoleBackend& console, Presenter& presenter);
