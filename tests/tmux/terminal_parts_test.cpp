// The pieces of the terminal backends that need no terminal of the user's: key codes, the
// characters, the last words, the keys typed ahead of a break (on a pseudo-terminal), and the
// half-block picture as a terminal would show it.
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/terminal_console.h"
#include "platform/backends/terminal_picture_presenter.h"

namespace {

TEST(TerminalKeys, CursesKeysBecomeDosCodes) {
  const struct {
    int curses;
    int dos;
  } cases[] = {
      {'a', 'a'},
      {'Q', 'Q'},
      {3, 3},  // Ctrl-C is a key, not a signal
      {27, 27},
      {'\r', 13},
      {'\n', 13},
      {KEY_ENTER, 13},
      {127, 8},
      {8, 8},
      {KEY_BACKSPACE, 8},
      {28, kKeyBreak},  // Ctrl-\ is Ctrl-Break
      {0, kKeyExtended + 3},
      {200, 200},
      {KEY_UP, kKeyExtended + 72},
      {KEY_DOWN, kKeyExtended + 80},
      {KEY_LEFT, kKeyExtended + 75},
      {KEY_RIGHT, kKeyExtended + 77},
      {KEY_F(1), kKeyExtended + 59},
      {KEY_F(10), kKeyExtended + 68},
      {KEY_HOME, kKeyExtended + 71},
      {KEY_FIND, kKeyExtended + 71},
      {KEY_END, kKeyExtended + 79},
      {KEY_SELECT, kKeyExtended + 79},
      {KEY_PPAGE, kKeyExtended + 73},
      {KEY_NPAGE, kKeyExtended + 81},
      {KEY_IC, kKeyExtended + 82},
      {KEY_DC, kKeyExtended + 83},
      {KEY_MOUSE, kKeyNone},
      {KEY_F(20), kKeyNone},
  };
  for (const auto& c : cases) EXPECT_EQ(DosKeyFromCurses(c.curses), c.dos) << "curses " << c.curses;
}

TEST(TerminalText, DosCharactersAndTheLastWords) {
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');

  TextScreen screen;
  const auto put = [&](int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      screen.At(column + static_cast<int>(i), row).character = text[i];
    }
  };
  put(3, 1, "Menu");
  put(5, 3, "x\xDB");
  put(6, 1, "Back in the System...");
  // Blank rows above and below go, the blank row between stays, trailing blanks go.
  EXPECT_EQ(TrimmedScreenText(screen, true), "Menu\n\n  x\xE2\x96\x88\nBack in the System...\n");
  EXPECT_EQ(TrimmedScreenText(screen, false), "Menu\n\n  x?\nBack in the System...\n");
  EXPECT_EQ(TrimmedScreenText(TextScreen{}, true), "");
}

