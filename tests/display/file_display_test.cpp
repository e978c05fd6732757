#include "display/file_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "platform/backends/headless_presenter.h"
#include "platform/exit.h"
#include "shell/console.h"
#include "shell/refusal.h"
#include "shell/settings.h"
#include "tests/display/display_fixture.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

namespace {

using PixelRule = std::function<std::uint8_t(int x, int y)>;

// An 8-bit picture whose pixel (x, y), y from the top, is rule(x, y).
BmpSpec Picture8(int width, int height, const PixelRule& rule) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) row.push_back(rule(x, y));
    bmp.rows.push_back(row);
  }
  return bmp;
}

class FileDisplayTest : public DisplayFixture<> {
 protected:
  // Pixels of the open screen that differ from expected(x, y), over the whole screen.
  static int ScreenMismatches(const std::function<int(int x, int y)>& expected) {
    int mismatches = 0;
    for (int y = 0; y <= ScreenMaxY(); ++y) {
      for (int x = 0; x <= ScreenMaxX(); ++x) {
        if (ReadPixel(x, y) != expected(x, y)) ++mismatches;
      }
    }
    return mismatches;
  }

  std::string Row(int row) const { return ScreenRow(ConsoleScreen(), row); }
  static int ColourAt(int column, int row) {
    return ConsoleScreen().At(column, row).attribute & 0x0F;
  }

  HeadlessPresenter presenter;
};

std::uint8_t Pattern(int x, int y) {
  return static_cast<std::uint8_t>((7 * x + 3 * y) % 256);
}

TEST_F(FileDisplayTest, SmallPictureFillsTheTopLeftOfALargerScreen) {
  WriteBmp("SMALL.BMP", Picture8(320, 200, Pattern));
  console.Type("2");  // 640 x 480
  ShowBmpFile("SMALL.BMP");
  ASSERT_TRUE(GraphicsScreenOpen());  // left open for the palette controls
  EXPECT_EQ(ScreenMaxX(), 639);
  EXPECT_EQ(ScreenMismatches([](int x, int y) { return x < 320 && y < 200 ? Pattern(x, y) : 0; }),
            0);
  EXPECT_EQ(InputHeaders.info.biWidth, 320);
  EXPECT_FALSE(CurrentSettings.StopRequested);
}

TEST_F(FileDisplayTest, LargerPictureIsClippedAtTheScreenEdges) {
  WriteBmp("LARGE.BMP", Picture8(330, 215, Pattern));
  console.Type("0");  // 320 x 200, below the proposal
  ShowBmpFile("LARGE.BMP");
  ASSERT_TRUE(GraphicsScreenOpen());
  EXPECT_EQ(ScreenMaxX(), 319);
  EXPECT_EQ(ScreenMismatches(Pattern), 0);
}

TEST_F(FileDisplayTest, StopKeyEndsTheDisplayAfterTheRowsDrawnFromTheBottom) {
  WriteBmp("STOP.BMP", Picture8(320, 200, Pattern));
  console.Type("0");
  console.Type("xxq");  // one key polled after every row: two dropped, then the stop key
  ShowBmpFile("STOP.BMP");
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_FALSE(CurrentSettings.StopRequested);
  // Rows 199, 198 and 197 are drawn; their progress dots all land at x = 49 of the top line.
  EXPECT_EQ(ScreenMismatches([](int x, int y) {
              if (y >= 197) return static_cast<int>(Pattern(x, y));
              return x == 49 && y == 0 ? 197 : 0;
            }),
            0);
}

TEST_F(FileDisplayTest, QuitKeyInEitherCaseStops) {
  for (const char* stop : {"Q", "\x1b"}) {
    WriteBmp("STOP.BMP", Picture8(8, 20, Pattern));
    console.Type("0");
    console.Type(stop);
    ShowBmpFile("STOP.BMP");
    EXPECT_EQ(ReadPixel(0, 19), Pattern(0, 19)) << stop;
    EXPECT_EQ(ReadPixel(0, 18), 0) << stop;
    CloseGraphicsScreen();
  }
}

