// The pieces of the terminal backends that need no terminal of the user's: key codes, the
// characters, the last words, the keys typed ahead of a break (on a pseudo-terminal), and the
// half-block picture as a terminal would show it.
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sixel.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/backends/terminal_console.h"
#include "platform/backends/terminal_graphics.h"
#include "platform/backends/terminal_picture.h"
#include "platform/backends/terminal_picture_presenter.h"
#include "tests/tmux/pseudo_terminal.h"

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

TEST(TerminalGraphicsAnswers, AnswersAreToldFromTheKeysTypedAmongThem) {
  const struct {
    std::string bytes;
    bool complete, kitty, sixel;
    int cellWidth, cellHeight, registers;
    std::string keys;
  } cases[] = {
      {"\x1b[?62;4;22c", true, false, true, 0, 0, 0, ""},
      {"\x1b[?64;22c", true, false, false, 0, 0, 0, ""},
      {"\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c", true, true, false, 10, 20, 0, ""},
      {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c", true, false, false, 0, 0, 0, ""},
      {"\x1b[?1;0;256S\x1b[?63;1;4c", true, false, true, 0, 0, 256, ""},
      {"\x1b[?1;3;0S\x1b[?63;4c", true, false, true, 0, 0, 0, ""},  // the registers unknown
      // Keys before, between and after, an arrow key among them; an answer cut short is keys.
      {"h\x1b[6;16;8t6\x1b[A\x1b[?62;4cq", true, false, true, 8, 16, 0, "h6\x1b[Aq"},
      {"x\x1b[?62;4", false, false, false, 0, 0, 0, "x\x1b[?62;4"},
      {"", false, false, false, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const GraphicsAnswers answers = ReadGraphicsAnswers(c.bytes);
    EXPECT_EQ(answers.complete, c.complete) << c.bytes;
    EXPECT_EQ(answers.kitty, c.kitty) << c.bytes;
    EXPECT_EQ(answers.sixel, c.sixel) << c.bytes;
    EXPECT_EQ(answers.cellWidth, c.cellWidth) << c.bytes;
    EXPECT_EQ(answers.cellHeight, c.cellHeight) << c.bytes;
    EXPECT_EQ(answers.colourRegisters, c.registers) << c.bytes;
    EXPECT_EQ(answers.keys, c.keys) << c.bytes;
  }
}

TEST(TerminalGraphicsAnswers, KittyBeforeSixelAndTheVariableOverAll) {
  GraphicsAnswers both;
  both.kitty = both.sixel = true;
  both.cellWidth = 9;
  both.cellHeight = 18;
  GraphicsAnswers sixelWithoutCells;
  sixelWithoutCells.sixel = true;
  const struct {
    GraphicsAnswers answers;
    const char* override;
    GraphicsKind kind;
    int cellWidth;
  } cases[] = {
      {both, nullptr, GraphicsKind::Kitty, 9},
      {both, "sixel", GraphicsKind::Sixel, 9},
      {both, "blocks", GraphicsKind::Blocks, 9},
      {both, "something else", GraphicsKind::Kitty, 9},
      // Without a cell size no picture can be placed in pixels, unless the user asks for it.
      {sixelWithoutCells, nullptr, GraphicsKind::Blocks, 0},
      {sixelWithoutCells, "sixel", GraphicsKind::Sixel, 8},
      {GraphicsAnswers{}, "kitty", GraphicsKind::Kitty, 8},
      // Names in any case, blanks around them left out.
      {both, "SIXEL", GraphicsKind::Sixel, 9},
      {both, " sixel\t", GraphicsKind::Sixel, 9},
      {both, "Blocks ", GraphicsKind::Blocks, 9},
  };
  for (const auto& c : cases) {
    const TerminalGraphics graphics = ChooseTerminalGraphics(c.answers, c.override);
    EXPECT_EQ(graphics.kind, c.kind) << (c.override ? c.override : "-");
    EXPECT_EQ(graphics.cellWidth, c.cellWidth) << (c.override ? c.override : "-");
  }
}

// The real console asks a scripted terminal, which may type a key while it answers: the key is
// the console's next key all the same.
TEST(TerminalGraphicsDetection, TheTerminalsAnswersDecideAndKeysTypedMeanwhileStay) {
  const struct {
    const char* terminal;
    std::string answer;  // sent once the queries have come
    GraphicsKind kind;
    int cellWidth, cellHeight;
  } cases[] = {
      {"sixel", "k\x1b[?1;0;256S\x1b[6;20;10t\x1b[?62;4;22c", GraphicsKind::Sixel, 10, 20},
      {"kitty", "\x1b_Gi=31;OK\x1b\\k\x1b[6;18;9t\x1b[?62;22c", GraphicsKind::Kitty, 9, 18},
      {"neither", "\x1b[6;18;9t\x1b[?62;22ck", GraphicsKind::Blocks, 9, 18},
      {"nothing in time", "k", GraphicsKind::Blocks, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    bool ready = false;
    TerminalGraphics graphics;
    int key = kKeyNone;
    {
      PseudoTerminal tty([&](const std::string& written) {
        return written.find("\x1b[c") != std::string::npos ? c.answer : std::string();
      });
      ready = tty.Ready();
      if (ready) {
        TerminalConsole console;
        graphics = DetectTerminalGraphics(console, STDOUT_FILENO);
        TextScreen screen;
        key = console.WaitKey(screen, 2000);
      }
    }
    if (!ready) GTEST_SKIP() << "no pseudo-terminal here";
    EXPECT_EQ(graphics.kind, c.kind);
    EXPECT_EQ(graphics.cellWidth, c.cellWidth);
    EXPECT_EQ(graphics.cellHeight, c.cellHeight);
    EXPECT_EQ(key, 'k');
  }
}

TEST(TerminalGraphicsDetection, BlocksAskedForAreUsedWithoutAskingTheTerminal) {
  bool ready = false, asked = false;
  TerminalGraphics graphics;
  setenv("VORLAX_TERMINAL_GRAPHICS", "blocks", 1);
  {
    PseudoTerminal tty([&](const std::string& written) {
      if (written.find("\x1b[c") != std::string::npos) asked = true;
      return std::string();
    });
    ready = tty.Ready();
    if (ready) {
      TerminalConsole console;
      graphics = DetectTerminalGraphics(console, STDOUT_FILENO);
    }
  }  // the other end has read everything by now
  unsetenv("VORLAX_TERMINAL_GRAPHICS");
  if (!ready) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(graphics.kind, GraphicsKind::Blocks);
  EXPECT_FALSE(asked);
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
  // What was written to the file since the last look.
  std::string BytesWritten() {
    std::string bytes;
    char buffer[65536];
    for (ssize_t got;
         (got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(readSoFar))) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      readSoFar += static_cast<std::size_t>(got);
    }
    return bytes;
  }
  // What the presenter wrote since the last call, fed to the tiny terminal.
  void Show(TerminalPicturePresenter& presenter) {
    presenter.Flush();
    const std::string bytes = BytesWritten();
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

// The pictures written in a terminal's own pixels, decoded as such a terminal would: where each
// goes (the cursor's cell and, for kitty, the pixels into it) and its pixels.
struct PixelPicture {
  int row = 0, column = 0, offsetX = 0, offsetY = 0;  // from 1, as the cursor moves say
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
};

std::vector<unsigned char> FromBase64(std::string_view text) {
  std::vector<unsigned char> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if ((count += 6) >= 8) bytes.push_back(static_cast<unsigned char>(bits >> (count -= 8)));
  }
  return bytes;
}

// The value of key=value in a kitty command's keys, or -1.
int KittyKey(std::string_view keys, std::string_view key) {
  for (std::size_t at = 0; at < keys.size();) {
    const std::size_t end = std::min(keys.find(',', at), keys.size());
    const std::string_view pair = keys.substr(at, end - at);
    if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=') {
      return std::atoi(std::string(pair.substr(key.size() + 1)).c_str());
    }
    at = end + 1;
  }
  return -1;
}

// Cursor moves (ESC [ row ; column H) and the pictures after them.
std::vector<PixelPicture> DecodePixelPictures(const std::string& bytes, GraphicsKind kind) {
  std::vector<PixelPicture> pictures;
  int row = 1, column = 1;
  std::string keys, data;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes.compare(i, 2, "\x1b[") == 0) {
      std::size_t end = i + 2;
      while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
      if (end < bytes.size() && bytes[end] == 'H') {
        std::sscanf(bytes.c_str() + i + 2, "%d;%d", &row, &column);
      }
      i = end + 1;
    } else if (kind == GraphicsKind::Kitty && bytes.compare(i, 3, "\x1b_G") == 0) {
      const std::size_t end = bytes.find("\x1b\\", i);
      const std::string command = bytes.substr(i + 3, end - i - 3);
      const std::size_t semicolon = command.find(';');
      const std::string commandKeys = command.substr(0, semicolon);
      i = end + 2;
      if (commandKeys.starts_with("a=d")) continue;  // a deletion
      if (commandKeys.find("a=T") != std::string::npos) {
        keys = commandKeys;
        data.clear();
      }
      data += command.substr(semicolon + 1);
      if (KittyKey(commandKeys, "m") == 1) continue;
      PixelPicture picture{row,
                           column,
                           KittyKey(keys, "X"),
                           KittyKey(keys, "Y"),
                           KittyKey(keys, "s"),
                           KittyKey(keys, "v"),
                           {}};
      std::vector<unsigned char> rgb = FromBase64(data);
      if (keys.find("o=z") != std::string::npos) {
        std::vector<unsigned char> unpacked(static_cast<std::size_t>(picture.width) *
                                            picture.height * 3);
        uLongf size = unpacked.size();
        EXPECT_EQ(uncompress(unpacked.data(), &size, rgb.data(), rgb.size()), Z_OK);
        unpacked.resize(size);
        rgb = unpacked;
      }
      EXPECT_EQ(rgb.size(), static_cast<std::size_t>(picture.width) * picture.height * 3);
      for (std::size_t p = 0; p + 2 < rgb.size(); p += 3) {
        picture.pixels.push_back(Rgb{rgb[p], rgb[p + 1], rgb[p + 2]});
      }
      pictures.push_back(picture);
    } else if (kind == GraphicsKind::Sixel && bytes.compare(i, 2, "\x1bP") == 0) {
      const std::size_t end = bytes.find("\x1b\\", i) + 2;
      std::string sixel = bytes.substr(i, end - i);
      unsigned char* indices = nullptr;
      unsigned char* palette = nullptr;
      int width = 0, height = 0, colours = 0;
      EXPECT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                                 static_cast<int>(sixel.size()), &indices, &width, &height,
                                 &palette, &colours, nullptr),
                SIXEL_OK);
      PixelPicture picture{row, column, 0, 0, width, height, {}};
      for (int p = 0; p < width * height; ++p) {
        const unsigned char* c = palette + 3 * indices[p];
        picture.pixels.push_back(Rgb{c[0], c[1], c[2]});
      }
      std::free(indices);
      std::free(palette);
      pictures.push_back(picture);
      i = end;
    } else {
      ++i;
    }
  }
  return pictures;
}

