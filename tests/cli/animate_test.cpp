// vorlax animate: every input form (files, a printf pattern, animated GIF and APNG depth
// pictures, built-in scenes) and output form (GIF, APNG, a PNG for each frame) opened by real
// readers; each frame what vorlax hide makes of that frame's depth; fixed and dynamic dots;
// hostile inputs and interruptions leaving nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace fs = std::filesystem;

namespace {

class AnimateTest : public CliTest {
 protected:
  void SetUp() override {
    if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  }
  // PIL's frame count, first delay and loop of an animation: "N DURATION LOOP".
  std::string Frames(const std::string& name) {
    return Python("im = Image.open('" + name +
                  "')\n"
                  "print(getattr(im, 'n_frames', 1), round(im.info.get('duration', 0)), "
                  "im.info.get('loop'))\n");
  }
  // Frame k of an animation, or a still picture, as RGB bytes.
  std::vector<std::uint8_t> RgbOf(const std::string& name, int frame = 0) {
    Python("im = Image.open('" + name + "')\nim.seek(" + std::to_string(frame) +
           ")\nopen('frame.raw', 'wb').write(im.convert('RGB').tobytes())\n");
    return ReadFileBytes("frame.raw");
  }
  // Three depth pictures of a square moving right, 160 x 120, d0.png .. d2.png.
  void WriteMovingSquare() {
    Python(
        "for k in range(3):\n"
        "    im = Image.new('L', (160, 120))\n"
        "    im.paste(200, (30 + 20 * k, 60, 70 + 20 * k, 100))\n"
        "    im.save('d%d.png' % k)\n");
  }
};

TEST_F(AnimateTest, ABuiltInSceneGivesTheFramesDelaysAndLoopsAsked) {
  struct Case {
    const char* options;
    const char* output;
    const char* expected;  // frames, delay in ms, loop
  };
  const Case cases[] = {
      {"--shape waves --frames 6 --fps 20 --loop 2", "waves.gif", "6 50 2\n"},
      {"--shape sphere --frames 4", "sphere.gif", "4 100 0\n"},
      {"--shape doughnut --frames 3 --fps 5", "doughnut.png", "3 200 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const CliOutcome run = RunVorlaxCommand(std::string("animate dots ") + c.output +
                                            " --size 200x150 --seed 3 " + c.options);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Frames(c.output), c.expected);
    if (HasImageMagick()) {
      EXPECT_EQ(ShellStatus("/usr/bin/identify " + std::string(c.output) +
                            " > identify.out 2> identify.err"),
                0);
      EXPECT_EQ(ReadTextFile("identify.err"), "");
    }
  }
  // The frames differ: the scene moves.
  EXPECT_NE(RgbOf("waves.gif", 0), RgbOf("waves.gif", 3));
  EXPECT_FALSE(HasTemporaryFiles());
}

// The other shapes of vorlax shape turn in the picture's plane: unturned, the first frame is what
// hide makes of the shape's picture; --ripple is the waves.
TEST_F(AnimateTest, ShapesOfTheShapeCommandTurnInThePlane) {
  ASSERT_EQ(RunVorlaxCommand("shape pyramid PYRAMID.BMP --size 320x200 --seed 3").code, 0);
  ASSERT_EQ(RunVorlaxCommand("hide PYRAMID.BMP dots still.png --seed 3").code, 0);
  const CliOutcome turned = RunVorlaxCommand(
      "animate dots turned.png --shape pyramid --frames 4 --size 320x200 --seed 3");
  ASSERT_EQ(turned.code, 0) << turned.err;
  EXPECT_EQ(Frames("turned.png").substr(0, 2), "4 ");
  EXPECT_EQ(RgbOf("turned.png", 0), RgbOf("still.png"));
  EXPECT_NE(RgbOf("turned.png", 1), RgbOf("still.png"));
  ASSERT_EQ(RunVorlaxCommand("animate dots rippled.gif --ripple --frames 3 --size 90x60").code, 0);
  EXPECT_EQ(Frames("rippled.gif").substr(0, 2), "3 ");
  EXPECT_EQ(RunVorlaxCommand("animate dots bad.gif --ripple --shape sphere").code, 2);
}

TEST_F(AnimateTest, EachFrameIsWhatHideMakesOfItsDepth) {
  WriteMovingSquare();
  std::vector<std::vector<std::uint8_t>> hidden;
  for (int k = 0; k < 3; ++k) {
    const std::string depth = "d" + std::to_string(k) + ".png";
    ASSERT_EQ(RunVorlaxCommand("hide " + depth + " PT1.BMP h" + std::to_string(k) + ".png").code,
              0);
    hidden.push_back(RgbOf("h" + std::to_string(k) + ".png"));
  }
  // Files named one by one, a printf pattern, to an APNG, a GIF and a PNG for each frame.
  fs::create_directory("out");
  for (const std::string& arguments :
       {std::string("d0.png d1.png d2.png PT1.BMP list.png"),
        std::string("d%d.png PT1.BMP numbered.gif"), std::string("d%d.png PT1.BMP out/%02d.png")}) {
    SCOPED_TRACE(arguments);
    const CliOutcome run = RunVorlaxCommand("animate " + arguments);
    ASSERT_EQ(run.code, 0) << run.err;
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(RgbOf("list.png", k), hidden[static_cast<std::size_t>(k)]);
    EXPECT_EQ(RgbOf("numbered.gif", k), hidden[static_cast<std::size_t>(k)]);
    EXPECT_EQ(RgbOf("out/0" + std::to_string(k) + ".png"), hidden[static_cast<std::size_t>(k)]);
  }
  EXPECT_FALSE(fs::exists("out/03.png"));
  EXPECT_FALSE(HasTemporaryFiles());
}

