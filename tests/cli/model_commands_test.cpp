// 3D models on the command line: vorlax depth's maps read back by PIL, every format giving the
// same map, hide of a model the very picture hide makes of its depth map (both algorithm kinds),
// a turning model animated, and usage errors and damaged models refused in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/model_shapes.h"
#include "tests/support/model_writers.h"

namespace fs = std::filesystem;

namespace {

class ModelCommandsTest : public CliTest {
 protected:
  void SetUp() override {
    if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
    WriteModel("ball.stl", UvSphere({0, 0, 0}, 1, 24, 48), ModelFormat::kStlBinary);
  }
  // "MODE WIDTH HEIGHT LOW HIGH" of a grey picture, as PIL reads it.
  std::string Described(const std::string& name) {
    return Python("im = Image.open('" + name +
                  "')\nprint(im.mode, im.size[0], im.size[1], *im.getextrema())\n");
  }
  // The depth at pixel (x, y).
  int DepthAt(const std::string& name, int x, int y) {
    return std::stoi(Python("print(Image.open('" + name + "').getpixel((" + std::to_string(x) +
                            ", " + std::to_string(y) + ")))\n"));
  }
  void ExpectRun(const std::string& arguments) {
    const CliOutcome run = RunVorlaxCommand(arguments);
    ASSERT_EQ(run.code, 0) << arguments << "\n" << run.err;
  }
};

TEST_F(ModelCommandsTest, DepthMapsAreGreyWithTheNearestPointWhite) {
  ExpectRun("depth ball.stl ball.png");
  // 16 bits, the default size; the sphere's nearest point (its pole, at the centre) white, the
  // corners nothing.
  EXPECT_EQ(Described("ball.png"), "I 1024 768 0 65535\n");
  EXPECT_EQ(DepthAt("ball.png", 0, 0), 0);
  EXPECT_GT(DepthAt("ball.png", 512, 384), 65000);
  // Fitted with a margin: 0.9 of the height across, centred.
  EXPECT_GT(DepthAt("ball.png", 512, 384 - 340), 0);
  EXPECT_EQ(DepthAt("ball.png", 512, 384 - 350), 0);

  ExpectRun("depth ball.stl small.png --depth 8 --size 200x100");
  EXPECT_EQ(Described("small.png"), "L 200 100 0 255\n");

  // Pixels a model unit: the sphere of radius 1 is 40 pixels across its middle.
  ExpectRun("depth ball.stl scaled.png --scale 20 --size 100x100");
  EXPECT_GT(DepthAt("scaled.png", 50, 50 - 19), 0);
  EXPECT_EQ(DepthAt("scaled.png", 50, 50 - 21), 0);
}

TEST_F(ModelCommandsTest, InfoTellsAModelsTrianglesAndBounds) {
  WriteModel("box.obj", Box({-1, 0, 2}, {3, 0.5, 4}), ModelFormat::kObj);
  const CliOutcome run = RunVorlaxCommand("info box.obj");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("File Type: 3D model\nTriangles: 12\nX: from -1 to 3\nY: from 0 to 0.5\n"
                         "Z: from 2 to 4\n"),
            std::string::npos)
      << run.out;
}

TEST_F(ModelCommandsTest, EveryFormatGivesTheSameDepthMap) {
  const Mesh shape =
      Joined({Torus({0, 0, 0}, 2, 0.6, 40, 20), Box({-0.4, -0.4, -1}, {0.4, 0.4, 1})});
  WriteModel("shape.stl", shape, ModelFormat::kStlBinary);
  ExpectRun("depth shape.stl reference.png --size 320x240 --rotate 30,20,0");
  const std::vector<std::uint8_t> reference = ReadFileBytes("reference.png");
  for (const ModelFormat format : kModelFormats) {
    SCOPED_TRACE(std::string(ModelFormatName(format)));
    const std::string name =
        "shape-" + std::string(ModelFormatName(format)) + std::string(ModelExtension(format));
    WriteModel(name, shape, format);
    ExpectRun("depth " + name + " out.png --size 320x240 --rotate 30,20,0");
    EXPECT_EQ(ReadFileBytes("out.png"), reference);
  }
  // Standard input, known by its first bytes.
  ASSERT_EQ(ShellStatus(Quoted(VORLAX_BINARY) +
                        " depth - piped.png --size 320x240 --rotate 30,20,0 < shape.stl"),
            0);
  EXPECT_EQ(ReadFileBytes("piped.png"), reference);
}

