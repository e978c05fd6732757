/*
 * Checks which BMP headers are accepted for describing, displaying and hiding, and which complaint
 * comes first when several apply. Small builders change a picture's specification and turn it into
 * file bytes; the fixture writes these to disk and has ReadPictureHeaders read them into its
 * header records. Outcome turns success, a refusal or a program end into one string, so that whole
 * tables of cases can be compared as text. The records are kept from one reading to the next
 * within a test, which the test of refused pictures relies on.
 */
#include "bitmap/picture_headers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/row_reader.h"
#include "platform/exit.h"
#include "shell/refusal.h"
#include "tests/bitmap/direct_call.h"
#include "tests/support/bmp_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of the given size with no rows behind its palette: only its headers are read here.
BmpSpec Headers(int width, int bitCount = 8, int compression = 0, int paletteEntries = -1) {
  // The height is always 2, so a top-down variant is stored with a height of -2.
  BmpSpec bmp = Picture(width, 2, bitCount, compression, paletteEntries);
  bmp.useRawData = true;
  return bmp;
}

// Works on its own copy, so the builders can be nested, as in FileOf(TopDown(Headers(4))), without
// changing the specification passed in.
BmpSpec TopDown(BmpSpec bmp) {
  bmp.topDown = true;
  return bmp;
}

// Sets the size of the info header: 12 and 0 are refused for display and hiding, while 124 makes a
// longer header that the palette has to follow.
BmpSpec InfoHeaderOf(BmpSpec bmp, int size) {
  bmp.infoHeaderSize = size;
  return bmp;
}

Bytes FileOf(const BmpSpec& bmp) {
  return MakeBmp(bmp);
}

// A classic file whose biSize claims more than the file holds.
Bytes ClaimingInfoHeader(std::int32_t size) {
  Bytes bytes = MakeBmp(Headers(4));
  // biSize is the first field after the 14-byte file header and is stored low byte first: 5000 is
  // 0x1388, so bytes 14 to 17 become 88 13 00 00.
  for (int k = 0; k < 4; ++k) bytes[14 + k] = static_cast<std::uint8_t>((size >> (8 * k)) & 0xFF);
  return bytes;
}

