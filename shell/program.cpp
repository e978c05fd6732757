#include "shell/program.h"

#include <exception>
#include <string>

#include "bitmap/bmp.h"
#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "shell/console.h"
#include "shell/main_menu.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

// Every record starts as a fresh program would find it, so runs in one process do not meet.
void ResetRecords() {
  CurrentSettings = Settings{};
  InputHeaders = BmpHeaders{};
  PatternHeaders = BmpHeaders{};
  FilePalette = Palette{};
  OutputPalette = Palette{};
  RowBuffer.fill(0);
  RlePair.fill(0);
}

}  // namespace

ProgramExit RunVorlax(ConsoleBackend& console, Presenter& presenter) {
  InstallConsole(&console);
  ResetConsole();
  InstallPresenter(&presenter);
  ResetGraphicsDevice();
  ResetRecords();

  ProgramExit result;
  try {
    StartUp();
    CurrentSettings.QuitRequested = false;
    while (!CurrentSettings.QuitRequested) RunMainMenu();
    WriteLine("Back in the System...");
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
