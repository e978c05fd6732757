#include "platform/backends/terminal_console.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backends/terminal_answers.h"
#include "platform/backends/terminal_crash.h"
#include "platform/backends/tone.h"
#include "platform/key_codes.h"
#include "platform/signals.h"

// The wide-character calls exist only in ncursesw. Referring to them weakly lets the same code
// link with either library; with the narrow one they are null and the line-drawing set stands in.
#pragma weak wadd_wch
#pragma weak setcchar

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::milliseconds(16);
// A run looks for a key after every row it makes; reading the terminal that often would cost
// more than the rows. Keys are looked for this often at most, which no typist notices.
constexpr auto kPollInterval = std::chrono::milliseconds(4);
constexpr int kEscapeDelayMs = 25;  // a lone Esc is told from the start of a key's sequence
constexpr int kAnswerGapMs = 200;   // the most between two bytes of one answer of the terminal
constexpr int kReadSliceMs = 50;    // a blocking wait looks at the signal flag this often
constexpr int kGoneAfter = 40;      // reads in a row that fail at once mean the terminal is gone
constexpr int kMaxBellMs = 10000;
constexpr std::string_view kTooSmall = "Please make the terminal at least 80x25";
// Bytes a terminal sends that are keys of other codes for the program.
constexpr int kCtrlBackslash = 28;
constexpr int kDel = 127;  // the Backspace key of most terminals

// One terminal per process: the terminate handler must reach it too.
SCREEN* terminal = nullptr;
bool cursesActive = false;
std::terminate_handler previousTerminate = nullptr;

// Set from a picture's thread, written by whichever way the program leaves.
std::mutex restoreMutex;
std::string restoreBytes;
// What ending curses sends the terminal, as bytes taken from its description at the start: a
// crash writes them, after restoreBytes, from a signal handler that cannot call curses.
std::string cursesReset;
bool crashArmed = false;  // with restoreMutex: the terminal is taken, a crash gives it back

void ArmCrashWithRestore() {
  if (crashArmed) ArmCrashRestore(restoreBytes + cursesReset);
}

void WriteToTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void LeaveCurses() {
  if (!cursesActive) return;
  cursesActive = false;
  {
    std::lock_guard lock(restoreMutex);
    WriteToTerminal(restoreBytes);
    restoreBytes.clear();
  }
  endwin();
  std::lock_guard lock(restoreMutex);
  crashArmed = false;
  DisarmCrashRestore();
}

// A terminal description's string without its padding ("$<5>", "$<2*/>"): a delay for slow
// terminals, which tputs would wait out and which no terminal of today needs.
std::string WithoutPadding(std::string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 2) == "$<") {
      const std::size_t end = text.find('>', at);
      if (end != std::string_view::npos && text.find_first_not_of("0123456789.*/", at + 2) == end) {
        at = end;
        continue;
      }
    }
    bytes.push_back(text[at]);
  }
  return bytes;
}

// The capabilities that undo what the program set (attributes and colours, a hidden cursor, the
// keypad's mode, the alternate screen), as the terminal description spells them.
std::string CursesResetBytes() {
  std::string bytes;
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    const char* text = tigetstr(name);
    if (text != nullptr && text != reinterpret_cast<char*>(-1)) bytes += WithoutPadding(text);
  }
  bytes.push_back('\r');
  return bytes;
}

// An exception nobody caught skips the destructor: give the terminal back before the abort.
[[noreturn]] void RestoreThenTerminate() {
  LeaveCurses();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

bool WideCursesLinked() {
  return &wadd_wch != nullptr && &setcchar != nullptr;
}

// DOS colour numbers (blue is 1, red 4) against curses' (red is 1, blue 4).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

// Code page 437, the characters of a DOS screen. Codes 32..126 are ASCII.
constexpr std::array<char16_t, 32> kLowGlyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};
constexpr std::array<char16_t, 128> kHighGlyphs = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};

