// The header forms of today's BMP writers, made by hand: info headers wider than 40 bytes,
// palettes shorter than the bit count allows, 1- and 4-bit depth pictures, and the files the
// program cannot place, which it must refuse before it draws or writes anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/formats/formats_fixture.h"

namespace {

using namespace formats;

// Neighbours differ by 7 across and 29 down, and the modulus keeps the index inside a 256-entry
// palette: in a 24 x 10 picture the last pixel (23, 9) gives 161 + 261 + 3 = 425, so 169.
int PatternRule(int x, int y) {
  return (x * 7 + y * 29 + 3) % 256;
}
// Runs of three equal depths that step by one on the next row. The values stay in 0 to 11, so the
// same rule also fits the 4-bit pictures further down.
int DepthRule(int x, int y) {
  return (x / 3 + y) % 12;
}

// Entries unlike each other and unlike their neighbours, so a palette read a few bytes off
// shows in every entry.
std::vector<RGBQUAD> DistinctPalette(int entries) {
  std::vector<RGBQUAD> palette;
  for (int k = 0; k < entries; ++k) {
    // The order is blue, green, red, reserved. Entry 1 is blue 6, green 254, red 3; green alone
    // (255 - k) already differs between any two of up to 256 entries.
    palette.push_back({static_cast<std::uint8_t>((k * 5 + 1) % 256),
                       static_cast<std::uint8_t>(255 - k), static_cast<std::uint8_t>((k * 3) % 256),
                       0});
  }
  return palette;
}

std::vector<Rgb> Colours(const std::vector<RGBQUAD>& palette) {
  // Drops the reserved byte, so the result can be compared with what the program, PIL or
  // ImageMagick gives.
  std::vector<Rgb> colours;
  for (const RGBQUAD& q : palette) colours.push_back(ToRgb(q));
  return colours;
}

BmpSpec PatternPicture() {
  BmpSpec pattern = Picture(24, 10, PatternRule);
  pattern.palette = DistinctPalette(256);
  return pattern;
}

BmpSpec DepthPicture() {
  // A width of 30 is not a multiple of 4, so an 8-bit output row takes 32 bytes. With its rows at
  // 1078 the output says 1378 bytes in bfSize but is 1398 long, which reaches the padding case in
  // ExpectReadersAgree.
  BmpSpec depth = Picture(30, 10, DepthRule);
  depth.palette = DistinctPalette(256);
  return depth;
}

// The same picture as a classic file: a 40-byte header and every entry its bit count allows.
BmpSpec Classic(BmpSpec bmp) {
  bmp.infoHeaderSize = 40;
  bmp.clrUsed = 0;
  bmp.paletteEntries = -1;
  // Entries added here are black: 7 entries at 8 bits grow to 256, of which 249 are black. No
  // pixel may index them, or the reference would show a picture unlike the short file's.
  bmp.palette.resize(static_cast<std::size_t>(1) << bmp.bitCount);
  return bmp;
}

// How any reader sees a picture made by the builder.
ReaderView ViewOf(const BmpSpec& bmp) {
  // Built from the spec alone, with no outside tool. The mode and palette stay empty, because
  // ExpectShownAsSeen needs the size and the pixels only.
  ReaderView view;
  view.opened = true;
  view.width = bmp.width;
  view.height = bmp.height;
  for (const auto& row : bmp.rows) {
    for (std::uint8_t index : row) {
      view.indices.push_back(index);
      // An index past the palette counts as black instead of reading beyond the vector's end.
      view.pixels.push_back(ToRgb(index < bmp.palette.size() ? bmp.palette[index] : RGBQUAD{}));
    }
  }
  return view;
}

class HeaderFormsTest : public FormatsTest {
 protected:
  // Tests call this twice, first for a reference and then for the file under test. Both runs write
  // the same HIDDEN.BMP, so the first result has to be read before the second call starts.
  OutputFile HideWith(const BmpSpec& input, const BmpSpec& pattern, const std::string& endKey) {
    WriteInput(input);
    WritePattern(pattern);
    // Without this a second run that wrote nothing would be judged by the reference run's output
    // and could pass. With no file left, the size check in ExpectOutputLayout fails instead.
    std::filesystem::remove("HIDDEN.BMP");
    Hide(endKey);
    return OutputFile("HIDDEN.BMP");
  }
};

void ExpectSameRows(const OutputFile& out, const OutputFile& reference) {
  // Equal heights come first, so that the loop asks both outputs for rows they have. Only the rows
  // are compared: offsets, biClrUsed and palettes may rightly differ between a reference and the
  // file under test.
  ASSERT_EQ(out.headers.info.biHeight, reference.headers.info.biHeight);
  for (int b = 0; b < reference.headers.info.biHeight; ++b) {
    ASSERT_EQ(out.Row(b), reference.Row(b)) << "row " << b << " from the bottom";
  }
}

// ---- Info headers of 40 bytes and more: the palette lies right behind them.

class WideInfoHeaderTest : public HeaderFormsTest, public ::testing::WithParamInterface<int> {
 protected:
  static BmpSpec WithHeader(BmpSpec bmp) {
    // The palette then begins at 14 + size: at 138 for a 124-byte header, where the classic form
    // has it at 54.
    bmp.infoHeaderSize = GetParam();
    return bmp;
  }
};

TEST_P(WideInfoHeaderTest, ReportShowsTheHeaderSizeTheFileHoldsAndItsPalette) {
  const BmpSpec file = WithHeader(PatternPicture());
  WriteInput(file);
  const std::vector<std::string> pages = Report('i');
  // Report returns no pages when the run or the search fails, so this has to stop the test before
  // pages[0] is touched.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(HasLine(pages[0], "Structure Size: " + std::to_string(GetParam()))) << pages[0];
  EXPECT_TRUE(
      HasLine(pages[0], "Image Offset: " + std::to_string(BmpSpecHeaders(file).file.bfOffBits)))
      << pages[0];
  // 256 entries of 4 bytes, whatever the header's size: the wider header must not be counted as
  // colour data.
  EXPECT_TRUE(HasLine(pages[0], "Size Of Color Info: 1024")) << pages[0];
  ExpectListedPalette(pages[1], Colours(file.palette));
}

TEST_P(WideInfoHeaderTest, DisplayShowsThePictureInItsOwnColours) {
  const BmpSpec file = WithHeader(PatternPicture());
  WriteInput(file);
  // The indices are read back from the graphics screen and looked up in the palette held at that
  // same wait, so both misplaced rows and a misplaced palette show up as wrong colours.
  const Shown shown = Display('i', file.width, file.height);
  ExpectShownAsSeen(shown.pixels, shown.palette, ViewOf(file));
}

TEST_P(WideInfoHeaderTest, PatternGivesTheOutputItsRowsAndPalette) {
  const OutputFile reference = HideWith(DepthPicture(), PatternPicture(), "o");
  const BmpSpec pattern = WithHeader(PatternPicture());
  const OutputFile out = HideWith(DepthPicture(), pattern, "o");
  // The expected layout comes from the depth picture: the pattern's wider header must leave no
  // trace in the output's own header or offset.
  ExpectOutputLayout(out, BmpSpecHeaders(DepthPicture()));
  ExpectOutputPalette(out, Colours(pattern.palette));
  ExpectSameRows(out, reference);
  ExpectReadersAgree(out, "HIDDEN.BMP");
}

TEST_P(WideInfoHeaderTest, InputsRowsStayWhereItsOffsetSays) {
  const OutputFile reference = HideWith(DepthPicture(), PatternPicture(), "\r");
  const BmpSpec input = WithHeader(DepthPicture());
  const OutputFile out = HideWith(input, PatternPicture(), "\r");
  // The output keeps the input's row offset though its own header is 40 bytes. A 124-byte header
  // puts the rows at 14 + 124 + 1024 = 1162, so 84 bytes lie between the end of the output's
  // palette at 1078 and its rows.
  ExpectOutputLayout(out, BmpSpecHeaders(input));
  ExpectOutputPalette(out, GreyRamp());
  ExpectSameRows(out, reference);
  ExpectReadersAgree(out, "HIDDEN.BMP");
}

// 40 is the classic form; 41 puts the palette off the 4-byte grid; 52 and 56 are the bit-field
// forms, 64 OS/2's second form, 108 and 124 the fourth and fifth Windows forms.
INSTANTIATE_TEST_SUITE_P(Sizes, WideInfoHeaderTest,
                         ::testing::Values(40, 41, 52, 56, 64, 108, 124, 300),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // GoogleTest accepts only letters, digits and underscores in such a
                           // name, and each must be unique within the suite.
                           return "Header" + std::to_string(info.param);
                         });

