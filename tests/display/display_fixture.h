#pragma once
// The set-up the display tests share: a folder with the driver files, a scripted console, the
// headless device, and the records as a fresh program has them, in screen mode SVGA256.
#include <gtest/gtest.h>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "platform/backends/headless_presenter.h"
#include "shell/console.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

template <typename Console = ScriptedConsole>
class DisplayFixture : public ::testing::Test {
 protected:
  DisplayFixture() {
    InstallConsole(&console);
    InstallPresenter(&presenter);
    ResetProgramRecords();
    CopyDriverFiles();
    CurrentSettings.ScreenMode = kScreenSvga256;
  }
  ~DisplayFixture() override {
    if (GraphicsScreenOpen()) CloseGraphicsScreen();
  }

  TempFolder folder;
  Console console;
  HeadlessPresenter presenter;
};