TEST_F(FileDisplayTest, FileWithFewerRowsEndsAtItsEndWithProgressDotsOnTop) {
  // 2 pixels wide, 100 rows in the header, only the bottom 50 rows in the file.
  std::vector<std::uint8_t> bytes =
      MakeBmp(Picture8(2, 100, [](int x, int y) { return static_cast<std::uint8_t>(x + 2 * y); }));
  bytes.resize(bytes.size() - 50 * 4);
  WriteFileBytes("SHORT.BMP", bytes);
  console.Type("0");
  ShowBmpFile("SHORT.BMP");
  // Rows 99 down to 50 drawn; the dot of x is the last of rows 4x .. 4x + 3 that was read.
  EXPECT_EQ(ScreenMismatches([](int x, int y) {
              if (y >= 50 && y < 100) return x < 2 ? x + 2 * y : 0;
              if (y == 0 && x == 12) return 50;
              if (y == 0 && x >= 13 && x <= 24) return 4 * x;
              return 0;
            }),
            0);
}

TEST_F(FileDisplayTest, BytesAfterTheLastRowAreNotReadAsRows) {
  for (const std::vector<std::uint8_t>& extra :
       {std::vector<std::uint8_t>{9, 9, 9}, std::vector<std::uint8_t>{9, 9, 9, 9, 9, 9, 9, 9}}) {
    std::vector<std::uint8_t> bytes = MakeBmp(Picture8(4, 3, Pattern));
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    WriteFileBytes("TAIL.BMP", bytes);
    console.Type("0");
    EXPECT_NO_THROW(ShowBmpFile("TAIL.BMP")) << extra.size() << " bytes after the rows";
    EXPECT_EQ(ScreenMismatches([](int x, int y) { return x < 4 && y < 3 ? Pattern(x, y) : 0; }), 0);
    CloseGraphicsScreen();
  }
}

TEST_F(FileDisplayTest, RowsTheReaderCannotReadEndTheDisplayAtOnce) {
  // Bit counts without uncompressed rows read nothing, so the file never reaches its end; the
  // display must not draw the buffer's old contents for each of the header's rows.
  for (const int bitCount : {2, 24}) {
    BmpSpec bmp;
    bmp.width = 4;
    bmp.height = 100000;
    bmp.bitCount = bitCount;
    bmp.useRawData = true;
    bmp.rawData = {1, 2, 3, 4};
    WriteBmp("ODD.BMP", bmp);
    RowBuffer.fill(7);
    console.Type("0");
    ShowBmpFile("ODD.BMP");
    EXPECT_EQ(ScreenMismatches([](int, int) { return 0; }), 0) << bitCount << " bits";
    CloseGraphicsScreen();
  }
}

TEST_F(FileDisplayTest, RunLengthFileWithCodesAfterItsLastRow) {
  BmpSpec bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.compression = kBiRle8;
  bmp.useRawData = true;
  // Row 1 (bottom) 5 5 5, row 0 (top) 6 6 6, then two more rows that are not in the picture.
  bmp.rawData = {3, 5, 0, 0, 3, 6, 0, 0, 3, 7, 0, 0, 3, 8, 0, 0, 0, 1};
  WriteBmp("RLE.BMP", bmp);
  console.Type("0");
  ShowBmpFile("RLE.BMP");
  EXPECT_EQ(ScreenMismatches([](int x, int y) {
              if (x < 3) return y == 0 ? 6 : (y == 1 ? 5 : 0);
              return 0;
            }),
            0);
}

