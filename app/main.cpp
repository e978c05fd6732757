// The program's start: the one place that chooses the backends.
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/cli.h"
#include "display/text_font.h"
#include "engine/hide.h"
#include "platform/backends/desktop_module.h"
#include "platform/backends/headless_presenter.h"
#include "platform/backends/pipe_console.h"
#include "platform/backends/terminal_console.h"
#include "platform/backends/terminal_graphics.h"
#include "platform/backends/terminal_picture_presenter.h"
#include "platform/backends/window_console.h"
#include "platform/backends/window_keys_console.h"
#include "platform/program_folder.h"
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

// Started with no terminal at all: standard output is none, and standard input is closed or a
// device that is not one (/dev/null, as a launcher gives it). Keys piped in (a pipe, a file)
// keep the pipe console.
bool NoTerminal() {
  if (isatty(STDOUT_FILENO) || isatty(STDIN_FILENO)) return false;
  struct stat input {};
  if (fstat(STDIN_FILENO, &input) != 0) return true;  // closed
  return S_ISCHR(input.st_mode);
}

// The whole program in one desktop window; where none comes up, false (nothing has been shown).
// From the desktop (no terminal) it works in a folder of its own.
bool RunInWindow() {
  // Before the desktop's library is at work beside the program, as in a terminal.
  StartRowThreads();
  // The window's title and the keys typed in it pass through the desktop's libraries in the
  // user's character set, and the title tells the keys in UTF-8: a user who sets none gets it.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::unique_ptr<WindowThread> window = OpenDesktopWindow(nullptr);
  if (!window || !window->WindowCameUp()) return false;
  if (!isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO)) {
    if (const auto folder = ChooseProgramFolder(ProcessFolderEnvironment())) {
      const std::string failure = EnterProgramFolder(*folder);
      if (!failure.empty()) std::fprintf(stderr, "vorlax: %s\n", failure.c_str());
    }
  }
  ProgramExit result;
  {
    WindowConsole console(*window, TextModeFont());
    result = RunVorlax(console, console.Pictures());
  }
  Leave(result);
}

}  // namespace

int main(int argc, char** argv) {
  // --window alone asks for the program in a desktop window; other arguments ask for the
  // command line; without them the interactive program starts.
  if (argc == 2 && std::strcmp(argv[1], "--window") == 0) {
    if (!RunInWindow()) {
      std::fprintf(stderr, "vorlax: no desktop window can be opened (is DISPLAY set?)\n");
      return 1;
    }
  }
  if (argc > 1) return RunCommandLine(argc, argv);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) RunInTerminal();
  if (NoTerminal() && DesktopWindowMayOpen()) RunInWindow();
  ProgramExit result;
  {
    PipeConsole console(stdin, stdout);
    HeadlessPresenter presenter;
    result = RunVorlax(console, presenter);
  }
  Leave(result);
}
