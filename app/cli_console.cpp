/*
 * Runs one operation under a console that answers each wait with a break, and turns the exceptions
 * it handles into one CommandFailure. RunInProgram installs the console and an empty picture,
 * calls the work, cleans up, and only then throws the failure on to the caller. End signals reach
 * the work as a break through the console, and their number picks the exit status.
 */
#include "app/cli_console.h"

#include <signal.h>

#include <exception>

#include "display/driver_file.h"
#include "display/graphics.h"
#include "platform/exit.h"
#include "platform/signals.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/records.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

std::string DosErrorWords(int number) {
  switch (number) {
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kDosReadError:
      return "read error (the file ends too soon, or the disk failed)";
    case kDosWriteError:
      return "write error (the disk is full, or the file too large)";
    case kDosFileNotOpen:
      return "file not open";
    default:
      return "error";
  }
}

// "Runtime error 101: cannot write out.png" as "cannot write out.png: write error (...)".
std::string RunTimeErrorMessage(const ProgramExit& exit) {
  std::string message = exit.message;
  const std::string prefix = "Runtime error " + std::to_string(exit.code) + ": ";
  // A message without this prefix stays whole; the code is told at the end either way.
  if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
  return message + ": " + DosErrorWords(exit.code) + " (run-time error " +
         std::to_string(exit.code) + ")";
}

}  // namespace

CommandConsole::CommandConsole() {
  CatchEndSignals(EndSignals::Command);
}

// Callers make the console before their TemporaryFile, so signals are still caught while that file
// is removed.
CommandConsole::~CommandConsole() {
  ReleaseEndSignals();
}

int CommandConsole::WaitKey(const TextScreen&, int) {
  // After a signal the break is genuine: waited_ stays false, so RunInProgram does not report an
  // internal error.
  if (EndSignalArrived()) return kKeyBreak;
  waited_ = true;
  return kKeyBreak;
}

int CommandConsole::PollKey(const TextScreen&) {
  return kKeyNone;
}

bool CommandConsole::BreakPending() {
  return EndSignalArrived();
}

int InterruptedStatus() {
  // SIGTERM, number 15, gives 143; no signal gives 130, as SIGINT does.
  const int number = EndSignalNumber();
  // As shells report a command that a signal ended; Ctrl-C's, too, when none was seen.
  return number == 0 ? 128 + SIGINT : 128 + number;
}

void FailCommand(std::string message, int code) {
  throw CommandFailure{std::move(message), code};
}

void SeedAsAsked(const std::optional<std::uint64_t>& seed) {
  if (seed) {
    SeedRandom(*seed);
  } else {
    SeedRandomFromTimeOfDay();
  }
}

void StartAsFreshProgram() {
  ResetProgramRecords();
  UseBuiltInDrivers(true);
  SetTextColour(kWhite);
  CurrentSettings.ScreenMode = kScreenSvga256;
}

void RunInProgram(CommandConsole& console, const std::function<void()>& work) {
  NoPicture picture;
  InstallConsole(&console);
  InstallPresenter(&picture);
  // Held until the cleanup below has run, rather than thrown from a handler.
  std::optional<CommandFailure> failure;
  try {
    work();
  } catch (const ProgramExit& exit) {
    // Asked before the code, because the break that answers a wait may itself end the work with
    // 255.
    if (console.Waited()) {
      failure = CommandFailure{"internal error: the operation waited for a key"};
    } else if (exit.code == 255) {
      failure = CommandFailure{"interrupted", InterruptedStatus()};
    } else {
      failure = CommandFailure{RunTimeErrorMessage(exit)};
    }
  } catch (const OperationRefused& refusal) {
    failure = CommandFailure{refusal.reason};
  } catch (const CommandFailure& commandFailure) {
    failure = commandFailure;
  } catch (const std::exception& fault) {
    failure = CommandFailure{std::string("internal error: ") + fault.what()};
  }
  try {
    if (GraphicsScreenOpen()) CloseGraphicsScreen();
  } catch (...) {
    // The picture goes nowhere; closing it cannot change how the command ended.
  }
  // The picture lives only as long as this call, so its pointer must not stay installed.
  InstallPresenter(nullptr);
  InstallConsole(nullptr);
  if (failure) throw *failure;
}
