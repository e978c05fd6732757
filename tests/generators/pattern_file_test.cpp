#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "generators/generators.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "tests/generators/generator_fixture.h"

namespace {

using Picture = std::array<std::array<int, 100>, 100>;  // [row from the top][column]

// The pattern that a run from this seed makes: one Random(5) per pixel, bottom row first and
// left to right within a row.
Picture ExpectedPattern(std::uint64_t seed) {
  SeedRandom(seed);
  Picture picture{};
  for (int n = 99; n >= 0; --n) {
    for (int i = 0; i < 100; ++i) {
      const int r = Random(5);
      picture.at(n).at(i) = (1074 - i + (r - 2) * (50 - n)) % 256;
    }
  }
  return picture;
}

Picture PictureOf(const SavedBmp& bmp) {
  Picture picture{};
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) picture.at(y).at(x) = bmp.At(x, y);
  }
  return picture;
}

class PatternFileTest : public GeneratorTest {
 protected:
  // Video mode key (in the graphics modes), then the palette keys with the ending key.
  void Make(std::string_view keys) {
    SeedRandom(kGeneratorSeed);
    console.Type(keys);
    MakeRandomDotPattern();
    EXPECT_EQ(console.KeysLeft(), 0u) << keys;
    EXPECT_FALSE(GraphicsScreenOpen());
  }
  // What the screen and the text screen show when the palette controls first wait.
  void KeepScreensAtPaletteKeys(int waitsBefore) {
    console.OnWait([this, waitsBefore] {
      if (++waits == waitsBefore + 1) {
        screen = Frame();
        text = ScreenText(ConsoleScreen());
      }
    });
  }

  int waits = 0;
  std::vector<std::uint8_t> screen;
  std::string text;
};

TEST_F(PatternFileTest, WritesA100By100PatternAndMakesItTheCurrentPattern) {
  Make("2x");
  const SavedBmp bmp = ReadSavedBmp("PTVORLAX.BMP");
  EXPECT_EQ(bmp.size, 11078u);
  EXPECT_EQ(bmp.headers.file.bfType, kBmpType);
  EXPECT_EQ(bmp.headers.file.bfSize, 11078);
  EXPECT_EQ(bmp.headers.file.bfOffBits, 1078);
  EXPECT_EQ(bmp.headers.info.biWidth, 100);
  EXPECT_EQ(bmp.headers.info.biHeight, 100);
  EXPECT_EQ(bmp.headers.info.biBitCount, 8);
  EXPECT_EQ(bmp.headers.info.biCompression, kBiRgb);
  EXPECT_EQ(bmp.headers.info.biSizeImage, 10000);

  EXPECT_EQ(CurrentSettings.PatternName, "PTVORLAX.BMP");
  EXPECT_EQ(CurrentSettings.PatternWidth, 100);
  EXPECT_EQ(CurrentSettings.RepeatScale, 100);
  EXPECT_EQ(CurrentSettings.InputName, "TORUS.BMP");
  // The pattern's headers are left in the input pair, where the video mode menu looks.
  EXPECT_EQ(EncodeInfoHeader(InputHeaders.info), EncodeInfoHeader(bmp.headers.info));
  EXPECT_EQ(EncodeFileHeader(InputHeaders.file), EncodeFileHeader(bmp.headers.file));
  EXPECT_EQ(PatternHeaders.info.biWidth, 0);
}

TEST_F(PatternFileTest, PixelsFollowTheRuleWithOneDrawPerPixel) {
  const Picture expected = ExpectedPattern(kGeneratorSeed);
  const int nextDraw = Random(1 << 30);
  Make("2x");
  EXPECT_EQ(Random(1 << 30), nextDraw) << "10000 draws, no more";
  const Picture picture = PictureOf(ReadSavedBmp("PTVORLAX.BMP"));
  EXPECT_EQ(picture, expected);

  // Row 50 has no random part; rows 0 and 99 jump by multiples of 50 and 49.
  const std::set<int> row0Jumps = {-100, -50, 0, 50, 100};
  const std::set<int> row99Jumps = {-98, -49, 0, 49, 98};
  std::set<int> seen0, seen99;
  for (int i = 0; i < 100; ++i) {
    const int gradient = (50 - i + 256) % 256;
    EXPECT_EQ(picture.at(50).at(i), gradient) << i;
    int found0 = 0, found99 = 0;
    for (int jump : row0Jumps) {
      if ((gradient + jump + 512) % 256 != picture.at(0).at(i)) continue;
      ++found0;
      seen0.insert(jump);
    }
    for (int jump : row99Jumps) {
      if ((gradient + jump + 512) % 256 != picture.at(99).at(i)) continue;
      ++found99;
      seen99.insert(jump);
    }
    EXPECT_EQ(found0, 1) << "row 0, column " << i;
    EXPECT_EQ(found99, 1) << "row 99, column " << i;
  }
  EXPECT_EQ(seen0, row0Jumps);
  EXPECT_EQ(seen99, row99Jumps);
}