TEST_F(FileDisplayTest, HeadersAndPaletteGoToTheSharedRecordsButNotOnTheScreen) {
  OpenGraphicsScreen(kScreenSvga256, 0);
  std::vector<PresenterColour> defaults;
  for (int k = 0; k < 256; ++k) defaults.push_back(ScreenColour(k));
  CloseGraphicsScreen();

  BmpSpec bmp;
  bmp.width = 5;
  bmp.height = 2;
  bmp.bitCount = 4;
  bmp.rows = {{1, 2, 3, 4, 15}, {0, 14, 13, 12, 11}};
  for (int k = 0; k < 16; ++k) {
    bmp.palette.push_back(RGBQUAD{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k),
                                  static_cast<std::uint8_t>(200 + k), 0});
  }
  WriteBmp("FOUR.BMP", bmp);
  FilePalette.at(16) = RGBQUAD{1, 2, 3, 4};

  console.Type("0");
  ShowBmpFile("FOUR.BMP");
  EXPECT_EQ(InputHeaders.info.biBitCount, 4);
  EXPECT_EQ(InputHeaders.info.biHeight, 2);
  EXPECT_EQ(InputHeaders.file.bfOffBits, 54 + 16 * 4);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(FilePalette.at(k), bmp.palette.at(k)) << k;
  EXPECT_EQ(FilePalette.at(16), (RGBQUAD{1, 2, 3, 4}));
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(ScreenColour(k).red, defaults.at(k).red) << k;
    EXPECT_EQ(ScreenColour(k).blue, defaults.at(k).blue) << k;
  }
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(ReadPixel(x, 0), bmp.rows[0][x]);
    EXPECT_EQ(ReadPixel(x, 1), bmp.rows[1][x]);
  }
}

TEST_F(FileDisplayTest, TooWidePictureIsRefusedBeforeAnythingIsShown) {
  WriteBmp("WIDE.BMP", Picture8(4097, 1, [](int, int) { return 1; }));
  WriteText("menu text");
  console.Type("0");
  EXPECT_THROW(ShowBmpFile("WIDE.BMP"), OperationRefused);
  EXPECT_EQ(console.KeysLeft(), 1u);  // no video mode menu
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(Row(1), "menu text");
}

TEST_F(FileDisplayTest, WithoutAnOpenScreenTheFileIsReadAndNothingDrawn) {
  WriteBmp("PIC.BMP", Picture8(10, 10, Pattern));
  CurrentSettings.ScreenMode = kScreenNeedDrv;
  ShowBmpFile("PIC.BMP");
  EXPECT_EQ(console.Waits(), 0);
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(InputHeaders.info.biWidth, 10);

  std::filesystem::remove("SVGA256.BGI");
  CurrentSettings.ScreenMode = kScreenSvga256;
  console.Type("0");
  ShowBmpFile("PIC.BMP");
  EXPECT_FALSE(GraphicsScreenOpen());
  EXPECT_EQ(presenter.Opens(), 0);
}

TEST_F(FileDisplayTest, MissingFileEndsTheProgramWithItsRunTimeError) {
  try {
    ShowBmpFile("GONE.BMP");
    ADD_FAILURE() << "a missing file was shown";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, kDosFileNotFound);
  }
}

// DiskVid: pictures whose every pixel of row y holds the value y, so a line tells its row.
class DiskVideoTest : public FileDisplayTest {
 protected:
  DiskVideoTest() { CurrentSettings.ScreenMode = kScreenDiskVid; }

  void Show(int width, int height, const PixelRule& rule) {
    WriteBmp("DISK.BMP", Picture8(width, height, rule));
    ShowBmpFile("DISK.BMP");
  }
  // The line shows row `row` of a picture whose pixels are their row numbers.
  void ExpectRowOnLine(int row, int line) {
    const std::string digits(80, static_cast<char>('0' + row % 10));
    EXPECT_EQ(Row(line), digits) << "row " << row << " on line " << line;
    EXPECT_EQ(ColourAt(1, line), row / 10 + 1) << "row " << row;
    EXPECT_EQ(ColourAt(80, line), row / 10 + 1) << "row " << row;
  }
  static std::uint8_t RowNumber(int, int y) { return static_cast<std::uint8_t>(y); }
};

