// PNG pictures made by PIL and ImageMagick at test time, as depth pictures and patterns, and
// the PNG outputs opened by PIL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

constexpr int kWidth = 61;  // rows with padding
constexpr int kHeight = 40;

class PngTest : public CliTest {
 protected:
  void SetUp() override {
    if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  }

  // The samples of a one-channel picture as PIL reads them, rows from the top, with the most a
  // sample can be as PIL reads it (PIL scales 2 and 4 bits to 8, which keeps each quotient).
  std::vector<int> GreySamples(const std::string& name, int& maxValue) {
    std::istringstream said(Python("im = Image.open('" + name +
                                   "')\n"
                                   "print(im.mode, im.info.get('interlace', 0))\n"
                                   "print(*im.getdata())\n"));
    std::string mode;
    int interlace = 0;
    said >> mode >> interlace;
    std::vector<int> samples;
    for (int value = 0; said >> value;) samples.push_back(mode == "1" ? value / 255 : value);
    maxValue = mode == "1" ? 1 : (mode == "L" ? 255 : 65535);
    return samples;
  }

  // Hides the PNG and the BMP of the depths it should give with the same options; the two
  // outputs hold the same pixels and palette.
  void ExpectSameHideAsDepths(const std::string& png, const std::vector<int>& depths,
                              const std::string& options) {
    ASSERT_EQ(depths.size(), static_cast<std::size_t>(kWidth * kHeight));
    WriteBmp("EXPECTED.BMP", Picture(kWidth, kHeight, [&](int x, int y) {
               return depths[static_cast<std::size_t>(y * kWidth + x)];
             }));
    // The interactive program's start algorithm unless the case names one.
    const std::string algorithm =
        options.find("--algorithm") == std::string::npos ? "--algorithm SYMM " : "";
    const CliOutcome fromPng =
        RunVorlaxCommand("hide " + algorithm + png + " PT1.BMP FROMPNG.BMP --quiet " + options);
    ASSERT_EQ(fromPng.code, 0) << fromPng.err;
    ASSERT_EQ(
        RunVorlaxCommand("hide " + algorithm + "EXPECTED.BMP PT1.BMP FROMBMP.BMP " + options).code,
        0);
    const Bmp8 made("FROMPNG.BMP");
    const Bmp8 expected("FROMBMP.BMP");
    EXPECT_EQ(made.rows, expected.rows);
    EXPECT_EQ(made.palette, expected.palette);
    EXPECT_FALSE(HasTemporaryFiles());
  }
};

// round(v x D / maxval); the maximum is odd, so no quotient is ever an exact half.
std::vector<int> ScaledDepths(const std::vector<int>& samples, int maxValue, int depthMax) {
  std::vector<int> depths;
  for (const int v : samples) {
    depths.push_back(static_cast<int>(std::lround(static_cast<double>(v) * depthMax / maxValue)));
  }
  return depths;
}

struct GreyDepthCase {
  const char* name;
  const char* maker;    // a shell command writing depth.png
  const char* options;  // of the hide
  int depthMax;         // the scale those options give
  int bitDepth;         // of the grey PNG the maker is to write
  bool interlaced;      // Adam7
};

// Pixel (x, y) of the PIL-made pictures as one shell-quoted Python expression of x and y.
const GreyDepthCase kGreyDepths[] = {
    {"16-bit grey by PIL",
     "/usr/bin/python3 -c 'from PIL import Image\nim = Image.new(\"I;16\", (61, 40))\n"
     "im.putdata([(x * 1097 + y * 1601) % 65536 for y in range(40) for x in range(61)])\n"
     "im.save(\"depth.png\")'",
     "--depth-max 40", 40, 16, false},
    {"8-bit grey by PIL, the default scale (a third of the pattern's 64)",
     "/usr/bin/python3 -c 'from PIL import Image\nim = Image.new(\"L\", (61, 40))\n"
     "im.putdata([(x * 4 + y * 3) % 256 for y in range(40) for x in range(61)])\n"
     "im.save(\"depth.png\")'",
     "", 21, 8, false},
    {"8-bit grey by PIL, the default scale of a repeat of 45",
     "/usr/bin/python3 -c 'from PIL import Image\nim = Image.new(\"L\", (61, 40))\n"
     "im.putdata([(x * 4 + y * 3) % 256 for y in range(40) for x in range(61)])\n"
     "im.save(\"depth.png\")'",
     "--repeat 45", 15, 8, false},
    {"1-bit grey by PIL",
     "/usr/bin/python3 -c 'from PIL import Image\nim = Image.new(\"1\", (61, 40))\n"
     "im.putdata([255 * ((x // 7 + y // 5) % 2) for y in range(40) for x in range(61)])\n"
     "im.save(\"depth.png\")'",
     "--depth-max 25 --algorithm LTR-EC", 25, 1, false},
    {"16-bit grey gradient by ImageMagick",
     "/usr/bin/convert -size 61x40 gradient:black-white -colorspace Gray -depth 16 "
     "-define png:color-type=0 -define png:bit-depth=16 depth.png",
     "--depth-max 60 --invert", 60, 16, false},
    {"1-bit checkerboard by ImageMagick",
     "/usr/bin/convert -size 61x40 pattern:checkerboard -colorspace Gray -threshold 50% "
     "-define png:color-type=0 -define png:bit-depth=1 depth.png",
     "--depth-max 12", 12, 1, false},
    {"4-bit grey by ImageMagick",
     "/usr/bin/convert -size 61x40 gradient:white-black -colorspace Gray -depth 4 "
     "-define png:color-type=0 -define png:bit-depth=4 depth.png",
     "--depth-max 45", 45, 4, false},
    {"8-bit grey by ImageMagick, interlaced",
     "/usr/bin/convert -size 61x40 radial-gradient:white-black -colorspace Gray -depth 8 "
     "-define png:color-type=0 -interlace PNG depth.png",
     "--depth-max 33", 33, 8, true},
};

