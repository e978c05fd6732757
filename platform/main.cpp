// The program's start: the one place that chooses the backends.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/headless_presenter.h"
#include "platform/pipe_console.h"
#include "platform/sdl_window_presenter.h"
#include "platform/terminal_console.h"
#include "platform/terminal_picture_presenter.h"
#include "shell/program.h"

int main() {
  ProgramExit result;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    TerminalConsole console;
    std::unique_ptr<Presenter> presenter = SdlWindowPresenter::Create();
    if (!presenter) presenter = std::make_unique<TerminalPicturePresenter>(console);
    result = RunVorlax(console, *presenter);
  } else {
    PipeConsole console(stdin, stdout);
    HeadlessPresenter presenter;
    result = RunVorlax(console, presenter);
  }
  // The terminal is restored by now, so the message stays readable.
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  return result.code;
}
