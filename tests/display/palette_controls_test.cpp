#include "display/palette_controls.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "platform/backends/headless_presenter.h"
#include "platform/backends/pipe_console.h"
#include "platform/exit.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "tests/display/display_fixture.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

namespace {

constexpr std::uint64_t kSeed = 77;

// Counts the idle pauses, one for every round of the palette map display.
class CountingConsole : public ScriptedConsole {
 public:
  void Idle(const TextScreen& screen) override {
    ++idles;
    if (onIdle) onIdle();
    ScriptedConsole::Idle(screen);
  }
  int idles = 0;
  std::function<void()> onIdle;
};

constexpr ColouredPicture kEightBitPicture{kPaletteEntries};

class PaletteControlsTest : public DisplayFixture<CountingConsole> {
 protected:
  PaletteControlsTest() {
    SeedRandom(kSeed);
    CurrentSettings.ColorMapName = "NUL";
  }

  void Open(std::string_view driver, int mode) {
    CurrentSettings.ScreenMode = driver;
    CurrentSettings.VideoMode = static_cast<std::int16_t>(mode);
    OpenGraphicsScreen(driver, mode);
    ASSERT_TRUE(GraphicsScreenOpen());
    for (int k = 0; k < 256; ++k) defaults[k] = ScreenColour(k);
  }
  bool ShowsDefault(int index) const { return ScreenColour(index) == defaults.at(index); }
  // Indices whose screen colour is no longer the one the screen opened with.
  std::vector<int> ChangedColours(int count = 256) const {
    std::vector<int> changed;
    for (int k = 0; k < count; ++k) {
      if (!ShowsDefault(k)) changed.push_back(k);
    }
    return changed;
  }
  static std::set<int> ColoursIn(int x0, int y0, int x1, int y1) {
    std::set<int> colours;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) colours.insert(ReadPixel(x, y));
    }
    return colours;
  }
  // Which pixels of a box have the colour: a text's shape.
  static std::vector<bool> Mask(int x0, int y0, int x1, int y1, int colour) {
    std::vector<bool> mask;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) mask.push_back(ReadPixel(x, y) == colour);
    }
    return mask;
  }
  // The palette keys on an 8-bit picture, unless a test gives another.
  void Controls(std::string_view keys, const ColouredPicture& picture = kEightBitPicture) {
    console.Type(keys);
    PaletteControls(picture);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }

  std::array<PresenterColour, 256> defaults{};
};

TEST_F(PaletteControlsTest, BeepsOnEntryAndAfterEveryKey) {
  CurrentSettings.ScreenMode = kScreenDiskVid;
  struct Case {
    const char* keys;
    std::size_t beeps;
  };
  for (const Case& c : {Case{"9", 2}, Case{"x", 2}, Case{"\x1b", 2}, Case{"\r", 2}, Case{"0189", 5},
                        Case{"mMoO9", 6}, Case{"P7q", 4}}) {
    const std::size_t before = console.Sounds().size();
    Controls(c.keys);
    const std::vector<std::pair<int, int>> sounds(console.Sounds().begin() + before,
                                                  console.Sounds().end());
    EXPECT_EQ(sounds.size(), c.beeps) << c.keys;
    for (const auto& sound : sounds) EXPECT_EQ(sound, std::make_pair(1000, 100)) << c.keys;
  }
}

// The presenter is told what the keys do while they wait (a window shows it in its title), and
// that nothing waits once the controls end.
TEST_F(PaletteControlsTest, ThePresenterIsToldWhatTheKeysDoWhileTheyWait) {
  const std::string keys = "0..8 random \u00B7 M map \u00B7 O file \u00B7 P map display \u00B7 ";
  const std::string map = "U up \u00B7 D down \u00B7 Q back";
  const struct {
    PaletteEnd end;
    const char* typed;
    std::vector<std::string> seen;  // at each key wait and each round of the map display
  } cases[] = {
      {PaletteEnd::SavesFile, "x", {keys + "any other key saves"}},
      {PaletteEnd::Closes, "x", {keys + "any other key closes"}},
      {PaletteEnd::SavesFile,
       "Pqx",
       {keys + "any other key saves", map, keys + "any other key saves"}},
  };
  Open(kScreenSvga256, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> seen;
    const auto note = [&] {
      if (seen.empty() || seen.back() != presenter.Status()) seen.push_back(presenter.Status());
    };
    console.OnWait(note);
    console.onIdle = note;
    console.Type(c.typed);
    PaletteControls(kEightBitPicture, c.end);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(presenter.Status(), "");
  }
}