// Meant for shortening, since a size beyond the end would append zeros. Cut to 20 bytes, a file
// keeps its 14-byte file header and 6 bytes of the info header.
Bytes CutTo(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

const std::string kRead = "read";

// How a reading ended: "read", a refusal's reason, or the run-time error that ended the program.
std::string Outcome(const std::function<void()>& read) {
  // The two exceptions are the two ways a reading can fail: a refusal carries a sentence for the
  // user, a program end just its code. Anything else passes through and fails the test.
  try {
    read();
  } catch (const OperationRefused& refusal) {
    return refusal.reason;
  } catch (const ProgramExit& exit) {
    return "run-time error " + std::to_string(exit.code);
  }
  return kRead;
}

// This and the next five functions hold the complete texts, so a change of wording in the program
// has to be repeated here.
std::string TopDownReason(const std::string& name) {
  return name + " is stored top-down: save it bottom-up (the usual BMP form) to use it";
}
std::string InfoHeaderReason(const std::string& name, int size) {
  return name + " has an info header of " + std::to_string(size) +
         " bytes: only Windows BMP files (info header of 40 bytes or more) can be used";
}
std::string CompressionReason(const std::string& name, int compression) {
  return "Unable to use this compressed file: " + name + " (compression " +
         std::to_string(compression) + "); uncompressed and RLE8 pictures can be used";
}
std::string BitsReason(const std::string& name, int bits) {
  return name + " has " + std::to_string(bits) +
         " bits per pixel: pictures of 1, 4 or 8 bits can be used";
}
std::string WiderReason(const std::string& name) {
  return name + " is wider than 4096 pixels";
}
// Used for widths below 1 when hiding. A width above 4096 gets the shorter text of WiderReason,
// both for display and for hiding.
std::string NarrowReason(const std::string& name, int width) {
  return name + " is " + std::to_string(width) +
         " pixels wide: pictures must be 1 to 4096 pixels wide";
}

class PictureHeadersTest : public DirectCallTest {
 protected:
  // Writes and opens the file anew on each call, so reading starts at byte 0. The record `headers`
  // is not cleared and still holds what an earlier call left in it.
  std::string Read(const Bytes& bytes, PictureUse use) {
    WriteBytes("PIC.BMP", bytes);
    BinaryFile file;
    file.OpenRead("PIC.BMP");
    return Outcome([&] { ReadPictureHeaders({file, "PIC.BMP", headers}, use); });
  }
  // The input comes first in the array and the pattern second. Each has its own name and record,
  // so a refusal tells which of the two it is about.
  std::string ReadTwo(const Bytes& input, const Bytes& pattern) {
    WriteBytes("PIC.BMP", input);
    WriteBytes("PT.BMP", pattern);
    BinaryFile inputFile;
    BinaryFile patternFile;
    inputFile.OpenRead("PIC.BMP");
    patternFile.OpenRead("PT.BMP");
    return Outcome([&] {
      ReadPictureHeaders(std::array{PictureSource{inputFile, "PIC.BMP", headers},
                                    PictureSource{patternFile, "PT.BMP", patternHeaders}},
                         PictureUse::Hide);
    });
  }

  BmpHeaders headers;
  BmpHeaders patternHeaders;
};

// One file and its expected outcome under each of the three uses.
struct UseCase {
  const char* what;
  Bytes file;
  std::string describe;
  std::string display;
  std::string hide;
};

// Each use refuses what it cannot take, and where a picture has several faults the one its
// order of checks meets first.
TEST_F(PictureHeadersTest, EachUseTakesItsOwnChecksInItsOwnOrder) {
  const std::string pic = "PIC.BMP";
  // Describing just needs both headers to be there. Display refuses a bad info header size, then
  // top-down rows, then reads the palette and lastly refuses a width above 4096. Hiding checks the
  // info header size, the row order, the compression, the bits and then the width at both ends. So
  // RLE4 at 4097 pixels is too wide for display, but wrongly compressed for hiding.
  const std::vector<UseCase> cases = {
      {"8 bits, 4 wide", FileOf(Headers(4)), kRead, kRead, kRead},
      {"1 wide", FileOf(Headers(1)), kRead, kRead, kRead},
      {"4096 wide", FileOf(Headers(kMaxWidth)), kRead, kRead, kRead},
      {"1 and 4 bits", FileOf(Headers(4, 4)), kRead, kRead, kRead},
      {"RLE8", FileOf(Headers(4, 8, 1)), kRead, kRead, kRead},
      {"stored top-down", FileOf(TopDown(Headers(4))), kRead, TopDownReason(pic),
       TopDownReason(pic)},
      {"OS/2 info header", FileOf(InfoHeaderOf(Headers(4), 12)), kRead, InfoHeaderReason(pic, 12),
       InfoHeaderReason(pic, 12)},
      {"no info header size", FileOf(InfoHeaderOf(Headers(4), 0)), kRead, InfoHeaderReason(pic, 0),
       InfoHeaderReason(pic, 0)},
      {"info header beyond the file", ClaimingInfoHeader(5000), kRead,
       pic + " has an info header of 5000 bytes, more than the file holds",
       pic + " has an info header of 5000 bytes, more than the file holds"},
      {"RLE4", FileOf(Headers(4, 4, 2)), kRead, kRead, CompressionReason(pic, 2)},
      {"bit fields", FileOf(Headers(4, 16, 3)), kRead, kRead, CompressionReason(pic, 3)},
      {"16 bits", FileOf(Headers(4, 16)), kRead, kRead, BitsReason(pic, 16)},
      {"2 bits", FileOf(Headers(4, 2)), kRead, kRead, BitsReason(pic, 2)},
      {"24 bits, RLE8", FileOf(Headers(4, 24, 1)), kRead, kRead, BitsReason(pic, 24)},
      {"4097 wide", FileOf(Headers(kMaxWidth + 1)), kRead, WiderReason(pic), WiderReason(pic)},
      {"widest width", FileOf(Headers(2147483647)), kRead, WiderReason(pic), WiderReason(pic)},
      {"0 wide", FileOf(Headers(0)), kRead, kRead, NarrowReason(pic, 0)},
      {"-5 wide", FileOf(Headers(-5)), kRead, kRead, NarrowReason(pic, -5)},
      // Two faults at once.
      {"top-down and 4097 wide", FileOf(TopDown(Headers(kMaxWidth + 1))), kRead, TopDownReason(pic),
       TopDownReason(pic)},
      {"RLE4 and 4097 wide", FileOf(Headers(kMaxWidth + 1, 4, 2)), kRead, WiderReason(pic),
       CompressionReason(pic, 2)},
      {"16 bits and 0 wide", FileOf(Headers(0, 16)), kRead, kRead, BitsReason(pic, 16)},
      // The display reads the palette before it judges the width.
      {"palette cut short, 4097 wide", FileOf(Headers(kMaxWidth + 1, 8, 0, 10)), kRead,
       "run-time error 100", WiderReason(pic)},
      {"no file header", Bytes(10, 0x42), "run-time error 100", "run-time error 100",
       "run-time error 100"},
      {"no info header", CutTo(FileOf(Headers(4)), 20), "run-time error 100", "run-time error 100",
       "run-time error 100"},
  };
  for (const UseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The same bytes are read three times, from a newly opened file each time, so no use depends
    // on where another stopped.
    EXPECT_EQ(Read(c.file, PictureUse::Describe), c.describe);
    EXPECT_EQ(Read(c.file, PictureUse::Display), c.display);
    EXPECT_EQ(Read(c.file, PictureUse::Hide), c.hide);
  }
}

// The hide's input and pattern are read stage by stage: a fault of the pattern at an earlier
// stage comes before one of the input at a later stage.
TEST_F(PictureHeadersTest, PicturesReadTogetherFailAtTheirEarliestStage) {
  const Bytes good = FileOf(Headers(4));
  const Bytes topDown = FileOf(TopDown(Headers(4)));
  const Bytes os2 = FileOf(InfoHeaderOf(Headers(4), 12));
  // Ten bytes are fewer than the 14 of a file header, so reading fails at the first stage of all.
  const Bytes cut = Bytes(10, 0x42);
  struct Case {
    const char* what;
    Bytes input;
    Bytes pattern;
    std::string outcome;
  };
  // In the second case the row order of the input would be judged after the info header sizes of
  // both files, so the pattern is named. Where both fail at the same stage, as when both are
  // top-down, the input is named.
  const std::vector<Case> cases = {
      {"both usable", good, good, kRead},
      {"input top-down, pattern's info header OS/2", topDown, os2, InfoHeaderReason("PT.BMP", 12)},
      {"input's info header OS/2, pattern without a file header", os2, cut, "run-time error 100"},
      {"both top-down", topDown, topDown, TopDownReason("PIC.BMP")},
      {"pattern top-down", good, topDown, TopDownReason("PT.BMP")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadTwo(c.input, c.pattern), c.outcome);
  }
}

// The record is the program's current picture: what was read of a refused picture stays in it.
TEST_F(PictureHeadersTest, WhatWasReadStaysInTheRecordWhenThePictureIsRefused) {
  // A marker that no file here contains: if it is still there after the reading, the info header
  // was not stored.
  headers.info.biWidth = 77;
  EXPECT_EQ(Read(FileOf(InfoHeaderOf(Headers(4), 12)), PictureUse::Display),
            InfoHeaderReason("PIC.BMP", 12));
  EXPECT_EQ(headers.file.bfType, kBmpType) << "the file header is read";
  EXPECT_EQ(headers.info.biWidth, 77) << "the info header is not";

  // The row order is judged from the info header, so by the time of this refusal the record
  // already has that header, with its width of 4 and its negative height.
  EXPECT_EQ(Read(FileOf(TopDown(Headers(4))), PictureUse::Hide), TopDownReason("PIC.BMP"));
  EXPECT_EQ(headers.info.biWidth, 4);
  EXPECT_EQ(headers.info.biHeight, -2);
}

TEST_F(PictureHeadersTest, TheDisplaysPaletteIsReadFromBehindTheInfoHeader) {
  // A 124-byte info header puts the palette at byte 138 instead of 54. A reader that assumed 40
  // bytes would take header bytes for colours.
  BmpSpec bmp = InfoHeaderOf(Headers(4, 4), 124);
  for (int k = 0; k < 16; ++k)
    bmp.palette.push_back(RGBQUAD{static_cast<std::uint8_t>(k), 1, 2, 0});
  // A 4-bit picture has 16 palette entries, so entry 16 must keep this marker.
  FilePalette.fill(RGBQUAD{9, 9, 9, 9});
  WriteBmp("PIC.BMP", bmp);
  BinaryFile file;
  file.OpenRead("PIC.BMP");
  const BmpHeaders read = ReadPictureHeaders({file, "PIC.BMP", headers}, PictureUse::Display);
  EXPECT_EQ(read.info.biSize, 124);
  EXPECT_EQ(read.info.biBitCount, 4);
  EXPECT_EQ(FilePalette.at(15), (RGBQUAD{15, 1, 2, 0}));
  EXPECT_EQ(FilePalette.at(16), (RGBQUAD{9, 9, 9, 9}));
  // 14 + 124 + 64 = 202: the file is left just behind the palette.
  EXPECT_EQ(file.Position(), 14 + 124 + 16 * 4);
}

}  // namespace