// ---- Palettes shorter than the bit count allows.

struct ShortCase {
  int bitCount;
  int clrUsed;  // as written
  int held;     // the entries the file holds
  int infoHeaderSize;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of ShortCase. Without
// it a failure would show the case as raw bytes.
void PrintTo(const ShortCase& c, std::ostream* os) {
  *os << c.bitCount << " bits, biClrUsed " << c.clrUsed << ", header " << c.infoHeaderSize;
}

class ShortPaletteTest : public HeaderFormsTest, public ::testing::WithParamInterface<ShortCase> {
 protected:
  // A 10 x 10 picture using every entry the file holds; 8 bits and 7 entries give the
  // 202-byte file that PIL saves.
  static BmpSpec File() {
    const ShortCase& c = GetParam();
    const int held = c.held;
    // The modulus keeps every index below the entries held, so each pixel has a colour in the
    // file: with 7 entries the pixel (9, 9) gives 36 % 7 = 1.
    BmpSpec bmp = Picture(
        10, 10, [held](int x, int y) { return (x * 3 + y) % held; }, c.bitCount);
    // The count in the header and the number of entries written are set apart, so a file can claim
    // 300 and hold 256.
    bmp.clrUsed = c.clrUsed;
    bmp.paletteEntries = c.held;
    bmp.infoHeaderSize = c.infoHeaderSize;
    // For 7 entries at 8 bits: 14 + 40 + 28 = 82 bytes before the rows, then 10 rows of 10 pixels
    // padded to 12, which makes 202.
    bmp.palette = DistinctPalette(c.held);
    return bmp;
  }
};

TEST_P(ShortPaletteTest, ReportListsTheEntriesTheFileHoldsAndKeepsTheRest) {
  // The program starts with a palette of zeros: the menu's wait gives it other contents.
  const RGBQUAD old{9, 8, 7, 0};
  bool filled = false;
  beforeEachWait = [&filled, old] {
    // Done at the first wait only. Filling again at the report's own waits could wipe the entries
    // just loaded before they are listed.
    if (!filled) FilePalette.fill(old);
    filled = true;
  };
  const BmpSpec file = File();
  WriteInput(file);
  const std::vector<std::string> pages = Report('i');
  ASSERT_EQ(pages.size(), 2u);
  // The size follows the entries held (7 give 28, a claimed 300 gives 1024), while the next check
  // wants the claimed count shown as written, even 300 or -1.
  EXPECT_TRUE(HasLine(pages[0], "Size Of Color Info: " + std::to_string(4 * GetParam().held)))
      << pages[0];
  EXPECT_TRUE(HasLine(pages[0], "# Colors Used (0)=All: " + std::to_string(GetParam().clrUsed)));
  ExpectListedPalette(pages[1], Colours(file.palette));
  // For a full palette of 256 entries this loop has nothing to check.
  for (int k = GetParam().held; k < 256; ++k) {
    ASSERT_EQ(FilePalette.at(k), old) << "entry " << k << " is not in the file";
  }
}

TEST_P(ShortPaletteTest, DisplayShowsThePictureInItsOwnColours) {
  const BmpSpec file = File();
  WriteInput(file);
  const Shown shown = Display('i', file.width, file.height);
  ExpectShownAsSeen(shown.pixels, shown.palette, ViewOf(file));
}

TEST_P(ShortPaletteTest, PatternsEntriesBeginTheOutputsPalette) {
  // The reference pattern has the same pixels with its palette filled up to the full count, so a
  // short palette that shifted the start of the rows would show as a difference.
  const OutputFile reference = HideWith(DepthPicture(), Classic(File()), "o");
  const BmpSpec pattern = File();
  const OutputFile out = HideWith(DepthPicture(), pattern, "o");
  ExpectOutputLayout(out, BmpSpecHeaders(DepthPicture()));
  // Only the pattern's own entries are compared; what follows them in the output is left open
  // here.
  ExpectOutputPalette(out, Colours(pattern.palette));
  ExpectSameRows(out, reference);
  ExpectReadersAgree(out, "HIDDEN.BMP");
}

TEST_P(ShortPaletteTest, InputMakesAFullOutput) {
  const OutputFile reference = HideWith(Classic(File()), PatternPicture(), "\r");
  const BmpSpec input = File();
  const OutputFile out = HideWith(input, PatternPicture(), "\r");
  // The output needs room for 256 entries, so its rows move back: an input with 7 entries has them
  // at 82, the output at 1078. Its biClrUsed becomes 256, as the input's was not 0.
  ExpectOutputLayout(out, BmpSpecHeaders(input));
  ExpectOutputPalette(out, GreyRamp());
  ExpectSameRows(out, reference);
  ExpectReadersAgree(out, "HIDDEN.BMP");
}

// The 255 case is the largest count that still shortens an 8-bit palette. The tests are numbered,
// and PrintTo tells which case a number means.
INSTANTIATE_TEST_SUITE_P(
    Palettes, ShortPaletteTest,
    ::testing::Values(ShortCase{8, 7, 7, 40}, ShortCase{8, 16, 16, 124}, ShortCase{8, 255, 255, 40},
                      ShortCase{4, 5, 5, 40}, ShortCase{1, 1, 1, 40},
                      // A count of all entries, more than the bit count allows, or below 0
                      // says nothing: the file holds them all.
                      ShortCase{8, 256, 256, 40}, ShortCase{8, 300, 256, 40},
                      ShortCase{4, -1, 16, 56}));

// ---- 1- and 4-bit depth pictures make 8-bit outputs with every entry.

struct LowBitCase {
  int bitCount;
  int infoHeaderSize;
  int clrUsed;
  int entries;  // the palette entries written
};
void PrintTo(const LowBitCase& c, std::ostream* os) {
  *os << c.bitCount << " bits, header " << c.infoHeaderSize << ", biClrUsed " << c.clrUsed;
}

class LowBitDepthTest : public HeaderFormsTest, public ::testing::WithParamInterface<LowBitCase> {
 protected:
  static BmpSpec Input() {
    const LowBitCase& c = GetParam();
    // An index must have an entry and also fit the bit count: 4 bits with 3 entries give min(3,
    // 16) = 3, so the depths are 0 to 2.
    const int values = std::min(c.entries, 1 << c.bitCount);
    BmpSpec bmp = Picture(
        30, 10, [values](int x, int y) { return (x / 4 + y) % values; }, c.bitCount);
    bmp.infoHeaderSize = c.infoHeaderSize;
    bmp.clrUsed = c.clrUsed;
    bmp.paletteEntries = c.entries;
    bmp.palette = DistinctPalette(c.entries);
    return bmp;
  }
};

TEST_P(LowBitDepthTest, OutputHasEveryEntryOfTheChosenPalette) {
  // The same depths as an 8-bit picture make the reference rows.
  BmpSpec eightBit = Input();
  // This must come before Classic, which sizes the palette from the bit count: 1 << 8 gives 256
  // entries.
  eightBit.bitCount = 8;
  const OutputFile reference = HideWith(Classic(eightBit), PatternPicture(), "\r");
  // One reference serves both keys, because the key pressed at the end changes the palette and not
  // the rows.
  for (const std::string endKey : {"o", "\r"}) {
    SCOPED_TRACE(endKey == "o" ? "pattern's palette" : "grey ramp");
    const OutputFile out = HideWith(Input(), PatternPicture(), endKey);
    // A 1-bit input with two entries has its rows at 14 + 40 + 8 = 62; the 8-bit output must have
    // them at 1078.
    ExpectOutputLayout(out, BmpSpecHeaders(Input()));
    ExpectOutputPalette(out, endKey == "o" ? Colours(PatternPicture().palette) : GreyRamp());
    ExpectSameRows(out, reference);
    ExpectReadersAgree(out, "HIDDEN.BMP");
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, LowBitDepthTest,
                         ::testing::Values(LowBitCase{1, 40, 0, 2}, LowBitCase{4, 40, 0, 16},
                                           LowBitCase{4, 124, 16, 16}, LowBitCase{4, 40, 3, 3},
                                           LowBitCase{1, 108, 2, 2}));

// ---- Files the program cannot place: refused with the reason, nothing drawn or written.

// An OS/2 file of the first form: a 12-byte header of 16-bit fields, 3-byte palette entries.
std::vector<std::uint8_t> Os2Bitmap(int width, int height) {
  // Rows are padded to 4 bytes: a width of 16 stays 16, a width of 17 would take 20.
  const int rowBytes = (width + 3) / 4 * 4;
  // 14 + 12 + 768 = 794, the file record, the short header and the palette with no gap between
  // them.
  const int offset = 14 + 12 + 3 * 256;
  std::vector<std::uint8_t> bytes;
  // Low byte first, as BMP stores its numbers.
  const auto put16 = [&bytes](int v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  const auto put32 = [&put16](int v) {
    put16(v & 0xFFFF);
    put16((v >> 16) & 0xFFFF);
  };
  // The order of these calls is the file's layout: type, file size, reserved, row offset, then
  // header size, width, height, planes and bit count. Width and height take 16 bits here, where
  // the 40-byte header has 32.
  put16(kBmpType);
  put32(offset + rowBytes * height);
  put32(0);
  put32(offset);
  put32(12);
  put16(width);
  put16(height);
  put16(1);
  put16(8);
  for (int k = 0; k < 256; ++k) {
    // Three bytes with no reserved one, each cut to 8 bits: entry 100 is 100, 200 and 300 - 256 =
    // 44.
    for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<std::uint8_t>(k * (c + 1)));
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < rowBytes; ++x) bytes.push_back(static_cast<std::uint8_t>(x + y));
  }
  return bytes;
}

// A classic file whose biSize says otherwise.
std::vector<std::uint8_t> WithInfoSize(const BmpSpec& bmp, std::int64_t size) {
  std::vector<std::uint8_t> bytes = MakeBmp(bmp);
  // Overwrites just the four bytes of biSize, low byte first: 5000 becomes 88 13 00 00 in hex. The
  // file does not grow, so the claimed header can reach past its end, which a spec with
  // infoHeaderSize set to 5000 would not give.
  for (int k = 0; k < 4; ++k) bytes[14 + k] = static_cast<std::uint8_t>((size >> (8 * k)) & 0xFF);
  return bytes;
}

BmpSpec GarbageHeader(BmpSpec bmp, int size) {
  // The cases use 0, 12 and 39; 39 is the edge, one byte below the smallest header accepted.
  bmp.infoHeaderSize = size;
  return bmp;
}

BmpSpec TopDown(BmpSpec bmp) {
  // BMP marks this form by a negative biHeight, and the first stored row is then the top one.
  bmp.topDown = true;
  return bmp;
}

BmpSpec Compressed(BmpSpec bmp, int compression) {
  // The cases use 2 (RLE4), 3 (bit fields) and 4 (JPEG). 1 is RLE8, which the refusal's own text
  // names as usable.
  bmp.compression = compression;
  return bmp;
}

std::string TooLarge(const std::string& name, std::int64_t size) {
  // RefusalTest compares whole screens, so these texts must match the program's wording to the
  // letter.
  return name + " has an info header of " + std::to_string(size) +
         " bytes, more than the file holds";
}
std::string StoredTopDown(const std::string& name) {
  return name + " is stored top-down: save it bottom-up (the usual BMP form) to use it";
}
std::string CannotUncompress(const std::string& name, int compression) {
  return "Unable to use this compressed file: " + name + " (compression " +
         std::to_string(compression) + "); uncompressed and RLE8 pictures can be used";
}

struct RefusalCase {
  const char* name;
  // No video mode digit follows, unlike in Display and Hide: the refusal must come before that
  // question.
  const char* keys;                  // D on the input or pattern, or H
  // Called inside the running test. The table itself is built before any test starts, too early to
  // write into a test's folder.
  std::function<void()> writeFiles;  // over a good input and pattern
  std::string reason;
};
// Prints the name alone, as a std::function has no readable form.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusalTest : public HeaderFormsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ReasonIsShownAndNothingIsDrawnOrWritten) {
  WriteInput(DepthPicture());
  WritePattern(PatternPicture());
  // Replaces one of the two good files, so the refusal can be put down to that file.
  GetParam().writeFiles();
  // An output of an earlier run, which a refused run must leave alone.
  WriteBmp("HIDDEN.BMP", Picture(6, 3, PatternRule));
  const std::vector<std::uint8_t> earlierOutput = ReadFileBytes("HIDDEN.BMP");

