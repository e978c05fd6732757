// Whole hide runs in the 256-colour mode: the output file's headers, palette, rows and caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "engine/hide.h"
#include "engine/rows.h"
#include "shell/settings.h"
#include "tests/engine/hide_fixture.h"

namespace {

int Flat(int, int) {
  return 0;
}
int SmallPattern(int x, int y) {
  return 10 + x + 3 * y;
}  // 20 x 7, values 10 .. 47
int WidePattern(int x, int y) {
  return (x * 7 + y * 13) % 97;
}  // never the caption's 100

using HideOutputTest = HideTest;

TEST_F(HideOutputTest, OutputOf101WideInputHasTheInputsHeadersPaddingAndGreyRamp) {
  const BmpSpec input = Picture(101, 30, Flat);
  WriteInput(input);
  WritePattern(Picture(20, 7, SmallPattern));
  ASSERT_EQ(RunWith("h0", {"\r", "q"}).code, 0);

  const OutputFile out("HIDDEN.BMP");
  const BmpHeaders in = BmpSpecHeaders(input);
  EXPECT_EQ(out.headers.file.bfType, kBmpType);
  EXPECT_EQ(out.headers.file.bfSize, 104 * 30 + 1078);  // the file's length, padding counted
  EXPECT_EQ(out.headers.file.bfOffBits, 1078);
  EXPECT_EQ(out.headers.info.biWidth, 101);
  EXPECT_EQ(out.headers.info.biHeight, 30);
  EXPECT_EQ(out.headers.info.biBitCount, 8);
  EXPECT_EQ(out.headers.info.biCompression, kBiRgb);
  EXPECT_EQ(out.headers.info.biSizeImage, 104 * 30);
  EXPECT_EQ(out.headers.info.biClrUsed, in.info.biClrUsed);
  EXPECT_EQ(out.bytes.size(), 1078u + 30 * 104);
  for (int k = 0; k < 256; ++k) {
    const auto level = static_cast<std::uint8_t>(k);
    ASSERT_EQ(out.PaletteEntry(k), (RGBQUAD{level, level, level, 0})) << "entry " << k;
  }
  for (int b = 0; b < 30; ++b) {
    const std::vector<std::uint8_t> stored = out.StoredRow(b);
    ASSERT_EQ(stored.size(), 104u);
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin() + 101, stored.end()),
              std::vector<std::uint8_t>(stored.begin(), stored.begin() + 3))
        << "padding of row " << b;
  }
  // The pattern's 7 rows tile the 30 rows from the bottom; rows 28 and 29 carry the caption.
  const int captionPixels = ExpectRowsWithCaption(
      out, [](int b) { return FlatRowExpected(SmallPattern, 20, 7, 101, b); },
      CaptionMask(0, 101, 30));
  EXPECT_GT(captionPixels, 0);
  EXPECT_TRUE(CurrentSettings.OutputMade);
  EXPECT_FALSE(CurrentSettings.StopRequested);
  EXPECT_EQ(InputHeaders.file.bfSize, 104 * 30 + 1078);
}

TEST_F(HideOutputTest, CaptionOf640x480InMode2CoversLines437To468) {
  WriteInput(Picture(640, 480, Flat));
  WritePattern(Picture(100, 100, WidePattern));
  ASSERT_EQ(RunWith("h2", {"\r", "q"}).code, 0);

  const std::vector<std::vector<bool>> mask = CaptionMask(2, 640, 480);
  int firstLine = 480;
  int lastLine = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!mask[y][x]) continue;
      firstLine = std::min(firstLine, y);
      lastLine = std::max(lastLine, y);
      EXPECT_LT(x, 11 * 32);
    }
  }
  EXPECT_GE(firstLine, 437);
  EXPECT_LE(lastLine, 468);
  const int captionPixels = ExpectRowsWithCaption(
      OutputFile("HIDDEN.BMP"),
      [](int b) { return FlatRowExpected(WidePattern, 100, 100, 640, b); }, mask);
  EXPECT_GT(captionPixels, 0);
}

