#pragma once
// The text console in a real terminal (ncurses): the 80 x 25 screen in its colours, raw keys with
// DOS codes, Ctrl-\ as Ctrl-Break. The terminal is given back on every way out.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console_backend.h"

// A key as ncurses reports it, in the console's codes; kKeyNone for keys a DOS keyboard lacks.
int DosKeyFromCurses(int key);
// The DOS code of Alt with the key that a terminal sends right after an Esc (Alt+H: extended 35),
// or kKeyNone when DOS had no Alt form of that key.
int DosAltKey(int key);
// The character a DOS screen shows for a code (code page 437).
char32_t Cp437ToUnicode(unsigned char code);
// The screen as plain lines, trailing blanks dropped, blank rows at top and bottom left out.
std::string TrimmedScreenText(const TextScreen& screen, bool utf8);

// Bytes the terminal gets when the program gives it back, however it ends (a title to put back,
// pictures to take away), before curses restores its modes; empty for none.
void SetTerminalRestore(std::string bytes);

class TerminalConsole : public ConsoleBackend {
 public:
  TerminalConsole();  // takes the terminal over (stdin and stdout)
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  int WaitKey(const TextScreen& screen, int timeoutMs) override;
  int PollKey(const TextScreen& screen) override;
  void Idle(const TextScreen& screen) override;
  void Refresh(const TextScreen& screen) override;
  void Sound(int hz, int ms) override;
  bool BreakPending() override;
  void Finish(const TextScreen& screen) override;
  void HoldTextDrawing(bool hold) override;

  // Writes the query to the terminal and reads what comes back until complete says it is all
  // there or the time is up. Only between key reads, as the console's reads would take it.
  std::string Ask(std::string_view query, const std::function<bool(std::string_view)>& complete,
                  std::chrono::milliseconds limit);
  // Keys that were read past the console (while the terminal was asked something): they are
  // the next keys, in their order.
  void GiveBackKeys(std::string_view keys);

 private:
  bool NeedsDrawing(const TextScreen& screen) const;
  void Draw(const TextScreen& screen);
  void DrawCells(const TextScreen& screen);
  int ReadCursesKey(int waitMs);
  int EscapeKey();
  short PairFor(int foreground, int background);
  int SignalBreak();
  int DropKeysForBreak();

  bool holding_ = false;
  bool breakReported_ = false;  // a terminating signal has been passed on as Ctrl-Break
  bool wide_ = false;  // the curses library can draw any character, and the terminal shows it
  bool utf8_ = false;
  bool drawn_ = false;     // false: the next drawing repaints everything
  int quickFailures_ = 0;  // reads in a row that failed at once: the terminal has gone
  std::uint64_t drawnVersion_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::chrono::steady_clock::time_point lastPoll_{};  // the terminal last read by PollKey
  std::array<short, 128> pairs_{};  // curses pair of DOS foreground + 16 * background; -1: none yet
  int nextPair_ = 1;
  std::string previousLocale_;
};