TEST_F(PaletteControlsTest, DigitKeysRandomiseWithTheirDegree) {
  CurrentSettings.ScreenMode = kScreenDiskVid;
  Controls("3x");
  const Palette chosen = OutputPalette;
  SeedRandom(kSeed);
  RandomisePalette(8);
  EXPECT_EQ(chosen, OutputPalette);

  OutputPalette.fill(RGBQUAD{4, 4, 4, 0});
  Controls("9");  // not a palette key
  EXPECT_EQ(OutputPalette.at(100), (RGBQUAD{4, 4, 4, 0}));
}

TEST_F(PaletteControlsTest, LettersInEitherCaseLoadTheOriginalPaletteAndTheColourMap) {
  CurrentSettings.ScreenMode = kScreenDiskVid;
  FilePalette.fill(RGBQUAD{10, 20, 30, 0});
  BITMAPINFOHEADER fourBits;
  fourBits.biBitCount = 4;
  Controls("o!", ColouredPictureOf(fourBits));
  EXPECT_EQ(OutputPalette.at(15), (RGBQUAD{10, 20, 30, 0}));
  EXPECT_EQ(OutputPalette.at(16), RGBQUAD{});

  WriteTextFile("VOR1.MAP", "255 0 0\r\n1 2 3\r\n");
  CurrentSettings.ColorMapName = "VOR1.MAP";
  Controls("m ");
  EXPECT_EQ(OutputPalette.at(0), (RGBQUAD{0, 0, 255, 0}));
  EXPECT_EQ(OutputPalette.at(1), (RGBQUAD{3, 2, 1, 0}));
}

TEST_F(PaletteControlsTest, ExtendedKeyEndsTheControlsWithBothItsCodes) {
  console.TypeKey(kKeyExtended + kKeyDown);  // second code 80, a 'P'
  PaletteControls(kEightBitPicture);
  EXPECT_EQ(console.Sounds().size(), 2u);
  console.Type("z");
  EXPECT_EQ(ReadKey(), 'z');
}

TEST_F(PaletteControlsTest, MapDisplayBandOf32By8Boxes) {
  Open(kScreenSvga256, 2);  // 640 x 480: boxes of 20 x 7
  OutputPalette.fill(RGBQUAD{1, 2, 3, 0});
  const Palette before = OutputPalette;
  Controls("Pq9");
  for (int c = 0; c < 32; ++c) {
    for (int r = 0; r < 8; ++r) {
      const int colour = 32 * r + c;
      EXPECT_EQ(ReadPixel(20 * c + 10, 7 * r + 3), colour) << c << "," << r;
      EXPECT_EQ(ReadPixel(20 * c, 7 * r), colour) << "the later box covers the shared edge";
    }
  }
  EXPECT_EQ(ColoursIn(0, 57, 639, 200), std::set<int>{0});
  EXPECT_EQ(OutputPalette, before);
  EXPECT_EQ(console.idles, 1);
}

TEST_F(PaletteControlsTest, SelectionWrapsBothWaysAndOnlyItsColourChanges) {
  struct Case {
    const char* keys;
    int selected;
    std::vector<int> changed;
  };
  const Case cases[] = {
      {"PDq9", 255, {255}}, {"PDUq9", 0, {0, 255}},     {"PDDq9", 254, {254, 255}},
      {"PUxQ9", 1, {1}},    {"PD\x1b\x1b", 255, {255}},
  };
  for (const Case& c : cases) {
    Open(kScreenSvga256, 2);
    Controls(c.keys);
    EXPECT_EQ(ChangedColours(), c.changed) << c.keys;
    // The number in its colour over three blocks in the colour half-way round the palette.
    const int y = 239;
    const int blocks = (c.selected + 127) % 256;
    const int width = static_cast<int>(std::to_string(c.selected).size()) * 8;
    EXPECT_EQ(ColoursIn(0, y, width - 1, y + 7), (std::set<int>{c.selected, blocks})) << c.keys;
    if (width < 24) {
      EXPECT_EQ(ColoursIn(width, y, 23, y + 7), std::set<int>{blocks}) << c.keys;
    }
    EXPECT_EQ(ColoursIn(24, y, 40, y + 7), std::set<int>{0}) << c.keys;
    CloseGraphicsScreen();
  }
}

