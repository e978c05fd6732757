#pragma once
// Ending the program. Every way out unwinds to main as a ProgramExit, so the guards that hold the
// terminal, the window and the files restore and close them on the way.
#include <string>
#include <string_view>

struct ProgramExit {
  int code = 0;
  std::string message;  // for standard error, written after the terminal is restored; may be empty
  // The program's last line on its text screen, written there on a line of its own (a graphics
  // screen closed first) as the program ends; may be empty.
  std::string lastLine = {};
};

[[noreturn]] void EndProgram(int code, std::string message = {});
// Ends the program with `line` as the last line of its text screen.
[[noreturn]] void EndProgramWithLine(int code, std::string line);

// A failed file operation: DOS error number, what failed ("open", "read", ...) and the file name.
[[noreturn]] void RunTimeError(int number, std::string_view what, std::string_view file);

// DOS error numbers used for run-time errors.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosReadError = 100;
inline constexpr int kDosWriteError = 101;
inline constexpr int kDosFileNotOpen = 103;

// Maps a system errno to the DOS number that fits it best; `fallback` where none does.
int DosErrorNumber(int err, int fallback);
