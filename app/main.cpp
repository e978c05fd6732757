// The program's start: the one place that chooses the backends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/cli.h"
#include "engine/hide.h"
#include "platform/backends/desktop_module.h"
#include "platform/backends/headless_presenter.h"
#include "platform/backends/pipe_console.h"
#include "platform/backends/terminal_console.h"
#include "platform/backends/terminal_graphics.h"
#include "platform/backends/terminal_picture_presenter.h"
#include "platform/backends/window_keys_console.h"
#include "shell/program.h"

namespace {

// The program's end, once the terminal is itself again: the message, then the process ends at
// once. Everything the program wrote is closed by now; what is left (a desktop window and the
// library behind it, the idle thread that drew the picture in the terminal, threads waiting for
// rows to make) the system takes down with the process faster than each would take itself down.
[[noreturn]] void Leave(const ProgramExit& result) {
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  std::fflush(nullptr);
  std::_Exit(result.code);
}

// In a terminal: the picture in a desktop window where one can be reached, else in the
// terminal itself; keys from either. The window and the thread that draws the picture in the
// terminal outlive the terminal: they close with the process. Neither draws by then: the
// program closes its picture, which waits until everything handed over is drawn, before it
// gives the terminal back.
[[noreturn]] void RunInTerminal() {
  std::unique_ptr<WindowThread> window;
  std::unique_ptr<TerminalPicturePresenter> inTerminal;
  ProgramExit result;
  {
    TerminalConsole terminal;
    inTerminal = std::make_unique<TerminalPicturePresenter>(terminal, STDOUT_FILENO, [&terminal] {
      return DetectTerminalGraphics(terminal, STDOUT_FILENO);
    });
    // Before the desktop's library is at work beside the program: starting threads and taking
    // memory would wait on it during the first hide.
    if (DesktopWindowMayOpen()) StartRowThreads();
    window = OpenDesktopWindow(inTerminal.get());
    PictureWindow* picture = inTerminal.get();
    if (window) picture = window.get();
    WindowKeysConsole console(terminal, *picture);
    result = RunVorlax(console, *picture);
  }
  Leave(result);
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments ask for the command line; without them the interactive program starts.
  if (argc > 1) return RunCommandLine(argc, argv);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) RunInTerminal();
  ProgramExit result;
  {
    PipeConsole console(stdin, stdout);
    HeadlessPresenter presenter;
    result = RunVorlax(console, presenter);
  }
  Leave(result);
}