TEST_F(PaletteControlsTest, SecondDisplayStartsAtZeroAndWalksOnFromTheFirst) {
  Open(kScreenSvga256, 2);
  Controls("PxxUQ9");  // four steps of the walk, the last two on index 1
  const PresenterColour oneRun = ScreenColour(1);
  CloseGraphicsScreen();

  SeedRandom(kSeed);
  Open(kScreenSvga256, 2);
  Controls("PDQPUQ9");  // two steps on index 255, then two from index 0 up to 1
  const PresenterColour twoRuns = ScreenColour(1);
  EXPECT_EQ(ChangedColours(), (std::vector<int>{1, 255}));
  EXPECT_EQ(twoRuns.red, oneRun.red);
  EXPECT_EQ(twoRuns.green, oneRun.green);
  EXPECT_EQ(twoRuns.blue, oneRun.blue);
}

TEST_F(PaletteControlsTest, MapDisplayPausesEveryRoundAndClearsTheStopFlag) {
  Open(kScreenSvga256, 0);
  CurrentSettings.StopRequested = true;
  Controls("Pabcdq9");
  EXPECT_EQ(console.idles, 5);
  EXPECT_FALSE(CurrentSettings.StopRequested);
}

// Piped keys, without the tone.
class QuietPipe : public PipeConsole {
 public:
  using PipeConsole::PipeConsole;
  void Sound(int, int) override {}
};

