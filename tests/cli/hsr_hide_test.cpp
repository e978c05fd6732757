// vorlax hide with HSR, the command line's own algorithm, as a user sees it: the defaults of the
// viewing geometry in pixels, patterns scaled to the far separation, random dots, true colour,
// guide dots, output sizes, and the options it refuses. (The rows themselves are checked against
// an independent decoder in the engine's tests.)
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace fs = std::filesystem;

namespace {

// A picture as PIL reads it, in RGB: its size, PIL's mode for the file, and its pixels.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::string mode;
  std::vector<std::uint8_t> bytes;  // R G B, rows from the top

  std::uint32_t At(int x, int y) const {
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x));
    return std::uint32_t{bytes.at(at)} << 16 | std::uint32_t{bytes.at(at + 1)} << 8 |
           bytes.at(at + 2);
  }
  // The smallest shift from `low` on at which row y repeats over columns from..to.
  int Period(int y, int low, int high, int from, int to) const {
    for (int shift = low; shift <= high; ++shift) {
      bool repeats = true;
      for (int x = from; x + shift < to && repeats; ++x) repeats = At(x, y) == At(x + shift, y);
      if (repeats) return shift;
    }
    return 0;
  }
};

RgbPicture ReadWithPil(const std::string& name) {
  std::istringstream words(Python("im = Image.open('" + name +
                                  "')\nopen('picture.raw', 'wb').write(im.convert('RGB')"
                                  ".tobytes())\nprint(im.size[0], im.size[1], im.mode)\n"));
  RgbPicture picture;
  words >> picture.width >> picture.height >> picture.mode;
  picture.bytes = ReadFileBytes("picture.raw");
  return picture;
}

// A flat grey depth picture (0 far, 255 near) of this size, made by PIL.
void WriteFlatDepth(const std::string& name, int width, int height, int level) {
  Python("Image.new('L', (" + std::to_string(width) + ", " + std::to_string(height) + "), " +
         std::to_string(level) + ").save('" + name + "')\n");
}

class HsrHideTest : public CliTest {
 protected:
  void SetUp() override {
    if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  }
};

TEST_F(HsrHideTest, TheViewingGeometryGivesTheSeparationsTheHelpSays) {
  struct Case {
    const char* options;
    int level;  // of the flat depth picture
    int separation;
  };
  // The far plane at half the eye separation (2.5 in), the near one at 0.8 of it.
  const Case cases[] = {
      {"", 0, 120},
      {"", 255, 96},
      {"--dpi 72", 0, 90},
      {"--dpi 72", 255, 72},
      {"--dpi 300", 0, 375},
      {"--dpi 300", 255, 300},
      {"--eye-separation 6.35cm", 0, 120},
      {"--eye-separation 50.8mm --dpi 100", 0, 100},
      {"--repeat 64", 0, 64},
      {"--zscale 2", 255, 60},  // a depth of field of two thirds: 1 / 3 x 4 / 2 of 120 ... 60
      {"--zscale 0", 255, 120},
      {"--invert", 0, 96},
  };
  WriteFlatDepth("far.png", 900, 4, 0);
  WriteFlatDepth("near.png", 900, 4, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " level " + std::to_string(c.level));
    const CliOutcome run =
        RunVorlaxCommand(std::string("hide ") + (c.level == 0 ? "far.png" : "near.png") +
                         " dots:256 out.png --no-caption --seed 5 " + c.options);
    ASSERT_EQ(run.code, 0) << run.err;
    const RgbPicture made = ReadWithPil("out.png");
    ASSERT_EQ(made.width, 900);
    EXPECT_EQ(made.Period(2, 20, 450, 0, 900), c.separation);
  }
  const CliOutcome help = RunVorlaxCommand("hide --help");
  EXPECT_NE(help.out.find("72 dpi: 90 and 72; 96 dpi: 120 and 96; 300 dpi: 375 and 300"),
            std::string::npos)
      << help.out;
}

