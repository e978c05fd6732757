/*
 * Compares the text report on a BMP file with complete expected screens. The report writes its
 * header lines, waits for a key, writes one line per palette entry and waits again; the fixture
 * captures all 25 rows at both waits. Expected screens are built from a list of lines by modelling
 * wrapping and scrolling, and most tests start from the lines of a standard file and replace those
 * that differ. The report also leaves its headers in InputHeaders and its palette in FilePalette,
 * which some tests inspect afterwards.
 */
#include "bitmap/file_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit.h"
#include "tests/bitmap/direct_call.h"
#include "tests/support/bmp_builder.h"

namespace {

using Lines = std::vector<std::string>;

// The report of a standard 8-bit 640 x 480 file named TORUS.BMP.
const Lines kStandardLines = {
    "Information about File: TORUS.BMP 640x480x256",
    "----------------------------------------------------------------------------",
    "File Size: 308278",
    "File Type: BM (BitMap)",
    "Type Of BMP (# Bits/Pixel): 8 (256-Color) Best Format for VORLAX",
    "Compression Scheme: 0 (None)",
    "Reserved1: 0",
    "Reserved2: 0",
    "Size Of File Header: 14",
    "Size Of Info Header: 40",
    "Size Of Color Info: 1024",
    "Image Offset: 1078",
    "Structure Size: 40",
    "Picture Width: 640",
    "Picture Height: 480",
    "# Color Planes: 1",
    "---The Following Values are Frequently MisReported---",
    "Image Size - # BitMap Bytes: 307200",
    "Horiz Resolution: 0",
    "Vert Resolution: 0",
    "# Colors Used (0)=All: 0",
    "# Important Colors (0)=All: 0",
    "RGB Values to Follow: Be Prepared to Hit the <Pause> Key",
};

// Numbers are right-aligned in three columns, so entry 7 with red 0 gives "Col:  7 R:  0".
std::string PaletteLine(int k, const RGBQUAD& c) {
  char text[64];
  std::snprintf(text, sizeof text, "Col:%3d R:%3d G:%3d B:%3d", k, c.rgbRed, c.rgbGreen, c.rgbBlue);
  return text;
}

// Screen rows of lines written one after another: a line wraps after column 80.
Lines Rows(const Lines& lines) {
  Lines rows;
  for (const std::string& line : lines) {
    // The comparison includes the end of the line, so an empty line still yields one row, and a
    // line of exactly 80 characters yields a blank second row, as the cursor has already wrapped
    // when the line ends.
    for (std::size_t at = 0; at <= line.size(); at += 80) {
      std::string row = line.substr(at, 80);
      // Rows are compared without trailing blanks. For a row of blanks only, the search gives
      // npos, and adding 1 wraps it to 0, so the whole row is erased.
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
  }
  return rows;
}

// What the 25 rows show after those lines were written on a cleared screen.
Lines ScreenAfter(const Lines& lines) {
  Lines rows = Rows(lines);
  // The last line end leaves the cursor on the empty row 25, so at most 24 rows of text remain
  // visible and older ones have scrolled off.
  if (rows.size() > 24) rows.erase(rows.begin(), rows.end() - 24);
  rows.resize(25);
  return rows;
}

// Red is k, green 255 - k and blue 3k modulo 256, so a wrong index or swapped channels change the
// text.
Palette SamplePalette() {
  Palette palette{};
  for (int k = 0; k < 256; ++k) {
    palette.at(k) = {static_cast<std::uint8_t>((k * 3) % 256), static_cast<std::uint8_t>(255 - k),
                     static_cast<std::uint8_t>(k), 0};
  }
  // Breaks the pattern to put a one-digit and two three-digit numbers on one line, for the test of
  // field widths.
  palette.at(7) = {255, 128, 0, 0};  // red 0, green 128, blue 255
  return palette;
}

// Keeps the screens in the order of the waits: screens[0] has the header lines, screens[1] the end
// of the palette listing. Rows count from 1 on the console but from 0 in the stored vector, so row
// 24 is index 23.
class FileReportTest : public DirectCallTest {
 protected:
  FileReportTest() {
    console.OnWait([this] {
      Lines rows;
      for (int row = 1; row <= 25; ++row) rows.push_back(Row(row));
      screens.push_back(rows);
    });
  }
  // Runs the report with a key for each of its two waits.
  void Report(std::string_view name) {
    // The keys are queued first, since ReportBmpFile returns only after both waits are answered.
    // No key may be left over, which would show a missing wait.
    console.Type("  ");
    ReportBmpFile(name);
    EXPECT_EQ(console.Waits(), 2);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
  // Hands the builder all 256 sample entries whatever the depth. The file still holds only those
  // its depth calls for; a 4-bit file, for example, has its pixels at 54 + 16 * 4 = 118.
  void WriteWithPalette(const BmpSpec& base, const std::string& name) {
    BmpSpec bmp = base;
    const Palette palette = SamplePalette();
    bmp.palette.assign(palette.begin(), palette.end());
    WriteBmp(name, bmp);
  }
  // The palette lines follow the header lines without clearing, so the second screen is computed
  // from both together. The headerLines are unwrapped; ScreenAfter does the wrapping. The screen
  // must have been clear before the report, and screens must hold this report's two captures only.
  void ExpectReport(const Lines& headerLines, int paletteLines) {
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], ScreenAfter(headerLines));
    Lines all = headerLines;
    const Palette palette = SamplePalette();
    for (int k = 0; k < paletteLines; ++k) all.push_back(PaletteLine(k, palette.at(k)));
    EXPECT_EQ(screens[1], ScreenAfter(all));
  }

  std::vector<Lines> screens;  // the screen at each key wait
};

TEST_F(FileReportTest, StandardEightBitFile) {
  // The pixels take 640 * 480 = 307200 bytes and start at 1078, which gives the file size 308278
  // in the expected lines.
  WriteWithPalette(Picture(640, 480, 8), "TORUS.BMP");
  Report("TORUS.BMP");
  ExpectReport(kStandardLines, 256);
  // Row 24 holds the last of the 23 + 256 lines. Its blue value is 3 * 255 = 765, and 765 modulo
  // 256 is 253.
  EXPECT_EQ(screens[1][23], "Col:255 R:255 G:  0 B:253");
  EXPECT_EQ(FilePalette, SamplePalette());
  EXPECT_EQ(InputHeaders.info.biWidth, 640);
}

TEST_F(FileReportTest, PaletteLinesUseFieldsOfThree) {
  WriteWithPalette(Picture(4, 1, 4), "PT.BMP");
  Report("PT.BMP");
  ASSERT_EQ(screens.size(), 2u);
  // The 16 palette lines end at index 23 with entry 15, so entry 7 stands 8 rows higher.
  EXPECT_EQ(screens[1][23 - 8], "Col:  7 R:  0 G:128 B:255");
}

TEST_F(FileReportTest, EveryFieldHasItsOwnLine) {
  BmpHeaders h;
  h.file = {kBmpType, 123, 7, 65535, 99};
  // The header is built by hand, as its values contradict one another and the file's real length.
  // The report has to print what the fields say, for instance a file size of 123.
  h.info = {41, 3, -2, 2, 8, 1, -1, 2835, 2836, 16, 5};
  std::vector<std::uint8_t> bytes;
  for (auto b : EncodeFileHeader(h.file)) bytes.push_back(b);
  for (auto b : EncodeInfoHeader(h.info)) bytes.push_back(b);
  // Room for 256 entries, so that reading the palette of an 8-bit file does not run short.
  bytes.resize(bytes.size() + 1024, 0);
  WriteFileBytes("ODD.BMP", bytes);

  Lines lines = kStandardLines;
  lines[0] = "Information about File: ODD.BMP 3x-2x256";
  lines[2] = "File Size: 123";
  // Row comparison drops the two trailing blanks; the next test checks them by their attributes.
  lines[5] = "Compression Scheme: 1 (RLE8) 256-color Compression)  ";
  lines[6] = "Reserved1: 7";
  lines[7] = "Reserved2: 65535";
  lines[10] = "Size Of Color Info: 64";  // the 16 colours the file says it uses
  lines[11] = "Image Offset: 99";
  lines[12] = "Structure Size: 41";
  lines[13] = "Picture Width: 3";
  lines[14] = "Picture Height: -2";
  lines[15] = "# Color Planes: 2";
  lines[17] = "Image Size - # BitMap Bytes: -1";
  lines[18] = "Horiz Resolution: 2835";
  lines[19] = "Vert Resolution: 2836";
  lines[20] = "# Colors Used (0)=All: 16";
  lines[21] = "# Important Colors (0)=All: 5";
  Report("ODD.BMP");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], ScreenAfter(lines));
}

