#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/color_map.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "generators/generators.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "tests/generators/generator_fixture.h"

namespace {

class ColorMapFileTest : public GeneratorTest {
 protected:
  // The walk of degree 8 that a run from the fixture's seed draws, with the screen colours that
  // the screen mode's kind shows for it.
  Palette ExpectedWalk() {
    SeedRandom(kGeneratorSeed);
    RandomisePalette(8);
    const Palette walk = OutputPalette;
    OutputPalette = Palette{};
    SeedRandom(kGeneratorSeed);
    return walk;
  }
  void Make(std::string_view keys) {
    console.Type(keys);
    MakeRandomColorMap();
    EXPECT_EQ(console.KeysLeft(), 0u) << keys;
    EXPECT_FALSE(GraphicsScreenOpen());
  }
  // The screen and its colours at the grid's key wait.
  void KeepGridAtItsKey(int waitsBefore) {
    console.OnWait([this, waitsBefore] {
      if (++waits != waitsBefore + 1) return;
      grid = Frame();
      for (int k = 0; k < 256; ++k) colours.at(k) = ScreenColour(k);
    });
  }

  int waits = 0;
  std::vector<std::uint8_t> grid;
  std::array<PresenterColour, 256> colours{};
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::array<int, 3> Numbers(const std::string& line) {
  std::array<int, 3> n{};
  std::sscanf(line.c_str(), "%d %d %d", &n[0], &n[1], &n[2]);
  return n;
}

TEST_F(ColorMapFileTest, Writes256LinesOfARandomWalkAndMakesItTheColourMap) {
  const Palette walk = ExpectedWalk();
  CurrentSettings.ColorMapName = "VOR1.MAP";
  KeepGridAtItsKey(1);
  Make("2x");  // video mode, then the grid's key
  EXPECT_EQ(CurrentSettings.ColorMapName, "VORLAX.MAP");

  const std::vector<std::string> lines = Lines(ReadTextFile("VORLAX.MAP"));
  ASSERT_EQ(lines.size(), 256u);
  const std::regex number("(0|[1-9][0-9]{0,2}) (0|[1-9][0-9]{0,2}) (0|[1-9][0-9]{0,2})");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    ASSERT_TRUE(std::regex_match(lines[k], number)) << k << ": \"" << lines[k] << "\"";
    const std::array<int, 3> rgb = Numbers(lines[k]);
    EXPECT_EQ(rgb, (std::array<int, 3>{walk.at(k).rgbRed, walk.at(k).rgbGreen, walk.at(k).rgbBlue}))
        << k;
    if (k == 0) continue;
    // One component takes a step of -7 .. +8 (wrapping), the others stay.
    const std::array<int, 3> before = Numbers(lines[k - 1]);
    int moved = 0;
    for (int c = 0; c < 3; ++c) {
      const int step = ((rgb[c] - before[c] + 256 + 7) % 256) - 7;
      EXPECT_GE(step, -7) << k;
      EXPECT_LE(step, 8) << k;
      moved += step != 0;
    }
    EXPECT_LE(moved, 1) << k;
  }

  // The grid read the file back: the palette is the one written, on the screen as well.
  EXPECT_EQ(OutputPalette, walk);
  OutputPalette = Palette{};
  LoadColorMap();
  EXPECT_EQ(OutputPalette, walk);
  ASSERT_FALSE(grid.empty());
  EXPECT_EQ(colours.at(77).red >> 2, walk.at(77).rgbRed >> 2);
  EXPECT_EQ(colours.at(77).blue >> 2, walk.at(77).rgbBlue >> 2);
  // 16 x 16 cells of 40 x 30 pixels, colour 16r + c; the numbers stand at the cells' top left.
  for (int c = 0; c < 16; ++c) {
    for (int r = 0; r < 16; ++r) {
      EXPECT_EQ(grid.at(static_cast<std::size_t>(30 * r + 28) * 640 + 40 * c + 38), 16 * r + c);
    }
  }
}

TEST_F(ColorMapFileTest, ReplacesAnExistingMap) {
  WriteTextFile("VORLAX.MAP", std::string(20000, '9'));
  Make("0x");
  EXPECT_EQ(Lines(ReadTextFile("VORLAX.MAP")).size(), 256u);
}

TEST_F(ColorMapFileTest, SixteenColourGridShowsTheDevicesRandomColoursOverTheWalk) {
  const Palette walk = ExpectedWalk();
  // The 16 screen colours the same draws give the 16-colour screen.
  CurrentSettings.ScreenMode = kScreenSvga16;
  OpenGraphicsScreen(kScreenSvga16, 3);
  SeedRandom(kGeneratorSeed);
  RandomisePalette(8);
  std::array<PresenterColour, 16> expected{};
  for (int k = 0; k < 16; ++k) expected.at(k) = ScreenColour(k);
  CloseGraphicsScreen();
  OutputPalette = Palette{};
  SeedRandom(kGeneratorSeed);

  KeepGridAtItsKey(1);
  Make("3x");
  EXPECT_EQ(OutputPalette, walk);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(colours.at(k).red, expected.at(k).red) << k;
    EXPECT_EQ(colours.at(k).green, expected.at(k).green) << k;
    EXPECT_EQ(colours.at(k).blue, expected.at(k).blue) << k;
  }
  const std::array<int, 3> first = Numbers(Lines(ReadTextFile("VORLAX.MAP")).at(0));
  EXPECT_EQ(first,
            (std::array<int, 3>{walk.at(0).rgbRed, walk.at(0).rgbGreen, walk.at(0).rgbBlue}));
}

// With no graphics screen the map is written and becomes the palette; there is no grid, so no
// key is waited for.
TEST_F(ColorMapFileTest, WithoutAGraphicsScreenTheMapIsWrittenAndNoGridShown) {
  const Palette walk = ExpectedWalk();
  struct Case {
    std::string_view screenMode;
    const char* keys;
    bool removeDrivers;
  };
  for (const Case& c : {Case{kScreenDiskVid, "", false}, Case{kScreenNeedDrv, "", false},
                        Case{kScreenSvga256, "2", true}}) {
    SCOPED_TRACE(c.screenMode);
    if (c.removeDrivers) std::filesystem::remove("SVGA256.BGI");
    CurrentSettings.ScreenMode = c.screenMode;
    CurrentSettings.ColorMapName = "NUL";
    OutputPalette = Palette{};
    SeedRandom(kGeneratorSeed);
    Make(c.keys);
    EXPECT_EQ(presenter.Opens(), 0);
    EXPECT_EQ(CurrentSettings.ColorMapName, "VORLAX.MAP");
    EXPECT_EQ(OutputPalette, walk);
    EXPECT_EQ(Lines(ReadTextFile("VORLAX.MAP")).size(), 256u);
    OutputPalette = Palette{};
    LoadColorMap();
    EXPECT_EQ(OutputPalette, walk);
    CopyDriverFiles();
  }
}

}  // namespace