// The program's depth pictures hold small indexes (depths in pixels): their highest is the near
// plane, in a BMP and in a palette PNG alike.
TEST_F(HsrHideTest, PaletteDepthPicturesRunFromIndexZeroToTheirHighest) {
  WriteBmp("PLATEAU.BMP", Picture(700, 6, [](int x, int) { return x < 300 ? 0 : 20; }));
  Python(
      "im = Image.new('P', (700, 6))\n"
      "im.putpalette([k for k in range(256) for c in range(3)])\n"
      "im.putdata([0 if x < 300 else 7 for y in range(6) for x in range(700)])\n"
      "im.save('plateau.png')\n");
  for (const char* depth : {"PLATEAU.BMP", "plateau.png"}) {
    SCOPED_TRACE(depth);
    ASSERT_EQ(
        RunVorlaxCommand(std::string("hide ") + depth + " dots:256 out.png --no-caption").code, 0);
    const RgbPicture made = ReadWithPil("out.png");
    EXPECT_EQ(made.Period(3, 20, 300, 0, 260), 120);
    EXPECT_EQ(made.Period(3, 20, 300, 360, 700), 96);
  }
}

// tRNS's colour counts as an alpha of 0 does: the far plane, for HSR and for the seven alike.
TEST_F(HsrHideTest, TheTransparentColourOfTrnsIsTheFarPlane) {
  Python(
      "for name, colour in (('grey', 'L'), ('rgb', 'RGB')):\n"
      "    near = 255 if colour == 'L' else (255, 255, 255)\n"
      "    im = Image.new(colour, (700, 6), near)\n"
      "    im.save(name + '_trns.png', transparency=near)\n"
      "    Image.new(colour, (700, 6), near).save(name + '_near.png')\n"
      "    Image.new(colour, (700, 6), 0).save(name + '_far.png')\n");
  for (const std::string kind : {"grey", "rgb"}) {
    SCOPED_TRACE(kind);
    for (const std::string algorithm : {"HSR", "SYMM"}) {
      const std::string pattern = algorithm == "HSR" ? " dots:256 --seed 3" : " PT1.BMP";
      for (const std::string depth : {"trns", "near", "far"}) {
        ASSERT_EQ(RunVorlaxCommand("hide " + kind + "_" + depth + ".png" + pattern + " " + depth +
                                   ".png --no-caption --algorithm " + algorithm)
                      .code,
                  0);
      }
      EXPECT_EQ(ReadFileBytes("trns.png"), ReadFileBytes("far.png")) << algorithm;
      EXPECT_NE(ReadFileBytes("trns.png"), ReadFileBytes("near.png")) << algorithm;
    }
  }
}

TEST_F(HsrHideTest, APhotoPatternIsScaledToTheFarSeparationAndKeptInTrueColour) {
  // 512 pixels wide, of smooth colours: too wide to view at its own width.
  Python(
      "im = Image.new('RGB', (512, 256))\n"
      "im.putdata([(x // 2, y, (x * y) % 256) for y in range(256) for x in range(512)])\n"
      "im.save('photo.png')\n");
  WriteFlatDepth("far.png", 700, 80, 0);
  struct Case {
    const char* options;
    const char* output;
    const char* mode;  // PIL's for the output
    int separation;
  };
  const Case cases[] = {
      {"", "rgb.png", "RGB", 120},
      {"--pattern-width 200", "wide.png", "RGB", 120},
      {"--palette pattern", "palette.png", "P", 120},
      {"", "eight.bmp", "P", 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const CliOutcome run = RunVorlaxCommand(std::string("hide far.png photo.png ") + c.output +
                                            " --no-caption " + c.options);
    ASSERT_EQ(run.code, 0) << run.err;
    const RgbPicture made = ReadWithPil(c.output);
    EXPECT_EQ(made.mode, c.mode);
    EXPECT_EQ(made.Period(3, 20, 350, 0, 700), c.separation);
  }
  // Scaled with its aspect kept, by area: the top left pixel of the 120-wide pattern is the
  // mean of the photo's first 4.27 x 4.27 pixels, near (1, 2, 2) and nowhere near (0, 0, 0) x 8.
  const RgbPicture made = ReadWithPil("rgb.png");
  EXPECT_NEAR(static_cast<int>(made.At(0, 0) >> 16), 1, 1);
  EXPECT_NEAR(static_cast<int>((made.At(0, 0) >> 8) & 255), 2, 1);
  // Patterns as wide as the widest pictures are read.
  Python("Image.new('RGB', (5000, 3), (10, 20, 30)).save('long.png')\n");
  ASSERT_EQ(RunVorlaxCommand("hide far.png long.png long_out.png").code, 0);
  // Down the picture the scaled pattern (60 rows) starts again.
  EXPECT_EQ(made.At(5, 1), made.At(5, 61));
  EXPECT_NE(made.At(5, 1), made.At(5, 31));
}

TEST_F(HsrHideTest, RandomDotsFollowTheSeed) {
  WriteFlatDepth("far.png", 300, 20, 0);
  ASSERT_EQ(RunVorlaxCommand("hide far.png dots A.png --seed 9").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide far.png dots B.png --seed 9").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide far.png dots C.png --seed 10").code, 0);
  EXPECT_EQ(ReadWithPil("A.png").bytes, ReadWithPil("B.png").bytes);
  EXPECT_NE(ReadWithPil("A.png").bytes, ReadWithPil("C.png").bytes);
  // dots:2 is black and white; dots:grey of grey levels; rows differ from each other.
  ASSERT_EQ(RunVorlaxCommand("hide far.png dots:2 two.png --no-caption").code, 0);
  const RgbPicture two = ReadWithPil("two.png");
  for (int x = 0; x < two.width; ++x) {
    const std::uint32_t colour = two.At(x, 0);
    ASSERT_TRUE(colour == 0 || colour == 0xFFFFFF) << x;
  }
  ASSERT_EQ(RunVorlaxCommand("hide far.png dots:grey grey.png --no-caption").code, 0);
  const RgbPicture grey = ReadWithPil("grey.png");
  bool rowsDiffer = false;
  for (int x = 0; x < grey.width; ++x) {
    const std::uint32_t colour = grey.At(x, 0);
    ASSERT_EQ(colour >> 16, colour & 255);
    rowsDiffer = rowsDiffer || colour != grey.At(x, 1);
  }
  EXPECT_TRUE(rowsDiffer);
}