// Without wide characters: ASCII as it is, blocks and lines from the terminal's line-drawing
// set, named by their VT100 letters ('0' block, 'a' shade, 'x' 'q' lines, 'l' 'k' 'm' 'j' corners).
constexpr std::array<std::pair<unsigned char, char>, 23> kLineDrawing = {
    {{176, 'a'}, {177, 'a'}, {178, 'a'}, {219, '0'}, {220, '0'}, {221, '0'}, {222, '0'}, {223, '0'},
     {254, '0'}, {179, 'x'}, {186, 'x'}, {196, 'q'}, {205, 'q'}, {218, 'l'}, {201, 'l'}, {191, 'k'},
     {187, 'k'}, {192, 'm'}, {200, 'm'}, {217, 'j'}, {188, 'j'}, {248, 'f'}, {241, 'g'}}};

chtype NarrowGlyph(unsigned char code) {
  if (code >= 32 && code < 127) return code;
  if (code == 0) return ' ';
  for (const auto& [dos, letter] : kLineDrawing) {
    if (dos == code) return NCURSES_ACS(letter);
  }
  return '?';
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void SetTerminalRestore(std::string bytes) {
  std::lock_guard lock(restoreMutex);
  restoreBytes = std::move(bytes);
  ArmCrashWithRestore();
}

int DosAltKey(int key) {
  // The scan codes of the letter keys, row by row of the keyboard, and of the digit row.
  constexpr std::array<std::pair<std::string_view, int>, 3> kLetterRows = {
      {{"QWERTYUIOP", kKeyAltQ}, {"ASDFGHJKL", kKeyAltA}, {"ZXCVBNM", kKeyAltZ}}};
  if (key >= '1' && key <= '9') return kKeyExtended + kKeyAlt1 + (key - '1');
  if (key == '0') return kKeyExtended + kKeyAlt0;
  if (key < 0 || key > 127 || std::isalpha(key) == 0) return kKeyNone;
  const char upper = static_cast<char>(std::toupper(key));
  for (const auto& [letters, first] : kLetterRows) {
    const std::size_t at = letters.find(upper);
    if (at != std::string_view::npos) return kKeyExtended + first + static_cast<int>(at);
  }
  return kKeyNone;
}

int DosKeyFromCurses(int key) {
  switch (key) {
    case kCtrlBackslash:
      return kKeyBreak;  // Ctrl-\ stands for Ctrl-Break
    case 0:
      return kKeyExtended + kKeyCtrlAt;  // an extended key on DOS
    case '\n':
    case '\r':
    case KEY_ENTER:
      return kKeyEnter;
    case kDel:
    case KEY_BACKSPACE:
      return kKeyBackspace;
    case KEY_UP:
      return kKeyExtended + kKeyUp;
    case KEY_DOWN:
      return kKeyExtended + kKeyDown;
    case KEY_LEFT:
      return kKeyExtended + kKeyLeft;
    case KEY_RIGHT:
      return kKeyExtended + kKeyRight;
    case KEY_HOME:
    case KEY_FIND:
    case KEY_A1:
      return kKeyExtended + kKeyHome;
    case KEY_END:
    case KEY_SELECT:
    case KEY_C1:
      return kKeyExtended + kKeyEnd;
    case KEY_PPAGE:
    case KEY_A3:
      return kKeyExtended + kKeyPageUp;
    case KEY_NPAGE:
    case KEY_C3:
      return kKeyExtended + kKeyPageDown;
    case KEY_IC:
      return kKeyExtended + kKeyInsert;
    case KEY_DC:
      return kKeyExtended + kKeyDelete;
    case KEY_BTAB:
      return kKeyExtended + kKeyShiftTab;
    case KEY_F(11):
      return kKeyExtended + kKeyF11;
    case KEY_F(12):
      return kKeyExtended + kKeyF12;
    default:
      break;
  }
  if (key >= KEY_F(1) && key <= KEY_F(10)) return kKeyExtended + kKeyF1 + (key - KEY_F(1));
  if (key >= 0 && key <= 255) return key;
  return kKeyNone;
}

char32_t Cp437ToUnicode(unsigned char code) {
  if (code < 32) return kLowGlyphs.at(code);
  if (code == 127) return U'\u2302';
  if (code > 127) return kHighGlyphs.at(code - 128u);
  return code;
}

std::string TrimmedScreenText(const TextScreen& screen, bool utf8) {
  std::string text;
  std::size_t usedEnd = 0;  // the text up to the last row that holds something
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const auto code = static_cast<unsigned char>(screen.At(column, row).character);
      if (utf8) {
        AppendUtf8(line, Cp437ToUnicode(code));
      } else {
        line.push_back(code >= 32 && code < 127 ? static_cast<char>(code) : code == 0 ? ' ' : '?');
      }
    }
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty() && text.empty()) continue;  // blank rows at the top
    text += line;
    text.push_back('\n');
    if (!line.empty()) usedEnd = text.size();
  }
  text.resize(usedEnd);
  return text;
}

