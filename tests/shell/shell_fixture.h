#pragma once
// Whole-program runs for the shell: driver files and pattern headers from a few numbers, and the
// screen as it stood at every key wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bmp.h"
#include "platform/console_backend.h"
#include "platform/text_screen.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

class ShellTest : public WholeProgramTest {
 protected:
  ShellTest() {
    console.OnWait([this] { waits.push_back(ConsoleScreen()); });
  }

  // Start-up only asks whether the driver files exist; nothing here opens a graphics screen.
  static void PlaceDriverFiles(bool svga256 = true, bool svga16 = true) {
    if (svga256) WriteTextFile("SVGA256.BGI", "driver");
    if (svga16) WriteTextFile("SVGA16.BGI", "driver");
  }

  // The two headers of a BMP file whose biWidth may be anything, and nothing after them: all that
  // reading a pattern's width needs.
  static void WritePatternHeaders(const std::filesystem::path& path, std::int32_t biWidth) {
    BmpSpec bmp;
    bmp.width = 1;
    bmp.height = 1;
    BmpHeaders headers = BmpSpecHeaders(bmp);
    headers.info.biWidth = biWidth;
    std::vector<std::uint8_t> bytes;
    for (auto b : EncodeFileHeader(headers.file)) bytes.push_back(b);
    for (auto b : EncodeInfoHeader(headers.info)) bytes.push_back(b);
    WriteFileBytes(path, bytes);
  }

  static void WritePicture(const std::filesystem::path& path, int width, int height = 2) {
    BmpSpec bmp;
    bmp.width = width;
    bmp.height = height;
    WriteBmp(path, bmp);
  }

  void TypeExtended(int secondCode) { console.TypeKey(kKeyExtended + secondCode); }

  // Row `row` of the screen at key wait `wait` (0 is the first wait of the run).
  std::string RowAtWait(std::size_t wait, int row) const {
    if (wait >= waits.size()) return "<no wait " + std::to_string(wait) + ">";
    return ScreenRow(waits[wait], row);
  }
  std::string ScreenAtWait(std::size_t wait) const {
    if (wait >= waits.size()) return "<no wait " + std::to_string(wait) + ">";
    return ScreenText(waits[wait]);
  }

  std::vector<TextScreen> waits;  // the screen at every key wait, in order
};

// A row of the settings block: the left part, then the right part from column 42.
inline std::string Columns(std::string_view left, std::string_view right) {
  std::string row(left);
  row.resize(41, ' ');
  row += right;
  return row;
}

inline constexpr const char* kNeedFlag = "-->Need to Generate/Change";
