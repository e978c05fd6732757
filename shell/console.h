#pragma once
// The text console: an 80 x 25 screen in 16 colours, the keyboard and the speaker.
// The screen is kept here; a ConsoleBackend shows it and supplies the keys.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/key_codes.h"  // the keys as ReadKey gives them
#include "platform/text_screen.h"

void InstallConsole(ConsoleBackend* backend);  // the program's start and the tests choose it

// The picture beside the text screen: brought up to date before every key wait and paced by
// PauseForFrame. The graphics device puts itself here; without it the console has text only.
struct PictureHooks {
  void (*present)() = nullptr;
  void (*waitFrame)() = nullptr;
};
// Installed with the presenter, they stay with it through ResetProgramRecords.
void InstallPictureHooks(PictureHooks hooks);
ConsoleBackend& Console();
TextScreen& ConsoleScreen();
void ResetConsole();  // blank screen, cursor home, white text; pending keys dropped

void ClearTextScreen();
void MoveCursor(int column, int row);  // both from 1
void SetTextColour(int colour);        // 0..15; 16 and more: low four bits, blinking
int TextColour();
void WriteText(std::string_view text);
void WriteChar(char c);
void WriteField(std::string_view text, int width);  // right-aligned in at least width columns
void WriteNumber(long long value, int width = 0);   // decimal, right-aligned
void WriteReal(double value, int width, int decimals);
void WriteLineEnd();
void WriteLine(std::string_view text = {});  // the text, then a line end

// Line input with echo: Backspace removes the last character, Esc all of them, Enter ends the
// line; other control keys are ignored. At most maxLength characters are kept.
std::string ReadLine(std::size_t maxLength = 255);
// The line ReadLine makes of `text` typed as it stands: its characters from the space up (the
// editing keys and Enter are not part of a text given whole), as many as a line holds.
std::string TypedLine(std::string_view text, std::size_t maxLength = 255);
// Numbers: blanks and empty lines before the number are skipped, the number ends at the next
// blank, the rest of the line is dropped. Nothing when the text is not such a number.
std::optional<long> ReadWholeNumber(long minimum, long maximum);
std::optional<double> ReadRealNumber();

// The text colours the screens use (0..15; SetTextColour takes any of the sixteen).
inline constexpr int kLightBlue = 9;
inline constexpr int kLightCyan = 11;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

int ReadKey();  // without echo; an extended key gives 0, then its second code at the next read
// One whole key: an extended key gives 0, and its second code is taken along, so that it can
// neither act as a key of its own nor reach the reader that comes next (the up arrow's is "H").
int ReadWholeKey();
int UpperKey(int key);  // a..z as A..Z, every other code as it is
int ReadUpperKey();     // UpperKey(ReadWholeKey()): the choice keys of menus and dialogs
bool KeyPressed();      // never waits
void Sound(int hz, int ms);
void PauseForFrame();  // idles until the next frame of the picture is due
