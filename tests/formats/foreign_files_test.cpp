// Pictures made at test time by ImageMagick and PIL in each of their BMP forms: the report, the
// display and the hide take them, and the hidden output opens in both with the chosen palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/formats/formats_fixture.h"

namespace {

using namespace formats;

enum class Maker { Magick, Pil };

struct ToolForm {
  const char* name;
  Maker maker;
  const char* options;  // ImageMagick: the options and the output format; PIL: the picture kind
};
void PrintTo(const ToolForm& form, std::ostream* os) {
  *os << form.name;
}

// PIL's pictures: few colours (the palette holds only those), a full palette, grey, two levels.
constexpr const char* kPilMakeScript = R"(import sys
from PIL import Image
kind, w, h, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
cells = [(x, y) for y in range(h) for x in range(w)]
if kind == "few":
    im = Image.new("P", (w, h))
    im.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 1, 2, 3, 9, 9, 90])
    im.putdata([(x * 3 + y) % 7 for x, y in cells])
elif kind == "palette":
    im = Image.new("P", (w, h))
    im.putpalette([(i * 37 + c * 91) % 256 for i in range(256) for c in range(3)])
    im.putdata([(x * 5 + y * 11) % 256 for x, y in cells])
elif kind == "grey":
    im = Image.new("L", (w, h))
    im.putdata([(x * 9 + y * 3) % 256 for x, y in cells])
else:
    im = Image.new("1", (w, h))
    im.putdata([255 * ((x // 3 + y) % 2) for x, y in cells])
im.save(out, "BMP")
)";

bool MakerPresent(Maker maker) {
  return maker == Maker::Magick ? MagickPresent() : PilPresent();
}

// Makes the picture in the form; false when the tool failed.
bool Make(const ToolForm& form, const std::string& name, int width, int height, int seed) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (form.maker == Maker::Magick) {
    // A fractal plasma has far more colours than any palette: every entry is used.
    return Shell(std::string(kMagick) + " -seed " + std::to_string(seed) + " -size " + size +
                 " plasma: " + form.options + ":" + name + " 2> make.err") == 0;
  }
  WriteTextFile("make.py", kPilMakeScript);
  return Shell(std::string(kPython) + " make.py " + form.options + " " + std::to_string(width) +
               " " + std::to_string(height) + " " + name + " 2> make.err") == 0;
}

ReaderView MakersView(const ToolForm& form, const std::string& name) {
  return form.maker == Maker::Magick ? MagickView(name) : PilView(name);
}

// The picture PIL sees, as a classic 8-bit file: its rows are what every form must deliver.
BmpSpec ClassicCopy(const ReaderView& view) {
  BmpSpec bmp;
  bmp.width = view.width;
  bmp.height = view.height;
  for (int y = 0; y < view.height; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < view.width; ++x)
      row.push_back(static_cast<std::uint8_t>(view.IndexAt(x, y)));
    bmp.rows.push_back(row);
  }
  for (const Rgb& c : view.palette) bmp.palette.push_back(ToQuad(c));
  return bmp;
}

// The palette entries a file holds, as PIL reads them.
std::vector<Rgb> HeldPalette(const ReaderView& pil, const BmpHeaders& headers) {
  std::vector<Rgb> palette = pil.palette;
  palette.resize(std::min(palette.size(), static_cast<std::size_t>(EntriesHeld(headers.info))));
  return palette;
}

// Classic partners for the file under test.
BmpSpec DepthPartner() {
  return Picture(48, 30, [](int x, int y) { return (x / 4 + y / 3) % 9; });
}
BmpSpec PatternPartner() {
  BmpSpec pattern = Picture(40, 12, [](int x, int y) { return (x * 13 + y * 7) % 256; });
  for (int k = 0; k < 256; ++k) {
    pattern.palette.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k * 3),
                               static_cast<std::uint8_t>(255 - k), 0});
  }
  return pattern;
}
std::vector<Rgb> PaletteOf(const BmpSpec& bmp) {
  std::vector<Rgb> palette;
  for (const RGBQUAD& q : bmp.palette) palette.push_back(ToRgb(q));
  return palette;
}