// The two blanks carry the text colour, unlike the cleared cells after them.
TEST_F(FileReportTest, RunLengthVerdictEndsWithTwoWrittenBlanks) {
  WriteBmp("RLE.BMP", Picture(2, 1, 1, 1));
  console.OnWait([this] {
    if (console.Waits() != 1) return;  // the header lines are on the screen at the first wait
    const TextScreen& screen = ConsoleScreen();
    const std::string text = "Compression Scheme: 1 (RLE8) 256-color Compression)";
    ASSERT_EQ(Row(6), text);
    // Columns count from 1, so the text length is also the column of its last character.
    const int last = static_cast<int>(text.size());
    EXPECT_EQ(screen.At(last + 1, 6).attribute, screen.At(1, 6).attribute);
    EXPECT_EQ(screen.At(last + 2, 6).attribute, screen.At(1, 6).attribute);
    // The third cell after the text was cleared but not written, which proves that there are
    // exactly two blanks.
    EXPECT_NE(screen.At(last + 3, 6).attribute, screen.At(1, 6).attribute);
  });
  console.Type("  ");
  ReportBmpFile("RLE.BMP");
}

TEST_F(FileReportTest, FourOneBitAndRleFourFiles) {
  struct Case {
    BmpSpec bmp;
    std::vector<std::pair<int, std::string>> changed;  // line number from 1, text
    int paletteLines;
  };
  // Rows are padded to 4 bytes. Five 4-bit pixels need 3 bytes and take 4, so two rows make 8 and
  // the file 118 + 8 = 126. Ten 1-bit pixels need 2 bytes and take 4, and 54 + 2 * 4 = 62 is the
  // offset, giving 66.
  const std::vector<Case> cases = {
      {Picture(5, 2, 4),
       {{1, "Information about File: PIC.BMP 5x2x16"},
        {3, "File Size: 126"},
        {5, "Type Of BMP (# Bits/Pixel): 4 (16-Color)"},
        {11, "Size Of Color Info: 64"},
        {12, "Image Offset: 118"},
        {14, "Picture Width: 5"},
        {15, "Picture Height: 2"},
        {18, "Image Size - # BitMap Bytes: 8"}},
       16},
      {Picture(10, 1, 1),
       {{1, "Information about File: PIC.BMP 10x1x2"},
        {3, "File Size: 66"},
        {5, "Type Of BMP (# Bits/Pixel): 1 (2-Color)"},
        {11, "Size Of Color Info: 8"},
        {12, "Image Offset: 62"},
        {14, "Picture Width: 10"},
        {15, "Picture Height: 1"},
        {18, "Image Size - # BitMap Bytes: 4"}},
       2},
      {Picture(5, 2, 4, 2),
       {{1, "Information about File: PIC.BMP 5x2x16"},
        {3, "File Size: 126"},
        {5, "Type Of BMP (# Bits/Pixel): 4 (16-Color)"},
        {6,
         "Compression Scheme: 2 (RLE4) 16-color Compression) *MUST BE (NONE) OR (RLE8) FOR "
         "VORLAX*"},
        {11, "Size Of Color Info: 64"},
        {12, "Image Offset: 118"},
        {14, "Picture Width: 5"},
        {15, "Picture Height: 2"},
        {18, "Image Size - # BitMap Bytes: 8"}},
       16},
  };
  for (const Case& c : cases) {
    screens.clear();
    // Each case needs an empty screen and no old captures, because ExpectReport assumes a cleared
    // screen and exactly two entries.
    ResetConsole();
    WriteWithPalette(c.bmp, "PIC.BMP");
    Lines lines = kStandardLines;
    // The line numbers in the table count from 1, the vector from 0.
    for (const auto& [line, text] : c.changed) lines[line - 1] = text;
    console.Type("  ");
    ReportBmpFile("PIC.BMP");
    SCOPED_TRACE(lines[4] + " / " + lines[5]);
    ExpectReport(lines, c.paletteLines);
  }
}

