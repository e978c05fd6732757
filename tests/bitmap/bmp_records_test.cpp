/*
 * Checks how the BMP headers and palettes pass between memory and file bytes. The first tests fix
 * the exact byte layout, and the later ones write with it and read back through BinaryFile, the
 * shared InputHeaders and the shared FilePalette. Since those two records outlive a test, a test
 * that depends on their old content sets them itself first. Short reads surface as a ProgramExit
 * carrying code 100, which the tests catch. The last test covers the builder that supplies picture
 * files, because expected offsets and sizes elsewhere rest on its padding and row order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bitmap/bmp.h"
#include "platform/exit.h"
#include "tests/bitmap/direct_call.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/whole_program.h"

namespace {

// Every field distinct, with negative 32-bit values and 16-bit values above 0x7FFF, so that a
// swapped, truncated or sign-mangled field shows.
BmpHeaders DistinctHeaders() {
  BmpHeaders h;
  // 0x4D42 is stored low byte first, which gives the letters B and M at the start of the file.
  h.file = {0x4D42, -2, 0xBEEF, 0x8001, 0x01020304};
  h.info.biSize = 40;
  h.info.biWidth = -640;
  h.info.biHeight = 480;
  h.info.biPlanes = 0xFFFE;
  h.info.biBitCount = 8;
  h.info.biCompression = 0x7F000001;
  h.info.biSizeImage = -123456789;
  h.info.biXPelsPerMeter = 2835;
  h.info.biYPelsPerMeter = -1;
  h.info.biClrUsed = 16;
  h.info.biClrImportant = static_cast<std::int32_t>(0x80000000u);
  return h;
}

// Compares field by field, so a failure names the field that differs and in-memory padding between
// fields plays no part.
void ExpectSameHeaders(const BmpHeaders& a, const BmpHeaders& b) {
  EXPECT_EQ(a.file.bfType, b.file.bfType);
  EXPECT_EQ(a.file.bfSize, b.file.bfSize);
  EXPECT_EQ(a.file.bfReserved1, b.file.bfReserved1);
  EXPECT_EQ(a.file.bfReserved2, b.file.bfReserved2);
  EXPECT_EQ(a.file.bfOffBits, b.file.bfOffBits);
  EXPECT_EQ(a.info.biSize, b.info.biSize);
  EXPECT_EQ(a.info.biWidth, b.info.biWidth);
  EXPECT_EQ(a.info.biHeight, b.info.biHeight);
  EXPECT_EQ(a.info.biPlanes, b.info.biPlanes);
  EXPECT_EQ(a.info.biBitCount, b.info.biBitCount);
  EXPECT_EQ(a.info.biCompression, b.info.biCompression);
  EXPECT_EQ(a.info.biSizeImage, b.info.biSizeImage);
  EXPECT_EQ(a.info.biXPelsPerMeter, b.info.biXPelsPerMeter);
  EXPECT_EQ(a.info.biYPelsPerMeter, b.info.biYPelsPerMeter);
  EXPECT_EQ(a.info.biClrUsed, b.info.biClrUsed);
  EXPECT_EQ(a.info.biClrImportant, b.info.biClrImportant);
}

// Fixes the bytes themselves, which a round trip cannot do: an encoder and a decoder that share
// the same wrong order would still agree with each other.
TEST(BmpRecords, EncodeIsPackedLittleEndian) {
  const BmpHeaders h = DistinctHeaders();
  const auto file = EncodeFileHeader(h.file);
  // The 32-bit size follows the 16-bit type at byte 2 with no gap, so the header takes 2 + 4 + 2 +
  // 2 + 4 = 14 bytes. The size -2 becomes FE FF FF FF and 0xBEEF becomes EF BE.
  const std::array<std::uint8_t, kFileHeaderSize> expectedFile = {
      'B', 'M', 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0x01, 0x80, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(file, expectedFile);

  const auto info = EncodeInfoHeader(h.info);
  // Negative values are stored in two's complement: -640 is 0xFFFFFD80, hence 80 FD FF FF.
  const std::array<std::uint8_t, kInfoHeaderSize> expectedInfo = {
      40,   0,    0,    0,     // biSize
      0x80, 0xFD, 0xFF, 0xFF,  // biWidth -640
      0xE0, 0x01, 0,    0,     // biHeight 480
      0xFE, 0xFF,              // biPlanes
      8,    0,                 // biBitCount
      0x01, 0,    0,    0x7F,  // biCompression
      0xEB, 0x32, 0xA4, 0xF8,  // biSizeImage -123456789
      0x13, 0x0B, 0,    0,     // biXPelsPerMeter 2835
      0xFF, 0xFF, 0xFF, 0xFF,  // biYPelsPerMeter -1
      16,   0,    0,    0,     // biClrUsed
      0,    0,    0,    0x80,  // biClrImportant
  };
  EXPECT_EQ(info, expectedInfo);
}

TEST(BmpRecords, DecodeUndoesEncode) {
  const BmpHeaders h = DistinctHeaders();
  BmpHeaders back;
  back.file = DecodeFileHeader(EncodeFileHeader(h.file));
  back.info = DecodeInfoHeader(EncodeInfoHeader(h.info));
  ExpectSameHeaders(h, back);
}

TEST(BmpRecords, FileRoundTripFieldByField) {
  TempFolder folder;
  const BmpHeaders h = DistinctHeaders();
  Palette palette{};
  // The three colour bytes of an entry differ for every k, so swapping two channels would show in
  // any entry. The reserved byte is 0 because that is what WritePalette stores; another value
  // would not survive the round trip.
  for (int k = 0; k < 256; ++k) {
    palette.at(k) = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                     static_cast<std::uint8_t>(k ^ 0x55), 0};
  }
  {
    BinaryFile out;
    out.Create("REC.BMP");
    WriteHeaders(out, h);
    WritePalette(out, palette, 256);
    out.Close();
  }
  // 14 + 40 header bytes, then 256 entries of 4 bytes.
  EXPECT_EQ(ReadFileBytes("REC.BMP").size(), 54u + 1024u);

  BinaryFile in;
  in.OpenRead("REC.BMP");
  BmpHeaders back;
  ReadHeaders(in, back);
  // The palette read starts at the current position, so ReadHeaders has to leave the file exactly
  // behind both headers.
  EXPECT_EQ(in.Position(), kPaletteOffset);
  // Clears the shared palette, so that the final comparison can only succeed with entries that
  // came from the file.
  FilePalette = Palette{};
  ReadFilePalette(in, 256);
  EXPECT_TRUE(in.AtEnd());
  in.Close();
  ExpectSameHeaders(h, back);
  EXPECT_EQ(FilePalette, palette);
}

TEST(BmpRecords, PaletteBytesAreBlueGreenRedAndReservedIsWrittenAsZero) {
  TempFolder folder;
  Palette palette{};
  // The non-zero reserved bytes 99 and 7 must not reach the file.
  palette.at(0) = {1, 2, 3, 99};
  palette.at(1) = {4, 5, 6, 7};
  BinaryFile out;
  out.Create("PAL.BIN");
  WritePalette(out, palette, 2);
  out.Close();
  EXPECT_EQ(ReadFileBytes("PAL.BIN"), (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST(BmpRecords, ReadFilePaletteRefreshesOnlyTheEntriesRead) {
  TempFolder folder;
  // Holds 300 entries, more than the palette takes, so the request for 300 below is cut by the
  // palette size and not by the end of the file.
  WriteFileBytes("P.BIN", std::vector<std::uint8_t>(4 * 300, 0xAA));
  const RGBQUAD old{9, 9, 9, 9};
  FilePalette.fill(old);
  {
    BinaryFile in;
    in.OpenRead("P.BIN");
    ReadFilePalette(in, 16);
    // 16 entries of 4 bytes: the read takes no more from the file than it was asked for.
    EXPECT_EQ(in.Position(), 64);
  }
  EXPECT_EQ(FilePalette.at(15), (RGBQUAD{0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(FilePalette.at(16), old);

  // More than the palette holds: 256 entries are read, never beyond FilePalette.
  BinaryFile in;
  in.OpenRead("P.BIN");
  ReadFilePalette(in, 300);
  // 256 * 4 = 1024, although 300 entries were requested and the file holds 1200 bytes.
  EXPECT_EQ(in.Position(), 1024);
  EXPECT_EQ(FilePalette.at(255), (RGBQUAD{0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(BmpRecords, ShortHeaderOrPaletteIsReadError100) {
  TempFolder folder;
  // One byte less than the 54 that the two headers need.
  WriteFileBytes("SHORT.BMP", std::vector<std::uint8_t>(53, 0));
  BinaryFile in;
  in.OpenRead("SHORT.BMP");
  BmpHeaders h;
  try {
    ReadHeaders(in, h);
    FAIL() << "a 53-byte file has no whole headers";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 100);
  }

  // 255 palette entries and no rows: a 256-entry palette read is 4 bytes short.
  WriteBmp("NOPAL.BMP", Picture(4, 0, 8, 0, 255));
  in.OpenRead("NOPAL.BMP");
  ReadHeaders(in, h);
  try {
    ReadFilePalette(in, 256);
    FAIL() << "the palette runs past the end of the file";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 100);
  }
}

TEST(BmpRecords, PaletteEntryCountByBitCount) {
  // Up to 8 bits the expected count is 2 to the power of the bit count, so 0 bits gives one entry.
  // The larger depths listed have no palette and give 0, including 65535, where a plain shift
  // would be meaningless.
  const std::vector<std::pair<int, int>> cases = {{0, 1},  {1, 2},  {4, 16}, {8, 256}, {9, 0},
                                                  {16, 0}, {24, 0}, {32, 0}, {255, 0}, {65535, 0}};
  for (const auto& [bits, entries] : cases) {
    EXPECT_EQ(PaletteEntryCount(bits), entries) << bits << " bits";
  }
}

TEST(BmpRecords, StandardHeaderSetsItsFieldsAndKeepsTheSizes) {
  InputHeaders = DistinctHeaders();
  // DistinctHeaders already has 8 bits, so another depth is set here; otherwise the check for 8
  // below would pass without the function writing the field.
  InputHeaders.info.biBitCount = 4;
  SetStandardBmpHeader();
  const BITMAPFILEHEADER& f = InputHeaders.file;
  const BITMAPINFOHEADER& i = InputHeaders.info;
  EXPECT_EQ(f.bfType, 0x4D42);
  EXPECT_EQ(f.bfReserved1, 0);
  EXPECT_EQ(f.bfReserved2, 0);
  // Headers and a full palette come before the pixels: 14 + 40 + 1024 = 1078.
  EXPECT_EQ(f.bfOffBits, 1078);
  EXPECT_EQ(i.biSize, 40);
  EXPECT_EQ(i.biPlanes, 1);
  EXPECT_EQ(i.biBitCount, 8);
  EXPECT_EQ(i.biCompression, 0);
  EXPECT_EQ(i.biXPelsPerMeter, 0);
  EXPECT_EQ(i.biYPelsPerMeter, 0);
  EXPECT_EQ(i.biClrUsed, 256);
  EXPECT_EQ(i.biClrImportant, 0);
  // The caller's fields stay.
  EXPECT_EQ(f.bfSize, -2);
  EXPECT_EQ(i.biWidth, -640);
  EXPECT_EQ(i.biHeight, 480);
  EXPECT_EQ(i.biSizeImage, -123456789);
}

TEST(BmpBuilder, RowsArePaddedToFourBytesAndStoredBottomFirst) {
  BmpSpec bmp = Picture(5, 2, 8);
  // Rows are given top first. Five pixels of 8 bits take 5 bytes and are filled up to 8, so two
  // rows need 16 bytes, and the lower row comes first in the file.
  bmp.rows = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
  const std::vector<std::uint8_t> bytes = MakeBmp(bmp);
  ASSERT_EQ(bytes.size(), 54u + 1024u + 16u);
  const std::vector<std::uint8_t> data(bytes.begin() + 1078, bytes.end());
  EXPECT_EQ(data, (std::vector<std::uint8_t>{6, 7, 8, 9, 10, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));
  const BmpHeaders h = BmpSpecHeaders(bmp);
  EXPECT_EQ(h.file.bfOffBits, 1078);
  EXPECT_EQ(h.file.bfSize, 1078 + 16);
}

}  // namespace