using ToolFileTest = FormatsTest;

class ForeignFileTest : public FormatsTest, public ::testing::WithParamInterface<ToolForm> {
 protected:
  // Makes the depth picture (48 x 30) or the pattern (40 x 12) in the form under test, and
  // reads what PIL sees in it.
  bool MakeFile(const std::string& name, bool pattern) {
    const bool made =
        pattern ? Make(GetParam(), name, 40, 12, 7) : Make(GetParam(), name, 48, 30, 3);
    EXPECT_TRUE(made) << ReadTextFile("make.err");
    if (!made) return false;
    pil = PilView(name);
    EXPECT_TRUE(pil.opened) << pil.complaint;
    headers = HeadersOf(name);
    // A maker that wrote another form than asked for would test something else.
    if (std::string(GetParam().options).find("RLE") != std::string::npos) {
      EXPECT_EQ(headers.info.biCompression, kBiRle8) << "the maker wrote no RLE8 file";
    }
    return pil.opened;
  }

  void SetUp() override {
    if (!MakerPresent(GetParam().maker) || !PilPresent()) {
      GTEST_SKIP() << "ImageMagick (" << kMagick << ") or python3-pil (" << kPython
                   << ") is not installed";
    }
  }

  OutputFile HideWith(const BmpSpec& input, const BmpSpec& pattern, const std::string& endKey) {
    WriteInput(input);
    WritePattern(pattern);
    return HideOfTheFiles(endKey);
  }
  OutputFile HideOfTheFiles(const std::string& endKey) {
    std::filesystem::remove("HIDDEN.BMP");
    Hide(endKey);
    return OutputFile("HIDDEN.BMP");
  }

  ReaderView pil;      // the file under test as PIL reads it
  BmpHeaders headers;  // its first 54 bytes
};

void ExpectSameRows(const OutputFile& out, const OutputFile& reference) {
  ASSERT_EQ(out.headers.info.biHeight, reference.headers.info.biHeight);
  for (int b = 0; b < reference.headers.info.biHeight; ++b) {
    ASSERT_EQ(out.Row(b), reference.Row(b)) << "row " << b << " from the bottom";
  }
}

TEST_P(ForeignFileTest, ReportShowsTheHeaderAndThePaletteTheFileHolds) {
  if (!MakeFile("TORUS.BMP", false)) return;
  const std::vector<std::string> pages = Report('i');
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(HasLine(pages[0], "Structure Size: " + std::to_string(headers.info.biSize)))
      << pages[0];
  EXPECT_TRUE(HasLine(pages[0], "Image Offset: " + std::to_string(headers.file.bfOffBits)))
      << pages[0];
  const std::vector<Rgb> held = HeldPalette(pil, headers);
  EXPECT_TRUE(HasLine(pages[0], "Size Of Color Info: " + std::to_string(4 * held.size())))
      << pages[0];
  ExpectListedPalette(pages[1], held);
}

TEST_P(ForeignFileTest, DisplayShowsThePictureAsItsMakerSeesIt) {
  if (!MakeFile("TORUS.BMP", false)) return;
  const ReaderView maker = MakersView(GetParam(), "TORUS.BMP");
  ASSERT_TRUE(maker.opened) << maker.complaint;
  const Shown shown = Display('i', maker.width, maker.height);
  ExpectShownAsSeen(shown.pixels, shown.palette, maker);
}

