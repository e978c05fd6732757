// vorlax hide against key H: the same files, byte for byte, and the command's own behaviour with
// its files: refusals, a full disk, runs side by side, the progress bar.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/hide.h"
#include "tests/cli/cli_fixture.h"

namespace fs = std::filesystem;

namespace {

struct SameAsKeyH {
  const char* options;  // of vorlax hide TORUS.BMP PT1.BMP OUT.BMP
  const char* keys;     // of the interactive program, ending with the hide and its palette keys
};

// Every algorithm, each with some other settings too; the palette keys O (the pattern's palette,
// the default), Enter (grey) and M (the colour map).
const SameAsKeyH kSameAsKeyH[] = {
    {"--algorithm LTR", "slh\ro\r"},
    {"--algorithm rtl --zscale 0.5 --palette grey", "srz0.5\rh\r\r"},
    {"--algorithm SYMM", "h\ro\r"},  // the interactive program's at its start
    {"--algorithm LTR-EC --repeat 40 --mode 2", "s1r40\rh2o\r"},
    {"--algorithm=symm-ec --invert --palette=map:VOR1.MAP", "s2vih\rm\r"},
    {"--algorithm RTL-EC --zscale 2 --repeat 10", "s3z2\rr10\rh\ro\r"},
    {"--algorithm LTR-ECX --repeat 1000 --mode 4 --invert", "sxr1000\rvih4o\r"},
};

TEST_F(CliTest, HideWritesTheFileThatKeyHWrites) {
  // A colour map of a few lines: M sets only those entries.
  WriteTextFile("VOR1.MAP", "255 0 0\r\n0 255 0\r\n0 0 255\r\n10 20 30\r\n");
  for (const SameAsKeyH& c : kSameAsKeyH) {
    SCOPED_TRACE(c.options);
    const CliOutcome run =
        RunVorlaxCommand(std::string("hide TORUS.BMP PT1.BMP OUT.BMP --quiet ") + c.options);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    ASSERT_EQ(RunInteractive(std::string(c.keys) + "q"), 0) << ReadTextFile("screens.err");
    EXPECT_EQ(ReadFileBytes("OUT.BMP"), ReadFileBytes("HIDDEN.BMP"));
    // Made as a temporary file, the output still has the permissions of any new file.
    EXPECT_EQ(fs::status("OUT.BMP").permissions(), fs::status("HIDDEN.BMP").permissions());
  }
}

// An RLE8 picture of runs: row y from the top is `width` pixels in runs of 5 of (x / 5 + y) % 7.
BmpSpec RunLengthPattern(int width, int height) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.compression = kBiRle8;
  bmp.useRawData = true;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; x += 5) {
      bmp.rawData.push_back(static_cast<std::uint8_t>(std::min(5, width - x)));
      bmp.rawData.push_back(static_cast<std::uint8_t>((x / 5 + y) % 7));
    }
    bmp.rawData.insert(bmp.rawData.end(), {0, 0});
  }
  bmp.rawData.insert(bmp.rawData.end(), {0, 1});
  return bmp;
}

// Other kinds of BMP, read by the program's own reader as key H reads them.
TEST_F(CliTest, OtherKindsOfBmpAreReadAsKeyHReadsThem) {
  struct Kinds {
    const char* name;
    BmpSpec depth;
    BmpSpec pattern;
  };
  const Kinds kinds[] = {
      {"4-bit depth, 1-bit pattern",
       Picture(
           90, 70, [](int x, int y) { return (x + y) / 9 % 16; }, 4),
       Picture(
           45, 20, [](int x, int y) { return (x / 3 + y / 4) % 2; }, 1)},
      {"1-bit depth, RLE8 pattern",
       Picture(
           77, 41, [](int x, int) { return x / 20 % 2; }, 1),
       RunLengthPattern(50, 9)},
  };
  for (const Kinds& c : kinds) {
    SCOPED_TRACE(c.name);
    WriteBmp("TORUS.BMP", c.depth);
    WriteBmp("PT1.BMP", c.pattern);
    const CliOutcome run =
        RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP OUT.BMP --zscale 2");
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(RunInteractive("z2\rh\ro\rq"), 0) << ReadTextFile("screens.err");
    EXPECT_EQ(ReadFileBytes("OUT.BMP"), ReadFileBytes("HIDDEN.BMP"));
  }
}

// The command line draws off-screen with its own drivers: a folder without driver files, and a
// build that has no installed ones, make the same picture.
TEST_F(CliTest, NoDriverFilesAreNeeded) {
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP WITH.BMP").code, 0);
  fs::remove("SVGA256.BGI");
  fs::remove("SVGA16.BGI");
  const CliOutcome run = RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP WITHOUT.BMP");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadFileBytes("WITHOUT.BMP"), ReadFileBytes("WITH.BMP"));
  EXPECT_EQ(RunVorlaxCommand("shape sphere SPHERE.PNG").code, 0);
}

