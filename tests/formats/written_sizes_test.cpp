// Every BMP the program writes states its real size, so that readers which check it (ImageMagick
// refuses a file whose bfSize is not its length) open it: hidden outputs of every width and input
// kind, runs stopped part-way over an older file, the generated files and the command line's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "tests/formats/formats_fixture.h"

namespace formats {
namespace {

enum class Kind { Bits8, Bits4, Bits1, Rle8 };

struct SizeCase {
  int width;
  Kind kind;
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Bits8:
      return "Bits8";
    case Kind::Bits4:
      return "Bits4";
    case Kind::Bits1:
      return "Bits1";
    case Kind::Rle8:
      return "Rle8";
  }
  return "?";
}

int DepthAt(int x, int y) {
  return (x / 3 + y) % 2;
}

// RLE8 codes of the rows, bottom row first: a run of one for every pixel, each row closed by
// end-of-line, the picture by end-of-bitmap.
std::vector<std::uint8_t> Rle8Codes(const BmpSpec& picture) {
  std::vector<std::uint8_t> codes;
  for (auto row = picture.rows.rbegin(); row != picture.rows.rend(); ++row) {
    for (std::uint8_t value : *row) codes.insert(codes.end(), {1, value});
    codes.insert(codes.end(), {0, 0});
  }
  codes.insert(codes.end(), {0, 1});
  return codes;
}

BmpSpec DepthPicture(const SizeCase& c, int height) {
  const int bits = c.kind == Kind::Bits4 ? 4 : c.kind == Kind::Bits1 ? 1 : 8;
  BmpSpec picture = Picture(c.width, height, DepthAt, bits);
  for (int k = 0; k < (1 << bits); ++k) {
    const auto level = static_cast<std::uint8_t>(k * 255 / ((1 << bits) - 1));
    picture.palette.push_back(RGBQUAD{level, level, level, 0});
  }
  if (c.kind == Kind::Rle8) {
    picture.compression = kBiRle8;
    picture.useRawData = true;
    picture.rawData = Rle8Codes(picture);
  }
  return picture;
}

BmpSpec PatternPicture() {
  return Picture(40, 7, [](int x, int y) { return 20 + (x * 5 + y * 11) % 200; });
}

class WrittenSizeTest : public FormatsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WrittenSizeTest, HiddenOutputOpensInEveryReader) {
  const SizeCase& c = GetParam();
  WriteInput(DepthPicture(c, 6));
  WritePattern(PatternPicture());
  ASSERT_TRUE(Hide("\r"));
  const OutputFile out("HIDDEN.BMP");
  ExpectOutputLayout(out, HeadersOf("TORUS.BMP"));
  ExpectReadersAgree(out, "HIDDEN.BMP");
}

std::vector<SizeCase> SizeCases() {
  std::vector<SizeCase> cases;
  for (Kind kind : {Kind::Bits8, Kind::Bits4, Kind::Bits1, Kind::Rle8}) {
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 101, 4095}) cases.push_back({width, kind});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Widths, WrittenSizeTest, ::testing::ValuesIn(SizeCases()),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return std::string(KindName(info.param.kind)) + "Width" +
                                  std::to_string(info.param.width);
                         });

// A run stopped after three rows, written over an older and longer output: the file is cut to
// the rows it holds, and says so.
TEST_F(FormatsTest, StoppedRunOverAnOlderFileOpensInEveryReader) {
  for (const SizeCase& c : {SizeCase{101, Kind::Bits8}, SizeCase{6, Kind::Rle8}}) {
    SCOPED_TRACE(c.width);
    WriteInput(DepthPicture(c, 20));
    WritePattern(PatternPicture());
    WriteBytes("HIDDEN.BMP", std::vector<std::uint8_t>(40000, 0xEE));
    // The display of the input takes one key after each of its 20 rows; the run then takes two
    // more after its first two rows and stops at the Esc after its third.
    ASSERT_TRUE(RunToTheEnd("h0" + std::string(20, 'x') + "xx\x1b", {"\r", "q"}));
    const OutputFile out("HIDDEN.BMP");
    EXPECT_EQ(out.headers.info.biHeight, 3);
    EXPECT_EQ(out.headers.info.biSizeImage, 3 * out.RowBytes());
    EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(out.headers.file.bfSize));
    ExpectReadersAgree(out, "HIDDEN.BMP");
  }
}

// The shape and the pattern that key G makes, through a pipe to the real program.
TEST(GeneratedSizesTest, GeneratedFilesOpenInEveryReader) {
  TempFolder folder;
  CopyDriverFiles();
  WriteTextFile("keys.in", "gi0Txgp0xq");
  ASSERT_EQ(Shell(std::string("'") + VORLAX_BINARY + "' < keys.in > screen.out 2> error.out"), 0)
      << ReadTextFile("error.out");
  for (const char* name : {"VORLAX.BMP", "PTVORLAX.BMP"}) {
    SCOPED_TRACE(name);
    const OutputFile out(name);
    ASSERT_GT(out.headers.info.biWidth, 0) << "no " << name;
    EXPECT_EQ(out.headers.info.biSizeImage, out.headers.info.biHeight * out.RowBytes());
    EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(out.headers.file.bfSize));
    ExpectReadersAgree(out, name);
  }
}

// The command line's BMP outputs: its shape and pattern, and a hide of a PNG depth picture of an
// odd width.
TEST(GeneratedSizesTest, CommandLineOutputsOpenInEveryReader) {
  if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
  TempFolder folder;
  CopyDriverFiles();
  const std::string vorlax = std::string("'") + VORLAX_BINARY + "' ";
  ASSERT_EQ(Shell(std::string(kPython) +
                  " -c \"from PIL import Image; Image.new('L', (101, 9), 200).save('d.png')\""),
            0);
  WriteBmp("PT.BMP", PatternPicture());
  for (const std::string& command :
       {std::string("shape doughnut SHAPE.BMP --size 320x200"), std::string("pattern PAT.BMP"),
        std::string("hide d.png PT.BMP OUT.BMP")}) {
    ASSERT_EQ(Shell(vorlax + command + " < /dev/null > cli.out 2> cli.err"), 0)
        << command << ": " << ReadTextFile("cli.err");
  }
  for (const char* name : {"SHAPE.BMP", "PAT.BMP", "OUT.BMP"}) {
    SCOPED_TRACE(name);
    const OutputFile out(name);
    EXPECT_EQ(out.headers.info.biSizeImage, out.headers.info.biHeight * out.RowBytes());
    EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(out.headers.file.bfSize));
    ExpectReadersAgree(out, name);
  }
}

}  // namespace
}  // namespace formats
