// A picture in memory gives the rows its BMP file gives, read in turn, as a pattern that starts
// again at its bottom, or anywhere: pixels and padding, and the positions the reads store.
#include "bitmap/row_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "bitmap/picture_writer.h"
#include "platform/files.h"
#include "tests/support/whole_program.h"

namespace {

TEST(RowSource, APictureInMemoryGivesTheRowsOfItsBmpFile) {
  TempFolder folder;
  for (const int width : {1, 2, 3, 4, 5, 7, 8, 101}) {
    SCOPED_TRACE(width);
    constexpr int kHeight = 5;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint8_t>(1 + x + 10 * y));
    }
    Palette palette{};
    palette.at(7) = RGBQUAD{1, 2, 3, 0};
    const MemoryPicture picture = MakeMemoryPicture(width, kHeight, pixels, palette);
    {
      // The file as the program writes such a picture: rows padded from a row of the picture
      // followed by zeros.
      PictureWriter writer;
      writer.Create("PIC.BMP", picture.headers, palette);
      for (int y = kHeight - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        row.resize(static_cast<std::size_t>(width) + 3, 0);
        writer.WriteRow(row, width);
      }
      writer.Finish();
    }
    BinaryFile file;
    file.OpenRead("PIC.BMP");
    BmpHeaders headers;
    ReadHeaders(file, headers);
    EXPECT_EQ(EncodeFileHeader(headers.file), EncodeFileHeader(picture.headers.file));
    EXPECT_EQ(EncodeInfoHeader(headers.info), EncodeInfoHeader(picture.headers.info));
    FileRows fromFile(file, headers);
    MemoryRows fromMemory(picture);

    fromFile.ReadPalette();
    const Palette filePalette = FilePalette;
    FilePalette = Palette{};
    fromMemory.ReadPalette();
    EXPECT_EQ(FilePalette, filePalette);

    const auto stored = static_cast<std::size_t>(PaddedRowBytes(width));
    fromFile.Rewind();
    fromMemory.Rewind();
    for (int b = 0; b < kHeight; ++b) {
      RowBuffer.fill(0xEE);
      fromFile.NextRow();
      const RowArray byFile = RowBuffer;
      RowBuffer.fill(0xEE);
      fromMemory.NextRow();
      EXPECT_EQ(RowBuffer, byFile) << "row " << b;

      RowArray anywhereByFile{};
      RowArray anywhereByMemory{};
      EXPECT_EQ(fromFile.RowInto(b, anywhereByFile), stored);
      EXPECT_EQ(fromMemory.RowInto(b, anywhereByMemory), stored);
      EXPECT_EQ(anywhereByMemory, anywhereByFile) << "row " << b;
    }
    // As patterns, both start again at the bottom row.
    fromFile.Rewind();
    fromMemory.Rewind();
    for (int turn = 0; turn < 2 * kHeight + 1; ++turn) {
      RowArray byFile{};
      RowArray byMemory{};
      EXPECT_EQ(fromFile.NextPatternRowInto(byFile), fromMemory.NextPatternRowInto(byMemory));
      EXPECT_EQ(byMemory, byFile) << "turn " << turn;
    }
    EXPECT_TRUE(fromMemory.RowsAnywhere());
  }
}

}  // namespace