TEST_F(AnimateTest, AnimatedGifAndApngDepthPicturesGiveOneFrameEach) {
  WriteMovingSquare();
  Python(
      "frames = [Image.open('d%d.png' % k).convert('L') for k in range(3)]\n"
      "frames[0].save('depth.gif', save_all=True, append_images=frames[1:], duration=100, "
      "loop=0)\n"
      "frames[0].save('depth.apng', format='PNG', save_all=True, append_images=frames[1:], "
      "duration=100)\n");
  ASSERT_EQ(RunVorlaxCommand("animate depth.gif PT1.BMP from_gif.png").code, 0);
  ASSERT_EQ(RunVorlaxCommand("animate depth.apng PT1.BMP from_apng.gif").code, 0);
  EXPECT_EQ(Frames("from_gif.png").substr(0, 2), "3 ");
  EXPECT_EQ(Frames("from_apng.gif").substr(0, 2), "3 ");
  // The grey levels pass through unchanged: the frames are those of the files themselves.
  ASSERT_EQ(RunVorlaxCommand("animate d0.png d1.png d2.png PT1.BMP from_files.png").code, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(RgbOf("from_gif.png", k), RgbOf("from_files.png", k)) << k;
    EXPECT_EQ(RgbOf("from_apng.gif", k), RgbOf("from_files.png", k)) << k;
  }
}

TEST_F(AnimateTest, FixedDotsStayWhereTheDepthStaysAndDynamicDotsChange) {
  // The square moves only in the bottom half: the top rows keep their depth.
  WriteMovingSquare();
  ASSERT_EQ(RunVorlaxCommand("animate d0.png d1.png dots:256 fixed.png --seed 4").code, 0);
  ASSERT_EQ(
      RunVorlaxCommand("animate d0.png d1.png dots:256 dynamic.png --seed 4 --dots dynamic").code,
      0);
  const std::size_t topRows = 3 * 160 * 50;
  const auto top = [topRows](std::vector<std::uint8_t> rgb) {
    rgb.resize(topRows);
    return rgb;
  };
  EXPECT_EQ(top(RgbOf("fixed.png", 0)), top(RgbOf("fixed.png", 1)));
  EXPECT_NE(RgbOf("fixed.png", 0), RgbOf("fixed.png", 1));
  EXPECT_NE(top(RgbOf("dynamic.png", 0)), top(RgbOf("dynamic.png", 1)));
}

TEST_F(AnimateTest, HostileInputsAndBadOptionsLeaveNothing) {
  WriteMovingSquare();
  Python(
      "Image.new('L', (100, 80)).save('small.png')\n"
      "frames = [Image.open('d%d.png' % k).convert('L') for k in range(3)]\n"
      "frames[0].save('whole.gif', save_all=True, append_images=frames[1:])\n"
      "data = open('whole.gif', 'rb').read()\n"
      "open('cut.gif', 'wb').write(data[:len(data) * 2 // 3])\n");
  struct Case {
    const char* arguments;
    int code;
    const char* said;
  };
  const Case cases[] = {
      {"d0.png small.png PT1.BMP out.gif", 1, "frame 2 is 100 x 80 pixels, not 160 x 120"},
      {"cut.gif PT1.BMP out.gif", 1, "cut.gif"},
      {"d0.png PT1.BMP out.gif --algorithm SYMM", 2, "HSR only"},
      {"d0.png PT1.BMP out.jpg", 2, "the output must be named .gif"},
      {"PT1.BMP out.gif", 2, "are needed"},
      {"missing%d.png PT1.BMP out.gif", 1, "no frame file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliOutcome run = RunVorlaxCommand(std::string("animate ") + c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_FALSE(fs::exists("out.gif"));
    EXPECT_FALSE(HasTemporaryFiles());
  }
  // Ctrl-C during a long run: nothing left, the shell's status.
  const int code = ShellStatus(
      "(" + Quoted(VORLAX_BINARY) +
      " animate --shape waves dots long.gif --frames 5000 --size 400x300 -q & run=$!; "
      "until ls -A | grep -q vorlax- || ! kill -0 $run; do :; done; sleep 0.2; kill -INT $run; "
      "wait $run) > cli.out 2> cli.err");
  EXPECT_EQ(code, 130) << ReadTextFile("cli.err");
  EXPECT_FALSE(fs::exists("long.gif"));
  EXPECT_FALSE(HasTemporaryFiles());
}

}  // namespace