// The picture drawn in pixels into a terminal with cells of 10 x 20 (the file written has no
// size: it is taken as 80 x 24 cells), decoded and compared pixel by pixel.
TEST_F(TerminalPictureTest, PixelPicturesShowEveryPixelInWholeSquaresWithTheScreensColours) {
  for (const GraphicsKind kind : {GraphicsKind::Kitty, GraphicsKind::Sixel}) {
    SCOPED_TRACE(kind == GraphicsKind::Kitty ? "kitty" : "sixel");
    TerminalPicture picture(fd, TerminalGraphics{kind, 10, 20, 256});
    constexpr int kWidth = 64, kHeight = 40;
    std::vector<std::uint8_t> pixels(kWidth * kHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    picture.Open(kWidth, kHeight);
    picture.Present(pixels, kWidth, kHeight, palette);
    // Another palette: every colour shows changed in the next frame.
    std::array<PresenterColour, 256> other = palette;
    for (PresenterColour& c : other) c.green = 200;
    WaitForTheNextFrame();
    picture.Present(pixels, kWidth, kHeight, other);
    picture.Close();
    const std::string bytes = BytesWritten();

    const std::vector<PixelPicture> shown = DecodePixelPictures(bytes, kind);
    ASSERT_EQ(shown.size(), 2u);
    // 800 x 480 pixels of cells (a sixel picture keeps off the last row, which it would scroll):
    // 12 times the picture for kitty, 11 for sixel, centred.
    const int rows = kind == GraphicsKind::Sixel ? 23 : 24;
    const PixelFit fit = FitPixels(kWidth, kHeight, 800, rows * 20);
    const int scale = kind == GraphicsKind::Kitty ? 12 : 11;
    ASSERT_EQ(fit.width, scale * kWidth);
    // Sixel colours are whole percents: each component lies within 2 of the screen's.
    const int tolerance = kind == GraphicsKind::Sixel ? 2 : 0;
    for (std::size_t frame = 0; frame < shown.size(); ++frame) {
      const PixelPicture& p = shown[frame];
      EXPECT_EQ(p.row, fit.top / 20 + 1);
      EXPECT_EQ(p.column, fit.left / 10 + 1);
      if (kind == GraphicsKind::Kitty) {
        EXPECT_EQ(p.offsetX, fit.left % 10);
        EXPECT_EQ(p.offsetY, fit.top % 20);
      }
      ASSERT_EQ(p.width, fit.width);
      ASSERT_EQ(p.height, fit.height);
      const auto& colours = frame == 0 ? palette : other;
      int wrong = 0;
      for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
          const PresenterColour& c = colours[pixels[(y / scale) * kWidth + x / scale]];
          const Rgb& seen = p.pixels[static_cast<std::size_t>(y) * p.width + x];
          if (std::abs(seen.red - c.red) > tolerance ||
              std::abs(seen.green - c.green) > tolerance ||
              std::abs(seen.blue - c.blue) > tolerance) {
            ++wrong;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
    // The picture goes with the screen: the colours are plain again, kitty's picture deleted.
    const std::string restore = PictureRestore(TerminalGraphics{kind, 10, 20, 256}, false);
    EXPECT_TRUE(bytes.ends_with(restore));
    if (kind == GraphicsKind::Kitty) {
      EXPECT_NE(restore.find("\x1b_Ga=d,d=I,i=1"), std::string::npos);
    }
  }
}

// A sixel terminal with fewer colour registers than the screen has colours (xterm keeps 16 unless
// told more) gets the nearest colours it can show, no more of them than it has registers.
TEST_F(TerminalPictureTest, SixelWithFewRegistersKeepsToThem) {
  TerminalPicture picture(fd, TerminalGraphics{GraphicsKind::Sixel, 10, 20, 16});
  constexpr int kWidth = 64, kHeight = 40;
  std::vector<std::uint8_t> pixels(kWidth * kHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
  picture.Open(kWidth, kHeight);
  picture.Present(pixels, kWidth, kHeight, palette);
  picture.Close();
  const std::string bytes = BytesWritten();
  const std::vector<PixelPicture> shown = DecodePixelPictures(bytes, GraphicsKind::Sixel);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].width, 11 * kWidth);
  std::set<std::tuple<int, int, int>> colours;
  for (const Rgb& c : shown[0].pixels) colours.insert({c.red, c.green, c.blue});
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GT(colours.size(), 1u);
}

// xterm shows no sixel picture larger than its limit (1000 x 1000 unless told otherwise): one that
// its cells would hold larger is kept within the limit the terminal said, centred in the cells.
TEST_F(TerminalPictureTest, SixelKeepsWithinTheLargestPictureTheTerminalShows) {
  const struct {
    int width, height, cellWidth, cellHeight, limitWidth, limitHeight;
    int shownWidth, shownHeight;
  } cases[] = {
      {64, 40, 10, 20, 500, 300, 448, 280},     // 7 times, not the 11 times the cells hold
      {1024, 768, 16, 32, 800, 600, 800, 600},  // shrunk to the limit, not to 981 x 736
      {64, 40, 10, 20, 0, 0, 704, 440},         // no limit known: the cells decide
      {64, 40, 10, 20, 2000, 2000, 704, 440},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " within " +
                 std::to_string(c.limitWidth) + "x" + std::to_string(c.limitHeight));
    TerminalGraphics graphics{GraphicsKind::Sixel, c.cellWidth, c.cellHeight, 256};
    graphics.sixelWidth = c.limitWidth;
    graphics.sixelHeight = c.limitHeight;
    TerminalPicture picture(fd, graphics);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height, 5);
    picture.Open(c.width, c.height);
    picture.Present(pixels, c.width, c.height, palette);
    picture.Close();
    const std::string bytes = BytesWritten();
    const std::vector<PixelPicture> shown = DecodePixelPictures(bytes, GraphicsKind::Sixel);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].width, c.shownWidth);
    EXPECT_EQ(shown[0].height, c.shownHeight);
    // Centred in 80 x 23 cells: the cell of its first pixel.
    EXPECT_EQ(shown[0].column, (80 * c.cellWidth - c.shownWidth) / 2 / c.cellWidth + 1);
    EXPECT_EQ(shown[0].row, (23 * c.cellHeight - c.shownHeight) / 2 / c.cellHeight + 1);
  }
}