TEST_F(FileReportTest, ReportKeepsHeadersAndRefreshesOnlyThePaletteItRead) {
  const RGBQUAD old{9, 9, 9, 9};
  FilePalette.fill(old);
  WriteWithPalette(Picture(5, 2, 4), "PIC.BMP");
  Report("PIC.BMP");
  EXPECT_EQ(InputHeaders.info.biBitCount, 4);
  EXPECT_EQ(InputHeaders.file.bfOffBits, 118);
  EXPECT_EQ(FilePalette.at(15), SamplePalette().at(15));
  // A 4-bit file has 16 entries, so entry 16 keeps what an earlier file left there.
  EXPECT_EQ(FilePalette.at(16), old);
}

// No palette in these files: none is read, its size is 0, none is listed, and line 1 shows the
// colour count of the bit count.
TEST_F(FileReportTest, FilesOfMoreThanEightBitsShowEveryHeaderLineAndNoPalette) {
  struct Case {
    int bits;
    const char* colours;
    const char* verdict;
  };
  // The colour count is 2 to the power of the bit count. For 32 bits that is 4294967296, one more
  // than an unsigned 32-bit number can hold, so the calculation needs a wider type.
  const std::vector<Case> cases = {
      {9, "512", " (Unknown) *MUST BE CONVERTED TO 256 FOR VORLAX*"},
      {16, "65536", " (Unknown) *MUST BE CONVERTED TO 256 FOR VORLAX*"},
      {24, "16777216", " (2^24-\"True\"Color *MUST BE CONVERTED TO 256 FOR VORLAX*"},
      {32, "4294967296", " (Unknown) *MUST BE CONVERTED TO 256 FOR VORLAX*"},
  };
  for (const Case& c : cases) {
    screens.clear();
    ResetConsole();
    // With height 0 there are no pixel rows, and above 8 bits there is no palette, so any read
    // past the headers would run short and end the report.
    WriteBmp("DEEP.BMP", Picture(640, 0, c.bits));  // 54 bytes, all headers
    ASSERT_EQ(ReadFileBytes("DEEP.BMP").size(), 54u);
    Lines lines = kStandardLines;
    lines[0] = std::string("Information about File: DEEP.BMP 640x0x") + c.colours;
    lines[2] = "File Size: 54";
    lines[4] = "Type Of BMP (# Bits/Pixel): " + std::to_string(c.bits) + c.verdict;
    lines[10] = "Size Of Color Info: 0";
    lines[11] = "Image Offset: 54";
    lines[14] = "Picture Height: 0";
    lines[17] = "Image Size - # BitMap Bytes: 0";
    console.Type("  ");
    ReportBmpFile("DEEP.BMP");
    SCOPED_TRACE(c.bits);
    // With no palette lines, both waits must show the same screen.
    ExpectReport(lines, 0);
  }
}