TEST_F(PaletteControlsTest, MapDisplayTakesPipedKeysInItsPauses) {
  std::FILE* keys = std::tmpfile();
  ASSERT_NE(keys, nullptr);
  std::fputs("PUUQ9", keys);
  std::rewind(keys);
  QuietPipe pipe(keys, nullptr);
  InstallConsole(&pipe);
  Open(kScreenSvga256, 2);
  PaletteControls(kEightBitPicture);
  // A piped key arrives in the pause after a round: the first round still shows index 0.
  EXPECT_EQ(ChangedColours(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(std::fgetc(keys), EOF);
  std::fclose(keys);
  InstallConsole(&console);
}

TEST_F(PaletteControlsTest, SixteenColourMapDisplay) {
  Open(kScreenSvga16, 3);  // 640 x 480
  Controls("PUq9");
  EXPECT_EQ(ReadPixel(20 * 5 + 10, 7 * 3 + 3), (32 * 3 + 5) & 0x0F);
  EXPECT_EQ(ChangedColours(16), std::vector<int>{1});
  CloseGraphicsScreen();

  Open(kScreenSvga16, 3);
  Controls("PDq9");  // index 255 has no entry of its own on this screen
  EXPECT_EQ(ChangedColours(16), std::vector<int>{});
}

TEST_F(PaletteControlsTest, WithoutAScreenPIsIgnoredAndTheOtherKeysStillWork) {
  CurrentSettings.ScreenMode = kScreenDiskVid;
  Controls("Px");  // P does nothing and the loop goes on: the next key ends it
  EXPECT_EQ(OutputPalette, Palette{});
  Controls("P3P9");
  EXPECT_NE(OutputPalette, Palette{});
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(console.idles, 0);
}

TEST_F(PaletteControlsTest, FocusMarksPointDownOneRepeatApart) {
  Open(kScreenSvga256, 2);  // 640 x 480
  InputHeaders.info.biWidth = 640;
  InputHeaders.info.biHeight = 480;
  CurrentSettings.RepeatScale = 100;
  SetDrawColour(9);
  DrawFocusDots();
  // Tips at height 480 div 20 = 24, the arcs above reaching past the top edge; the outline in
  // the drawing colour, the inside in colour 15.
  for (const int tip : {370, 270}) {
    EXPECT_EQ(ReadPixel(tip, 24), 9) << tip;
    EXPECT_EQ(ReadPixel(tip, 10), 15) << "filled inside, " << tip;
    EXPECT_EQ(ReadPixel(tip, 1), 15) << tip;
    EXPECT_EQ(ReadPixel(tip, 28), 0) << "nothing below the tip, " << tip;
    EXPECT_EQ(ReadPixel(tip - 8, 10), 0) << "narrow wedge, " << tip;
    EXPECT_EQ(ReadPixel(tip + 8, 10), 0) << tip;
  }
  EXPECT_EQ(ColoursIn(280, 0, 360, 30), std::set<int>{0});
}

// A colour map of 20 lines: entry k is (10 + k, 200 - k, 3k).
void WriteTwentyLineMap() {
  std::string text;
  for (int k = 0; k < 20; ++k) {
    text += std::to_string(10 + k) + " " + std::to_string(200 - k) + " " + std::to_string(3 * k) +
            "\r\n";
  }
  WriteTextFile("GRID.MAP", text);
  CurrentSettings.ColorMapName = "GRID.MAP";
}

TEST_F(PaletteControlsTest, ColourMapGridWithNumbers) {
  WriteTwentyLineMap();
  Open(kScreenSvga256, 2);  // 640 x 480: cells of 40 x 30
  std::vector<std::vector<bool>> shown;
  // Cell 17 (column 1, row 1): its number and its R, G, B lines, read while the grid waits.
  const int x = 40, y = 30;
  console.OnWait([&] {
    for (int k = 0; k < 256; ++k) {
      EXPECT_EQ(ReadPixel(40 * (k % 16) + 38, 30 * (k / 16) + 20), k) << "cell " << k;
      EXPECT_EQ(ReadPixel(40 * (k % 16) + 36, 30 * (k / 16) + 29), k) << "cell " << k;
    }
    for (int line = 0; line < 3; ++line) {
      shown.push_back(Mask(x, y + 8 * line, x + 31, y + 8 * line + 7, (17 + 127) % 256));
    }
  });
  console.Type("k");
  ShowColorMapGrid();
  EXPECT_FALSE(GraphicsScreenOpen());
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(OutputPalette.at(17), (RGBQUAD{51, 183, 27, 0}));

  // The same texts drawn on a blank screen.
  OpenGraphicsScreen(kScreenSvga256, 2);
  SetDrawColour(144);
  const char* texts[] = {"17", "R27", "G183"};
  for (int line = 0; line < 3; ++line) {
    DrawText(x, y + 8 * line, texts[line]);
    EXPECT_EQ(shown.at(line), Mask(x, y + 8 * line, x + 31, y + 8 * line + 7, 144)) << texts[line];
  }
}

TEST_F(PaletteControlsTest, ColourMapGridMessageStandsInTheMiddleWhileTheMapIsRead) {
  CurrentSettings.ColorMapName = "GONE.MAP";  // the read fails, so the message is not painted over
  Open(kScreenSvga256, 2);
  SetDrawColour(77);
  try {
    ShowColorMapGrid();
    ADD_FAILURE() << "a missing colour map was read";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, kDosFileNotFound);
  }
  ASSERT_TRUE(GraphicsScreenOpen());
  // 29 glyphs centred on (319, 239): 232 pixels from x = 203, 8 rows from y = 235.
  const std::string message = "Getting the Palette: GONE.MAP";
  const std::vector<bool> shown = Mask(203, 235, 434, 242, 77);
  EXPECT_EQ(ColoursIn(0, 0, 639, 234), std::set<int>{0});
  EXPECT_EQ(ColoursIn(0, 243, 639, 479), std::set<int>{0});

  // The alignment is left and top again: the same text drawn at the left top corner it found.
  ClearScreen();
  DrawText(203, 235, message);
  EXPECT_EQ(shown, Mask(203, 235, 434, 242, 77));
}

TEST_F(PaletteControlsTest, ColourMapGridWithoutNumbersIn320By200) {
  WriteTwentyLineMap();
  Open(kScreenSvga256, 0);  // cells of 20 x 12
  console.OnWait([&] {
    for (int k = 0; k < 256; ++k) {
      const int c = k % 16, r = k / 16;
      EXPECT_EQ(ColoursIn(20 * c + 1, 12 * r + 1, 20 * c + 19, 12 * r + 11), std::set<int>{k})
          << "cell " << k;
    }
  });
  console.Type("\r");
  ShowColorMapGrid();
  EXPECT_FALSE(GraphicsScreenOpen());
}

TEST_F(PaletteControlsTest, ColourMapGridWithoutAScreenLoadsTheMapOnly) {
  WriteTwentyLineMap();
  CurrentSettings.ScreenMode = kScreenDiskVid;
  ShowColorMapGrid();
  EXPECT_EQ(console.Waits(), 0);
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(OutputPalette.at(19), (RGBQUAD{57, 181, 29, 0}));
  EXPECT_EQ(OutputPalette.at(20), RGBQUAD{});
}

}  // namespace
