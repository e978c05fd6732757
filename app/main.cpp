// The program's start: the one place that chooses the backends.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/cli.h"
#include "platform/backends/desktop_module.h"
#include "platform/backends/headless_presenter.h"
#include "platform/backends/pipe_console.h"
#include "platform/backends/terminal_console.h"
#include "platform/backends/terminal_graphics.h"
#include "platform/backends/terminal_picture_presenter.h"
#include "platform/backends/window_keys_console.h"
#include "shell/program.h"

namespace {

// In a terminal: the picture in a desktop window where one can be reached, else in the
// terminal itself; keys from either.
ProgramExit RunInTerminal() {
  TerminalConsole terminal;
  TerminalPicturePresenter inTerminal(terminal, STDOUT_FILENO, [&terminal] {
    return DetectTerminalGraphics(terminal, STDOUT_FILENO);
  });
  const std::unique_ptr<WindowThread> window = OpenDesktopWindow(&inTerminal);
  PictureWindow* picture = &inTerminal;
  if (window) picture = window.get();
  WindowKeysConsole console(terminal, *picture);
  return RunVorlax(console, *picture);
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments ask for the command line; without them the interactive program starts.
  if (argc > 1) return RunCommandLine(argc, argv);
  ProgramExit result;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    result = RunInTerminal();
  } else {
    PipeConsole console(stdin, stdout);
    HeadlessPresenter presenter;
    result = RunVorlax(console, presenter);
  }
  // The terminal is restored by now, so the message stays readable.
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  return result.code;
}