TerminalConsole::TerminalConsole() {
  pairs_.fill(-1);
  // Only the character set follows the user's locale: numbers keep their decimal point.
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  previousLocale_ = locale != nullptr ? locale : "C";
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::string_view(nl_langinfo(CODESET)) == "UTF-8";

  // Before curses starts: it leaves these signals to us, and a crash puts back the terminal's
  // modes as they are now.
  CatchEndSignals();
  CatchCrashSignals(STDOUT_FILENO);
  terminal = newterm(nullptr, stdout, stdin);
  // A terminal type without a description: nearly every terminal understands xterm's.
  if (terminal == nullptr) terminal = newterm("xterm", stdout, stdin);
  if (terminal == nullptr) {
    ReleaseCrashSignals();
    ReleaseEndSignals();
    std::setlocale(LC_CTYPE, previousLocale_.c_str());
    throw std::runtime_error("Unable to use this terminal: its type (TERM) is unknown");
  }
  cursesActive = true;
  previousTerminate = std::set_terminate(RestoreThenTerminate);
  // Until curses has once ended and come back, it writes out its buffer at every cursor move:
  // a screen would reach the terminal in a write for each line (this ncurses, 6.4). Ended and
  // resumed at once, before anything is drawn, it writes a screen in a few large writes.
  endwin();
  doupdate();
  wide_ = utf8_ && WideCursesLinked();

  raw();  // Ctrl-C is a key, not a signal; Ctrl-S and Ctrl-Q too
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  if (has_colors()) start_color();
  cursesReset = CursesResetBytes();
  std::lock_guard lock(restoreMutex);
  crashArmed = true;
  ArmCrashWithRestore();
}

TerminalConsole::~TerminalConsole() {
  LeaveCurses();
  if (terminal != nullptr) delscreen(terminal);
  terminal = nullptr;
  std::set_terminate(previousTerminate);
  ReleaseCrashSignals();
  ReleaseEndSignals();
  std::setlocale(LC_CTYPE, previousLocale_.c_str());
}

short TerminalConsole::PairFor(int foreground, int background) {
  const auto index = static_cast<std::size_t>(background * 16 + foreground);
  short& pair = pairs_.at(index);
  if (pair >= 0) return pair;
  if (nextPair_ >= COLOR_PAIRS || nextPair_ > 32767) {
    pair = 0;  // out of pairs: the terminal's own colours
    return pair;
  }
  const auto colour = [](int dos) {
    return static_cast<short>(kCursesColour.at(static_cast<std::size_t>(dos & 7)) +
                              ((dos & 8) != 0 ? 8 : 0));
  };
  pair = static_cast<short>(nextPair_++);
  init_pair(pair, colour(foreground), colour(background));
  return pair;
}

