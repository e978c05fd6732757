// vorlax info against key I, and the command line's usage: help, version, usage errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "display/driver_file.h"
#include "shell/settings.h"
#include "tests/cli/cli_fixture.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The screens of a piped run, one per key wait, as lists of their 25 rows.
std::vector<std::vector<std::string>> Screens(const std::string& transcript) {
  std::vector<std::vector<std::string>> screens(1);
  for (const std::string& line : Lines(transcript)) {
    if (line == "\f") {
      screens.emplace_back();
    } else {
      screens.back().push_back(line);
    }
  }
  screens.pop_back();
  return screens;
}

struct ReportCase {
  const char* name;
  BmpSpec bmp;
  std::size_t paletteLines;
  std::string verdictLine;  // whole, also where the screen wraps it
};

std::vector<ReportCase> ReportCases() {
  BmpSpec rle4 = Picture(
      8, 6, [](int x, int) { return x; }, 4);
  rle4.compression = 2;
  BmpSpec trueColour = Picture(
      5, 3, [](int, int) { return 0; }, 24);
  return {
      {"EIGHT.BMP", ColourPattern(), 256,
       "Type Of BMP (# Bits/Pixel): 8 (256-Color) Best Format for VORLAX"},
      {"FOUR.BMP",
       Picture(
           9, 4, [](int x, int) { return x; }, 4),
       16, "Size Of Color Info: 64"},
      {"ONE.BMP",
       Picture(
           33, 2, [](int x, int) { return x % 2; }, 1),
       2, "Type Of BMP (# Bits/Pixel): 1 (2-Color)"},
      {"RLE4.BMP", rle4, 16,
       "Compression Scheme: 2 (RLE4) 16-color Compression) *MUST BE (NONE) OR (RLE8) FOR VORLAX*"},
      {"TRUE.BMP", trueColour, 0,
       "Type Of BMP (# Bits/Pixel): 24 (2^24-\"True\"Color *MUST BE CONVERTED TO 256 FOR VORLAX*"},
  };
}

// The report's lines as key I writes them: its first screen holds the header lines, its last the
// end of the palette list; the command has every line whole, none lost to the screen's scrolling.
TEST_F(CliTest, InfoPrintsTheLinesOfKeyI) {
  for (const ReportCase& c : ReportCases()) {
    SCOPED_TRACE(c.name);
    WriteBmp(c.name, c.bmp);
    const CliOutcome run = RunVorlaxCommand(std::string("info ") + c.name);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 23 + c.paletteLines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.verdictLine), lines.end()) << run.out;

    // C P NAME Enter makes it the pattern; I P reports it, two keys for its two waits.
    ASSERT_EQ(RunInteractive(std::string("cp") + c.name + "\rip\r\rq"), 0);
    const auto screens = Screens(ReadTextFile("screens.out"));
    const auto header = std::find_if(screens.begin(), screens.end(), [](const auto& screen) {
      return screen.front().rfind("Information about File: ", 0) == 0;
    });
    ASSERT_NE(header, screens.end());
    const std::vector<std::string>& first = *header;
    const std::vector<std::string>& last = *(header + 1);
    if (c.verdictLine.size() <= 80) {  // no line wraps on the screen
      for (std::size_t row = 0; row < 23; ++row) EXPECT_EQ(lines[row], first[row]) << row;
    }
    // The palette lines still on the screen are the last ones of the list.
    std::vector<std::string> listed;
    for (const std::string& row : last) {
      if (row.rfind("Col:", 0) == 0) listed.push_back(row);
    }
    EXPECT_EQ(listed.size(), std::min<std::size_t>(c.paletteLines, 24));
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), lines.end() - listed.size()));
  }
}