TEST_F(HsrHideTest, GuideDotsStandOneFarSeparationApartCentredAboveThePicture) {
  WriteFlatDepth("far.png", 600, 100, 0);
  // Above: a light strip of three dot diameters (12 pixels at 96 dpi) added on top.
  ASSERT_EQ(RunVorlaxCommand("hide far.png dots:2 above.png --guide-dots --no-caption").code, 0);
  const RgbPicture above = ReadWithPil("above.png");
  ASSERT_EQ(above.height, 100 + 36);
  const int left = 300 - 60, right = 300 + 60;
  EXPECT_EQ(above.At(left, 18), 0u);
  EXPECT_EQ(above.At(right, 18), 0u);
  EXPECT_EQ(above.At(300, 18), 0xFFFFFFu);  // the strip between them
  EXPECT_EQ(above.At(left, 2), 0xFFFFFFu);
  EXPECT_EQ(above.At(left + 8, 18), 0xFFFFFFu);  // beyond the dot's radius of 6
  // Over: the picture keeps its size, the dots with light rings over its top rows.
  ASSERT_EQ(RunVorlaxCommand("hide far.png dots:2 over.png --guide-dots=over --no-caption").code,
            0);
  const RgbPicture over = ReadWithPil("over.png");
  ASSERT_EQ(over.height, 100);
  EXPECT_EQ(over.At(left, 18), 0u);
  EXPECT_EQ(over.At(right, 18), 0u);
  EXPECT_EQ(over.At(left + 7, 18), 0xFFFFFFu);  // the ring
  // With guide dots at 300 dpi they stand 375 apart.
  WriteFlatDepth("wide.png", 1000, 60, 0);
  ASSERT_EQ(RunVorlaxCommand("hide wide.png dots:2 wide_out.png --guide-dots --dpi 300").code, 0);
  const RgbPicture wide = ReadWithPil("wide_out.png");
  const int diameter = 38;  // a tenth of 375, rounded
  EXPECT_EQ(wide.height, 60 + 3 * diameter);
  EXPECT_EQ(wide.At(500 - 188, 3 * diameter / 2), 0u);
  EXPECT_EQ(wide.At(500 - 188 + 375, 3 * diameter / 2), 0u);
}