TEST_F(PngTest, GreyDepthPicturesGiveEachPixelItsScaledLevel) {
  for (const GreyDepthCase& c : kGreyDepths) {
    SCOPED_TRACE(c.name);
    if (std::string(c.maker).find("convert") != std::string::npos && !HasImageMagick()) continue;
    ASSERT_EQ(ShellStatus(c.maker), 0);
    // The maker wrote the form the case is about (another version of it may choose its own),
    // or the case would test some other form.
    const std::vector<PngChunk> chunks = PngChunks("depth.png");
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks.front().type, "IHDR");
    ASSERT_EQ(chunks.front().data.size(), 13u);
    const int bitDepth = chunks.front().data[8];
    ASSERT_EQ(bitDepth, c.bitDepth);
    ASSERT_EQ(int{chunks.front().data[9]}, 0) << "colour type";
    ASSERT_EQ(int{chunks.front().data[12]}, c.interlaced ? 1 : 0) << "interlace method";
    const int fileMax = (1 << bitDepth) - 1;
    int maxValue = 0;
    const std::vector<int> samples = GreySamples("depth.png", maxValue);
    const CliOutcome info = RunVorlaxCommand("info depth.png");
    EXPECT_NE(info.out.find("Colour Type: 0 (grey)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("/ " + std::to_string(fileMax) + ")"), std::string::npos) << info.out;
    ExpectSameHideAsDepths("depth.png", ScaledDepths(samples, maxValue, c.depthMax), c.options);
  }
}

// Colour depth pictures use their luma; a transparent pixel lies on the background plane.
TEST_F(PngTest, ColourDepthPicturesUseTheirLuma) {
  Python(
      "colours = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255),\n"
      "           (10, 200, 30, 255), (255, 255, 255, 0), (90, 90, 90, 255)]\n"
      "im = Image.new('RGBA', (61, 40))\n"
      "im.putdata([colours[(x // 9 + y // 8) % 7] for y in range(40) for x in range(61)])\n"
      "im.save('rgba.png')\n"
      "im.convert('RGB').save('rgb.png')\n");
  const int colours[7][4] = {{255, 0, 0, 255},     {0, 255, 0, 255},   {0, 0, 255, 255},
                             {255, 255, 255, 255}, {10, 200, 30, 255}, {255, 255, 255, 0},
                             {90, 90, 90, 255}};
  for (const bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "RGBA" : "RGB");
    std::vector<int> depths;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int* c = colours[(x / 9 + y / 8) % 7];
        const double luma = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        const double opacity = alpha ? c[3] / 255.0 : 1.0;
        depths.push_back(static_cast<int>(std::lround(luma * opacity * 50 / 255)));
      }
    }
    ExpectSameHideAsDepths(alpha ? "rgba.png" : "rgb.png", depths, "--depth-max 50");
  }
}

// A palette PNG's indexes are its depths, as a BMP's are; the scale plays no part.
TEST_F(PngTest, PaletteDepthPicturesGiveTheirIndexes) {
  Python(
      "im = Image.new('P', (61, 40))\n"
      "im.putpalette([255 - k % 256 for k in range(768)])\n"
      "im.putdata([(x // 6 * 3 + y // 10) % 40 for y in range(40) for x in range(61)])\n"
      "im.save('indexed.png')\n");
  std::vector<int> depths;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) depths.push_back((x / 6 * 3 + y / 10) % 40);
  }
  ExpectSameHideAsDepths("indexed.png", depths, "--depth-max 3");
}

// The colours of a hidden picture (without the caption) are the pattern's: PIL reads the output
// as a palette picture of the depth's size whose every pixel has one of the pattern's colours.
TEST_F(PngTest, AColourPatternGivesItsColoursToThePicture) {
  Python(
      "import random\n"
      "random.seed(5)\n"
      "colours = [(random.randrange(256), random.randrange(256), random.randrange(256))\n"
      "           for _ in range(40)]\n"
      "im = Image.new('RGB', (50, 30))\n"
      "im.putdata([colours[random.randrange(40)] for _ in range(50 * 30)])\n"
      "im.save('pattern.png')\n");
  const CliOutcome run =
      RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP pattern.png out.png --no-caption");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(PaletteBytes("out.png"), 256u * 3);
  EXPECT_EQ(Python("out = Image.open('out.png')\n"
                   "pattern = set(Image.open('pattern.png').getdata())\n"
                   "print(out.format, out.size, out.mode)\n"
                   "used = set(out.convert('RGB').getdata())\n"
                   "print(used <= pattern, len(used) > 30)\n"),
            "PNG (203, 150) P\nTrue True\n");
}