void TerminalConsole::DrawCells(const TextScreen& screen) {
  const bool colours = has_colors();
  const bool sixteen = COLORS >= 16;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    wmove(stdscr, row - 1, 0);
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextCell& cell = screen.At(column, row);
      const int foreground = cell.attribute & 0x0F;
      const int background = (cell.attribute >> 4) & 0x07;
      attr_t attributes = (cell.attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
      short pair = 0;
      if (colours) {
        pair = PairFor(sixteen ? foreground : foreground & 7, background);
        if (!sixteen && (foreground & 8) != 0) attributes |= A_BOLD;
      } else {
        if (background != 0) attributes |= A_REVERSE;
        if ((foreground & 8) != 0) attributes |= A_BOLD;
      }
      const auto code = static_cast<unsigned char>(cell.character);
      if (wide_) {
        const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(code)), L'\0'};
        cchar_t glyph{};
        setcchar(&glyph, text, attributes, pair, nullptr);
        wadd_wch(stdscr, &glyph);  // the bottom right cell reports an error, yet is drawn
      } else {
        waddch(stdscr, NarrowGlyph(code) | attributes | static_cast<chtype>(COLOR_PAIR(pair)));
      }
    }
  }
}

bool TerminalConsole::NeedsDrawing(const TextScreen& screen) const {
  return cursesActive && !holding_ && (!drawn_ || screen.version != drawnVersion_);
}

void TerminalConsole::Draw(const TextScreen& screen) {
  if (!drawn_) werase(stdscr);
  drawn_ = true;
  drawnVersion_ = screen.version;
  lastDraw_ = Clock::now();
  if (LINES < TextScreen::kRows || COLS < TextScreen::kColumns) {
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, kTooSmall.data(), std::min<int>(COLS, kTooSmall.size()));
    curs_set(0);
    wrefresh(stdscr);
    drawn_ = false;  // the notice goes as soon as the terminal is large enough
    return;
  }
  DrawCells(screen);
  wmove(stdscr, screen.cursorRow - 1, screen.cursorColumn - 1);
  curs_set(1);
  wrefresh(stdscr);
}

int TerminalConsole::ReadCursesKey(int waitMs) {
  wtimeout(stdscr, waitMs);
  const auto start = Clock::now();
  const int key = wgetch(stdscr);
  if (key == ERR) {
    // A read that fails long before its time while no signal came: end of input, hang-up.
    const bool early = waitMs > 0 && Clock::now() - start < std::chrono::milliseconds(waitMs / 2);
    if (early && !EndSignalArrived() && ++quickFailures_ >= kGoneAfter) return DropKeysForBreak();
    if (!early) quickFailures_ = 0;
    return kKeyNone;
  }
  quickFailures_ = 0;
  if (key == KEY_RESIZE) {
    drawn_ = false;
    // Curses marks the window changed; it must not paint over a picture at the next read.
    if (holding_) untouchwin(stdscr);
    return kKeyNone;
  }
  if (key == kKeyEsc) return EscapeKey();
  const int dosKey = DosKeyFromCurses(key);
  return dosKey == kKeyBreak ? DropKeysForBreak() : dosKey;
}

int TerminalConsole::EscapeKey() {
  // A terminal sends Alt with a key as Esc and the key at once; a lone Esc has nothing behind
  // it within the escape delay. On DOS an Alt key was an extended key, which commands ignore.
  wtimeout(stdscr, 0);
  int next = wgetch(stdscr);
  // An answer to the terminal's graphics queries that came after its time starts with Esc too:
  // it is read whole, its bytes a little apart at most, and dropped.
  std::string sequence(1, '\x1b');
  std::vector<int> after;  // what came after the Esc, given back unless it was an answer
  while (next != ERR) {
    after.push_back(next);
    if (next < 0 || next > 255) break;  // a key that curses made of a sequence
    sequence.push_back(static_cast<char>(next));
    const AnswerMatch match = MatchTerminalAnswer(sequence).match;
    if (match == AnswerMatch::Whole) return kKeyNone;
    if (match == AnswerMatch::None) break;
    wtimeout(stdscr, kAnswerGapMs);
    next = wgetch(stdscr);
  }
  if (after.size() == 1) {
    const int alt = DosAltKey(after.front());
    if (alt != kKeyNone) return alt;
  }
  for (auto back = after.rbegin(); back != after.rend(); ++back) ungetch(*back);
  return kKeyEsc;
}

