// A picture's rows taken into a PNG: the rows as they came, bottom row first, the right way up,
// with the palette in use when the picture is finished; a picture never finished writes nothing.
#include "bitmap/png_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bitmap/png_file.h"
#include "tests/support/whole_program.h"

namespace {

BmpHeaders HeadersOfSize(int width, int height) {
  BmpHeaders headers;
  headers.file.bfType = kBmpType;
  headers.file.bfOffBits = kStandardRowsOffset;
  headers.info = {124, width, height, 1, 8, kBiRgb, 0, 0, 0, 0, 0};
  return headers;
}

TEST(PngRowSink, RowsComeOutTheRightWayUpInTheColoursInUseAtTheEnd) {
  TempFolder folder;
  constexpr int kWidth = 5;  // a width whose BMP rows have padding
  Palette grey{};
  Palette chosen{};
  for (int k = 0; k < 256; ++k) chosen.at(k) = RGBQUAD{1, 2, static_cast<std::uint8_t>(k), 0};
  {
    PngRowSink sink;
    sink.Create("out.png", HeadersOfSize(kWidth, 3), grey);
    EXPECT_EQ(sink.Headers().info.biSize, 40);
    EXPECT_EQ(sink.Headers().info.biSizeImage, 8 * 3);
    EXPECT_EQ(sink.Headers().file.bfSize, kStandardRowsOffset + 8 * 3);
    for (int b = 0; b < 3; ++b) {
      // Rows hold more than their pixels (the padding a BMP takes): only the pixels count.
      const std::vector<std::uint8_t> row = {std::uint8_t(10 * b),
                                             std::uint8_t(10 * b + 1),
                                             std::uint8_t(10 * b + 2),
                                             std::uint8_t(10 * b + 3),
                                             std::uint8_t(10 * b + 4),
                                             99,
                                             99,
                                             99};
      sink.WriteRow(row, kWidth);
    }
    sink.UsePalette(chosen);
    sink.Finish();
  }
  const PngPicture png = ReadPngFile("out.png");
  ASSERT_EQ(png.width, kWidth);
  ASSERT_EQ(png.height, 3);
  EXPECT_EQ(png.colourType, kPngPalette);
  EXPECT_EQ(png.paletteEntries, 256);
  EXPECT_EQ(png.palette.at(200).rgbRed, 200);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(png.Sample(x, y, 0), 10 * (2 - y) + x) << x << ", " << y;
    }
  }
}

TEST(PngRowSink, APictureNeverFinishedWritesNothing) {
  TempFolder folder;
  const Palette palette{};
  {
    PngRowSink sink;
    sink.Create("out.png", HeadersOfSize(4, 2), palette);
    sink.WriteRow(std::vector<std::uint8_t>(4, 1), 4);
  }
  EXPECT_FALSE(std::filesystem::exists("out.png"));
}

}  // namespace