// Patterns of other kinds: many colours (a photo texture), a palette of their own, grey.
TEST_F(PngTest, OtherPatternsAsTheyAreOrReducedTo256Colours) {
  if (!HasImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ASSERT_EQ(ShellStatus("/usr/bin/convert -seed 3 -size 80x60 plasma:fractal -depth 16 "
                        "photo.png && /usr/bin/convert -size 64x48 gradient:red-blue -colors 16 "
                        "PNG8:sixteen.png && /usr/bin/convert -size 64x48 gradient:white-black "
                        "-colorspace Gray -depth 8 -define png:color-type=0 grey.png"),
            0);
  for (const char* pattern : {"photo.png", "sixteen.png", "grey.png"}) {
    SCOPED_TRACE(pattern);
    const CliOutcome run = RunVorlaxCommand(std::string("hide --algorithm SYMM TORUS.BMP ") +
                                            pattern + " out.png --no-caption");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(PaletteBytes("out.png"), 256u * 3);
    EXPECT_EQ(Python("out = Image.open('out.png')\n"
                     "print(out.size, out.mode)\n"),
              "(203, 150) P\n");
  }
  // The palette PNG's own colours, first in the output's palette; the grey pattern's levels.
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP sixteen.png sixteen.bmp").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP grey.png grey.bmp --no-caption").code,
            0);
  // As many entries as the PNG's PLTE holds: PIL may pad its view of the palette beyond them.
  const std::size_t ownBytes = PaletteBytes("sixteen.png");
  EXPECT_GT(ownBytes, 3u);
  EXPECT_EQ(Python("n = " + std::to_string(ownBytes) + "\n" +
                   "p = Image.open('sixteen.png').getpalette()[:n]\n"
                   "print(len(p) == n, Image.open('sixteen.bmp').getpalette()[:n] == p)\n"),
            "True True\n");
  const Bmp8 grey("grey.bmp");
  for (int k = 0; k < 256; ++k) {
    const auto level = static_cast<std::uint8_t>(k);
    EXPECT_EQ(grey.palette[static_cast<std::size_t>(k)], (RGBQUAD{level, level, level, 0})) << k;
  }
  std::istringstream levels(Python("print(*set(Image.open('grey.png').getdata()))\n"));
  std::vector<bool> present(256, false);
  for (int level = 0; levels >> level;) present.at(static_cast<std::size_t>(level)) = true;
  for (const auto& row : grey.rows) {
    for (const std::uint8_t index : row) EXPECT_TRUE(present[index]) << int{index};
  }
}

struct PngInfoCase {
  const char* script;  // makes kind.png
  std::vector<std::string> lines;
};

TEST_F(PngTest, InfoTellsTheEssentialsOfEachKind) {
  const PngInfoCase cases[] = {
      {"Image.new('I;16', (7, 5)).save('kind.png')",
       {"Information about File: kind.png 7x5", "Bit Depth: 16 (bits per sample)",
        "Colour Type: 0 (grey)", "Palette Entries: 0", "Interlace: none"}},
      {"im = Image.new('P', (9, 4))\nim.putpalette([10, 20, 30] * 4)\nim.save('kind.png', bits=2)",
       {"Picture Width: 9", "Picture Height: 4", "Colour Type: 3 (palette)",
        "As a Depth Picture: each pixel's palette index is its depth",
        "Col:  1 R: 10 G: 20 B: 30"}},
      {"Image.new('RGBA', (3, 3)).save('kind.png')",
       {"Colour Type: 6 (RGBA)", "Bit Depth: 8 (bits per sample)",
        "As a Pattern: colours reduced to at most 256 by libimagequant"}},
      {"Image.new('LA', (3, 3)).save('kind.png')", {"Colour Type: 4 (grey and alpha)"}},
  };
  for (const PngInfoCase& c : cases) {
    SCOPED_TRACE(c.script);
    Python(c.script);
    const CliOutcome run = RunVorlaxCommand("info kind.png");
    ASSERT_EQ(run.code, 0) << run.err;
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << " in\n" << run.out;
    }
  }
}

// A BMP made by the command opens as a PNG input again: the shape's depths come back as its
// palette indexes.
TEST_F(PngTest, AShapeSavedAsPngIsADepthPictureAgain) {
  ASSERT_EQ(RunVorlaxCommand("shape pyramid pyramid.png --size 320x200").code, 0);
  ASSERT_EQ(RunVorlaxCommand("shape pyramid PYRAMID.BMP --size 320x200").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM pyramid.png PT1.BMP A.BMP").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM PYRAMID.BMP PT1.BMP B.BMP").code, 0);
  EXPECT_EQ(Bmp8("A.BMP").rows, Bmp8("B.BMP").rows);
}

}  // namespace