TEST_F(HideOutputTest, ScreenShowsEveryRowAsTheFileHoldsIt) {
  WriteInput(Picture(101, 60, [](int x, int y) { return (x / 10 + y / 12) % 4 * 5; }));
  WritePattern(Picture(20, 7, SmallPattern));
  std::vector<std::vector<int>> screen;
  beforeEachWait = [&screen] {
    if (!GraphicsScreenOpen() || !screen.empty()) return;
    // The palette controls' wait: the finished picture, with the focusing marks near its top.
    for (int y = 0; y < 60; ++y) {
      std::vector<int> line;
      for (int x = 0; x < 101; ++x) line.push_back(ReadPixel(x, y));
      screen.push_back(line);
    }
  };
  ASSERT_EQ(RunWith("h0", {"\r", "q"}).code, 0);
  ASSERT_EQ(screen.size(), 60u);
  const OutputFile out("HIDDEN.BMP");
  for (int y = 60 / 20 + 2; y < 60; ++y) {
    const std::vector<std::uint8_t> row = out.Row(59 - y);
    EXPECT_EQ(std::vector<int>(row.begin(), row.end()), screen[y]) << "line " << y;
  }
}

// The screen at the palette controls' wait, the first wait with graphics open after the run.
std::function<void()> GrabScreen(std::vector<std::vector<int>>& screen, int width, int height) {
  return [&screen, width, height] {
    if (!GraphicsScreenOpen() || !screen.empty()) return;
    for (int y = 0; y < height; ++y) {
      std::vector<int> line;
      for (int x = 0; x < width; ++x) line.push_back(ReadPixel(x, y));
      screen.push_back(line);
    }
  };
}

struct StampCase {
  int height;
  bool stamped;
};

TEST_F(HideOutputTest, CaptionIsDrawnOnlyForRowsAboveFourFifthsOfTheHeight) {
  // The caption lies at line H - H div 11, below such short pictures: it shows on the screen
  // under the picture once a row has been stamped, and the file never holds it.
  for (const StampCase& c : {StampCase{4, false}, StampCase{5, false}, StampCase{6, true}}) {
    WriteInput(Picture(200, c.height, Flat));
    WritePattern(Picture(20, 7, SmallPattern));
    std::vector<std::vector<int>> screen;
    beforeEachWait = GrabScreen(screen, 200, 40);
    ASSERT_EQ(RunWith("h0", {"\r", "q"}).code, 0);
    ASSERT_EQ(screen.size(), 40u);
    int captionPixels = 0;
    for (int y = c.height; y < 40; ++y) {
      captionPixels +=
          static_cast<int>(std::count(screen[y].begin(), screen[y].end(), kCaptionColour));
    }
    EXPECT_EQ(captionPixels > 0, c.stamped) << "height " << c.height;
    const OutputFile out("HIDDEN.BMP");
    for (int b = 0; b < c.height; ++b) {
      EXPECT_EQ(out.Row(b), FlatRowExpected(SmallPattern, 20, 7, 200, b)) << "row " << b;
    }
  }
}

TEST_F(HideOutputTest, RunMarksEveryFourthRowOnTheTopLineBeyondThePicture) {
  // Esc ends the input's display after its first row, so the marks right of the picture are
  // the run's own: the last one drawn at x is that of row 4x, in colour 4x mod 256.
  WriteInput(Picture(8, 300, Flat));
  WritePattern(Picture(200, 5, SmallPattern));  // the focusing marks far right of the checks
  std::vector<std::vector<int>> screen;
  beforeEachWait = GrabScreen(screen, 80, 1);
  ASSERT_EQ(RunWith("h0\x1b", {"\r", "q"}).code, 0);
  ASSERT_EQ(screen.size(), 1u);
  for (int x = 8; x < 80; ++x) {
    EXPECT_EQ(screen[0][x], x <= 299 / 4 ? 4 * x % 256 : 0) << "x " << x;
  }
  // Row 0, drawn last, covers the marks within the picture's width.
  const std::vector<std::uint8_t> top = FlatRowExpected(SmallPattern, 200, 5, 8, 299);
  EXPECT_EQ(std::vector<int>(screen[0].begin(), screen[0].begin() + 8),
            std::vector<int>(top.begin(), top.end()));
}

struct LayoutCase {
  int bitCount;
  int paletteEntries;  // of the input file; -1: 1 << bitCount
  int rowsOffset;      // where the output's rows start
  int outputPaletteEntries;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.bitCount << " bits";
}

class HideLayoutTest : public HideTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HideLayoutTest, RowsFollowAWholePaletteWhateverTheInputsBitCount) {
  const LayoutCase& c = GetParam();
  BmpSpec input = Picture(100, 10, Flat, c.bitCount);
  input.paletteEntries = c.paletteEntries;
  WriteInput(input);
  WritePattern(Picture(10, 4, SmallPattern));
  ASSERT_EQ(RunWith("h0", {"\r", "q"}).code, 0);

