/*
 * Builds small bitmap files on disk, opens them at their first row and checks what ReadRow
 * consumes and what it leaves in RowBuffer. The fixture fills the buffer with a marker byte before
 * each test, so an entry that still holds the marker was not stored. Consumption is the change in
 * file position, which shows whether the next row would start in the right place. Uncompressed
 * rows come first, then run-length rows, then compressions that are refused. RowBuffer and RlePair
 * keep their contents from one read to the next, so the order of reads matters and some tests
 * refill the buffer in between.
 */
#include "bitmap/row_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "tests/bitmap/direct_call.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/whole_program.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel data in these tests avoids this value, so finding it in RowBuffer means that the entry was
// left alone.
constexpr std::uint8_t kUntouched = 0xCC;

class RowReaderTest : public DirectCallTest {
 protected:
  // Runs for each test, because GoogleTest builds a new fixture object every time; pixels from an
  // earlier test cannot pass for stored ones.
  RowReaderTest() { RowBuffer.fill(kUntouched); }

  // Writes the picture and opens it at its first row.
  void Open(const BmpSpec& bmp, const std::string& name = "PIC.BMP") {
    WriteBmp(name, bmp);
    file.OpenRead(name);
    ReadHeaders(file, headers);
    // ReadRow starts at the current position, so the file must stand at bfOffBits before the first
    // read.
    file.Seek(headers.file.bfOffBits);
  }
  // The height is given as 1 whatever the data holds. Tests still read several rows from it, since
  // ReadRow is called once per row and is handed the data as it lies.
  void OpenRaw(int width, int bitCount, int compression, const Bytes& data) {
    BmpSpec bmp = Picture(width, 1, bitCount, compression);
    bmp.rawData = data;
    bmp.useRawData = true;
    Open(bmp);
  }
  // Reads one row; returns the bytes it consumed.
  std::int64_t Read() {
    // A difference of positions also counts bytes that were read and dropped, such as padding or
    // pixels beyond the buffer.
    const std::int64_t before = file.Position();
    ReadRow(file, headers.info);
    return file.Position() - before;
  }
  Bytes Buffer(int from, int count) const {
    return Bytes(RowBuffer.begin() + from, RowBuffer.begin() + from + count);
  }
  // How a read that must end the program ends it.
  ProgramExit EndOfRead() {
    try {
      ReadRow(file, headers.info);
    } catch (const ProgramExit& exit) {
      return exit;
    }
    // ADD_FAILURE records the failure but does not leave the function, so a value must still be
    // returned; -1 matches none of the codes expected here.
    ADD_FAILURE() << "the read ended normally";
    return ProgramExit{-1, {}};
  }
  int ExitCodeOfRead() { return EndOfRead().code; }

  BinaryFile file;
  BmpHeaders headers;
};

// --- Uncompressed rows ---------------------------------------------------------------------

TEST_F(RowReaderTest, EightBitRowKeepsItsPaddingBehindTheLastPixel) {
  // 101 pixels of one byte are padded to a multiple of four, 104. The three padding bytes have
  // values of their own, to show that they are stored too, while entry 104 keeps the marker.
  Bytes row(104);
  for (int x = 0; x < 101; ++x) row[x] = static_cast<std::uint8_t>(x + 1);
  row[101] = 0xE1, row[102] = 0xE2, row[103] = 0xE3;
  Bytes data = row;
  data.insert(data.end(), 104, 0x42);
  OpenRaw(101, 8, 0, data);

  EXPECT_EQ(Read(), 104);
  EXPECT_EQ(Buffer(0, 104), row);
  EXPECT_EQ(RowBuffer[104], kUntouched);
  EXPECT_EQ(Read(), 104);
  EXPECT_EQ(Buffer(0, 104), Bytes(104, 0x42));
}