  // The "x" answers the refusal's prompt, and "q" leaves from the main menu, so a normal end also
  // shows that the program went on after refusing.
  ASSERT_TRUE(RunToTheEnd(GetParam().keys, {"x", "q"}));
  const std::string expected = RefusalScreen(GetParam().reason);
  // Looks for a wait whose whole screen equals the expected one; a screen with anything else on it
  // does not count.
  std::size_t at = 0;
  while (at < waitScreens.size() && waitScreens[at] != expected) ++at;
  ASSERT_LT(at, waitScreens.size()) << "expected:\n"
                                    << expected << "\nscreens:\n"
                                    << LastScreens(3);
  // There must be a later wait before its screen can be read on the next line.
  ASSERT_LT(at + 1, waitScreens.size());
  EXPECT_NE(waitScreens[at + 1].find("VORLAX v2.1"), std::string::npos)
      << "not back at the main menu:\n"
      << waitScreens[at + 1];
  EXPECT_EQ(presenter.Opens(), 0);
  // Byte for byte, so even an output opened and written again in part would be noticed.
  EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), earlierOutput);
  EXPECT_FALSE(CurrentSettings.OutputMade);
}

const std::vector<RefusalCase> kRefusals = {
    {"Os2InputDisplayed", "di", [] { WriteFileBytes("TORUS.BMP", Os2Bitmap(16, 8)); },
     TooSmall("TORUS.BMP", 12)},
    {"Os2InputHidden", "h", [] { WriteFileBytes("TORUS.BMP", Os2Bitmap(16, 8)); },
     TooSmall("TORUS.BMP", 12)},
    {"ZeroHeaderInputDisplayed", "di",
     [] { WriteBmp("TORUS.BMP", GarbageHeader(DepthPicture(), 0)); }, TooSmall("TORUS.BMP", 0)},
    {"ZeroHeaderInputHidden", "h", [] { WriteBmp("TORUS.BMP", GarbageHeader(DepthPicture(), 0)); },
     TooSmall("TORUS.BMP", 0)},
    {"ShortHeaderPatternDisplayed", "dp",
     [] { WriteBmp("PT1.BMP", GarbageHeader(PatternPicture(), 39)); }, TooSmall("PT1.BMP", 39)},
    {"ShortHeaderPatternHidden", "h",
     [] { WriteBmp("PT1.BMP", GarbageHeader(PatternPicture(), 12)); }, TooSmall("PT1.BMP", 12)},
    {"HugeHeaderInputDisplayed", "di",
     [] { WriteFileBytes("TORUS.BMP", WithInfoSize(DepthPicture(), 5000)); },
     TooLarge("TORUS.BMP", 5000)},
    {"HugeHeaderInputHidden", "h",
     [] { WriteFileBytes("TORUS.BMP", WithInfoSize(DepthPicture(), 5000)); },
     TooLarge("TORUS.BMP", 5000)},
    // 14 + biSize lies beyond 32 bits.
    {"LargestHeaderPatternDisplayed", "dp",
     [] {
       // 14 + 2147483647 = 2147483661 does not fit a signed 32-bit number, so a check that adds in
       // 32 bits could take this header for a small one.
       WriteFileBytes("PT1.BMP",
                      WithInfoSize(PatternPicture(), std::numeric_limits<std::int32_t>::max()));
     },
     TooLarge("PT1.BMP", std::numeric_limits<std::int32_t>::max())},
    {"LargestHeaderPatternHidden", "h",
     [] {
       WriteFileBytes("PT1.BMP",
                      WithInfoSize(PatternPicture(), std::numeric_limits<std::int32_t>::max()));
     },
     TooLarge("PT1.BMP", std::numeric_limits<std::int32_t>::max())},
    {"TopDownInputDisplayed", "di", [] { WriteBmp("TORUS.BMP", TopDown(DepthPicture())); },
     StoredTopDown("TORUS.BMP")},
    {"TopDownInputHidden", "h", [] { WriteBmp("TORUS.BMP", TopDown(DepthPicture())); },
     StoredTopDown("TORUS.BMP")},
    {"TopDownPatternDisplayed", "dp", [] { WriteBmp("PT1.BMP", TopDown(PatternPicture())); },
     StoredTopDown("PT1.BMP")},
    {"TopDownPatternHidden", "h", [] { WriteBmp("PT1.BMP", TopDown(PatternPicture())); },
     StoredTopDown("PT1.BMP")},
    {"Rle4PatternHidden", "h",
     [] { WriteBmp("PT1.BMP", Compressed(Picture(24, 10, PatternRule, 4), 2)); },
     CannotUncompress("PT1.BMP", 2)},
    {"Rle4InputHidden", "h",
     [] { WriteBmp("TORUS.BMP", Compressed(Picture(30, 10, DepthRule, 4), 2)); },
     CannotUncompress("TORUS.BMP", 2)},
    {"BitFieldsInputHidden", "h", [] { WriteBmp("TORUS.BMP", Compressed(DepthPicture(), 3)); },
     CannotUncompress("TORUS.BMP", 3)},
    {"JpegPatternHidden", "h", [] { WriteBmp("PT1.BMP", Compressed(PatternPicture(), 4)); },
     CannotUncompress("PT1.BMP", 4)},
};