  const OutputFile out("HIDDEN.BMP");
  EXPECT_EQ(out.headers.info.biBitCount, 8);
  EXPECT_EQ(out.headers.info.biCompression, kBiRgb);
  EXPECT_EQ(out.headers.file.bfOffBits, c.rowsOffset);
  EXPECT_EQ(out.headers.file.bfSize, 100 * 10 + c.rowsOffset);
  EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(c.rowsOffset) + 10 * 100);
  for (int k = 0; k < c.outputPaletteEntries; ++k) {
    const auto level = static_cast<std::uint8_t>(k);
    EXPECT_EQ(out.PaletteEntry(k), (RGBQUAD{level, level, level, 0})) << "entry " << k;
  }
  // No row is lost under the palette; the caption of a 10-row picture lies below its last line.
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(out.Row(b), FlatRowExpected(SmallPattern, 10, 4, 100, b)) << "row " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(InputKinds, HideLayoutTest,
                         // The output holds the pattern's values 0..255 whatever the input's
                         // depth, so it has a colour for each of them.
                         ::testing::Values(LayoutCase{8, -1, 1078, 256},
                                           LayoutCase{4, -1, 1078, 256},
                                           LayoutCase{1, -1, 1078, 256},
                                           // An 8-bit file with a short palette: the rows move
                                           // behind the 256 entries written.
                                           LayoutCase{8, 16, 1078, 256}));

TEST_F(HideOutputTest, StoppedRunKeepsTheBottomRowsWithHeadersThatSaySo) {
  WriteInput(Picture(40, 20, Flat));
  WritePattern(Picture(20, 5, SmallPattern));
  // The display of the input takes one key after each of its 20 rows; the run then takes two
  // more after its first two rows and stops at the Esc after its third.
  ASSERT_EQ(RunWith("h0" + std::string(20, 'x') + "xx\x1b", {"\r", "q"}).code, 0);

  const OutputFile out("HIDDEN.BMP");
  EXPECT_EQ(out.headers.info.biHeight, 3);
  EXPECT_EQ(out.headers.info.biSizeImage, 3 * 40);
  EXPECT_EQ(out.headers.file.bfSize, 3 * 40 + 1078);
  EXPECT_EQ(out.headers.info.biWidth, 40);
  EXPECT_EQ(out.bytes.size(), 1078u + 3 * 40);
  // Rows 19, 18 and 17, all in the bottom fifth, with the caption from line 19 down.
  const std::vector<std::vector<bool>> mask = CaptionMask(0, 40, 20);
  for (int b = 0; b < 3; ++b) {
    std::vector<std::uint8_t> expected = FlatRowExpected(SmallPattern, 20, 5, 40, b);
    for (int x = 0; x < 40; ++x) {
      if (mask[19 - b][x]) expected[x] = kCaptionColour;
    }
    EXPECT_EQ(out.Row(b), expected) << "row " << b;
  }
  EXPECT_EQ(out.PaletteEntry(200), (RGBQUAD{200, 200, 200, 0}));
  EXPECT_TRUE(CurrentSettings.OutputMade);
  EXPECT_FALSE(CurrentSettings.StopRequested);
}

TEST_F(HideOutputTest, StopKeyDuringTheInputsDisplayShortensOnlyTheDisplay) {
  WriteInput(Picture(40, 20, Flat));
  WritePattern(Picture(20, 5, SmallPattern));
  ASSERT_EQ(RunWith("h0\x1b", {"\r", "q"}).code, 0);
  const OutputFile out("HIDDEN.BMP");
  EXPECT_EQ(out.headers.info.biHeight, 20);
  EXPECT_EQ(out.bytes.size(), 1078u + 20 * 40);
  EXPECT_EQ(out.Row(0).size(), 40u);
  EXPECT_EQ(out.Row(19).size(), 40u);
}

TEST_F(HideOutputTest, OriginalPaletteKeyGivesTheOutputThePatternsColours) {
  BmpSpec input = Picture(40, 20, Flat);
  input.palette.assign(256, RGBQUAD{0, 0, 255, 0});  // the input's own colours play no part
  WriteInput(input);
  BmpSpec pattern = Picture(20, 5, SmallPattern);
  for (int k = 0; k < 256; ++k) {
    pattern.palette.push_back(RGBQUAD{static_cast<std::uint8_t>(k),
                                      static_cast<std::uint8_t>(k / 2),
                                      static_cast<std::uint8_t>(255 - k), 0});
  }
  WritePattern(pattern);
  ASSERT_EQ(RunWith("h0", {"o", "\r", "q"}).code, 0);
  const OutputFile out("HIDDEN.BMP");
  for (int k = 0; k < 256; ++k) EXPECT_EQ(out.PaletteEntry(k), pattern.palette[k]) << "entry " << k;
}