// Five pixels need 20 bits, so three bytes are unpacked into six entries and the sixth is the
// unused low nibble of 0x56. The fourth byte, 0x78, is padding: consumed but not unpacked.
TEST_F(RowReaderTest, FourBitRowUnpacksHighNibbleFirstToWholeBytes) {
  OpenRaw(5, 4, 0, {0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(Read(), 4);
  EXPECT_EQ(Buffer(0, 7), (Bytes{1, 2, 3, 4, 5, 6, kUntouched}));
}

// Ten pixels lie in two bytes, which unpack to 16 entries; the two 0xFF bytes fill the row up to
// four and are skipped.
TEST_F(RowReaderTest, OneBitRowUnpacksMostSignificantBitFirstToWholeBytes) {
  OpenRaw(10, 1, 0, {0b10110010, 0b01000001, 0xFF, 0xFF});
  EXPECT_EQ(Read(), 4);
  EXPECT_EQ(Buffer(0, 17), (Bytes{1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, kUntouched}));
}

TEST_F(RowReaderTest, PackedRowsReadBackAsBuiltForEveryDepthAndManyWidths) {
  for (const int bits : {1, 4, 8}) {
    for (const int width : {1, 2, 3, 7, 8, 9, 31, 32, 33, 100}) {
      BmpSpec bmp = Picture(width, 3, bits);
      const int values = 1 << bits;
      for (int y = 0; y < 3; ++y) {
        Bytes row(width);
        // The values run through the range of the depth and shift by one with each row, so a row
        // read out of order would differ.
        for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>((x * 7 + y) % values);
        bmp.rows.push_back(row);
      }
      Open(bmp, "D" + std::to_string(bits) + "W" + std::to_string(width) + ".BMP");
      for (int y = 2; y >= 0; --y) {  // bottom row first
        Read();
        EXPECT_EQ(Buffer(0, width), bmp.rows[y])
            << bits << " bits, width " << width << ", row " << y;
      }
      // Holds if each of the three reads also consumed its row's padding: at 1 bit, width 33 takes
      // five bytes of pixels but eight in the file.
      EXPECT_TRUE(file.AtEnd());
      file.Close();
    }
  }
}

// The buffer is not refilled between the cases, because none of them may store anything.
TEST_F(RowReaderTest, OtherBitCountsReadNothingAndKeepTheBuffer) {
  for (const int bits : {0, 2, 16, 24, 32}) {
    OpenRaw(4, bits, 0, Bytes(16, 0x11));
    EXPECT_EQ(Read(), 0) << bits << " bits";
    EXPECT_EQ(Buffer(0, 4), Bytes(4, kUntouched));
    file.Close();
  }
}

TEST_F(RowReaderTest, ZeroOrNegativeWidthReadsNothing) {
  for (const int width : {0, -1, -8, -100000}) {
    OpenRaw(width, 8, 0, Bytes(16, 0x11));
    EXPECT_EQ(Read(), 0) << width;
    EXPECT_EQ(RowBuffer[0], kUntouched);
    file.Close();
  }
}

TEST_F(RowReaderTest, RowsWiderThanTheBufferKeepWhatFitsAndStayInStep) {
  struct Case {
    int bits;
    int width;
    int rowBytes;
    std::uint8_t lastPixelOfSecondRow;  // what a byte 0xFF unpacks to
  };
  for (const Case c : {Case{8, 5000, 5000, 0xFF}, Case{8, 4097, 4100, 0xFF},
                       Case{4, 9000, 4500, 15}, Case{1, 40000, 5000, 1}}) {
    // A first row of zeros and a second of ones make the last buffer entry change between the
    // reads, so each read is seen to fill the buffer to its end.
    Bytes data(c.rowBytes, 0x00);
    data.insert(data.end(), c.rowBytes, 0xFF);
    OpenRaw(c.width, c.bits, 0, data);
    EXPECT_EQ(Read(), c.rowBytes) << c.bits << " bits, width " << c.width;
    EXPECT_EQ(RowBuffer[kRowBufferSize - 1], 0);
    EXPECT_EQ(Read(), c.rowBytes);
    EXPECT_EQ(RowBuffer[kRowBufferSize - 1], c.lastPixelOfSecondRow);
    EXPECT_TRUE(file.AtEnd());
    file.Close();
  }
}

// Threads that make rows side by side read each row where it lies: the same positions and values
// as the row read in turn, rows too wide to keep and a file cut short included.
TEST_F(RowReaderTest, ARowReadWhereItLiesIsTheRowReadInTurn) {
  struct Case {
    int bits;
    int width;
    int rows;
    // With 10 bytes cut from three rows of 64, rows 0 and 1 are whole and the last has 54 bytes
    // left, so both ways of reading must fail on it with the same code.
    std::size_t cut;  // bytes cut off the file's end: the last row cannot be read
  };
  for (const Case c : {Case{8, 101, 3, 0}, Case{4, 33, 3, 0}, Case{1, 45, 3, 0},
                       Case{8, 5000, 2, 0}, Case{1, 40000, 2, 0}, Case{8, 64, 3, 10}}) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, width " + std::to_string(c.width));
    BmpSpec bmp = Picture(c.width, c.rows, c.bits);
    for (int y = 0; y < c.rows; ++y) {
      Bytes row(static_cast<std::size_t>(c.width));
      for (int x = 0; x < c.width; ++x)
        row[x] = static_cast<std::uint8_t>((x * 5 + y * 3) % (1 << c.bits));
      bmp.rows.push_back(row);
    }
    WriteBmp("AT.BMP", bmp);
    Bytes bytes = ReadFileBytes("AT.BMP");
    bytes.resize(bytes.size() - c.cut);
    WriteFileBytes("AT.BMP", bytes);
    file.OpenRead("AT.BMP");
    ReadHeaders(file, headers);
    file.Seek(headers.file.bfOffBits);
    BinaryFile other;
    other.OpenRead("AT.BMP");
    const std::int64_t rowBytes = UncompressedRowBytes(headers.info);
    for (int k = 0; k < c.rows; ++k) {
      std::array<std::uint8_t, kRowBufferSize> inTurn;
      std::array<std::uint8_t, kRowBufferSize> where;
      // Both arrays start out equal, so comparing them whole also shows that the same entries were
      // left unstored.
      inTurn.fill(kUntouched);
      where.fill(kUntouched);
      const std::int64_t offset = headers.file.bfOffBits + k * rowBytes;
      int inTurnCode = 0;
      int whereCode = 0;
      std::size_t inTurnStored = 0;
      std::size_t whereStored = 0;
      try {
        inTurnStored = ReadUncompressedRowInto(file, headers.info, inTurn);
      } catch (const ProgramExit& exit) {
        inTurnCode = exit.code;
      }
      try {
        whereStored = ReadUncompressedRowAt(other, offset, headers.info, where);
      } catch (const ProgramExit& exit) {
        whereCode = exit.code;
      }
      EXPECT_EQ(whereCode, inTurnCode) << "row " << k;
      EXPECT_EQ(whereStored, inTurnStored) << "row " << k;
      // After a failed read the buffers are not compared; the codes and the stored counts, still 0
      // on both sides, already have been.
      if (inTurnCode != 0) break;
      EXPECT_EQ(where, inTurn) << "row " << k;
    }
    // Reading at an offset leaves the file's own position where it was, which is what lets it work
    // without a seek.
    EXPECT_EQ(other.Position(), 0);
    file.Close();
    other.Close();
  }
}

TEST_F(RowReaderTest, TruncatedUncompressedRowIsReadError100) {
  OpenRaw(8, 8, 0, {1, 2, 3, 4, 5});
  EXPECT_EQ(ExitCodeOfRead(), 100);
}

// --- Run-length rows -----------------------------------------------------------------------

TEST_F(RowReaderTest, RunsEndedByEndOfLineMakeOneRowPerCall) {
  OpenRaw(4, 8, 1, {3, 7, 1, 9, 0, 0, /* next row */ 2, 5, 2, 6, 0, 0});
  EXPECT_EQ(Read(), 6);
  EXPECT_EQ(Buffer(0, 5), (Bytes{7, 7, 7, 9, kUntouched}));
  EXPECT_EQ(Read(), 6);
  EXPECT_EQ(Buffer(0, 4), (Bytes{5, 5, 6, 6}));
}

// An absolute run of 3 takes two code bytes, three pixels and one padding byte, so with the end of
// line the row consumes 8. A run of 4 needs no padding and comes to 8 as well. The trailing pair
// 1, 99 must stay unread.
TEST_F(RowReaderTest, AbsoluteRunsOccupyAnEvenNumberOfBytes) {
  struct Case {
    Bytes data;
    int consumed;
    Bytes stored;
  };
  const std::vector<Case> cases = {
      {{0, 3, 11, 12, 13, 0xEE, 0, 0, 1, 99}, 8, {11, 12, 13, kUntouched}},
      {{0, 4, 11, 12, 13, 14, 0, 0, 1, 99}, 8, {11, 12, 13, 14}},
      {{2, 8, 0, 3, 11, 12, 13, 0xEE, 1, 4, 0, 0, 1, 99}, 12, {8, 8, 11, 12, 13, 4}},
  };
  for (const Case& c : cases) {
    // Needed for each case, since the buffer keeps the previous case's pixels and the marker is
    // expected after the third.
    RowBuffer.fill(kUntouched);
    OpenRaw(8, 8, 1, c.data);
    EXPECT_EQ(Read(), c.consumed);
    EXPECT_EQ(Buffer(0, static_cast<int>(c.stored.size())), c.stored);
    file.Close();
  }
}

// Each row reaches its width of 3 just before its end code, so the pair read after the full row is
// that code and no pixels are lost. The last row ends with 0, 1 in place of 0, 0.
TEST_F(RowReaderTest, WellFormedFileEndingWithEndOfBitmapReadsEveryRow) {
  BmpSpec bmp = Picture(3, 3, 8, 1);
  bmp.rawData = {3, 1, 0, 0, 2, 2, 1, 3, 0, 0, 2, 4, 1, 6, 0, 1};
  bmp.useRawData = true;
  Open(bmp);
  const std::vector<Bytes> rows = {{1, 1, 1}, {2, 2, 3}, {4, 4, 6}};
  for (const Bytes& row : rows) {
    Read();
    EXPECT_EQ(Buffer(0, 3), row);
  }
  EXPECT_TRUE(file.AtEnd());
}

// A row ends when its pixel count equals the width, but by then the next pair has been read. The
// second call therefore begins at (3,8), whose three pixels step over the width of 2, and the row
// goes on to its end of line.
TEST_F(RowReaderTest, RowEndingAtItsWidthLosesThePairReadAfterIt) {
  OpenRaw(2, 8, 1, {2, 5, 2, 6, 3, 8, 0, 0});
  EXPECT_EQ(Read(), 4);  // (2,5) fills the row; (2,6) is read and dropped
  EXPECT_EQ(Buffer(0, 3), (Bytes{5, 5, kUntouched}));
  EXPECT_EQ(Read(), 4);
  EXPECT_EQ(Buffer(0, 4), (Bytes{8, 8, 8, kUntouched}));
}

TEST_F(RowReaderTest, EndOfBitmapAfterTheLastRowStoresNothingAndLeavesTheFileAtItsEnd) {
  OpenRaw(2, 8, 1, {2, 4, 0, 0, 0, 1});
  Read();
  EXPECT_FALSE(file.AtEnd());
  RowBuffer.fill(kUntouched);
  EXPECT_EQ(Read(), 2);
  EXPECT_EQ(Buffer(0, 2), Bytes(2, kUntouched));
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(Read(), 0);  // at the end: the end-of-bitmap pair left over is decoded again
  EXPECT_EQ(Buffer(0, 2), Bytes(2, kUntouched));
}

// RlePair outlives both the call and the file. At the end of a file no new pair is read, so the
// second file, though empty, yields the three nines of the first.
TEST_F(RowReaderTest, AtEndOfFileThePairOfAnEarlierCallIsDecoded) {
  OpenRaw(8, 8, 1, {3, 9});  // no end code: the run stays in RlePair
  Read();
  file.Close();
  RowBuffer.fill(kUntouched);
  OpenRaw(8, 8, 1, {});  // another file, already at its end
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(Buffer(0, 4), (Bytes{9, 9, 9, kUntouched}));
}

// A delta adds its first byte to the pixel index: two pixels and a move of 3 put the 7 at index 5.
// A second byte other than zero ends the row at once.
TEST_F(RowReaderTest, DeltaMovesRightKeepingSkippedPixelsAndEndsTheRowWhenItMovesUp) {
  OpenRaw(6, 8, 1, {2, 1, 0, 2, 3, 0, 1, 7, 0, 0});
  EXPECT_EQ(Read(), 10);
  EXPECT_EQ(Buffer(0, 7), (Bytes{1, 1, kUntouched, kUntouched, kUntouched, 7, kUntouched}));

  RowBuffer.fill(kUntouched);
  OpenRaw(6, 8, 1, {1, 1, 0, 2, 1, 2, 1, 2, 0, 0});
  EXPECT_EQ(Read(), 6);  // the move up ends the row after its two bytes
  EXPECT_EQ(Buffer(0, 2), (Bytes{1, kUntouched}));
  EXPECT_EQ(Read(), 4);  // the codes after it begin the next row at index 0
  EXPECT_EQ(Buffer(0, 2), (Bytes{2, kUntouched}));
}

// Hostile run-length data must never store outside RowBuffer.
TEST_F(RowReaderTest, RunsPastTheBufferStoreOnlyInsideIt) {
  // Sixteen runs of 255 reach 4080 pixels and the seventeenth crosses the end of the buffer. The
  // second row stores three fives, and the 7 behind them shows that the buffer is not cleared
  // between rows.
  Bytes data;
  for (int i = 0; i < 20; ++i) data.insert(data.end(), {255, 7});  // 5100 pixels
  data.insert(data.end(), {0, 0, 3, 5, 0, 0});
  OpenRaw(kMaxWidth, 8, 1, data);
  Read();
  EXPECT_EQ(RowBuffer[kRowBufferSize - 1], 7);
  Read();
  EXPECT_EQ(Buffer(0, 4), (Bytes{5, 5, 5, 7}));
}

// The run starts at index 4080 with the value 0, so the value 16 lands at index 4096, the last
// entry. The remaining values and the padding byte must still be consumed, or the second row would
// start inside the run.
TEST_F(RowReaderTest, AbsoluteRunPastTheBufferIsConsumedButNotStored) {
  Bytes data;
  for (int i = 0; i < 16; ++i) data.insert(data.end(), {255, 7});  // 4080 pixels
  data.insert(data.end(), {0, 201});
  for (int i = 0; i < 201; ++i) data.push_back(static_cast<std::uint8_t>(i));
  data.push_back(0xEE);  // odd run: one byte of padding
  data.insert(data.end(), {0, 0, 2, 3, 0, 0});
  OpenRaw(kMaxWidth, 8, 1, data);
  Read();
  EXPECT_EQ(RowBuffer[4080], 0);
  EXPECT_EQ(RowBuffer[kRowBufferSize - 1], 16);
  Read();
  EXPECT_EQ(Buffer(0, 3), (Bytes{3, 3, 7}));
  EXPECT_TRUE(file.AtEnd());
}

// The count goes 3, 258 and so on without ever equalling the width of 100, so one call reads all
// the runs. A counter of sixteen bits would pass 65535 and start again at the front, putting nines
// over the three ones.
TEST_F(RowReaderTest, PixelCounterBeyondSixteenBitsNeverWrapsBackIntoTheBuffer) {
  Bytes data = {3, 1};
  for (int i = 0; i < 300; ++i) data.insert(data.end(), {255, 9});  // 76500 pixels
  data.insert(data.end(), {0, 0});
  OpenRaw(100, 8, 1, data);
  Read();
  EXPECT_EQ(Buffer(0, 4), (Bytes{1, 1, 1, 9}));
  EXPECT_TRUE(file.AtEnd());
}

// After the two runs the count is 255 and then 510, which equals none of these widths, so the end
// of line closes the row. With width 0 the count matches before the first run, yet the row is
// still read.
TEST_F(RowReaderTest, HostileWidthsInRunLengthRowsAreHarmless) {
  for (const int width : {-1, 0, 70000}) {
    OpenRaw(width, 8, 1, {255, 4, 255, 4, 0, 0});
    EXPECT_EQ(Read(), 6) << width;
    file.Close();
  }
}

TEST_F(RowReaderTest, RunLengthDataCutOffIsReadError100) {
  const std::vector<Bytes> cut = {
      {3},              // half a code
      {0, 5, 1, 2},     // absolute run short of its bytes
      {0, 3, 1, 2, 3},  // absolute run short of its padding byte
      {0, 2, 4},        // delta short of dy
  };
  for (const Bytes& data : cut) {
    OpenRaw(8, 8, 1, data);
    EXPECT_EQ(ExitCodeOfRead(), 100) << data.size() << " bytes";
    file.Close();
  }
}

// --- Refusals ------------------------------------------------------------------------------

TEST_F(RowReaderTest, OtherCompressionEndsTheProgramWithCode1AndItsLastLine) {
  for (const int compression : {2, 3, -1}) {
    OpenRaw(4, 4, compression, {0x11, 0x22, 0x33, 0x44});
    const ProgramExit exit = EndOfRead();
    EXPECT_EQ(exit.code, 1) << compression;
    EXPECT_EQ(exit.lastLine, "Unable to use this compressed file") << compression;
    EXPECT_EQ(exit.message, "") << "nothing for standard error";
    // The refusal comes before any row data is touched, so the position is still the one Open set.
    EXPECT_EQ(file.Position(), headers.file.bfOffBits) << "nothing is read";
    file.Close();
  }
}

// The program writes the line once the reader has gone: the reader itself leaves the screens as
// they are.
TEST_F(RowReaderTest, OtherCompressionLeavesTheScreensToTheProgram) {
  CopyDriverFiles();
  OpenGraphicsScreen(kScreenSvga256, 0);
  // Without an open graphics screen the checks after the read would prove nothing, so the test
  // stops here.
  ASSERT_TRUE(GraphicsScreenOpen());
  const std::string before = Row(1);
  OpenRaw(4, 8, 2, {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(EndOfRead().code, 1);
  EXPECT_TRUE(GraphicsScreenOpen());
  EXPECT_EQ(Row(1), before);
}

}  // namespace