// The colour the screen is cleared in (ESC [ 2 J) by the colours set before it: -1 each for the
// terminal's own background, 0 0 0 for black (SGR 40, the colour the text screens are on, or
// 24-bit black).
Rgb ClearedBackground(const std::string& bytes) {
  Rgb background;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
    if (end == bytes.size()) break;
    const std::string parameters = bytes.substr(at + 2, end - at - 2);
    if (bytes[end] == 'J' && parameters == "2") return background;
    if (bytes[end] != 'm') continue;
    std::vector<int> numbers;
    for (std::size_t start = 0; start <= parameters.size();) {
      const std::size_t stop = std::min(parameters.find(';', start), parameters.size());
      numbers.push_back(stop > start ? std::stoi(parameters.substr(start, stop - start)) : 0);
      start = stop + 1;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] == 0 || numbers[i] == 49) background = Rgb{};
      if (numbers[i] == 40) background = Rgb{0, 0, 0};
      if (numbers[i] == 48 && i + 4 < numbers.size() && numbers[i + 1] == 2) {
        background = Rgb{numbers[i + 2], numbers[i + 3], numbers[i + 4]};
        i += 4;
      }
    }
  }
  ADD_FAILURE() << "the screen is not cleared";
  return background;
}

// Around the picture the screen is black, as the text screens are, whatever background the
// terminal has of its own.
TEST_F(TerminalPictureTest, ThePictureIsOnBlackInEveryKindOfGraphics) {
  for (const GraphicsKind kind : {GraphicsKind::Blocks, GraphicsKind::Kitty, GraphicsKind::Sixel}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TerminalPicture picture(fd, TerminalGraphics{kind, 10, 20, 256});
    std::vector<std::uint8_t> pixels(16 * 10, 200);
    picture.Open(16, 10);
    picture.Present(pixels, 16, 10, palette);
    picture.Close();
    const std::string bytes = BytesWritten();
    EXPECT_EQ(ClearedBackground(bytes), (Rgb{0, 0, 0}));
  }
}

}  // namespace
