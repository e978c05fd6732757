// Pictures told apart by their first bytes, and the true-colour BMP reader on the forms PIL does
// not write: channel masks, padding, a 32-bit pixel's unused byte, and headers that lie.
#include "bitmap/picture_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "shell/refusal.h"
#include "tests/support/whole_program.h"

namespace {

// Takes every character of the view, including NULs.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(PictureSignatureTest, SaysWhatAFileOfNoPictureIs) {
  // The sentence used alone where nothing more is known about the file; the other refusals add
  // what it seems to be.
  const std::string none = "F is not a picture this program reads (PNG, BMP, JPEG or WebP)";
  // A start with a NUL that matters is built with its length, because a string made from a plain
  // literal ends at the first NUL. RIFF alone does not decide: the four letters after the size do,
  // so WEBP passes and WAVE is refused.
  const struct {
    std::string start;
    std::string reason;
  } cases[] = {
      {std::string("\x89PNG\r\n\x1A\n", 8), ""},
      {"BM", ""},
      {"\xFF\xD8\xFF\xE0", ""},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), ""},
      {"", none + ": it is empty"},
      {"GIF87a\x01\0", none + ": it is a GIF picture"},
      {"GIF89a\x01\0", none + ": it is a GIF picture"},
      {std::string("II*\0", 4), none + ": it is a TIFF picture"},
      {std::string("MM\0*", 4), none + ": it is a TIFF picture"},
      {"%PDF-1.7\n", none + ": it is a PDF document"},
      // Line ends changed by a transfer as text, and one byte changed.
      {std::string("\x89PNG\n\x1A\n\0\0\0", 11), none + ": its PNG signature is damaged"},
      {std::string("\x89PNG\r\n\x1A\x0B\0", 9), none + ": its PNG signature is damaged"},
      {"depth 30\r\n\tnear\n", none + ": it is a text file"},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), none},
      {std::string("\0\1\2\3", 4), none},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> start = Bytes(c.start);
    EXPECT_EQ(NotAPictureReason("F", start), c.reason) << c.start;
  }
}

// A 24- or 32-bit BMP of 3 x 2 pixels, rows padded to 4 bytes; pixel (x, y) is red 10x + y,
// green 100 + y, blue 200 + x; the unused byte of a 32-bit pixel is 99.
std::vector<std::uint8_t> TrueColourBmp(int bits, bool topDown, std::int32_t compression,
                                        std::vector<std::uint32_t> masks = {}) {
  const int width = 3, height = 2, step = bits / 8;
  // Rounds a row up to a multiple of 4: 9 bytes at 24 bits become 12, and 12 bytes at 32 bits stay
  // 12.
  const int stride = (width * step + 3) / 4 * 4;
  // The masks stand between the info header and the rows, so three of them move the rows from byte
  // 54 to byte 66.
  const int offset = kFileHeaderSize + kInfoHeaderSize + 4 * static_cast<int>(masks.size());
  BITMAPFILEHEADER file;
  file.bfType = kBmpType;
  file.bfSize = offset + stride * height;
  file.bfOffBits = offset;
  BITMAPINFOHEADER info;
  info.biSize = kInfoHeaderSize;
  info.biWidth = width;
  // A negative height marks rows stored from the top.
  info.biHeight = topDown ? -height : height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<std::uint16_t>(bits);
  info.biCompression = compression;
  const auto fileBytes = EncodeFileHeader(file);
  const auto infoBytes = EncodeInfoHeader(info);
  std::vector<std::uint8_t> bytes(fileBytes.begin(), fileBytes.end());
  bytes.insert(bytes.end(), infoBytes.begin(), infoBytes.end());
  for (const std::uint32_t mask : masks) {
    // Low byte first, like the other numbers of a BMP: 0x00FF0000 is stored as 00 00 FF 00.
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(mask >> (8 * k)));
  }
  for (int stored = 0; stored < height; ++stored) {
    // Bottom-up, the first stored row is y = 1 and the second y = 0.
    const int y = topDown ? stored : height - 1 - stored;
    for (int x = 0; x < width; ++x) {
      // A pixel is stored as blue, green, red, the reverse of the order in which the reader hands
      // it out.
      bytes.push_back(static_cast<std::uint8_t>(200 + x));
      bytes.push_back(static_cast<std::uint8_t>(100 + y));
      bytes.push_back(static_cast<std::uint8_t>(10 * x + y));
      if (step == 4) bytes.push_back(99);
    }
    // Padding is 0xEE instead of 0, so padding taken for pixels would show up as 238.
    bytes.resize(bytes.size() + static_cast<std::size_t>(stride - width * step), 0xEE);
  }
  return bytes;
}