// Random palettes: --seed N gives what the program's generator seeded with N gives, which the
// in-process program (seeded so by the tests) shows.
TEST_F(CliTest, RandomPalettesFollowTheSeed) {
  const CliOutcome first = RunVorlaxCommand(
      "hide --algorithm SYMM TORUS.BMP PT1.BMP A.BMP --palette random:3 --seed 77");
  const CliOutcome again = RunVorlaxCommand(
      "hide --algorithm SYMM TORUS.BMP PT1.BMP B.BMP --palette random:3 --seed 77");
  const CliOutcome other = RunVorlaxCommand(
      "hide --algorithm SYMM TORUS.BMP PT1.BMP C.BMP --palette random:3 --seed 78");
  ASSERT_EQ(first.code + again.code + other.code, 0) << first.err << again.err << other.err;
  EXPECT_EQ(ReadFileBytes("A.BMP"), ReadFileBytes("B.BMP"));
  EXPECT_NE(Bmp8("A.BMP").palette, Bmp8("C.BMP").palette);
  EXPECT_EQ(Bmp8("A.BMP").rows, Bmp8("C.BMP").rows);

  const ProgramExit exit = RunProgramInProcess("h\r3\rq", 77);
  ASSERT_EQ(exit.code, 0) << exit.message;
  EXPECT_EQ(ReadFileBytes("A.BMP"), ReadFileBytes("HIDDEN.BMP"));
}

// Without the caption the bottom fifth keeps the computed pixels: the two files differ only
// where the caption's pixels (index 100) stand.
TEST_F(CliTest, NoCaptionLeavesOutOnlyTheCaptionsPixels) {
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP WITH.BMP").code, 0);
  ASSERT_EQ(
      RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP WITHOUT.BMP --no-caption").code, 0);
  const Bmp8 with("WITH.BMP");
  const Bmp8 without("WITHOUT.BMP");
  ASSERT_EQ(with.rows.size(), without.rows.size());
  const int height = static_cast<int>(with.rows.size());
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < with.rows[y].size(); ++x) {
      if (with.rows[y][x] == without.rows[y][x]) continue;
      ++differing;
      EXPECT_EQ(with.rows[y][x], kCaptionColour) << x << ", " << y;
      EXPECT_GT(5 * y, 4 * height) << x << ", " << y;
    }
  }
  EXPECT_GT(differing, 100);
}

// PIL, not our reader, opens the PNG: the BMP's size, pixels and palette.
TEST_F(CliTest, PngOutputHoldsThePixelsAndPaletteOfTheBmp) {
  if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP OUT.BMP").code, 0);
  const CliOutcome run = RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP out.PNG");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(PaletteBytes("out.PNG"), 256u * 3);
  EXPECT_EQ(Python("png = Image.open('out.PNG')\n"
                   "bmp = Image.open('OUT.BMP')\n"
                   "print(png.format, png.size, png.mode)\n"
                   "print(list(png.getdata()) == list(bmp.getdata()))\n"
                   "print(png.getpalette() == bmp.getpalette())\n"),
            "PNG (203, 150) P\nTrue\nTrue\n");
}

struct FileFailure {
  const char* arguments;
  const char* named;  // in the one line on standard error
};

