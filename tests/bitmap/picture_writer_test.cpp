// Picture files as the writers leave them: finished, ended early, and on a disk that fills up.
#include "bitmap/picture_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <vector>

#include "platform/exit.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/whole_program.h"

namespace {

constexpr int kWidth = 5;  // rows take 8 bytes: 3 of padding
constexpr int kHeight = 4;

BmpHeaders Headers() {
  BmpHeaders h;
  // Sizes as an input may bring them (pixels without padding, an RLE8 file's compressed bytes):
  // the writer states the file's own.
  h.file = {kBmpType, kStandardRowsOffset + kWidth * kHeight, 0, 0, kStandardRowsOffset};
  // A wider header's size is not what the file gets: only 40 bytes are written.
  h.info = {124, kWidth, kHeight, 1, 8, kBiRgb, 17, 0, 0, 0, 0};
  return h;
}

Palette Filled(std::uint8_t base) {
  Palette p{};
  for (int k = 0; k < 256; ++k) {
    p.at(k) = RGBQUAD{static_cast<std::uint8_t>(base + k), 1, 2, 0};
  }
  return p;
}

std::vector<std::uint8_t> RowOf(int b) {
  std::vector<std::uint8_t> row(8, 0);
  for (int x = 0; x < kWidth; ++x) row[x] = static_cast<std::uint8_t>(10 * b + x);
  return row;
}

struct Written {
  BmpHeaders headers;
  std::vector<std::uint8_t> bytes;
  explicit Written(const char* name) : bytes(ReadFileBytes(name)) {
    headers = DecodeHeaders(bytes);
  }
  std::uint8_t PaletteBlue(int k) const { return bytes.at(kPaletteOffset + 4 * k); }
  std::vector<std::uint8_t> Stored(int b) const {
    const auto at = bytes.begin() + kStandardRowsOffset + 8 * b;
    return {at, at + 8};
  }
};

TEST(PictureWriter, AFinishedFileHasItsHeadersTheRowsPaddedFromTheirStartAndThePaletteLast) {
  TempFolder folder;
  Palette palette = Filled(0);
  {
    PictureWriter writer;
    writer.Create("OUT.BMP", Headers(), palette);
    for (int b = 0; b < kHeight; ++b) writer.WriteRow(RowOf(b), kWidth);
    palette = Filled(100);  // the colours chosen while the palette keys ran
    writer.Finish();
  }
  const Written out("OUT.BMP");
  BmpHeaders want = Headers();
  want.info.biSize = 40;
  want.info.biSizeImage = 8 * kHeight;
  want.file.bfSize = kStandardRowsOffset + 8 * kHeight;
  EXPECT_EQ(EncodeFileHeader(out.headers.file), EncodeFileHeader(want.file));
  EXPECT_EQ(EncodeInfoHeader(out.headers.info), EncodeInfoHeader(want.info));
  EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(kStandardRowsOffset + 8 * kHeight));
  for (int k = 0; k < 256; ++k) EXPECT_EQ(out.PaletteBlue(k), static_cast<std::uint8_t>(100 + k));
  EXPECT_EQ(out.Stored(1), (std::vector<std::uint8_t>{10, 11, 12, 13, 14, 10, 11, 12}));
}

// Whatever ends the run, the file describes the rows it holds and has the palette in use then.
TEST(PictureWriter, AFileEndedEarlyDescribesItsRowsWithThePaletteInUse) {
  struct Case {
    const char* what;
    int rows;
    bool switched;  // the palette keys had begun
  };
  const Case cases[] = {{"before any row", 0, false},
                        {"after two rows", 2, false},
                        {"at the palette keys", kHeight, true}};
  for (const Case& c : cases) {
    TempFolder folder;
    WriteFileBytes("OUT.BMP", std::vector<std::uint8_t>(5000, 0xEE));  // an older, longer picture
    const Palette grey = Filled(0);
    Palette chosen = Filled(50);
    try {
      PictureWriter writer;
      writer.Create("OUT.BMP", Headers(), grey);
      for (int b = 0; b < c.rows; ++b) writer.WriteRow(RowOf(b), kWidth);
      if (c.switched) {
        writer.UsePalette(chosen);
        chosen.at(0).rgbBlue = 77;
      }
      EndProgram(255);  // as Ctrl-Break or a signal ends it
    } catch (const ProgramExit&) {
    }
    const Written out("OUT.BMP");
    EXPECT_EQ(out.headers.info.biHeight, c.rows) << c.what;
    EXPECT_EQ(out.headers.info.biSizeImage, 8 * c.rows) << c.what;
    EXPECT_EQ(out.headers.file.bfSize, kStandardRowsOffset + 8 * c.rows) << c.what;
    EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(kStandardRowsOffset + 8 * c.rows));
    EXPECT_EQ(out.PaletteBlue(0), c.switched ? 77 : 0) << c.what;
    EXPECT_EQ(out.PaletteBlue(9), c.switched ? 59 : 9) << c.what;
  }
}

// A file size limit stands in for a full disk: the disk takes two rows and a part of the third.
TEST(PictureWriter, ADiskThatFillsUpLeavesThePictureOfTheWholeRowsItTook) {
  TempFolder folder;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = kStandardRowsOffset + 8 * 2 + 5;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  ProgramExit ending{-1, ""};
  const Palette grey = Filled(0);
  try {
    PictureWriter writer;
    writer.Create("OUT.BMP", Headers(), grey);
    for (int b = 0; b < kHeight; ++b) writer.WriteRow(RowOf(b), kWidth);
    writer.Finish();
  } catch (const ProgramExit& exit) {
    ending = exit;
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(ending.code, kDosWriteError);
  EXPECT_EQ(ending.message, "Runtime error 101: cannot write OUT.BMP");
  const Written out("OUT.BMP");
  EXPECT_EQ(out.headers.info.biHeight, 2);
  EXPECT_EQ(out.headers.info.biSizeImage, 8 * 2);
  EXPECT_EQ(out.headers.file.bfSize, kStandardRowsOffset + 8 * 2);
  // The part of the third row that the disk took is cut: the file is as long as it says.
  EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(kStandardRowsOffset + 8 * 2));
  EXPECT_EQ(out.Stored(1), (std::vector<std::uint8_t>{10, 11, 12, 13, 14, 10, 11, 12}));
}

}  // namespace
