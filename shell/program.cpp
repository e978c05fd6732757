#include "shell/program.h"

#include <exception>
#include <string>

#include "display/graphics.h"
#include "shell/console.h"
#include "shell/main_menu.h"
#include "shell/records.h"
#include "shell/refusal.h"
#include "shell/settings.h"
#include "shell/start_up.h"

namespace {

// Back on the text screen, on a line of its own rather than behind the prompt it was left at.
void WriteLastLine(const std::string& line) {
  if (GraphicsScreenOpen()) CloseGraphicsScreen();
  if (ConsoleScreen().cursorColumn != 1) WriteLineEnd();
  WriteLine(line);
}

void RunSession() {
  try {
    StartUp();
    CurrentSettings.QuitRequested = false;
    while (!CurrentSettings.QuitRequested) RunMainMenu();
    WriteLine("Back in the System...");
  } catch (const ProgramExit& exit) {
    if (!exit.lastLine.empty()) WriteLastLine(exit.lastLine);
    throw;
  }
}

}  // namespace

ProgramExit RunVorlax(ConsoleBackend& console, Presenter& presenter) {
  InstallConsole(&console);
  InstallPresenter(&presenter);
  ResetProgramRecords();

  ProgramExit result;
  try {
    RunSession();
  } catch (const ProgramExit& exit) {
    result = exit;
  } catch (const OperationRefused& refusal) {
    result = ProgramExit{1, refusal.reason};
  } catch (const std::exception& fault) {
    result = ProgramExit{1, std::string("Internal error: ") + fault.what()};
  }
  try {
    if (GraphicsScreenOpen()) CloseGraphicsScreen();
  } catch (...) {
    // Leaving anyway: a presenter that fails to close must not hide how the program ended.
  }
  console.Finish(ConsoleScreen());
  return result;
}