TEST_F(ModelCommandsTest, HidingAModelIsHidingItsDepthMap) {
  struct Case {
    const char* view;    // options of both the depth map and the hide
    const char* output;  // and the hide's own
  };
  const Case cases[] = {
      {"", "--seed 5"},
      {"--size 500x300 --rotate 0,30,0 --perspective 50 --smooth 2", "--seed 5 --guide-dots"},
      {"", "--algorithm SYMM --seed 5"},
      {"--size 400x300", "--algorithm LTR-EC --seed 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " " + c.output);
    const bool seven = std::string(c.output).find("--algorithm") != std::string::npos;
    const std::string pattern = seven ? "PT1.BMP" : "dots";
    const std::string out = seven ? ".bmp" : ".png";
    ExpectRun(std::string("depth ball.stl ball.png ") + c.view);
    ExpectRun("hide ball.png " + pattern + " from-map" + out + " -q " + c.output);
    ExpectRun("hide ball.stl " + pattern + " from-model" + out + " -q " + c.view + " " + c.output);
    EXPECT_EQ(ReadFileBytes("from-model" + out), ReadFileBytes("from-map" + out));
  }
  // --size stays the HSR algorithm's for pictures.
  const CliOutcome picture =
      RunVorlaxCommand("hide TORUS.BMP PT1.BMP o.bmp --algorithm SYMM --size 300x200");
  EXPECT_EQ(picture.code, 2);
  EXPECT_NE(picture.err.find("--size is for the HSR algorithm"), std::string::npos);
}

TEST_F(ModelCommandsTest, AnimatingAModelTurnsIt) {
  WriteModel("ring.stl", Torus({0, 0, 0}, 2, 0.6, 40, 20), ModelFormat::kStlBinary);
  ExpectRun("animate ring.stl dots ring.gif --frames 4 --turn 90 --seed 1 -q");
  EXPECT_EQ(Python("im = Image.open('ring.gif')\nprint(im.n_frames, im.size)\n"), "4 (640, 480)\n");
  // The frames of a turn, depth maps as a printf pattern: different where the ring turns.
  fs::create_directory("frames");
  ExpectRun("animate ring.stl dots:grey frames/%02d.png --frames 3 --size 200x150 --seed 1 -q");
  EXPECT_TRUE(fs::exists("frames/00.png") && fs::exists("frames/02.png"));
  EXPECT_NE(ReadFileBytes("frames/00.png"), ReadFileBytes("frames/01.png"));
}

TEST_F(ModelCommandsTest, UsageErrorsAndDamagedModelsAreOneLine) {
  std::vector<std::uint8_t> truncated = ReadFileBytes("ball.stl");
  truncated.resize(truncated.size() - 20);
  WriteFileBytes("cut.stl", truncated);
  WriteTextFile("nonsense.obj", "v 1 2\nf 1 2 99\n\x01\x02garbage");
  struct Case {
    const char* arguments;
    int code;
    const char* words;  // in the one line
  };
  const Case cases[] = {
      {"depth ball.stl o.png --fit --scale 2", 2, "--fit excludes --scale"},
      {"depth ball.stl o.png --rotate 1,2", 2, "--rotate"},
      {"depth ball.stl o.png --rotate 1,2,nan", 2, "--rotate"},
      {"depth ball.stl o.png --perspective 121", 2, "--perspective"},
      {"depth ball.stl o.png --scale 0", 2, "--scale"},
      {"depth ball.stl o.png --depth 12", 2, "--depth"},
      {"depth ball.stl o.png --smooth 101", 2, "--smooth"},
      {"depth ball.stl o.bmp", 2, "PNG"},
      {"depth ball.stl o.png --size 9000x9000", 1, "67108864 pixels"},
      {"depth missing.stl o.png", 1, "missing.stl"},
      // A missing depth picture is told by its reader, not taken for a model first.
      {"hide missing.png PT1.BMP o.bmp --algorithm SYMM", 1, "missing.png: cannot open"},
      {"hide missing.png PT1.BMP o.bmp --algorithm SYMM --size 30x30", 2, "--size is for the HSR"},
      {"animate missing.png dots o.gif", 1, "cannot open missing.png"},
      {"depth cut.stl o.png", 1, "cut.stl"},
      {"depth nonsense.obj o.png", 1, "nonsense.obj"},
      {"hide cut.stl dots o.png", 1, "cut.stl"},
      {"animate cut.stl dots o.gif", 1, "cut.stl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliOutcome run = RunVorlaxCommand(c.arguments);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("o.png") || fs::exists("o.bmp") || fs::exists("o.gif"));
    EXPECT_FALSE(HasTemporaryFiles());
  }
}

}  // namespace