TEST_F(FileReportTest, FileThatIsNoBmpIsReportedAsItsBytesGive) {
  // "GIF89a", then headers of zeros: bit count 0, one palette entry.
  std::vector<std::uint8_t> bytes(58, 0);
  const std::string_view signature = "GIF89a";
  std::copy(signature.begin(), signature.end(), bytes.begin());
  WriteFileBytes("PICTURE.GIF", bytes);
  const Lines lines = {
      "Information about File: PICTURE.GIF 0x0x1",
      "----------------------------------------------------------------------------",
      "File Size: 1631139910",
      "File Type: GI Unknown File Type -- *MUST BE CONVERTED TO .BMP FOR VORLAX*",
      "Type Of BMP (# Bits/Pixel): 0 (Unknown) *MUST BE CONVERTED TO 256 FOR VORLAX*",
      "Compression Scheme: 0 (None)",
      "Reserved1: 0",
      "Reserved2: 0",
      "Size Of File Header: 14",
      "Size Of Info Header: 40",
      "Size Of Color Info: 4",
      "Image Offset: 0",
      "Structure Size: 0",
      "Picture Width: 0",
      "Picture Height: 0",
      "# Color Planes: 0",
      "---The Following Values are Frequently MisReported---",
      "Image Size - # BitMap Bytes: 0",
      "Horiz Resolution: 0",
      "Vert Resolution: 0",
      "# Colors Used (0)=All: 0",
      "# Important Colors (0)=All: 0",
      "RGB Values to Follow: Be Prepared to Hit the <Pause> Key",
  };
  Report("PICTURE.GIF");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], ScreenAfter(lines));
  Lines all = lines;
  all.push_back("Col:  0 R:  0 G:  0 B:  0");
  EXPECT_EQ(screens[1], ScreenAfter(all));
}