TEST_P(ForeignFileTest, HiddenOutputOfTheDepthPictureOpensWithTheChosenPalette) {
  if (!MakeFile("TORUS.BMP", false)) return;
  const std::vector<std::uint8_t> file = ReadFileBytes("TORUS.BMP");
  const OutputFile reference = HideWith(ClassicCopy(pil), PatternPartner(), "\r");
  WriteFileBytes("TORUS.BMP", file);
  for (const std::string endKey : {"\r", "o"}) {
    SCOPED_TRACE(endKey == "o" ? "pattern's palette" : "grey ramp");
    const OutputFile out = HideOfTheFiles(endKey);
    ExpectOutputLayout(out, headers);
    ExpectOutputPalette(out, endKey == "o" ? PaletteOf(PatternPartner()) : GreyRamp());
    ExpectSameRows(out, reference);
    ExpectReadersAgree(out, "HIDDEN.BMP");
  }
}

TEST_P(ForeignFileTest, HiddenOutputOfThePatternOpensWithThePatternsPalette) {
  WriteInput(DepthPartner());
  if (!MakeFile("PT1.BMP", true)) return;
  const std::vector<Rgb> held = HeldPalette(pil, headers);
  const std::vector<std::uint8_t> file = ReadFileBytes("PT1.BMP");
  const OutputFile reference = HideWith(DepthPartner(), ClassicCopy(pil), "o");
  WriteFileBytes("PT1.BMP", file);
  const OutputFile out = HideOfTheFiles("o");
  ExpectOutputLayout(out, BmpSpecHeaders(DepthPartner()));
  ExpectOutputPalette(out, held);
  ExpectSameRows(out, reference);
  ExpectReadersAgree(out, "HIDDEN.BMP");
  // PIL's palette of the output begins with the pattern's as PIL reads it.
  const ReaderView outView = PilView("HIDDEN.BMP");
  ASSERT_TRUE(outView.opened) << outView.complaint;
  ASSERT_GE(outView.palette.size(), held.size());
  EXPECT_EQ(std::vector<Rgb>(outView.palette.begin(), outView.palette.begin() + held.size()), held);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ForeignFileTest,
    ::testing::Values(
        // ImageMagick writes a 124-byte header unless told BMP3, 1 or 4 bits for few colours,
        // and RLE8 when asked to compress.
        ToolForm{"MagickDefault", Maker::Magick, "-type Palette -compress None BMP"},
        ToolForm{"MagickRle8", Maker::Magick, "-type Palette -compress RLE BMP"},
        ToolForm{"MagickSixteen", Maker::Magick, "-colors 16 -type Palette -compress None BMP"},
        ToolForm{"MagickTwo", Maker::Magick, "-colors 2 -type Palette -compress None BMP"},
        ToolForm{"MagickBmp3", Maker::Magick, "-type Palette -compress None BMP3"},
        ToolForm{"MagickBmp3Rle8", Maker::Magick, "-type Palette -compress RLE BMP3"},
        ToolForm{"MagickBmp3Sixteen", Maker::Magick,
                 "-colors 16 -type Palette -compress None BMP3"},
        // PIL writes 40-byte headers with only the colours the picture has.
        ToolForm{"PilFewColours", Maker::Pil, "few"}, ToolForm{"PilPalette", Maker::Pil, "palette"},
        ToolForm{"PilGrey", Maker::Pil, "grey"}, ToolForm{"PilTwoLevels", Maker::Pil, "bilevel"}),
    [](const ::testing::TestParamInfo<ToolForm>& info) { return std::string(info.param.name); });

