/*
 * Keeps one text screen in memory and turns the backend's keys into the codes callers read.
 * Writers change the cells and the cursor and raise the version; the backend is told of written
 * text at once and is handed the screen when it is asked for keys, a refresh or idling. Lines and
 * numbers are built on ReadKey, which shares its two small key buffers with KeyPressed. The state
 * is global and has no lock, so calls belong on one thread. Output works with no backend
 * installed, but reading keys, sounding and pausing need one.
 */
#include "shell/console.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/exit.h"

namespace {

ConsoleBackend* backend = nullptr;
TextScreen screen;
std::uint8_t attribute = 0x0F;
int pendingSecondCode = -1;  // second code of an extended key, given at the next read
int lookahead = kKeyNone;    // a key that KeyPressed took from the backend
bool breaking = false;       // the break is being written: no console operation breaks again
PictureHooks pictureHooks;

void Touch() {
  ++screen.version;
}

// The copy runs forwards, which suits a destination that lies before its source. The new bottom
// row takes only the background bits of the current attribute.
void ScrollUp() {
  std::copy(screen.cells.begin() + TextScreen::kColumns, screen.cells.end(), screen.cells.begin());
  std::fill(screen.cells.end() - TextScreen::kColumns, screen.cells.end(),
            TextCell{' ', static_cast<std::uint8_t>(attribute & 0x70)});
}

void NextLine() {
  screen.cursorColumn = 1;
  if (screen.cursorRow == TextScreen::kRows) {
    ScrollUp();
  } else {
    ++screen.cursorRow;
  }
}

// Ctrl-Break: pending keys are dropped, "^C" and a line end are written, the program ends.
[[noreturn]] void Break() {
  // Set before anything is written: WriteText checks for a break itself, and would come back here
  // without end while the backend still reports one.
  breaking = true;
  pendingSecondCode = -1;
  lookahead = kKeyNone;
  WriteText("^C");
  WriteLineEnd();
  EndProgram(255);
}

void CheckBreak() {
  if (!breaking && backend != nullptr && backend->BreakPending()) Break();
}

// The cursor wraps as soon as column 80 is filled, so a character written at column 80 of row 25
// scrolls the screen at once.
void PutGlyph(char c) {
  screen.At(screen.cursorColumn, screen.cursorRow) = TextCell{c, attribute};
  if (screen.cursorColumn == TextScreen::kColumns) {
    NextLine();
  } else {
    ++screen.cursorColumn;
  }
}

// Turns a backend key into the codes a DOS program reads.
int Translate(int key) {
  if (key == kKeyBreak) Break();
  if (key >= kKeyExtended) {
    // Up arrives as 0x100 + 72 = 328: this read gives 0 and the next one 72.
    pendingSecondCode = (key - kKeyExtended) & 0xFF;
    return 0;
  }
  // kKeyNone would turn into 255 here, so callers filter it out first.
  return key & 0xFF;
}

void EraseBack(std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  // At column 1 the character to erase is at column 80 of the row above. In the top left corner
  // the cursor stays where it is.
  if (screen.cursorColumn > 1) {
    --screen.cursorColumn;
  } else if (screen.cursorRow > 1) {
    --screen.cursorRow;
    screen.cursorColumn = TextScreen::kColumns;
  }
  screen.At(screen.cursorColumn, screen.cursorRow) = TextCell{' ', attribute};
  Touch();
}

// The first blank-delimited word of the next line that holds one; the rest of that line is dropped.
std::string ReadNumberWord() {
  for (;;) {
    const std::string line = ReadLine(255);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const auto begin = std::find_if_not(line.begin(), line.end(), isBlank);
    if (begin == line.end()) continue;  // Enter alone: the number is still to come
    return std::string(begin, std::find_if(begin, line.end(), isBlank));
  }
}

}  // namespace

void InstallConsole(ConsoleBackend* newBackend) {
  backend = newBackend;
}

void InstallPictureHooks(PictureHooks hooks) {
  pictureHooks = hooks;
}

ConsoleBackend& Console() {
  return *backend;
}

TextScreen& ConsoleScreen() {
  return screen;
}

// The installed backend and the picture hooks stay; only the screen, the colour, the buffered keys
// and the break flag start afresh.
void ResetConsole() {
  breaking = false;
  attribute = 0x0F;
  pendingSecondCode = -1;
  lookahead = kKeyNone;
  screen = TextScreen{};
  Touch();
}

void ClearTextScreen() {
  CheckBreak();
  std::fill(screen.cells.begin(), screen.cells.end(),
            TextCell{' ', static_cast<std::uint8_t>(attribute & 0x70)});
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
  Touch();
}

void MoveCursor(int column, int row) {
  CheckBreak();
  // A position off the screen is ignored rather than clamped, which keeps the cursor within the
  // range that At needs.
  if (column < 1 || column > TextScreen::kColumns || row < 1 || row > TextScreen::kRows) return;
  screen.cursorColumn = column;
  screen.cursorRow = row;
  Touch();
}

void SetTextColour(int colour) {
  if (colour < 0) colour = 0;
  // From 16 on, the low four bits give the colour and bit 7 is set: 20 becomes 0x84. The
  // background bits end up clear either way.
  attribute = static_cast<std::uint8_t>(colour < 16 ? colour : (colour & 0x0F) | 0x80);
}

int TextColour() {
  return attribute;
}

void WriteText(std::string_view text) {
  CheckBreak();
  if (backend != nullptr) backend->TextWritten(text);
  for (char c : text) {
    if (c == '\n') {
      NextLine();
    } else {
      PutGlyph(c);
    }
  }
  Touch();
}

