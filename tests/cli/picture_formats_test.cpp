// JPEG, WebP and 24/32-bit BMP pictures, made by PIL at test time, as depth pictures and patterns
// of both hides: each gives the very output its decoded pixels give as a lossless PNG. Files of
// no picture the program reads are refused by what their first bytes say, whatever their names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

// Python (with PIL) that draws `im`: 61 x 40 pixels (BMP rows with padding, JPEG blocks cut at
// the edges) of smooth colours with a disc, in colour, or grey for `grey`.
std::string Drawing(bool grey) {
  return "im = Image.new('RGB', (61, 40))\n"
         "im.putdata([((x * 4 + y) % 256, (x * y) % 256, 200 if (x - 30) ** 2 + (y - 20) ** 2 < "
         "150 else y * 6) for y in range(40) for x in range(61)])\n" +
         std::string(grey ? "im = im.convert('L')\n" : "");
}

// A BMP's rows put in the other order, its height made negative: the same picture top-down.
const char* kTopDown =
    "d = bytearray(open('picture.bmp', 'rb').read())\n"
    "at = int.from_bytes(d[10:14], 'little')\n"
    "w, h = im.size\n"
    "stride = (w * 3 + 3) // 4 * 4\n"
    "rows = [d[at + k * stride:at + (k + 1) * stride] for k in range(h)]\n"
    "d[at:] = b''.join(reversed(rows))\n"
    "d[22:26] = (-h).to_bytes(4, 'little', signed=True)\n"
    "open('picture.bmp', 'wb').write(d)\n";

struct FormatCase {
  const char* name;
  const char* file;  // the picture PIL writes
  bool grey;
  const char* save;  // Python writing `file` from `im`
};

const FormatCase kFormats[] = {
    {"JpegInColour", "picture.jpg", false, "im.save('picture.jpg', quality=85)\n"},
    {"JpegInGrey", "picture.jpg", true, "im.save('picture.jpg', quality=85)\n"},
    {"LossyWebp", "picture.webp", false, "im.save('picture.webp', quality=80)\n"},
    {"LosslessWebpWithAlpha", "picture.webp", false,
     "im.putalpha(Image.linear_gradient('L').resize(im.size))\n"
     "im.save('picture.webp', lossless=True)\n"},
    {"Bmp24BottomUp", "picture.bmp", false, "im.save('picture.bmp')\n"},
    {"Bmp24TopDown", "picture.bmp", false, "im.save('picture.bmp')\n"},
    {"Bmp32", "picture.bmp", false, "im.convert('RGBA').save('picture.bmp')\n"},
};

class PictureFormatsTest : public CliTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  void SetUp() override {
    if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  }

  // The case's picture, and same.png of the pixels PIL decodes from it.
  void MakePictures(const FormatCase& c) {
    std::string script = Drawing(c.grey) + c.save;
    if (std::string(c.name) == "Bmp24TopDown") script += kTopDown;
    script += std::string("Image.open('") + c.file + "').save('same.png')\n";
    Python(script);
  }

  // The hide with the picture in one role, then with same.png there: the same bytes.
  void ExpectSameOutput(const std::string& options, const std::string& depth,
                        const std::string& pattern, const std::string& output) {
    const std::string file = GetParam().file;
    const auto with = [&](const std::string& name) {
      return "hide --quiet --seed 7 " + options + " " + (depth.empty() ? name : depth) + " " +
             (pattern.empty() ? name : pattern) + " ";
    };
    const CliOutcome fromPicture = RunVorlaxCommand(with(file) + "FROM." + output);
    ASSERT_EQ(fromPicture.code, 0) << fromPicture.err;
    const CliOutcome fromPng = RunVorlaxCommand(with("same.png") + "SAME." + output);
    ASSERT_EQ(fromPng.code, 0) << fromPng.err;
    EXPECT_EQ(ReadFileBytes("FROM." + output), ReadFileBytes("SAME." + output))
        << options << " " << (depth.empty() ? "as the depth" : "as the pattern");
  }
};

TEST_P(PictureFormatsTest, GivesTheOutputOfItsPixelsAsAPng) {
  MakePictures(GetParam());
  // HSR, the default, with an RGB output for a colour pattern; then one of the seven.
  ExpectSameOutput("", "", "PT1.BMP", "png");
  ExpectSameOutput("", "TORUS.BMP", "", "png");
  ExpectSameOutput("--algorithm SYMM", "", "PT1.BMP", "bmp");
  ExpectSameOutput("--algorithm SYMM", "TORUS.BMP", "", "bmp");
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFormatsTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

class PictureInfoTest : public CliTest {
 protected:
  void SetUp() override {
    if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  }
};

TEST_F(PictureInfoTest, JpegAndWebpAreReportedWithTheirSizeAndColours) {
  Python(Drawing(false) + "im.save('colour.jpg')\nim.convert('L').save('grey.jpg')\n" +
         "im.save('colour.webp')\n");
  const struct {
    const char* file;
    const char* type;
    const char* colours;
  } cases[] = {
      {"colour.jpg", "JPEG", "RGB"}, {"grey.jpg", "JPEG", "grey"}, {"colour.webp", "WebP", "RGB"}};
  for (const auto& c : cases) {
    const CliOutcome info = RunVorlaxCommand(std::string("info ") + c.file);
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out.rfind(std::string("Information about File: ") + c.file + " 61x40\n", 0), 0u)
        << info.out;
    for (const std::string& line :
         {std::string("File Type: ") + c.type, std::string("Picture Width: 61"),
          std::string("Picture Height: 40"), std::string("Colours: ") + c.colours}) {
      EXPECT_NE(info.out.find("\n" + line + "\n"), std::string::npos) << c.file << ": " << line;
    }
  }
}