TEST_F(HsrHideTest, SizeScalesTheDepthPictureUpToTheWidestPosters) {
  Python(
      "im = Image.new('L', (40, 30))\n"
      "im.putdata([255 if 10 <= x < 30 and 10 <= y < 20 else 0 for y in range(30) "
      "for x in range(40)])\nim.save('small.png')\n");
  ASSERT_EQ(RunVorlaxCommand("hide small.png dots big.png --size 1600x1200 --no-caption").code, 0);
  const RgbPicture big = ReadWithPil("big.png");
  EXPECT_EQ(big.width, 1600);
  EXPECT_EQ(big.height, 1200);
  // Far above the raised square, near inside it: the rows repeat at the far plane's separation
  // away from the square, at the near one's across it.
  EXPECT_EQ(big.Period(100, 20, 400, 0, 1600), 120);
  EXPECT_EQ(big.Period(600, 20, 400, 450, 1150), 96);
  // 32768 pixels wide, the widest the command line makes; one more is refused.
  ASSERT_EQ(RunVorlaxCommand("hide small.png dots poster.png --size 32768x6 -q").code, 0);
  EXPECT_EQ(ReadWithPil("poster.png").width, 32768);
  const CliOutcome wider = RunVorlaxCommand("hide small.png dots poster.bmp --size 32769x6");
  EXPECT_EQ(wider.code, 2);
  EXPECT_NE(wider.err.find("1 to 32768"), std::string::npos) << wider.err;
  // A BMP holds 2 GiB: the refusal says how many rows fit, before any is made.
  const CliOutcome tall = RunVorlaxCommand("hide small.png dots tall.bmp --size 32768x70000");
  EXPECT_EQ(tall.code, 1);
  EXPECT_NE(tall.err.find("tall.bmp is too large: 32768 x 70000 pixels: at most 65535 rows at "
                          "this width"),
            std::string::npos)
      << tall.err;
  EXPECT_FALSE(HasTemporaryFiles());
}

TEST_F(HsrHideTest, OptionsOfTheOtherAlgorithmsAndBadValuesAreUsageErrors) {
  WriteFlatDepth("far.png", 100, 10, 0);
  const std::pair<const char*, const char*> cases[] = {
      {"--oversample 9", "--oversample"},
      {"--oversample 2 --algorithm SYMM", "--oversample is for the HSR algorithm"},
      {"--guide-dots --algorithm LTR", "--guide-dots is for the HSR algorithm"},
      {"--dpi 96 --algorithm RTL", "--dpi is for the HSR algorithm"},
      {"--depth-max 40", "--depth-max is not for HSR"},
      {"--repeat 1", "HSR takes a far separation of 2 to 8192"},
      {"--dpi 5", "a number from 10 to 10000"},
      {"--dpi abc", "a number from 10 to 10000"},
      {"--eye-separation 3furlongs", "a length such as 2.5in"},
      {"--eye-separation 20in", "a length such as 2.5in"},
      {"--guide-dots=below", "--guide-dots"},
      {"--size 100", "a size WxH"},
      {"--size 0x10", "a size WxH"},
  };
  for (const auto& [options, words] : cases) {
    SCOPED_TRACE(options);
    const CliOutcome run = RunVorlaxCommand(std::string("hide far.png PT1.BMP out.png ") + options);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("out.png"));
  }
  for (const char* pattern : {"dots:1", "dots:257", "dots:many"}) {
    const CliOutcome run = RunVorlaxCommand(std::string("hide far.png ") + pattern + " out.png");
    EXPECT_EQ(run.code, 2) << pattern;
    EXPECT_NE(run.err.find("dots:COLOURS"), std::string::npos) << run.err;
  }
  const CliOutcome symm = RunVorlaxCommand("hide far.png dots out.png --algorithm SYMM");
  EXPECT_EQ(symm.code, 2);
  EXPECT_NE(symm.err.find("dots patterns are for the HSR algorithm"), std::string::npos);
}

TEST_F(HsrHideTest, AnInterruptedRunLeavesNothing) {
  WriteFlatDepth("far.png", 64, 64, 0);
  const std::string vorlax = Quoted(VORLAX_BINARY);
  // A picture large enough to be under way when the signal comes: the run is stopped at once
  // once its temporary file is there.
  const int code =
      ShellStatus("(" + vorlax + " hide far.png dots big.png --size 8000x60000 -q & pid=$!; " +
                  "for i in $(seq 1 400); do ls -a | grep -q vorlax- && break; sleep 0.05; done; " +
                  "kill -INT $pid; wait $pid; echo $? > status.txt) > /dev/null 2>&1");
  ASSERT_EQ(code, 0);
  EXPECT_EQ(ReadTextFile("status.txt"), "130\n");
  EXPECT_FALSE(fs::exists("big.png"));
  EXPECT_FALSE(HasTemporaryFiles());
}

}  // namespace
