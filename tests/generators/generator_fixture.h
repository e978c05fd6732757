#pragma once
// The generators called directly: a fresh folder with the driver files, the scripted console,
// the headless device, a seeded generator and the shared records as a fresh program has them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "platform/backends/headless_presenter.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

inline constexpr std::uint64_t kGeneratorSeed = 2024;

class GeneratorTest : public ::testing::Test {
 protected:
  GeneratorTest() {
    InstallConsole(&console);
    InstallPresenter(&presenter);
    ResetProgramRecords();
    CopyDriverFiles();
    SeedRandom(kGeneratorSeed);
    CurrentSettings.ScreenMode = kScreenSvga256;
    CurrentSettings.InputName = "TORUS.BMP";
    CurrentSettings.PatternName = "PT1.BMP";
    CurrentSettings.OutputName = "HIDDEN.BMP";
    CurrentSettings.ColorMapName = "NUL";
    CurrentSettings.PatternWidth = 37;
    CurrentSettings.RepeatScale = 37;
  }
  ~GeneratorTest() override {
    ResetGraphicsDevice();
    InstallPresenter(nullptr);
    InstallConsole(nullptr);
  }

  // Opens the screen as graphics start would for this screen mode and video mode.
  void Open(std::string_view driver, int mode) {
    CurrentSettings.ScreenMode = driver;
    CurrentSettings.VideoMode = static_cast<std::int16_t>(mode);
    OpenGraphicsScreen(driver, mode);
    ASSERT_TRUE(GraphicsScreenOpen());
  }

  static std::vector<std::uint8_t> Frame() {
    const auto pixels = Framebuffer();
    return {pixels.begin(), pixels.end()};
  }

  static bool Exists(const char* name) { return std::filesystem::exists(name); }

  TempFolder folder;
  ScriptedConsole console;
  HeadlessPresenter presenter;
};

// An 8-bit BMP file as the generators write it, taken apart.
struct SavedBmp {
  std::size_t size = 0;
  BmpHeaders headers;
  Palette palette{};
  std::vector<std::uint8_t> pixels;  // from offset 1078, rows as in the file (bottom row first)

  int Width() const { return headers.info.biWidth; }
  // Pixel x of the picture row y counted from the TOP, as the screen counts.
  int At(int x, int y) const {
    const int fileRow = headers.info.biHeight - 1 - y;
    return pixels.at(static_cast<std::size_t>(fileRow) * static_cast<std::size_t>(Width()) +
                     static_cast<std::size_t>(x));
  }
};

inline SavedBmp ReadSavedBmp(const char* name) {
  SavedBmp bmp;
  const std::vector<std::uint8_t> bytes = ReadFileBytes(name);
  bmp.size = bytes.size();
  if (bytes.size() < 1078) {
    ADD_FAILURE() << name << " holds only " << bytes.size() << " bytes";
    return bmp;
  }
  bmp.headers = DecodeHeaders(bytes);
  bmp.palette = DecodePalette(bytes);
  bmp.pixels.assign(bytes.begin() + 1078, bytes.end());
  return bmp;
}