TEST_F(CliTest, InfoOfAFileThatIsNoPictureFails) {
  WriteBytes("SHORT.BMP", {'B', 'M', 0, 0});
  for (const char* name : {"SHORT.BMP", "MISSING.BMP"}) {
    SCOPED_TRACE(name);
    const CliOutcome run = RunVorlaxCommand(std::string("info ") + name);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("vorlax info: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
  }
}

struct UsageCase {
  const char* arguments;
  const char* said;  // in the one line on standard error
};

const UsageCase kUsageErrors[] = {
    {"--quiet", "not expected: --quiet"},  // an option of a command, without the command
    {"frobnicate", "vorlax: The following argument was not expected: frobnicate"},
    {"hide TORUS.BMP PT1.BMP", "vorlax hide: OUTPUT is required"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG extra", "extra"},
    {"hide TORUS.BMP PT1.BMP OUT.GIF", "OUT.GIF: the output must be named .png or .bmp"},
    {"hide TORUS.BMP PT1.BMP OUT", "OUT: the output must be named .png or .bmp"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --algorithm FAST", "--algorithm"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --zscale 2.5", "--zscale: a number from 0 to 2 expected"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --zscale=-1", "--zscale"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --zscale inf", "--zscale"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --repeat 40000", "--repeat"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --repeat wide",
     "--repeat: a whole number expected, not 'wide'"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --repeat 40000",
     "--repeat: a whole number from -32768 to 32767 expected, not '40000'"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --mode 7", "--mode: a whole number from 0 to 6 expected"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --mode two", "--mode: a whole number from 0 to 6 expected"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --oversample 1.5",
     "--oversample: a whole number from 1 to 8 expected, not '1.5'"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --pattern-width 0",
     "--pattern-width: a whole number from 1 to 32768 expected"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --pattern-width many",
     "--pattern-width: a whole number from 1 to 32768 expected"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --palette sepia", "--palette"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --palette random:9", "--palette"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --palette map:", "--palette"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --seed -1", "--seed"},
    // One beyond the largest seed, 2^64 - 1, which the unsigned parse would take as the largest.
    {"hide TORUS.BMP PT1.BMP OUT.PNG --seed 18446744073709551616",
     "--seed: a whole number from 0 to 18446744073709551615 expected, not "
     "'18446744073709551616'"},
    {"shape sphere OUT.PNG --seed 99999999999999999999", "vorlax shape: --seed: a whole number"},
    {"pattern OUT.PNG --seed 99999999999999999999", "vorlax pattern: --seed: a whole number"},
    {"map NEW.MAP --seed 99999999999999999999", "vorlax map: --seed: a whole number"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --depth-max 256",
     "--depth-max: a whole number from 0 to 255 expected"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --depth-max deep",
     "--depth-max: a whole number from 0 to 255 expected, not 'deep'"},
    {"hide TORUS.BMP PT1.BMP OUT.PNG --invert=maybe", "--invert"},
    {"info", "vorlax info: FILE is required"},
    {"shape cube OUT.PNG", "vorlax shape: NAME"},
    {"shape sphere OUT.PNG --size 40000x100", "--size: a size WxH"},
    {"shape sphere OUT.PNG --size big", "--size: a size WxH"},
    {"shape sphere OUT.PNG --size 320x200 --mode 0", "--size excludes --mode"},
    {"shape sphere OUT.PNG --text Hi", "--text is for the message shape only"},
    {"shape sphere OUT.PNG --mode 0.5", "vorlax shape: --mode: a whole number from 0 to 6"},
    {"shape sphere OUT.JPG", "OUT.JPG: the output must be named .png or .bmp"},
    {"pattern OUT.PNG --palette pattern", "--palette"},
    {"map", "vorlax map: OUTPUT is required"},
};

// Usage errors: status 2, one line naming the command and what was wrong, no file touched.
TEST_F(CliTest, UsageErrorsEndWithStatusTwo) {
  const std::vector<std::string> before = FolderEntries();
  for (const UsageCase& c : kUsageErrors) {
    SCOPED_TRACE(c.arguments);
    const CliOutcome run = RunVorlaxCommand(c.arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("vorlax", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(FolderEntries(), before);
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const CliOutcome version = RunVorlaxCommand("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "vorlax 2.1\n");
  for (const char* command : {"", "hide ", "info ", "shape ", "pattern ", "map "}) {
    SCOPED_TRACE(command);
    const CliOutcome help = RunVorlaxCommand(std::string(command) + "--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage: vorlax " + std::string(command)), std::string::npos)
        << help.out;
  }
  // Options with a space or with "=", in any order with the names.
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm=ltr TORUS.BMP --zscale 0.5 PT1.BMP A.BMP").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide TORUS.BMP PT1.BMP B.BMP --algorithm LTR --zscale=0.5").code, 0);
  EXPECT_EQ(ReadFileBytes("A.BMP"), ReadFileBytes("B.BMP"));
}

// The largest seed is taken, and is a seed of its own: not the same as the one below it.
TEST_F(CliTest, TheLargestSeedIsTaken) {
  ASSERT_EQ(RunVorlaxCommand("map TOP.MAP --seed 18446744073709551615").code, 0);
  ASSERT_EQ(RunVorlaxCommand("map BELOW.MAP --seed 18446744073709551614").code, 0);
  EXPECT_NE(ReadFileBytes("TOP.MAP"), ReadFileBytes("BELOW.MAP"));
}

// -q is taken by every command, so that one script may give it to each; those without a
// progress bar make the same file with it as without.
TEST_F(CliTest, EveryCommandTakesQuiet) {
  const char* const runs[][2] = {
      {"shape sphere A.BMP --seed 5", "shape sphere B.BMP --seed 5 -q"},
      {"pattern A.BMP --seed 5", "pattern B.BMP --seed 5 --quiet"},
      {"map A.BMP --seed 5", "map B.BMP --seed 5 -q"},
  };
  for (const auto& [plain, quiet] : runs) {
    SCOPED_TRACE(quiet);
    ASSERT_EQ(RunVorlaxCommand(plain).code, 0);
    const CliOutcome run = RunVorlaxCommand(quiet);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFileBytes("A.BMP"), ReadFileBytes("B.BMP"));
  }
  const CliOutcome plain = RunVorlaxCommand("info PT1.BMP");
  const CliOutcome quiet = RunVorlaxCommand("info -q PT1.BMP");
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.out, plain.out);
}

// Help and version to a full disk fail as other tools do: status 1 and one line naming the
// cause, not status 0 with the text lost.
TEST_F(CliTest, HelpAndVersionToAFullDiskFail) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const char* const runs[][2] = {
      {"--help", "vorlax: "}, {"--version", "vorlax: "}, {"hide --help", "vorlax hide: "}};
  for (const auto& [arguments, prefix] : runs) {
    SCOPED_TRACE(arguments);
    const int code = ShellStatus(Quoted(VORLAX_BINARY) + " " + arguments +
                                 " < /dev/null > /dev/full 2> cli.err");
    const std::string err = ReadTextFile("cli.err");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, std::string(prefix) + "write error: " + std::strerror(ENOSPC) + "\n");
  }
}

// The command line's drivers, built in, are the shipped driver files.
TEST(BuiltInDrivers, AreTheShippedDriverFiles) {
  for (const bool sixteen : {false, true}) {
    const std::string name(sixteen ? kScreenSvga16 : kScreenSvga256);
    const auto shipped = ParseDriverFile(
        name, ReadTextFile(std::filesystem::path(VORLAX_SOURCE_DIR) / "data" / (name + ".BGI")));
    ASSERT_TRUE(shipped.has_value()) << name;
    const DriverDescription builtIn = BuiltInDriver(sixteen);
    EXPECT_EQ(builtIn.name, shipped->name);
    EXPECT_EQ(builtIn.colours, shipped->colours);
    EXPECT_EQ(builtIn.hasMode, shipped->hasMode);
  }
}

}  // namespace
