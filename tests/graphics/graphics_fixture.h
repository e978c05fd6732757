#pragma once
// A fresh graphics device on the headless presenter, in a temporary folder that holds the
// shipped driver files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/graphics.h"
#include "platform/backends/headless_presenter.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "tests/support/whole_program.h"

class GraphicsTest : public ::testing::Test {
 protected:
  GraphicsTest() {
    CopyDriverFiles();
    InstallPresenter(&presenter);
    ResetProgramRecords();
  }
  ~GraphicsTest() override {
    ResetGraphicsDevice();
    InstallPresenter(nullptr);
    SetGraphicsClock(nullptr);
  }

  void Open256(int mode) {
    OpenGraphicsScreen(kScreenSvga256, mode);
    ASSERT_TRUE(GraphicsScreenOpen());
  }
  void Open16(int mode) {
    OpenGraphicsScreen(kScreenSvga16, mode);
    ASSERT_TRUE(GraphicsScreenOpen());
  }

  // How many pixels of the screen have the colour.
  static long Count(int colour) {
    long n = 0;
    for (std::uint8_t c : Framebuffer()) n += c == colour;
    return n;
  }
  static long CountNonZero() { return static_cast<long>(Framebuffer().size()) - Count(0); }

  // The rectangle x1..x2, y1..y2 as text: '.' for colour 0, '#' for any other, rows joined by '\n'.
  static std::string Picture(int x1, int y1, int x2, int y2) {
    std::string text;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) text += ReadPixel(x, y) ? '#' : '.';
      if (y < y2) text += '\n';
    }
    return text;
  }

  struct Bounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  };
  // The smallest rectangle that holds every pixel of a nonzero colour.
  static Bounds DrawnBounds() {
    Bounds b;
    const auto pixels = Framebuffer();
    const int width = ScreenMaxX() + 1;
    for (int y = 0; y <= ScreenMaxY(); ++y) {
      for (int x = 0; x < width; ++x) {
        if (!pixels[static_cast<std::size_t>(y) * width + x]) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
    return b;
  }

  TempFolder folder;
  HeadlessPresenter presenter;
};