INSTANTIATE_TEST_SUITE_P(Files, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(HeaderFormsTest, TopDownOutputIsRefusedOnDisplay) {
  WriteInput(DepthPicture());
  WritePattern(PatternPicture());
  // -1 means that the output has not been replaced yet, which also keeps the hook from doing it
  // twice.
  int opensBefore = -1;
  beforeEachWait = [this, &opensBefore] {
    // At the menu after the hide: the output is replaced before D O reads it.
    if (nextLaterKey != 1 || opensBefore >= 0) return;
    WriteBmp("HIDDEN.BMP", TopDown(PatternPicture()));
    // The hide has used the graphics screen by now, so the refused display is measured against
    // this count and not against 0.
    opensBefore = presenter.Opens();
  };
  ASSERT_TRUE(RunToTheEnd("h0", {"\r", "do", "x", "q"}));
  // Shows that the hook did its work; otherwise D O would have met the good output of the hide.
  ASSERT_GE(opensBefore, 0);
  EXPECT_TRUE(ShownAtAWait(RefusalScreen(StoredTopDown("HIDDEN.BMP"))));
  EXPECT_EQ(presenter.Opens(), opensBefore);
}

// Key I reads only the 54 bytes of the two records and the palette: it still tells what such
// a file holds.
TEST_F(HeaderFormsTest, ReportStillShowsFilesWithShortInfoHeaders) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int size;
  };
  // The OS/2 file differs in its whole layout; the other two come from the builder with just the
  // header size set below 40.
  const std::vector<Case> cases = {{Os2Bitmap(16, 8), 12},
                                   {MakeBmp(GarbageHeader(DepthPicture(), 0)), 0},
                                   {MakeBmp(GarbageHeader(DepthPicture(), 39)), 39}};
  // Report empties waitScreens at its start, so each round looks at its own screens only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WriteFileBytes("TORUS.BMP", c.bytes);
    const std::vector<std::string> pages = Report('i');
    ASSERT_EQ(pages.size(), 2u);
    // Both header families begin with their size at byte 14, so this line can be right even where
    // the fields after it mean something else.
    EXPECT_TRUE(HasLine(pages[0], "Structure Size: " + std::to_string(c.size))) << pages[0];
    EXPECT_FALSE(ShownAtAWait("Press any key to return to the main menu"));
  }
}

}  // namespace