// Standard input and output become an 80 x 25 pseudo-terminal, whose output is read and dropped
// so that curses never blocks on a full buffer. Keys are typed at the other end.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    if (const char* term = getenv("TERM")) oldTerm_ = term;
    setenv("TERM", "xterm", 1);
    std::fflush(stdout);
    oldIn_ = dup(STDIN_FILENO);
    oldOut_ = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    drain_ = std::thread([fd = master_] {
      char buffer[4096];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~PseudoTerminal() {
    if (oldOut_ < 0) {
      if (master_ >= 0) close(master_);
      return;
    }
    std::fflush(stdout);
    dup2(oldIn_, STDIN_FILENO);
    dup2(oldOut_, STDOUT_FILENO);
    close(oldIn_);
    close(oldOut_);
    if (oldTerm_) {
      setenv("TERM", oldTerm_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    drain_.join();  // the last slave is closed: the reader sees the end
    close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Ready() const { return oldOut_ >= 0; }
  void Type(const std::string& keys) const {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::perror("typing into the pseudo-terminal");
    }
  }
  // Whether typed bytes still wait in the terminal, where the shell would read them later.
  static bool InputWaits() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return poll(&in, 1, 100) > 0;
  }

 private:
  int master_ = -1, oldIn_ = -1, oldOut_ = -1;
  std::optional<std::string> oldTerm_;
  std::thread drain_;
};

TEST(TerminalBreak, KeysTypedAheadOfCtrlBreakAreDroppedWithIt) {
  // Checked once the terminal is given back: until then the test's own output would go to it.
  bool ready = false;
  int first = kKeyNone, second = kKeyNone;
  bool keysLeft = true;
  {
    PseudoTerminal tty;
    ready = tty.Ready();
    if (ready) {
      TerminalConsole console;  // raw mode from here: Ctrl-\ arrives as a key, not as a signal
      tty.Type("a\034bcq");     // octal 034 is Ctrl-Backslash
      TextScreen screen;
      first = console.WaitKey(screen, 2000);
      second = console.WaitKey(screen, 2000);
      keysLeft = PseudoTerminal::InputWaits() || console.PollKey(screen) != kKeyNone;
    }
  }
  if (!ready) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(first, 'a');
  EXPECT_EQ(second, kKeyBreak);
  EXPECT_FALSE(keysLeft) << "keys typed after Ctrl-Break would reach the shell";
}

TEST(TerminalKeys, AltKeysBecomeTheExtendedKeysOfDos) {
  const struct {
    int key, dos;
  } cases[] = {
      {'h', kKeyExtended + 35},  {'H', kKeyExtended + 35},  {'q', kKeyExtended + 16},
      {'p', kKeyExtended + 25},  {'a', kKeyExtended + 30},  {'l', kKeyExtended + 38},
      {'z', kKeyExtended + 44},  {'m', kKeyExtended + 50},  {'1', kKeyExtended + 120},
      {'9', kKeyExtended + 128}, {'0', kKeyExtended + 129}, {27, kKeyNone},
      {'[', kKeyNone},           {' ', kKeyNone},           {200, kKeyNone},
  };
  for (const auto& c : cases) EXPECT_EQ(DosAltKey(c.key), c.dos) << c.key;
}

TEST(TerminalKeys, EscWithAKeyRightBehindItIsAltAndALoneEscStaysEsc) {
  bool ready = false;
  int alt = kKeyNone, escape = kKeyNone, after = kKeyNone;
  {
    PseudoTerminal tty;
    ready = tty.Ready();
    if (ready) {
      TerminalConsole console;
      TextScreen screen;
      tty.Type("\033h");  // Alt+H as terminals send it: at the main menu it must not quit
      alt = console.WaitKey(screen, 2000);
      tty.Type("\033");
      escape = console.WaitKey(screen, 2000);
      tty.Type("x");
      after = console.WaitKey(screen, 2000);
    }
  }
  if (!ready) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(alt, kKeyExtended + 35);
  EXPECT_EQ(escape, 27);
  EXPECT_EQ(after, 'x');
}

TEST(PictureFit, ShrinksToTheTerminalKeepingTheAspectAndCentres) {
  const struct {
    int width, height, columns, rows;
    PictureFit fit;
  } cases[] = {
      {64, 40, 100, 30, {64, 40, 18, 5}},    // fits: never enlarged
      {320, 200, 100, 30, {96, 60, 2, 0}},   // the height limits
      {640, 200, 100, 30, {100, 31, 0, 7}},  // the width limits; 31 half rows take 16 rows
      {1280, 1024, 80, 24, {60, 48, 10, 0}},
      {4000, 1, 80, 24, {80, 1, 0, 11}},  // never thinner than one pixel
      {0, 10, 80, 24, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const PictureFit fit = FitPicture(c.width, c.height, c.columns, c.rows);
    EXPECT_EQ(fit.width, c.fit.width) << c.width << "x" << c.height;
    EXPECT_EQ(fit.height, c.fit.height) << c.width << "x" << c.height;
    EXPECT_EQ(fit.column, c.fit.column) << c.width << "x" << c.height;
    EXPECT_EQ(fit.row, c.fit.row) << c.width << "x" << c.height;
  }
}

// A console that only notes whether text drawing is held.
class HoldingConsole : public ConsoleBackend {
 public:
  int WaitKey(const TextScreen&, int) override { return kKeyNone; }
  int PollKey(const TextScreen&) override { return kKeyNone; }
  void Idle(const TextScreen&) override {}
  void Refresh(const TextScreen&) override {}
  void Sound(int, int) override {}
  void Finish(const TextScreen&) override {}
  void HoldTextDrawing(bool hold) override { held = hold; }
  bool held = false;
};

struct Rgb {
  int red = -1, green = -1, blue = -1;
  bool operator==(const Rgb&) const = default;
};
struct ShownCell {
  Rgb upper, lower;
  bool halfBlock = false;
};

// Just enough of a terminal to read the presenter's output back: cursor moves, 24-bit colours,
// clearing and the upper half block. The cells persist between writes, as on a real terminal.
class TinyTerminal {
 public:
  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes.compare(i, 2, "\x1b[") == 0) {
        std::size_t end = i + 2;
        while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
        ASSERT_LT(end, bytes.size()) << "unfinished escape sequence";
        Escape(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (bytes.compare(i, 3, "\xE2\x96\x80") == 0) {
        ShownCell& cell = cells[{row, column}];
        cell = ShownCell{foreground, background, true};
        ++column;
        i += 3;
      } else {
        ADD_FAILURE() << "unexpected byte " << static_cast<int>(bytes[i]);
        ++i;
      }
    }
  }
  ShownCell At(int row, int column) const {
    const auto found = cells.find({row, column});
    return found == cells.end() ? ShownCell{} : found->second;
  }
  std::map<std::pair<int, int>, ShownCell> cells;  // (row, column) from 1

 private:
  void Escape(const std::string& parameters, char command) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= parameters.size()) {
      const std::size_t end = std::min(parameters.find(';', start), parameters.size());
      numbers.push_back(end > start ? std::stoi(parameters.substr(start, end - start)) : 0);
      start = end + 1;
    }
    if (command == 'H') {
      row = numbers.at(0);
      column = numbers.at(1);
    } else if (command == 'J') {
      cells = {};
    } else if (command == 'm') {
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] == 0) {
          foreground = background = Rgb{};
        } else if ((numbers[i] == 38 || numbers[i] == 48) && numbers.at(i + 1) == 2) {
          const Rgb colour{numbers.at(i + 2), numbers.at(i + 3), numbers.at(i + 4)};
          (numbers[i] == 38 ? foreground : background) = colour;
          i += 4;
        }
      }
    } else {
      ADD_FAILURE() << "unexpected escape " << command;
    }
  }
  int row = 1, column = 1;
  Rgb foreground, background;
};

