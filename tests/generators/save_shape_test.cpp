#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "generators/generators.h"
#include "shell/random.h"
#include "shell/refusal.h"
#include "shell/settings.h"
#include "tests/generators/generator_fixture.h"

namespace {

class SaveShapeTest : public GeneratorTest {
 protected:
  // Video mode key, shape key (and message line), palette keys with the ending key.
  void Save(std::string_view keys) {
    console.Type(keys);
    SaveShapeAsInput();
    EXPECT_EQ(console.KeysLeft(), 0u) << keys;
    EXPECT_FALSE(GraphicsScreenOpen());
  }
  // The screen as the palette controls get it: at their first key wait.
  void KeepScreenAtPaletteKeys(int shapeWaits) {
    console.OnWait([this, shapeWaits] {
      if (++waits == 2 + shapeWaits) screen = Frame();
    });
  }
  // The palette that the save gives OutputPalette before its palette keys, from the same seed.
  static Palette PaletteBeforeTheKeys() {
    SeedRandom(kGeneratorSeed);
    RandomisePalette(256);
    const Palette palette = OutputPalette;
    OutputPalette = Palette{};
    SeedRandom(kGeneratorSeed);
    return palette;
  }

  int waits = 0;
  std::vector<std::uint8_t> screen;
};

// Colour of the test pattern at a pixel, boxes w x g; rows below the 16th box row stay 0.
int TestPatternAt(int x, int y, int w, int g) {
  if (y > 16 * g) return 0;
  return 16 * std::min(y / g, 15) + std::min(x / w, 15);
}

TEST_F(SaveShapeTest, SavesEveryScreenPixelBottomRowFirstAtTheModeSize) {
  struct Case {
    const char* modeKey;
    int width, height, boxWidth, boxHeight;
  };
  for (const Case& c : {Case{"2", 640, 480, 40, 30}, Case{"0", 320, 200, 20, 12}}) {
    SCOPED_TRACE(c.width);
    Save(std::string(c.modeKey) + "Tx");
    const SavedBmp bmp = ReadSavedBmp("VORLAX.BMP");
    const std::int32_t pixels = c.width * c.height;
    EXPECT_EQ(bmp.size, static_cast<std::size_t>(1078 + pixels));
    EXPECT_EQ(bmp.headers.file.bfType, kBmpType);
    EXPECT_EQ(bmp.headers.file.bfSize, 1078 + pixels);
    EXPECT_EQ(bmp.headers.file.bfOffBits, 1078);
    EXPECT_EQ(bmp.headers.info.biSize, 40);
    EXPECT_EQ(bmp.headers.info.biWidth, c.width);
    EXPECT_EQ(bmp.headers.info.biHeight, c.height);
    EXPECT_EQ(bmp.headers.info.biPlanes, 1);
    EXPECT_EQ(bmp.headers.info.biBitCount, 8);
    EXPECT_EQ(bmp.headers.info.biCompression, kBiRgb);
    EXPECT_EQ(bmp.headers.info.biSizeImage, pixels);
    // The headers stay behind as the input picture's.
    EXPECT_EQ(EncodeFileHeader(InputHeaders.file), EncodeFileHeader(bmp.headers.file));
    EXPECT_EQ(EncodeInfoHeader(InputHeaders.info), EncodeInfoHeader(bmp.headers.info));
    EXPECT_EQ(CurrentSettings.InputName, "VORLAX.BMP");

    // The first row in the file is the bottom screen row; the progress marks in column 0 came
    // after each row was written, so the file has the shape's own pixels there.
    const int bottom = c.height - 1;
    EXPECT_EQ(bmp.pixels.at(0), TestPatternAt(0, bottom, c.boxWidth, c.boxHeight));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(bmp.At(x, y), TestPatternAt(x, y, c.boxWidth, c.boxHeight)) << x << "," << y;
      }
    }
  }
}

TEST_F(SaveShapeTest, ScreenShowsTheProgressRampAndTheSavedMessage) {
  KeepScreenAtPaletteKeys(1);
  Save("2xx");  // no shape: a picture of zeros
  const SavedBmp bmp = ReadSavedBmp("VORLAX.BMP");
  EXPECT_EQ(bmp.pixels, std::vector<std::uint8_t>(640 * 480, 0));

  ASSERT_FALSE(screen.empty());
  OpenGraphicsScreen(kScreenSvga256, 2);
  for (int y = 0; y < 480; ++y) WritePixel(0, y, y % 256);
  SetDrawColour(12);
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  DrawText(319, 20, "File saved as VORLAX.BMP");
  EXPECT_EQ(screen, Frame());
}