const FileFailure kFileFailures[] = {
    {"hide MISSING.BMP PT1.BMP OUT.PNG", "MISSING.BMP: cannot open: No such file"},
    {"hide TORUS.BMP MISSING.BMP OUT.PNG", "MISSING.BMP: cannot open: No such file"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --palette map:MISSING.MAP", "MISSING.MAP: cannot open"},
    {"hide TORUS.BMP PT1.BMP TORUS.BMP", "TORUS.BMP: the output is the depth picture"},
    {"hide TORUS.BMP PT1.BMP ./PT1.BMP", "./PT1.BMP: the output is the pattern PT1.BMP"},
    {"hide TORUS.BMP PT1.BMP LINK.BMP", "LINK.BMP: the output is the depth picture TORUS.BMP"},
    {"hide TORUS.BMP PT1.BMP NOWHERE/OUT.PNG", "NOWHERE/OUT.PNG: cannot create a temporary file"},
    {"hide TORUS.BMP PT1.BMP A_FOLDER.BMP", "A_FOLDER.BMP: cannot write: it is a folder"},
    {"hide SHORT.BMP PT1.BMP OUT.PNG", "cannot read SHORT.BMP: read error"},
    {"hide RLE4.BMP PT1.BMP OUT.PNG", "Unable to use this compressed file: RLE4.BMP"},
    {"hide TORUS.BMP BROKEN.PNG OUT.PNG", "BROKEN.PNG is no PNG picture that can be read"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --palette map:A_FOLDER.BMP", "A_FOLDER.BMP: cannot open"},
};

// A failure with a file: status 1, one line naming the file and the reason, nothing left behind,
// and the inputs as they were.
TEST_F(CliTest, FailuresWithFilesSayWhichAndWhyAndLeaveNothing) {
  fs::create_hard_link("TORUS.BMP", "LINK.BMP");
  fs::create_directory("A_FOLDER.BMP");
  WriteBytes("SHORT.BMP", {'B', 'M', 1, 2, 3});
  BmpSpec rle4 = Picture(
      8, 8, [](int x, int) { return x; }, 4);
  rle4.compression = 2;
  WriteBmp("RLE4.BMP", rle4);
  std::vector<std::uint8_t> broken(64, 7);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::copy(std::begin(signature), std::end(signature), broken.begin());
  WriteBytes("BROKEN.PNG", broken);
  const std::vector<std::uint8_t> depth = ReadFileBytes("TORUS.BMP");
  const std::vector<std::uint8_t> pattern = ReadFileBytes("PT1.BMP");
  const std::vector<std::string> before = FolderEntries();

  for (const FileFailure& c : kFileFailures) {
    SCOPED_TRACE(c.arguments);
    const CliOutcome run = RunVorlaxCommand(c.arguments);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("vorlax hide: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(".vorlax-"), std::string::npos) << "a temporary name: " << run.err;
    EXPECT_EQ(FolderEntries(), before);
    EXPECT_EQ(ReadFileBytes("TORUS.BMP"), depth);
    EXPECT_EQ(ReadFileBytes("PT1.BMP"), pattern);
  }
}

// A disk that fills up during the run: a failed write, no output, no temporary file. A small
// tmpfs where this user may mount one, else a file size limit that the output passes.
TEST_F(CliTest, AFullDiskLeavesNoOutputBehind) {
  WriteBmp("BIG.BMP", Picture(1000, 300, [](int x, int y) { return (x / 50 + y / 50) % 4 * 8; }));
  fs::create_directory("disk");
  const bool mounted = mount("tmpfs", "disk", "tmpfs", 0, "size=128k") == 0;
  const std::string limit = mounted ? "" : "ulimit -f 128; ";
  const int code =
      ShellStatus(limit + Quoted(VORLAX_BINARY) +
                  " hide --algorithm SYMM BIG.BMP PT1.BMP disk/OUT.BMP > cli.out 2> cli.err");
  const std::string err = ReadTextFile("cli.err");
  const std::vector<std::string> left = FolderEntries("disk");
  if (mounted) umount("disk");
  EXPECT_EQ(code, 1) << err;
  EXPECT_EQ(LineCount(err), 1u) << err;
  EXPECT_NE(err.find("cannot write disk/OUT.BMP: write error"), std::string::npos) << err;
  EXPECT_TRUE(left.empty()) << left.front();
}

// Two runs into one folder at once, as xargs -P starts them: each makes its own file, as a run
// alone would, and neither leaves a temporary file.
TEST_F(CliTest, RunsSideBySideInOneFolderEachMakeTheirOwnFile) {
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP ALONE1.BMP").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide TORUS.BMP PT1.BMP ALONE2.PNG --algorithm LTR-EC").code, 0);
  const std::string vorlax = Quoted(VORLAX_BINARY);
  ASSERT_EQ(ShellStatus("(" + vorlax +
                        " hide --algorithm SYMM TORUS.BMP PT1.BMP BOTH1.BMP & one=$!; " + vorlax +
                        " hide TORUS.BMP PT1.BMP BOTH2.PNG --algorithm LTR-EC & two=$!; "
                        "wait $one && wait $two) > cli.out 2> cli.err"),
            0)
      << ReadTextFile("cli.err");
  EXPECT_EQ(ReadFileBytes("BOTH1.BMP"), ReadFileBytes("ALONE1.BMP"));
  EXPECT_EQ(ReadFileBytes("BOTH2.PNG"), ReadFileBytes("ALONE2.PNG"));
  EXPECT_FALSE(HasTemporaryFiles());
}

// The bar is for a person at a terminal: rows and percentage there, nothing in a file, nothing
// with --quiet; on a terminal or not, the run makes the same picture.
TEST_F(CliTest, TheProgressBarShowsOnATerminalOnly) {
  if (ShellStatus("command -v script > /dev/null") != 0) GTEST_SKIP() << "no script command";
  const CliOutcome redirected =
      RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP REDIRECTED.BMP");
  EXPECT_EQ(redirected.code, 0);
  EXPECT_EQ(redirected.err, "");
  ASSERT_EQ(Bmp8("REDIRECTED.BMP").rows.size(), 150u);
  const std::vector<std::uint8_t> picture = ReadFileBytes("REDIRECTED.BMP");
  const std::string vorlax = Quoted(VORLAX_BINARY);
  for (const char* options : {"", "--quiet", "-q"}) {
    SCOPED_TRACE(options);
    fs::remove("OUT.BMP");
    // With -e, script's status is the program's: a run that did not start or failed shows here,
    // not as a bar missing for the wrong reason.
    const int code =
        ShellStatus("script -qec " +
                    Quoted(vorlax + " hide --algorithm SYMM TORUS.BMP PT1.BMP OUT.BMP " + options) +
                    " /dev/null > cli.out 2>&1 < /dev/null");
    const std::string shown = ReadTextFile("cli.out");
    ASSERT_EQ(code, 0) << shown;
    EXPECT_EQ(ReadFileBytes("OUT.BMP"), picture);
    if (*options == '\0') {
      EXPECT_NE(shown.find("100%  150/150 rows"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown.find("rows"), std::string::npos) << shown;
    }
  }
}

}  // namespace