TEST_F(FileReportTest, UnknownCompressionAndControlBytesInTheType) {
  BmpHeaders h;
  // Stored as the bytes 0A 01. The report shows a dot for each, since a line feed sent to the
  // screen would break the line and shift the rows below.
  h.file.bfType = 0x010A;  // a line feed and a control character
  h.info.biBitCount = 8;
  h.info.biCompression = 77;
  std::vector<std::uint8_t> bytes;
  for (auto b : EncodeFileHeader(h.file)) bytes.push_back(b);
  for (auto b : EncodeInfoHeader(h.info)) bytes.push_back(b);
  bytes.resize(bytes.size() + 1024, 0);
  WriteFileBytes("CTRL.BMP", bytes);
  Report("CTRL.BMP");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0][3],
            "File Type: .. Unknown File Type -- *MUST BE CONVERTED TO .BMP FOR VORLAX*");
  // This line has 82 characters, so its last two wrap to the next row and Reserved1 moves down to
  // index 7.
  const Lines wrapped =
      Rows({"Compression Scheme: 77 (Unknown Compression) *MUST BE (NONE) OR (RLE8) FOR VORLAX*"});
  EXPECT_EQ(screens[0][5], wrapped[0]);
  EXPECT_EQ(screens[0][6], wrapped[1]);
  EXPECT_EQ(screens[0][7], "Reserved1: 0");
}

TEST_F(FileReportTest, ShortFileOrNulIsReadError100BeforeAnyLine) {
  WriteFileBytes("SHORT.BMP", std::vector<std::uint8_t>(53, 'B'));
  // An 8-bit file needs 256 entries, but only 100 are there, so the headers can be read and the
  // palette cannot.
  WriteBmp("NOPAL.BMP", Picture(4, 0, 8, 0, 100));
  for (const char* name : {"SHORT.BMP", "NOPAL.BMP", "NUL"}) {
    ResetConsole();
    // Text from before the call shows that the screen is cleared even when the read then fails.
    WriteText("menu left-overs");
    try {
      ReportBmpFile(name);
      // Records the failure without leaving the function, so the remaining names are still tried.
      ADD_FAILURE() << name << " was reported";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.code, 100) << name;
    }
    EXPECT_EQ(ScreenText(ConsoleScreen()), "") << name;
    EXPECT_EQ(console.Waits(), 0);
  }
}

TEST_F(FileReportTest, AnExtendedKeyAnswersOneWaitWhole) {
  WriteWithPalette(Picture(4, 1, 1), "PIC.BMP");
  // If a wait took only the leading 0, the 72 would answer the second wait and the x would be left
  // in the queue.
  console.TypeKey(kKeyExtended + 72);  // up arrow: 0, then 72
  console.Type("x");
  ReportBmpFile("PIC.BMP");
  EXPECT_EQ(console.Waits(), 2);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

}  // namespace