TEST_F(PatternFileTest, ShowsThePatternTheRightWayUpInTheLowerHalf) {
  struct Case {
    const char* modeKey;
    int mode;
  };
  for (const Case& c : {Case{"2", 2}, Case{"0", 0}}) {
    SCOPED_TRACE(c.mode);
    waits = 0;
    KeepScreensAtPaletteKeys(1);
    Make(std::string(c.modeKey) + "x");
    const Picture picture = PictureOf(ReadSavedBmp("PTVORLAX.BMP"));

    OpenGraphicsScreen(kScreenSvga256, c.mode);
    DrawText(0, 0, "Generating Pattern File PTVORLAX.BMP");  // start state: colour 255
    for (int n = 0; n < 100; ++n) {
      for (int i = 0; i < 100; ++i) WritePixel(i, ScreenMaxY() / 2 + n, picture.at(n).at(i));
    }
    EXPECT_EQ(screen, Frame());
    CloseGraphicsScreen();
  }
}

TEST_F(PatternFileTest, FileTakesThePaletteAsTheControlsLeaveIt) {
  // No palette source used yet: the palette left in OutputPalette, all black, is written.
  Make("2x");
  EXPECT_EQ(ReadSavedBmp("PTVORLAX.BMP").palette, Palette{});

  // An earlier source's colours go in when no palette key is pressed.
  SetOutputPaletteEntry(5, 1, 2, 3);
  const Palette earlier = OutputPalette;
  Make("2x");
  EXPECT_EQ(ReadSavedBmp("PTVORLAX.BMP").palette, earlier);

  // Key 3: the walk of degree 8 drawn after the pixels.
  ExpectedPattern(kGeneratorSeed);
  RandomisePalette(8);
  const Palette walk8 = OutputPalette;
  OutputPalette = Palette{};
  Make("23x");
  EXPECT_EQ(ReadSavedBmp("PTVORLAX.BMP").palette, walk8);
}

// Without a graphics screen the file is made all the same and the palette keys change
// OutputPalette alone; the text screen says what is being made.
TEST_F(PatternFileTest, WithoutAGraphicsScreenTheFileIsStillMade) {
  const Picture expected = ExpectedPattern(kGeneratorSeed);
  RandomisePalette(8);
  const Palette walk8 = OutputPalette;
  struct Case {
    std::string_view screenMode;
    const char* modeKey;
    bool removeDrivers;
  };
  for (const Case& c : {Case{kScreenDiskVid, "", false}, Case{kScreenNeedDrv, "", false},
                        Case{kScreenSvga256, "2", true}, Case{kScreenSvga16, "3", true}}) {
    SCOPED_TRACE(c.screenMode);
    if (c.removeDrivers) {
      std::filesystem::remove("SVGA256.BGI");
      std::filesystem::remove("SVGA16.BGI");
    }
    CurrentSettings.ScreenMode = c.screenMode;
    CurrentSettings.RepeatScale = 37;
    CurrentSettings.PatternName = "PT1.BMP";
    OutputPalette = Palette{};
    waits = 0;
    text.clear();
    KeepScreensAtPaletteKeys(static_cast<int>(std::string_view(c.modeKey).size()));
    Make(std::string(c.modeKey) + "3x");

    EXPECT_EQ(presenter.Opens(), 0);
    EXPECT_EQ(text, "Generating Pattern File PTVORLAX.BMP");
    const SavedBmp bmp = ReadSavedBmp("PTVORLAX.BMP");
    EXPECT_EQ(bmp.size, 11078u);
    EXPECT_EQ(PictureOf(bmp), expected);
    EXPECT_EQ(bmp.palette, walk8);
    EXPECT_EQ(bmp.palette, OutputPalette);
    EXPECT_EQ(CurrentSettings.PatternName, "PTVORLAX.BMP");
    EXPECT_EQ(CurrentSettings.RepeatScale, 100);
    CopyDriverFiles();
  }
}

}  // namespace