// The presenter writes into a file, which has no size: it fills 80 x 24 cells.
class TerminalPictureTest : public ::testing::Test {
 protected:
  TerminalPictureTest() {
    char name[] = "/tmp/vorlax-picture-XXXXXX";
    fd = mkstemp(name);
    path = name;
    for (int i = 0; i < 256; ++i) {
      palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 100,
                                              static_cast<std::uint8_t>(255 - i)};
    }
  }
  ~TerminalPictureTest() override {
    close(fd);
    unlink(path.c_str());
  }
  // What the presenter wrote since the last call, fed to the tiny terminal.
  void Show(TerminalPicturePresenter& presenter) {
    presenter.Flush();
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(readSoFar))) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      readSoFar += static_cast<std::size_t>(got);
    }
    lastBytes = bytes.size();
    terminal.Feed(bytes);
  }
  Rgb Colour(int index) const { return Rgb{index, 100, 255 - index}; }
  // The presenter draws at most about 30 frames a second: the next one is due after this.
  static void WaitForTheNextFrame() { usleep(40000); }

  int fd = -1;
  std::string path;
  std::size_t readSoFar = 0, lastBytes = 0;
  std::array<PresenterColour, 256> palette{};
  HoldingConsole console;
  TinyTerminal terminal;
};

TEST_F(TerminalPictureTest, UpperPixelIsTheForegroundLowerTheBackground) {
  TerminalPicturePresenter presenter(console, fd);
  presenter.Open(2, 4);
  EXPECT_TRUE(console.held);
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 wide, 4 high
  presenter.Present(pixels, 2, 4, palette);
  Show(presenter);
  // 2 x 4 pixels take 2 x 2 cells, centred in 80 x 24: columns 40 and 41, rows 12 and 13.
  ASSERT_EQ(terminal.cells.size(), 4u);
  EXPECT_EQ(terminal.At(12, 40).upper, Colour(1));
  EXPECT_EQ(terminal.At(12, 40).lower, Colour(3));
  EXPECT_EQ(terminal.At(12, 41).upper, Colour(2));
  EXPECT_EQ(terminal.At(12, 41).lower, Colour(4));
  EXPECT_EQ(terminal.At(13, 40).upper, Colour(5));
  EXPECT_EQ(terminal.At(13, 41).lower, Colour(8));
  presenter.Close();
  EXPECT_FALSE(console.held);
}

