// Keys typed in the picture's window and in the text console reach the program alike.
#include "platform/backends/window_keys_console.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/scripted_console.h"

namespace {

class FakeWindow : public WindowInput {
 public:
  int PollKey() override {
    ++polls;
    if (keys.empty()) return kKeyNone;
    const int key = keys.front();
    keys.pop_front();
    return key;
  }
  bool Showing() const override { return showing; }
  void ProgramWaits() override { ++waits; }
  std::deque<int> keys;
  bool showing = true;
  int polls = 0;
  int waits = 0;
};

TEST(WindowKeysConsole, TheWindowsKeysComeFirstThenTheTextConsoles) {
  ScriptedConsole text;
  text.Type("t");
  FakeWindow window;
  window.keys = {'a', kKeyExtended + kKeyUp};
  WindowKeysConsole console(text, window);
  TextScreen screen;
  EXPECT_EQ(console.WaitKey(screen, -1), 'a');
  EXPECT_EQ(console.PollKey(screen), kKeyExtended + kKeyUp);
  EXPECT_EQ(console.WaitKey(screen, -1), 't');
}

// A shown picture is looked at between short waits of the text console; a key typed in the window
// while the text console has none ends the wait.
TEST(WindowKeysConsole, AShownPictureIsPolledWhileTheTextConsoleWaits) {
  struct SlowText : ScriptedConsole {
    FakeWindow* window = nullptr;
    int waits = 0;
    int WaitKey(const TextScreen&, int timeoutMs) override {
      EXPECT_GE(timeoutMs, 0) << "a shown picture must not be left unpolled";
      if (++waits == 3) window->keys.push_back('w');
      return kKeyNone;
    }
  };
  SlowText text;
  FakeWindow window;
  text.window = &window;
  WindowKeysConsole console(text, window);
  TextScreen screen;
  EXPECT_EQ(console.WaitKey(screen, -1), 'w');
  EXPECT_EQ(text.waits, 3);

  // With a time limit the wait gives up.
  EXPECT_EQ(console.WaitKey(screen, 0), kKeyNone);
}

TEST(WindowKeysConsole, WithNoPictureShownTheTextConsoleWaitsAsItWas) {
  ScriptedConsole text;
  text.Type("k");
  FakeWindow window;
  window.showing = false;
  WindowKeysConsole console(text, window);
  TextScreen screen;
  EXPECT_EQ(console.WaitKey(screen, -1), 'k');
  EXPECT_EQ(window.polls, 1);
}

// The window hears that the program waits only where it does: not for a key typed ahead in either
// console, but for a key not typed yet, a beep's time and an idle round.
TEST(WindowKeysConsole, TheWindowHearsOfTheProgramsWaitsButNotOfKeysTypedAhead) {
  struct LaterText : ScriptedConsole {
    int WaitKey(const TextScreen& screen, int timeoutMs) override {
      if (timeoutMs != 0 && KeysLeft() == 0) Type("x");  // typed while the program waits
      return ScriptedConsole::WaitKey(screen, timeoutMs);
    }
  };
  LaterText text;
  text.Type("t");
  FakeWindow window;
  window.keys = {'a'};
  WindowKeysConsole console(text, window);
  TextScreen screen;
  EXPECT_EQ(console.WaitKey(screen, -1), 'a');
  EXPECT_EQ(console.WaitKey(screen, -1), 't');
  EXPECT_EQ(window.waits, 0);
  EXPECT_EQ(console.WaitKey(screen, -1), 'x');
  EXPECT_EQ(window.waits, 1);
  console.Sound(1000, 0);
  console.Idle(screen);
  EXPECT_EQ(window.waits, 3);
}

}  // namespace