TEST_F(SaveShapeTest, FileTakesThePaletteAsTheControlsLeaveIt) {
  const Palette random256 = PaletteBeforeTheKeys();
  Save("2Tx");
  EXPECT_EQ(ReadSavedBmp("VORLAX.BMP").palette, random256) << "the shape's random palette";
  EXPECT_EQ(OutputPalette, random256);

  // Key 3 walks in steps of at most 8; the file has that palette, not the one before it.
  SeedRandom(kGeneratorSeed);
  RandomisePalette(256);
  RandomisePalette(8);
  const Palette walk8 = OutputPalette;
  OutputPalette = Palette{};
  SeedRandom(kGeneratorSeed);
  Save("2T3x");
  const SavedBmp bmp = ReadSavedBmp("VORLAX.BMP");
  EXPECT_EQ(bmp.palette, walk8);
  EXPECT_NE(bmp.palette, random256);
  for (const RGBQUAD& entry : bmp.palette) EXPECT_EQ(entry.rgbReserved, 0);
  // The screen showed those colours too.
  const PresenterColour shown = presenter.LastPalette().at(200);
  EXPECT_EQ(shown.red >> 2, walk8.at(200).rgbRed >> 2);
  EXPECT_EQ(shown.green >> 2, walk8.at(200).rgbGreen >> 2);
  EXPECT_EQ(shown.blue >> 2, walk8.at(200).rgbBlue >> 2);

  // The columns take their 270 draws first; the random palette comes from the draws after them.
  SeedRandom(kGeneratorSeed);
  for (int i = 0; i < 90; ++i) {
    Random(50);
    Random(639);
    Random(479);
  }
  RandomisePalette(256);
  const Palette afterColumns = OutputPalette;
  OutputPalette = Palette{};
  SeedRandom(kGeneratorSeed);
  Save("2Cx");
  EXPECT_EQ(ReadSavedBmp("VORLAX.BMP").palette, afterColumns);
}

TEST_F(SaveShapeTest, SixteenColourScreenKeepsTheLowFourBits) {
  CurrentSettings.ScreenMode = kScreenSvga16;
  Save("0Tx");  // 320 x 200 x 16
  const SavedBmp bmp = ReadSavedBmp("VORLAX.BMP");
  ASSERT_EQ(bmp.Width(), 320);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(bmp.At(x, y), TestPatternAt(x, y, 20, 12) & 15) << x << "," << y;
    }
  }
}

TEST_F(SaveShapeTest, ReplacesAnExistingFileAndTouchesNoPatternSetting) {
  WriteFileBytes("VORLAX.BMP", std::vector<std::uint8_t>(500000, 7));
  Save("0Dx");
  EXPECT_EQ(ReadSavedBmp("VORLAX.BMP").size, 1078u + 320 * 200);
  EXPECT_EQ(CurrentSettings.InputName, "VORLAX.BMP");
  EXPECT_EQ(CurrentSettings.PatternName, "PT1.BMP");
  EXPECT_EQ(CurrentSettings.PatternWidth, 37);
  EXPECT_EQ(CurrentSettings.RepeatScale, 37);
}

TEST_F(SaveShapeTest, WithoutAGraphicsScreenItIsRefusedBeforeAnythingChanges) {
  struct Case {
    std::string_view screenMode;
    const char* keys;  // the video mode menu's key, where graphics start asks
    bool removeDrivers;
    const char* named;  // what the reason names
  };
  for (const Case& c :
       {Case{kScreenDiskVid, "", false, "SVGA256 or SVGA16"},
        Case{kScreenNeedDrv, "", false, "driver"}, Case{kScreenSvga256, "2", true, "SVGA256"},
        Case{kScreenSvga16, "3", true, "SVGA16"}}) {
    SCOPED_TRACE(c.screenMode);
    if (c.removeDrivers) {
      std::filesystem::remove("SVGA256.BGI");
      std::filesystem::remove("SVGA16.BGI");
    }
    WriteTextFile("VORLAX.BMP", "an older file");
    CurrentSettings.ScreenMode = c.screenMode;
    CurrentSettings.InputName = "TORUS.BMP";
    InputHeaders = BmpHeaders{};
    console.Type(c.keys);
    std::string reason;
    try {
      SaveShapeAsInput();
      ADD_FAILURE() << "not refused";
    } catch (const OperationRefused& refusal) {
      reason = refusal.reason;
    }
    EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_FALSE(GraphicsScreenOpen());
    EXPECT_EQ(CurrentSettings.InputName, "TORUS.BMP");
    EXPECT_EQ(InputHeaders.info.biWidth, 0);
    EXPECT_EQ(ReadTextFile("VORLAX.BMP"), "an older file");
    CopyDriverFiles();
  }
}

}  // namespace