// Only opens the picture and asks for no row, so a reason has to be found on opening, even for a
// file that is cut short. An empty string means that it was opened.
std::string RefusalOf(const std::string& name) {
  try {
    OpenPictureRows(name, 4096);
  } catch (const OperationRefused& refusal) {
    return refusal.reason;
  }
  return "";
}

TEST(TrueColourBmpTest, GivesRgbRowsFromTheTopOfEveryForm) {
  TempFolder folder;
  // Each form describes the same picture, so one set of expected values serves all four.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"bottom-up 24", TrueColourBmp(24, false, kBiRgb)},
      {"top-down 24", TrueColourBmp(24, true, kBiRgb)},
      {"bottom-up 32", TrueColourBmp(32, false, kBiRgb)},
      {"32 with masks", TrueColourBmp(32, true, 3, {0x00FF0000, 0x0000FF00, 0x000000FF})},
  };
  for (const auto& c : cases) {
    WriteFileBytes("t.bmp", c.bytes);
    ASSERT_TRUE(IsTrueColourBmp("t.bmp")) << c.name;
    const auto rows = OpenPictureRows("t.bmp", 4096);
    ASSERT_EQ(rows->Header().width, 3) << c.name;
    ASSERT_EQ(rows->Header().height, 2) << c.name;
    EXPECT_EQ(rows->Header().colourType, kPngRgb) << c.name;
    // Three pixels of three samples. The samples are 16 bits wide but 8-bit values are not scaled
    // up: red of pixel (2, 1) is 21.
    std::vector<std::uint16_t> row(9);
    for (int y = 0; y < 2; ++y) {
      ASSERT_TRUE(rows->NextRow(row)) << c.name;
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(row[3 * x], 10 * x + y) << c.name;
        EXPECT_EQ(row[3 * x + 1], 100 + y) << c.name;
        EXPECT_EQ(row[3 * x + 2], 200 + x) << c.name;
      }
    }
    // After the two rows of the header the reader reports the end, whichever way they were stored.
    EXPECT_FALSE(rows->NextRow(row)) << c.name;
  }
}

TEST(TrueColourBmpTest, RefusesWhatItCannotReadNamingWhy) {
  TempFolder folder;
  const std::string refused = "t.bmp is no 24- or 32-bit BMP picture that can be read (";
  // Its headers go on stating the full size, so the shortage can be found just by comparing them
  // with the real length of the file.
  std::vector<std::uint8_t> cut = TrueColourBmp(24, false, kBiRgb);
  cut.resize(cut.size() - 4);  // the last row's padding and a byte of its pixels
  std::vector<std::uint8_t> wide = TrueColourBmp(24, false, kBiRgb);
  // The file is also far too short for rows of 4097 pixels, yet the reason given is the width: it
  // is judged before the length.
  wide[18] = 0x01;  // the width, little-endian at 18: 0x1001, 4097 pixels
  wide[19] = 0x10;
  // The first case swaps the red and blue masks of the form that the test above accepts, so the
  // position of each mask counts, not just its 8 bits.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"other masks", TrueColourBmp(32, false, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}),
       refused + "its channel masks are not 8 bits each of red, green and blue)"},
      {"compressed", TrueColourBmp(24, false, kBiRle8), refused + "its pixels are compressed)"},
      {"cut short", cut, refused + "it holds fewer bytes than its rows need)"},
      {"too wide", wide, "t.bmp is 4097 pixels wide: pictures must be 1 to 4096 pixels wide"},
  };
  for (const auto& c : cases) {
    // The same file name is reused for each case, which lets every expected text begin with t.bmp.
    WriteFileBytes("t.bmp", c.bytes);
    EXPECT_EQ(RefusalOf("t.bmp"), c.reason) << c.name;
  }
}

}  // namespace