int TerminalConsole::WaitKey(const TextScreen& screen, int timeoutMs) {
  if (!cursesActive) return kKeyBreak;  // after Finish nobody can type
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (EndSignalArrived()) return SignalBreak();
    if (NeedsDrawing(screen)) Draw(screen);
    int slice = kReadSliceMs;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      slice = static_cast<int>(std::clamp<long long>(left, 0, kReadSliceMs));
    }
    const int key = ReadCursesKey(slice);
    if (key != kKeyNone) return key;
    if (timeoutMs >= 0 && Clock::now() >= deadline) return kKeyNone;
  }
}

int TerminalConsole::PollKey(const TextScreen& screen) {
  if (!cursesActive) return kKeyBreak;
  if (EndSignalArrived()) return SignalBreak();
  const auto now = Clock::now();
  if (NeedsDrawing(screen) && now - lastDraw_ >= kFrame) Draw(screen);
  if (now - lastPoll_ < kPollInterval) return kKeyNone;
  lastPoll_ = now;
  return ReadCursesKey(0);
}

int TerminalConsole::SignalBreak() {
  breakReported_ = true;
  return DropKeysForBreak();
}

// As on DOS, keys typed ahead of a break go with it: they must not reach the shell afterwards.
int TerminalConsole::DropKeysForBreak() {
  if (cursesActive) flushinp();
  return kKeyBreak;
}

void TerminalConsole::Idle(const TextScreen& screen) {
  Refresh(screen);
  napms(static_cast<int>(kFrame.count()));
}

void TerminalConsole::Refresh(const TextScreen& screen) {
  if (NeedsDrawing(screen) && Clock::now() - lastDraw_ >= kFrame) Draw(screen);
}

void TerminalConsole::Sound(int hz, int ms) {
  // The bell is short; the pause keeps the program's pace the same as with a real tone, and
  // ends when the tone would, counted from the moment it was asked for.
  const auto end = Clock::now() + std::chrono::milliseconds(std::clamp(ms, 0, kMaxBellMs));
  if (PlayTone(hz, ms)) return;
  if (cursesActive) beep();
  std::this_thread::sleep_until(end);
}

bool TerminalConsole::BreakPending() {
  // Reported once: ending the program writes "^C" through the console, which asks again.
  if (!EndSignalArrived() || breakReported_) return false;
  SignalBreak();
  return true;
}

void TerminalConsole::Finish(const TextScreen& screen) {
  if (!cursesActive) return;
  // Whether curses drew on a screen of its own that vanishes when it ends: then the last
  // screen is written again into the user's terminal so its words stay in the scrollback.
  const char* ownScreen = tigetstr("rmcup");
  const bool vanishes =
      ownScreen != nullptr && ownScreen != reinterpret_cast<char*>(-1) && *ownScreen != '\0';
  if (!vanishes && NeedsDrawing(screen)) Draw(screen);  // the last screen itself stays shown
  LeaveCurses();
  std::fflush(stdout);
  // In one write: through the line-buffered stream, each line would be a write of its own.
  if (vanishes) WriteToTerminal(TrimmedScreenText(screen, utf8_));
}

void TerminalConsole::HoldTextDrawing(bool hold) {
  if (hold == holding_ || !cursesActive) {
    holding_ = hold;
    return;
  }
  holding_ = hold;
  if (hold) {
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
  } else {
    // The picture was written past curses: what the terminal shows is unknown, paint it all.
    clearok(curscr, TRUE);
    drawn_ = false;
  }
}

std::string TerminalConsole::Ask(std::string_view query,
                                 const std::function<bool(std::string_view)>& complete,
                                 std::chrono::milliseconds limit) {
  std::string answers;
  if (!cursesActive) return answers;
  WriteToTerminal(query);
  const auto deadline = Clock::now() + limit;
  while (!complete(answers)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) break;
    answers.append(buffer, static_cast<std::size_t>(got));
  }
  return answers;
}

void TerminalConsole::GiveBackKeys(std::string_view keys) {
  if (!cursesActive) return;
  // Curses hands back the last key given back first.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    ungetch(static_cast<unsigned char>(*key));
}
