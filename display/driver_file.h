#pragma once
// The driver files "SVGA256.BGI" and "SVGA16.BGI": a short text naming the driver, its colour
// count and the modes it offers, for example
//
//   VORLAX graphics driver 1
//   name SVGA16
//   colours 16
//   mode 0 320 200 8600
//
// Lines starting with '#' and empty lines are ignored. The file is outside input: anything but
// exactly this shape is refused, and every mode must agree with the device's own table.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "display/graphics.h"

inline constexpr std::size_t kMaxDriverFileBytes = 4096;

struct DriverDescription {
  std::string name;
  int colours = 0;
  std::array<bool, kVideoModeCount> hasMode{};
};

// The description in `text`, or nothing when the text is not a well-formed driver file for
// `driver` (kScreenSvga256 or kScreenSvga16).
std::optional<DriverDescription> ParseDriverFile(std::string_view driver, std::string_view text);

// Reads "<driver>.BGI" from the current directory (the name's letters in either case) and parses
// it; nothing when the file is missing, unreadable, too long or malformed. With the built-in
// drivers in use, no file is read.
std::optional<DriverDescription> ReadDriverFile(std::string_view driver);

// The command line draws off-screen from any folder: its drivers are the device's own tables,
// every mode of both kinds, as the shipped driver files describe them.
void UseBuiltInDrivers(bool use);
DriverDescription BuiltInDriver(bool sixteenColours);

// Where a driver file is read from: the current folder (letters in either case, as on DOS), else
// the copy installed with the program. Nothing when neither exists.
std::optional<std::string> DriverFilePath(std::string_view fileName);