TEST_F(DiskVideoTest, HundredAndOneRowsAreSketchedOnEveryFourthRow) {
  WriteText("cleared first");
  Show(80, 101, RowNumber);
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(console.Waits(), 0);
  // Row 100 went to line 25 and scrolled to 24, where row 96 overwrote it; rows 4 and 0 share
  // line 1 and the later one stays.
  EXPECT_EQ(Row(25), "");
  for (int line = 2; line <= 24; ++line) ExpectRowOnLine(4 * line, line);
  ExpectRowOnLine(0, 1);
}

TEST_F(DiskVideoTest, ColumnsSampleThePictureAcrossItsWidth) {
  Show(80, 101, [](int x, int) { return static_cast<std::uint8_t>(x + 100); });
  const std::string line = Row(10);
  ASSERT_EQ(line.size(), 80u);
  for (int column = 1; column <= 80; ++column) {
    const int pixel = 79 * column / 80 + 100;  // pixel 0 in column 1, pixel 79 in column 80
    EXPECT_EQ(line[column - 1], '0' + pixel % 10) << "column " << column;
    const int colour = pixel / 10 + 1;
    EXPECT_EQ(ColourAt(column, 10), colour & 0x0F) << "column " << column;
    // Colours of 16 and more are shown as their low four bits, blinking.
    EXPECT_EQ((ConsoleScreen().At(column, 10).attribute & 0x80) != 0, colour >= 16) << column;
  }
}

TEST_F(DiskVideoTest, WidePictureSamplesUpToItsLastPixel) {
  Show(4096, 14, [](int x, int) { return static_cast<std::uint8_t>(x == 4095 ? 7 : 1); });
  EXPECT_EQ(Row(1), std::string(79, '1') + "7");
}

TEST_F(DiskVideoTest, TinyPicturesSketchEveryRow) {
  struct Case {
    int height;
    std::vector<std::pair<int, int>> rowOnLine;
  };
  // The bottom row lands on line 25 and scrolls to line 24 when its last digit is written.
  const Case cases[] = {
      {1, {{0, 24}}},
      {2, {{1, 24}, {0, 1}}},
      {5, {{4, 24}, {3, 19}, {2, 13}, {1, 7}, {0, 1}}},
      {13, {{12, 24}, {11, 23}, {6, 13}, {1, 3}, {0, 1}}},
  };
  for (const Case& c : cases) {
    ResetConsole();
    Show(80, c.height, RowNumber);
    for (const auto& [row, line] : c.rowOnLine) ExpectRowOnLine(row, line);
    EXPECT_EQ(Row(25), "") << c.height;
  }
}

TEST_F(DiskVideoTest, EmptyHeadersShowNothingAndTopDownOnesAreRefused) {
  for (const int height : {0, -5, std::numeric_limits<std::int32_t>::min()}) {
    ResetConsole();
    BmpSpec bmp = Picture8(4, 5, RowNumber);
    std::vector<std::uint8_t> bytes = MakeBmp(bmp);
    BmpHeaders headers = BmpSpecHeaders(bmp);
    headers.info.biHeight = height;
    const auto info = EncodeInfoHeader(headers.info);
    std::copy(info.begin(), info.end(), bytes.begin() + kFileHeaderSize);
    WriteFileBytes("ODD.BMP", bytes);
    if (height < 0) {
      EXPECT_THROW(ShowBmpFile("ODD.BMP"), OperationRefused) << height;
    } else {
      EXPECT_NO_THROW(ShowBmpFile("ODD.BMP")) << height;
    }
    EXPECT_EQ(ScreenText(ConsoleScreen()), "") << height;
  }
}

TEST_F(DiskVideoTest, TextColourIsWhiteAgainAfterTheSketch) {
  Show(80, 30, [](int, int) { return 255; });
  EXPECT_EQ(TextColour(), 15);
}

}  // namespace
