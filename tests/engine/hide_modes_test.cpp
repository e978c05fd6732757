// Whole hide runs in the other screen modes, on pictures larger than the screen, and the runs
// that are refused before any file is created.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/headless_presenter.h"
#include "shell/console.h"
#include "shell/program.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "tests/engine/hide_fixture.h"
#include "tests/support/scripted_console.h"

namespace fs = std::filesystem;

namespace {

int Flat(int, int) {
  return 0;
}
int PatternOf(int x, int y) {
  return 20 + (x * 3 + y * 7) % 70;
}  // 20 .. 89: above 15

using HideModesTest = HideTest;

TEST_F(HideModesTest, SixteenColourScreenStillGivesTheFileItsEightBitRowsAndCaption) {
  WriteInput(Picture(101, 30, Flat));
  WritePattern(Picture(20, 6, PatternOf));
  ASSERT_EQ(RunWith("m1h0", {"\r", "q"}).code, 0);
  const int captionPixels = ExpectRowsWithCaption(
      OutputFile("HIDDEN.BMP"), [](int b) { return FlatRowExpected(PatternOf, 20, 6, 101, b); },
      CaptionMask(0, 101, 30));
  EXPECT_GT(captionPixels, 0);
}

struct ScreenCase {
  int width;
  int height;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height;
}

class HideLargerThanScreenTest : public HideTest,
                                 public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(HideLargerThanScreenTest, PixelsBeyondTheScreenKeepTheirComputedValues) {
  // Mode 0 is 320 x 200: the bottom fifth reaches beyond its right edge (400 wide) or below its
  // bottom edge (215 high), where nothing can be read back.
  const ScreenCase& c = GetParam();
  WriteInput(Picture(c.width, c.height, Flat));
  WritePattern(Picture(20, 6, PatternOf));
  ASSERT_EQ(RunWith("h0", {"\r", "q"}).code, 0);
  ExpectRowsWithCaption(
      OutputFile("HIDDEN.BMP"),
      [&](int b) { return FlatRowExpected(PatternOf, 20, 6, c.width, b); },
      CaptionMask(0, c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Mode0, HideLargerThanScreenTest,
                         ::testing::Values(ScreenCase{400, 200}, ScreenCase{330, 215}));

// Records line 24 at every stop-key poll: in DiskVid each row's number has just scrolled there.
class LineWatchConsole : public ScriptedConsole {
 public:
  int PollKey(const TextScreen& screen) override {
    polledLines.push_back(ScreenRow(screen, 24));
    return ScriptedConsole::PollKey(screen);
  }
  std::vector<std::string> polledLines;
};

TEST(HideDiskVidTest, ShowsRowNumbersOnLine25AndWritesNoFileAndDrawsNothing) {
  TempFolder folder;
  CopyDriverFiles();
  SetFixedSeed(12345);
  WriteBmp("TORUS.BMP", Picture(30, 12, Flat));
  WriteBmp("PT1.BMP", Picture(10, 4, PatternOf));
  WriteFileBytes("HIDDEN.BMP", {1, 2, 3});
  LineWatchConsole console;
  HeadlessPresenter presenter;
  // The quit key comes at the menu's wait after the run, so no stop-key poll takes it.
  console.Type("mdh");
  console.OnWait([&console] {
    if (console.KeysLeft() == 0) console.Type("q");
  });
  const ProgramExit exit = RunVorlax(console, presenter);
  EXPECT_EQ(exit.code, 0);

  std::vector<std::string> numbers;
  for (const std::string& line : console.polledLines) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
      numbers.push_back(line);
    }
  }
  std::vector<std::string> expected;
  for (int row = 11; row >= 0; --row) expected.push_back(std::to_string(row));
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(CurrentSettings.OutputMade);
  EXPECT_EQ(CurrentSettings.OutputName, "HIDDEN.BMP");
}

struct RefusalCase {
  const char* name;
  BmpSpec input;
  BmpSpec pattern;
  const char* message;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

BmpSpec Raw(int width, int height, int bitCount, int compression = kBiRgb) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = bitCount;
  bmp.compression = compression;
  bmp.useRawData = true;  // headers and palette only: enough for a refusal
  return bmp;
}

class HideRefusalTest : public HideTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HideRefusalTest, IsRefusedWithAMessageBeforeAnyFileOrScreenIsOpened) {
  const RefusalCase& c = GetParam();
  WriteInput(c.input);
  WritePattern(c.pattern);
  ASSERT_EQ(RunWith("h", {"x", "q"}).code, 0);
  EXPECT_TRUE(ShownAtAWait(c.message)) << "screens:\n" << waitScreens.back();
  EXPECT_TRUE(ShownAtAWait("Press any key to return to the main menu"));
  EXPECT_FALSE(fs::exists("HIDDEN.BMP"));
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_FALSE(CurrentSettings.OutputMade);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, HideRefusalTest,
    ::testing::Values(
        RefusalCase{"TrueColourInput", Raw(64, 8, 24), Raw(32, 8, 8),
                    "TORUS.BMP has 24 bits per pixel"},
        RefusalCase{"TrueColourPattern", Raw(64, 8, 8), Raw(32, 8, 16),
                    "PT1.BMP has 16 bits per pixel"},
        RefusalCase{"InputWidthZero", Raw(0, 8, 8), Raw(32, 8, 8), "TORUS.BMP is 0 pixels wide"},
        RefusalCase{"InputTooWide", Raw(4097, 8, 8), Raw(32, 8, 8),
                    "TORUS.BMP is wider than 4096 pixels"},
        RefusalCase{"NegativePatternWidth", Raw(64, 8, 8), Raw(-32, 8, 8),
                    "PT1.BMP is -32 pixels wide"},
        RefusalCase{"PatternTooWide", Raw(64, 8, 8), Raw(5000, 1, 8),
                    "PT1.BMP is wider than 4096 pixels"},
        RefusalCase{"SizeBeyond32Bits", Raw(4096, 600000, 8), Raw(32, 8, 8),
                    "TORUS.BMP is too large"},
        // One pixel a row fits 32 bits; the rows padded to 4 bytes do not.
        RefusalCase{"PaddedSizeBeyond32Bits", Raw(1, 1000000000, 8), Raw(32, 8, 8),
                    "TORUS.BMP is too large"},
        RefusalCase{"TwoBitInput", Raw(64, 8, 2), Raw(32, 8, 8), "TORUS.BMP has 2 bits per pixel"},
        RefusalCase{"NoBitsPattern", Raw(64, 8, 8), Raw(32, 8, 0), "PT1.BMP has 0 bits per pixel"},
        // Rows read top row first would come out upside down.
        RefusalCase{"TopDownInput", Raw(8, -5, 8), Raw(32, 8, 8),
                    "TORUS.BMP is stored top-down: save it bottom-up"},
        RefusalCase{"LowestHeightInput", Raw(4, std::numeric_limits<std::int32_t>::min(), 8),
                    Raw(32, 8, 8), "TORUS.BMP is stored top-down"},
        RefusalCase{"TopDownPattern", Raw(64, 8, 8), Raw(32, -8, 8), "PT1.BMP is stored top-down"},
        // Found before the output is created, not at the first row.
        RefusalCase{"Rle4Pattern", Raw(64, 8, 8), Raw(32, 8, 4, 2),
                    "Unable to use this compressed file: PT1.BMP (compression 2)"},
        RefusalCase{"BitFieldsInput", Raw(64, 8, 8, 3), Raw(32, 8, 8),
                    "Unable to use this compressed file: TORUS.BMP (compression 3)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(HideModesTest, RepeatScaleOfZeroIsRefused) {
  // A pattern 0 pixels wide at start gives the repeat scale 0; by the time of H the file has
  // been replaced by a usable one, so the repeat scale itself is what the run must refuse.
  WriteInput(Picture(64, 8, Flat));
  WritePattern(Raw(0, 8, 8));
  beforeEachWait = [] { WriteBmp("PT1.BMP", Picture(32, 8, PatternOf)); };
  ASSERT_EQ(RunWith("h", {"x", "q"}).code, 0);
  EXPECT_TRUE(ShownAtAWait("Repeat scale 0 cannot be used: it must be 1 to 4096"));
  EXPECT_FALSE(fs::exists("HIDDEN.BMP"));
}

TEST_F(HideModesTest, NeedDrvIsRefused) {
  fs::remove("SVGA256.BGI");
  fs::remove("SVGA16.BGI");
  WriteInput(Picture(64, 8, Flat));
  WritePattern(Picture(32, 8, PatternOf));
  ASSERT_EQ(RunWith("xxh", {"x", "q"}).code, 0);  // the two driver messages take a key each
  EXPECT_TRUE(ShownAtAWait("No graphics driver"));
  EXPECT_FALSE(fs::exists("HIDDEN.BMP"));
  EXPECT_EQ(presenter.Opens(), 0);
}

TEST_F(HideModesTest, GraphicsScreenThatCannotBeOpenedIsRefusedBeforeTheOutputIsCreated) {
  WriteInput(Picture(64, 8, Flat));
  WritePattern(Picture(32, 8, PatternOf));
  beforeEachWait = [] { fs::remove("SVGA256.BGI"); };  // gone after start-up
  ASSERT_EQ(RunWith("h0", {"x", "q"}).code, 0);
  EXPECT_TRUE(ShownAtAWait("The graphics screen could not be opened: is SVGA256.BGI here?"));
  EXPECT_FALSE(fs::exists("HIDDEN.BMP"));
}

struct SameFileCase {
  const char* outputName;
  const char* message;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SameFileCase& c, std::ostream* os) {
  *os << c.outputName;
}

class HideSameFileTest : public HideTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(HideSameFileTest, OutputNamingAnInputFileIsRefusedAndLeavesItWhole) {
  WriteInput(Picture(64, 8, [](int x, int) { return x; }));
  WritePattern(Picture(32, 8, PatternOf));
  fs::create_hard_link("PT1.BMP", "LINK.BMP");
  const std::vector<std::uint8_t> input = ReadFileBytes("TORUS.BMP");
  const std::vector<std::uint8_t> pattern = ReadFileBytes("PT1.BMP");
  ASSERT_EQ(RunWith(std::string("co") + GetParam().outputName + "\rh", {"x", "q"}).code, 0);
  EXPECT_TRUE(ShownAtAWait(GetParam().message));
  EXPECT_EQ(ReadFileBytes("TORUS.BMP"), input);
  EXPECT_EQ(ReadFileBytes("PT1.BMP"), pattern);
  EXPECT_EQ(presenter.Opens(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HideSameFileTest,
    ::testing::Values(SameFileCase{"./TORUS.BMP", "Output ./TORUS.BMP is the input file TORUS.BMP"},
                      SameFileCase{"PT1.BMP", "Output PT1.BMP is the pattern file PT1.BMP"},
                      SameFileCase{"LINK.BMP", "Output LINK.BMP is the pattern file PT1.BMP"}));

}  // namespace