// PIL's 10 x 10 picture of seven colours holds only those seven entries: a palette of 256 would
// run past its end.
TEST_F(ToolFileTest, SmallPilPictureIsNoErrorAnywhere) {
  if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
  const ToolForm form{"PilFewColours", Maker::Pil, "few"};
  ASSERT_TRUE(Make(form, "TORUS.BMP", 10, 10, 0));
  ASSERT_LT(ReadFileBytes("TORUS.BMP").size(), static_cast<std::size_t>(kStandardRowsOffset))
      << "PIL wrote a whole palette: the short file is not made";
  ASSERT_TRUE(Make(form, "PT1.BMP", 10, 10, 0));

  const ProgramExit exit =
      RunWith("ii", {" ", " ", "di0", "\r", "dp0", "\r", "h0", "o", "\r", "q"});
  ASSERT_EQ(exit.code, 0) << exit.message << "\n" << LastScreens(2);
  EXPECT_TRUE(CurrentSettings.OutputMade);
  EXPECT_EQ(presenter.Opens(), 3);
  const OutputFile out("HIDDEN.BMP");
  ExpectOutputLayout(out, HeadersOf("TORUS.BMP"));
  ExpectOutputPalette(out, PilView("PT1.BMP").palette);
  ExpectReadersAgree(out, "HIDDEN.BMP");
}

// ImageMagick's BMP2 is the OS/2 form with its 12-byte header: reported, but not displayed or
// hidden.
TEST_F(ToolFileTest, MagicksOs2FormIsReportedAndRefused) {
  if (!MagickPresent()) GTEST_SKIP() << "ImageMagick is not installed";
  ASSERT_EQ(Shell(std::string(kMagick) +
                  " -seed 3 -size 48x30 plasma: -type Palette BMP2:TORUS.BMP 2> make.err"),
            0)
      << ReadTextFile("make.err");
  ASSERT_EQ(HeadersOf("TORUS.BMP").info.biSize, 12);
  WritePattern(PatternPartner());
  WriteBmp("HIDDEN.BMP", DepthPartner());
  const std::vector<std::uint8_t> earlierOutput = ReadFileBytes("HIDDEN.BMP");

  const ProgramExit exit = RunWith("ii", {" ", " ", "di", "x", "h", "x", "q"});
  EXPECT_EQ(exit.code, 0) << exit.message << "\n" << LastScreens(2);
  EXPECT_TRUE(ShownAtAWait("Structure Size: 12\n"));
  int refusals = 0;
  for (const std::string& screen : waitScreens) {
    if (screen == RefusalScreen(TooSmall("TORUS.BMP", 12))) ++refusals;
  }
  EXPECT_EQ(refusals, 2) << LastScreens(4);
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), earlierOutput);
}

// The real program, keys from a pipe: ImageMagick's RLE8 depth picture and its default pattern
// give an output that both readers open in the pattern's colours.
TEST(ForeignFilesPipeTest, ProgramHidesMagicksFilesForEveryReader) {
  if (!MagickPresent() || !PilPresent()) GTEST_SKIP() << "ImageMagick or python3-pil is missing";
  TempFolder folder;
  CopyDriverFiles();
  ASSERT_EQ(Shell(std::string(kMagick) +
                  " -seed 3 -size 101x60 plasma: -type Palette -compress RLE BMP:TORUS.BMP"),
            0);
  ASSERT_EQ(Shell(std::string(kMagick) +
                  " -seed 7 -size 40x16 plasma: -type Palette -compress None BMP:PT1.BMP"),
            0);
  WriteTextFile("keys.in", "h0o\rq");
  ASSERT_EQ(Shell(std::string("'") + VORLAX_BINARY + "' < keys.in > screen.out 2> error.out"), 0)
      << ReadTextFile("error.out");

  const BmpHeaders input = HeadersOf("TORUS.BMP");
  ASSERT_EQ(input.info.biCompression, kBiRle8) << "ImageMagick wrote no RLE8 file";
  const OutputFile out("HIDDEN.BMP");
  ExpectOutputLayout(out, input);
  // The rows stay behind the input's wide header and palette, where its offset puts them.
  ASSERT_GT(input.file.bfOffBits, kStandardRowsOffset);
  EXPECT_EQ(out.headers.file.bfOffBits, input.file.bfOffBits);
  ExpectOutputPalette(out, PilView("PT1.BMP").palette);
  ExpectReadersAgree(out, "HIDDEN.BMP");
}

}  // namespace