// Absolute-run RLE8 rows of 4 pixels, pixel x of the row b from the bottom being 10 (b + 1) + x.
std::vector<std::uint8_t> Rle8Rows(int rows, bool endOfLineAfterLastRow) {
  std::vector<std::uint8_t> data;
  for (int b = 0; b < rows; ++b) {
    data.insert(data.end(), {0, 4});
    for (int x = 0; x < 4; ++x) data.push_back(static_cast<std::uint8_t>(10 * (b + 1) + x));
    if (b < rows - 1 || endOfLineAfterLastRow) data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  return data;
}

TEST_F(HideOutputTest, Rle8PatternTilesWhateverCodesCloseIt) {
  for (bool endOfLineAfterLastRow : {true, false}) {
    BmpSpec pattern;
    pattern.width = 4;
    pattern.height = 3;
    pattern.compression = kBiRle8;
    pattern.useRawData = true;
    pattern.rawData = Rle8Rows(3, endOfLineAfterLastRow);
    WritePattern(pattern);
    WriteInput(Picture(4, 7, [](int, int) { return 0; }));
    ASSERT_EQ(RunWith("h0", {"\r", "q"}).code, 0);

    const OutputFile out("HIDDEN.BMP");
    for (int b = 0; b < 7; ++b) {
      std::vector<std::uint8_t> expected;
      for (int x = 0; x < 4; ++x) {
        expected.push_back(static_cast<std::uint8_t>(10 * (b % 3 + 1) + (x + 2) % 4));
      }
      EXPECT_EQ(out.Row(b), expected)
          << "row " << b << (endOfLineAfterLastRow ? ", end-of-line before" : "")
          << " end-of-bitmap";
    }
  }
}

// The rows the engine makes from these rows on its own, for comparing whole runs with it.
std::vector<std::uint8_t> EngineRowFor(const std::vector<std::uint8_t>& patternRow,
                                       const std::vector<std::uint8_t>& inputRow) {
  std::copy(patternRow.begin(), patternRow.end(), RowBuffer.begin());
  MakePatternRow();
  std::copy(inputRow.begin(), inputRow.end(), RowBuffer.begin());
  MakeDepthRow();
  ComputeHiddenRow();
  return {RowBuffer.begin(), RowBuffer.begin() + static_cast<std::ptrdiff_t>(inputRow.size())};
}

struct SettingsCase {
  const char* keys;  // main menu keys that set the effect before H
  const char* name;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

class HideWiringTest : public HideTest, public ::testing::WithParamInterface<SettingsCase> {};

int Ring(int x, int y) {
  const int dx = x - 32;
  const int dy = y - 20;
  const int r2 = dx * dx + dy * dy;
  return r2 > 100 && r2 < 300 ? 12 + (x % 5) : (x * y) % 7;
}
int PatternOf(int x, int y) {
  return (x * 11 + y * 5) % 90;
}

TEST_P(HideWiringTest, EveryRowIsTheEnginesRowOfThatPatternRowAndInputRow) {
  const BmpSpec input = Picture(64, 40, Ring);
  const BmpSpec pattern = Picture(32, 9, PatternOf);
  WriteInput(input);
  WritePattern(pattern);
  ASSERT_EQ(RunWith(std::string(GetParam().keys) + "h0", {"\r", "q"}).code, 0);

  const std::vector<std::vector<bool>> mask = CaptionMask(0, 64, 40);
  CurrentSettings.ScreenMode = kScreenDiskVid;
  CurrentRow = RowGeometry{64, 32, CurrentSettings.RepeatScale / 2, 0};
  ExpectRowsWithCaption(
      OutputFile("HIDDEN.BMP"),
      [&](int b) {
        return EngineRowFor(pattern.rows[static_cast<std::size_t>(8 - b % 9)],
                            input.rows[static_cast<std::size_t>(39 - b)]);
      },
      mask);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, HideWiringTest,
    ::testing::Values(SettingsCase{"", "SymmNormal"}, SettingsCase{"s1vi", "LtrEcInverted"},
                      SettingsCase{"sxz1.5\r", "LtrEcxDeeper"}, SettingsCase{"s3", "RtlEc"},
                      SettingsCase{"s2vi", "SymmEcInverted"}, SettingsCase{"srz0.5\r", "Rtl"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

}  // namespace
