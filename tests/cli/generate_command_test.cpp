// vorlax shape, pattern and map against keys G then I, P and C of the program seeded the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "tests/cli/cli_fixture.h"

namespace {

constexpr std::uint64_t kSeed = 4242;

class GenerateCommandTest : public CliTest {
 protected:
  void ExpectCommandMakesWhatKeysMake(const std::string& arguments, const std::string& output,
                                      const std::string& keys, const std::string& programFile) {
    SCOPED_TRACE(arguments);
    const CliOutcome run = RunVorlaxCommand(arguments + " --seed " + std::to_string(kSeed));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const ProgramExit exit = RunProgramInProcess(keys + "q", kSeed);
    ASSERT_EQ(exit.code, 0) << exit.message;
    EXPECT_EQ(ReadFileBytes(output), ReadFileBytes(programFile));
    EXPECT_FALSE(HasTemporaryFiles());
  }
};

struct ShapeCase {
  const char* arguments;  // after "shape"
  const char* keys;       // after "gi": video mode, shape, message line, palette keys
};

// Every shape (columns and the palette are random); sizes by --size, --mode and the default.
const ShapeCase kShapes[] = {
    {"doughnut OUT.BMP --size 320x200", "0d\r"},
    {"Sphere OUT.BMP --mode 5", "5s\r"},
    {"pyramid OUT.BMP --size 640x400", "1p\r"},
    {"waves OUT.BMP --size 320x200", "0w\r"},
    {"columns OUT.BMP", "2c\r"},
    {"message OUT.BMP --size 800x600 --text 'Deep 3D'", "3mDeep 3D\r\r"},
    {"message OUT.BMP --size 320x200", "0m\r\r"},
    {"test OUT.BMP --mode 0", "0t\r"},
};

TEST_F(GenerateCommandTest, ShapeSavesWhatKeysGThenISave) {
  for (const ShapeCase& c : kShapes) {
    ExpectCommandMakesWhatKeysMake(std::string("shape ") + c.arguments, "OUT.BMP",
                                   std::string("gi") + c.keys, "VORLAX.BMP");
  }
}

TEST_F(GenerateCommandTest, PatternAndMapMakeWhatKeysGThenPAndCMake) {
  WriteTextFile("VOR1.MAP", "255 0 0\r\n0 255 0\r\n0 0 255\r\n");
  ExpectCommandMakesWhatKeysMake("pattern OUT.BMP", "OUT.BMP", "gp\r8\r", "PTVORLAX.BMP");
  ExpectCommandMakesWhatKeysMake("pattern OUT.BMP --palette random:2", "OUT.BMP", "gp\r2\r",
                                 "PTVORLAX.BMP");
  ExpectCommandMakesWhatKeysMake("pattern OUT.BMP --palette map:VOR1.MAP", "OUT.BMP", "gp\rm\r",
                                 "PTVORLAX.BMP");
  ExpectCommandMakesWhatKeysMake("map NEW.MAP", "NEW.MAP", "gc\r\r", "VORLAX.MAP");
}

// The generated files as PNG: PIL reads the same pixels and palette as in the BMP.
TEST_F(GenerateCommandTest, GeneratedPicturesAsPng) {
  if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  for (const std::string command : {"shape columns", "pattern"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(RunVorlaxCommand(command + " made.png --seed 9").code, 0);
    ASSERT_EQ(RunVorlaxCommand(command + " made.bmp --seed 9").code, 0);
    EXPECT_EQ(Python("png = Image.open('made.png')\n"
                     "bmp = Image.open('made.bmp')\n"
                     "print(png.mode, png.size == bmp.size)\n"
                     "print(list(png.getdata()) == list(bmp.getdata()))\n"
                     "print(png.getpalette() == bmp.getpalette())\n"),
              "P True\nTrue\nTrue\n");
  }
  EXPECT_FALSE(HasTemporaryFiles());
}

// A pattern in grey: the index as its level; the map's lines as the generator writes them.
TEST_F(GenerateCommandTest, GreyPatternAndTheMapsLines) {
  ASSERT_EQ(RunVorlaxCommand("pattern GREY.BMP --palette grey").code, 0);
  const Bmp8 grey("GREY.BMP");
  EXPECT_EQ(grey.rows.size(), 100u);
  EXPECT_EQ(grey.palette[200], (RGBQUAD{200, 200, 200, 0}));
  ASSERT_EQ(RunVorlaxCommand("map colours.txt").code, 0);
  const std::string map = ReadTextFile("colours.txt");
  EXPECT_EQ(LineCount(map), 256u);
  EXPECT_EQ(map.find('\n'), map.find("\r\n") + 1);
}

}  // namespace

// Any other size: the shape as its smallest holding video mode draws it (the largest where none
// holds it), scaled smoothly: each pixel between the four of the mode's picture around it.
TEST_F(GenerateCommandTest, ShapesOfAnySizeAreTheModesShapeScaled) {
  ASSERT_EQ(RunVorlaxCommand("shape pyramid FULL.BMP --size 1280x1024 --seed 3").code, 0);
  ASSERT_EQ(RunVorlaxCommand("shape pyramid TWICE.BMP --size 2560x2048 --seed 3").code, 0);
  ASSERT_EQ(RunVorlaxCommand("shape pyramid WIDE.png --size 3000x100 --seed 3").code, 0);
  const Bmp8 full("FULL.BMP");
  const Bmp8 twice("TWICE.BMP");
  ASSERT_EQ(twice.rows.size(), 2048u);
  ASSERT_EQ(twice.rows[0].size(), 2560u);
  EXPECT_EQ(twice.palette, full.palette);
  const auto around = [](int at) { return std::clamp((at - 1) / 2, 0, 1 << 20); };
  for (int y = 0; y < 2048; y += 7) {
    for (int x = 0; x < 2560; x += 5) {
      const int sx = std::min(around(x), 1278), sy = std::min(around(y), 1022);
      const auto sy0 = static_cast<std::size_t>(sy), sx0 = static_cast<std::size_t>(sx);
      const int values[] = {full.rows[sy0][sx0], full.rows[sy0][sx0 + 1], full.rows[sy0 + 1][sx0],
                            full.rows[sy0 + 1][sx0 + 1]};
      const int made = twice.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      ASSERT_GE(made, *std::min_element(std::begin(values), std::end(values))) << x << "," << y;
      ASSERT_LE(made, *std::max_element(std::begin(values), std::end(values))) << x << "," << y;
    }
  }
  if (PythonHasPil()) {
    EXPECT_EQ(Python("print(Image.open('WIDE.png').size)\n"), "(3000, 100)\n");
  }
  EXPECT_FALSE(HasTemporaryFiles());
}