TEST_F(TerminalPictureTest, OnlyChangedCellsAreWrittenAgainAndAnUnchangedFrameWritesNothing) {
  TerminalPicturePresenter presenter(console, fd);
  presenter.Open(40, 20);
  std::vector<std::uint8_t> pixels(40 * 20, 9);
  presenter.Present(pixels, 40, 20, palette);
  Show(presenter);
  const std::size_t firstFrame = lastBytes;

  WaitForTheNextFrame();
  pixels[3 * 40 + 7] = 50;  // row 3 is the lower half of the picture's second row of cells
  presenter.Present(pixels, 40, 20, palette);
  Show(presenter);
  EXPECT_LT(lastBytes * 10, firstFrame);
  // Read back over the first frame, the terminal shows the new picture whole.
  ASSERT_EQ(terminal.cells.size(), 40u * 10u);
  for (const auto& [place, cell] : terminal.cells) {
    // The picture's cells start at row 8, column 21: pixel (7, 3) is the lower half of (9, 28).
    const bool changed = place == std::pair{9, 28};
    EXPECT_EQ(cell.upper, Colour(9));
    EXPECT_EQ(cell.lower, Colour(changed ? 50 : 9)) << place.first << "," << place.second;
  }

  WaitForTheNextFrame();
  presenter.Present(pixels, 40, 20, palette);
  presenter.PollKey();
  Show(presenter);
  EXPECT_EQ(lastBytes, 0u);
}

TEST_F(TerminalPictureTest, AFrameHeldBackByThePaceIsDrawnWhileWaitingForKeys) {
  TerminalPicturePresenter presenter(console, fd);
  presenter.Open(2, 2);
  std::vector<std::uint8_t> pixels = {1, 1, 1, 1};
  presenter.Present(pixels, 2, 2, palette);
  pixels = {2, 2, 2, 2};
  presenter.Present(pixels, 2, 2, palette);  // too soon after the first: held back
  WaitForTheNextFrame();
  EXPECT_EQ(presenter.PollKey(), kKeyNone);  // the key wait draws it
  Show(presenter);
  ASSERT_EQ(terminal.cells.size(), 2u);
  for (const auto& [place, cell] : terminal.cells) EXPECT_EQ(cell.upper, Colour(2));
}

TEST_F(TerminalPictureTest, ALargePictureIsSampledDownKeepingItsShape) {
  TerminalPicturePresenter presenter(console, fd);
  presenter.Open(320, 200);
  // Left half colour 10, right half colour 20, the bottom four rows colour 30.
  std::vector<std::uint8_t> pixels(320 * 200, 10);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      pixels[static_cast<std::size_t>(y * 320 + x)] = y >= 196 ? 30 : x >= 160 ? 20 : 10;
    }
  }
  presenter.Present(pixels, 320, 200, palette);
  Show(presenter);
  // 80 x 24 cells hold 80 x 48 pixels: the height limits, so 320 x 200 shows as 76 x 48.
  const PictureFit fit = FitPicture(320, 200, 80, 24);
  EXPECT_EQ(fit.width, 76);
  ASSERT_EQ(terminal.cells.size(), 76u * 24u);
  const int left = fit.column + 1;
  EXPECT_EQ(terminal.At(1, left).upper, Colour(10));
  EXPECT_EQ(terminal.At(1, left + 37).upper, Colour(10));
  EXPECT_EQ(terminal.At(1, left + 38).upper, Colour(20));
  EXPECT_EQ(terminal.At(24, left).upper, Colour(10));
  EXPECT_EQ(terminal.At(24, left + 75).upper, Colour(20));
  EXPECT_EQ(terminal.At(24, left + 75).lower, Colour(30));
}

}  // namespace
