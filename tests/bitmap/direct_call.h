#pragma once
// Bitmap functions called directly, in a fresh folder, with the scripted console and a headless
// presenter installed and the shared records reset; everything is uninstalled afterwards.
#include <gtest/gtest.h>

#include <string>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "platform/backends/headless_presenter.h"
#include "shell/console.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

class DirectCallTest : public ::testing::Test {
 protected:
  DirectCallTest() {
    InstallConsole(&console);
    InstallPresenter(&presenter);
    ResetProgramRecords();
    CurrentSettings.ScreenMode = kScreenSvga256;
  }
  ~DirectCallTest() override {
    if (GraphicsScreenOpen()) CloseGraphicsScreen();
    InstallPresenter(nullptr);
    InstallConsole(nullptr);
  }
  std::string Row(int row) const { return ScreenRow(ConsoleScreen(), row); }

  TempFolder folder;
  ScriptedConsole console;
  HeadlessPresenter presenter;
};

// A picture of the given size and depth, every pixel 0 unless the caller fills rows or data.
inline BmpSpec Picture(int width, int height, int bitCount, int compression = 0,
                       int paletteEntries = -1) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = bitCount;
  bmp.compression = compression;
  bmp.paletteEntries = paletteEntries;
  return bmp;
}
