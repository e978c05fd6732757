// The whole program in one window: the text screen and the graphics screens take turns in it,
// which never closes, and the keys typed in it reach the program.
#include "platform/backends/window_console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "display/text_font.h"

namespace {

// Records what the console asks of the window.
class RecordingWindow : public PictureWindow {
 public:
  void Open(int width, int height) override {
    calls.push_back("open " + std::to_string(width) + "x" + std::to_string(height));
    open = true;
  }
  void Close() override {
    calls.emplace_back("close");
    open = false;
  }
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override {
    calls.push_back("frame " + std::to_string(width) + "x" + std::to_string(height));
    last.assign(pixels.begin(), pixels.end());
    lastPalette = palette;
  }
  void WaitFrame() override {}
  int PollKey() override {
    if (keys.empty()) return kKeyNone;
    const int key = keys.front();
    keys.pop_front();
    return key;
  }
  bool Showing() const override { return open; }

  std::vector<std::string> calls;
  std::deque<int> keys;
  std::vector<std::uint8_t> last;
  std::array<PresenterColour, 256> lastPalette{};
  bool open = false;
};

std::vector<std::string> Take(std::vector<std::string>& calls) {
  std::vector<std::string> taken;
  taken.swap(calls);
  return taken;
}

TEST(WindowConsole, TheTextScreenAndThePicturesTakeTurnsInAWindowThatStaysOpen) {
  RecordingWindow window;
  WindowConsole console(window, TextModeFont());
  TextScreen screen;
  screen.At(1, 1) = {'A', 0x1E};
  ++screen.version;
  console.Refresh(screen);
  EXPECT_EQ(Take(window.calls), (std::vector<std::string>{"open 640x480", "frame 640x480"}));
  // The frame is the text screen's, 40 black rows above it: the glyph's first row in yellow on
  // blue.
  EXPECT_EQ(window.lastPalette, TextColours());
  EXPECT_EQ(window.last.at(39 * 640), 0);
  EXPECT_EQ(window.last.at(40 * 640), 1);
  EXPECT_EQ(window.last.at(440 * 640), 0);
  console.Refresh(screen);  // nothing changed, no blink due yet: nothing drawn again
  EXPECT_TRUE(window.calls.empty());

  Presenter& pictures = console.Pictures();
  pictures.Open(320, 200);
  const std::vector<std::uint8_t> picture(320 * 200, 7);
  pictures.Present(picture, 320, 200, {});
  ++screen.version;
  console.Refresh(screen);  // the text screen waits behind the picture
  EXPECT_EQ(Take(window.calls), (std::vector<std::string>{"open 320x200", "frame 320x200"}));

  pictures.Close();  // the text screen again, at once, in the same window
  EXPECT_EQ(Take(window.calls), (std::vector<std::string>{"open 640x480", "frame 640x480"}));
  EXPECT_TRUE(window.open);
}

TEST(WindowConsole, KeysTypedInTheWindowReachTheProgramAndAWaitWithATimeEnds) {
  RecordingWindow window;
  window.keys = {'h', kKeyExtended + kKeyUp, kKeyEsc};
  WindowConsole console(window, TextModeFont());
  TextScreen screen;
  EXPECT_EQ(console.WaitKey(screen, -1), 'h');
  EXPECT_EQ(console.PollKey(screen), kKeyExtended + kKeyUp);
  EXPECT_EQ(console.WaitKey(screen, 50), kKeyEsc);  // the close button, as the window gives it
  EXPECT_EQ(console.WaitKey(screen, 30), kKeyNone);
  EXPECT_EQ(console.PollKey(screen), kKeyNone);
}

}  // namespace