// Files refused as they are: one line naming the file, status 1, no output left, in either role
// of either hide.
struct RefusedCase {
  const char* name;
  const char* file;
  const char* maker;  // Python (with PIL) writing `file`
  const char* message;
};

const RefusedCase kRefused[] = {
    {"Gif", "picture.gif", "Image.new('P', (8, 8)).save('picture.gif')\n",
     "picture.gif is not a picture this program reads (PNG, BMP, JPEG or WebP): it is a GIF "
     "picture"},
    {"TextNamedAsAPicture", "depth.png", "open('depth.png', 'w').write('a torus, 30 deep\\n')\n",
     "depth.png is not a picture this program reads (PNG, BMP, JPEG or WebP): it is a text file"},
    {"Empty", "empty.bmp", "open('empty.bmp', 'w').close()\n",
     "empty.bmp is not a picture this program reads (PNG, BMP, JPEG or WebP): it is empty"},
    {"DamagedPngSignature", "damaged.png",
     "Image.new('L', (8, 8)).save('damaged.png')\n"
     "d = bytearray(open('damaged.png', 'rb').read())\n"
     "d[2] = ord('m')\n"
     "open('damaged.png', 'wb').write(d)\n",
     "damaged.png is not a picture this program reads (PNG, BMP, JPEG or WebP): its PNG "
     "signature is damaged"},
    {"TruncatedJpeg", "cut.jpg",
     "Image.effect_noise((64, 64), 60).save('cut.jpg')\n"
     "d = open('cut.jpg', 'rb').read()\n"
     "open('cut.jpg', 'wb').write(d[:len(d) // 2])\n",
     "cut.jpg is no JPEG picture that can be read (it ends early)"},
    {"CmykJpeg", "cmyk.jpg", "Image.new('CMYK', (8, 8), (0, 50, 100, 0)).save('cmyk.jpg')\n",
     "cmyk.jpg is a JPEG in CMYK colours, which this program does not read"},
    // A progressive file holds every coefficient until its last scan: one that claims 4000 x
    // 60000 pixels is refused before their memory is taken.
    {"HugeProgressiveJpeg", "huge.jpg",
     "Image.new('RGB', (16, 16)).save('huge.jpg', progressive=True)\n"
     "d = bytearray(open('huge.jpg', 'rb').read())\n"
     "at = d.find(b'\\xff\\xc2')\n"
     "d[at + 5:at + 9] = (60000).to_bytes(2, 'big') + (4000).to_bytes(2, 'big')\n"
     "open('huge.jpg', 'wb').write(d)\n",
     "huge.jpg is no JPEG picture that can be read (it needs more memory than a picture may "
     "take)"},
    {"TruncatedBmp24", "cut.bmp",
     "Image.new('RGB', (20, 20)).save('cut.bmp')\n"
     "d = open('cut.bmp', 'rb').read()\n"
     "open('cut.bmp', 'wb').write(d[:len(d) - 100])\n",
     "cut.bmp is no 24- or 32-bit BMP picture that can be read (it holds fewer bytes than its "
     "rows need)"},
};

class RefusedPictureTest : public CliTest, public ::testing::WithParamInterface<RefusedCase> {
 protected:
  void SetUp() override {
    if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  }
};

TEST_P(RefusedPictureTest, IsRefusedInOneLineInEveryRole) {
  const RefusedCase& c = GetParam();
  Python(c.maker);
  const std::vector<std::string> before = FolderEntries();
  const std::string file = c.file;
  for (const std::string& arguments : {file + " PT1.BMP OUT.PNG", "TORUS.BMP " + file + " OUT.PNG",
                                       "--algorithm SYMM " + file + " PT1.BMP OUT.BMP",
                                       "--algorithm SYMM TORUS.BMP " + file + " OUT.BMP"}) {
    const CliOutcome outcome = RunVorlaxCommand("hide --quiet " + arguments);
    EXPECT_EQ(outcome.code, 1) << arguments;
    EXPECT_EQ(outcome.err, std::string("vorlax hide: ") + c.message + "\n") << arguments;
    EXPECT_EQ(FolderEntries(), before) << arguments;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedPictureTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