void WriteChar(char c) {
  WriteText(std::string_view(&c, 1));
}

void WriteField(std::string_view text, int width) {
  // Pads on the left only: "ab" in width 5 gets three spaces. Longer text is written whole, and a
  // negative width adds nothing.
  if (static_cast<int>(text.size()) < width) {
    WriteText(std::string(static_cast<std::size_t>(width) - text.size(), ' '));
  }
  WriteText(text);
}

void WriteNumber(long long value, int width) {
  WriteField(std::to_string(value), width);
}

void WriteReal(double value, int width, int decimals) {
  // Room for the largest double: 309 digits before the point, a sign, the point and 20 decimals.
  char text[400];
  std::snprintf(text, sizeof text, "%*.*f", std::clamp(width, 0, 80), std::clamp(decimals, 0, 20),
                value);
  WriteText(text);
}

void WriteLineEnd() {
  CheckBreak();
  if (backend != nullptr) backend->TextWritten("\n");
  NextLine();
  Touch();
}

void WriteLine(std::string_view text) {
  WriteText(text);
  WriteLineEnd();
}

namespace {
constexpr std::size_t kLineBuffer = 255;  // what the keyboard buffer of a line holds
}  // namespace

std::string TypedLine(std::string_view text, std::size_t maxLength) {
  std::string line;
  for (const char c : text) {
    // Compared as unsigned, so that characters above 127 are kept and only control codes drop out.
    if (static_cast<unsigned char>(c) >= 32 && line.size() < kLineBuffer) line.push_back(c);
  }
  if (line.size() > maxLength) line.resize(maxLength);
  return line;
}

std::string ReadLine(std::size_t maxLength) {
  std::string line;
  for (;;) {
    const int key = ReadKey();
    if (key == kExtendedPrefix) {  // an extended key edits nothing
      // Takes the second code out of the way; left there, the 72 of Up would be typed as "H".
      ReadKey();
      continue;
    }
    if (key == kKeyEnter) break;
    if (key == kKeyBackspace) {
      EraseBack(line);
    } else if (key == kKeyEsc) {
      while (!line.empty()) EraseBack(line);
    } else if (key >= 32 && line.size() < kLineBuffer) {
      line.push_back(static_cast<char>(key));
      WriteChar(static_cast<char>(key));
    }
  }
  WriteLineEnd();
  // The cut comes only after Enter: with maxLength 8, ten typed characters are all shown and the
  // last two dropped.
  if (line.size() > maxLength) line.resize(maxLength);
  return line;
}

std::optional<long> ReadWholeNumber(long minimum, long maximum) {
  const std::string word = ReadNumberWord();
  const char* begin = word.data();
  // from_chars takes a minus sign but no plus.
  if (*begin == '+') ++begin;
  long value = 0;
  const auto [end, error] = std::from_chars(begin, word.data() + word.size(), value);
  // The whole word must be used up, so "12a" is refused, as is a number too large for long.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

std::optional<double> ReadRealNumber() {
  const std::string word = ReadNumberWord();
  const char* begin = word.data();
  if (*begin == '+') ++begin;
  // Digits must start the number (after a sign): "inf", "nan" and hex forms are no answers.
  const char* digits = (*begin == '-') ? begin + 1 : begin;
  // "-.5" and "7" pass, "." and "-" do not. Looking at digits[1] stays within the string, whose
  // terminator follows a final point.
  if (!std::isdigit(static_cast<unsigned char>(*digits)) &&
      !(*digits == '.' && std::isdigit(static_cast<unsigned char>(digits[1])))) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] =
      std::from_chars(begin, word.data() + word.size(), value, std::chars_format::general);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

int ReadKey() {
  CheckBreak();
  if (pendingSecondCode >= 0) {
    const int code = pendingSecondCode;
    pendingSecondCode = -1;
    return code;
  }
  // KeyPressed stores the key untranslated, so an extended one is split into its two codes only
  // here.
  if (lookahead != kKeyNone) {
    const int key = lookahead;
    lookahead = kKeyNone;
    return Translate(key);
  }
  // Reached only when no key is buffered: the picture is brought up to date just before the
  // program may wait.
  if (pictureHooks.present) pictureHooks.present();
  for (;;) {
    const int key = backend->WaitKey(screen, -1);
    if (key != kKeyNone) return Translate(key);
  }
}

// An extended key comes back as 0 and its second code is dropped, so it cannot pass for the next
// key.
int ReadWholeKey() {
  const int key = ReadKey();
  if (key == kExtendedPrefix) ReadKey();
  return key;
}

int UpperKey(int key) {
  return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}

int ReadUpperKey() {
  return UpperKey(ReadWholeKey());
}

bool KeyPressed() {
  CheckBreak();
  // A key already held must answer here, since polling again would overwrite lookahead and lose
  // it.
  if (pendingSecondCode >= 0 || lookahead != kKeyNone) return true;
  backend->Refresh(screen);
  const int key = backend->PollKey(screen);
  // A break acts at the poll itself, without waiting for the key to be read.
  if (key == kKeyBreak) Break();
  lookahead = key;
  return key != kKeyNone;
}

void Sound(int hz, int ms) {
  CheckBreak();
  backend->Sound(hz, ms);
}

void PauseForFrame() {
  CheckBreak();
  if (pictureHooks.present) pictureHooks.present();
  if (pictureHooks.waitFrame) pictureHooks.waitFrame();
  backend->Idle(screen);
}
