// The real binary in a real terminal (tmux), ended in the middle of its work by Ctrl-Break
// (Ctrl-\ in the terminal) or a terminating signal, among the rows or at the palette keys: the
// picture file it leaves is a picture of the rows it made, in the colours chosen so far.
#include "tests/support/early_end.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/hide.h"
#include "tests/support/bmp_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kPatternValue = 7;
const std::vector<std::uint8_t> kHidePixels = {kPatternValue, kCaptionColour};

// Ctrl-Break is a key (signal 0), the others are signals sent to the program.
struct Ending {
  int signal;
  const char* name;
};
constexpr Ending kEndings[] = {
    {0, "Ctrl-Break"}, {SIGHUP, "SIGHUP"}, {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};

// The picture in the pane shows the four-level colours alone, and not only black: the palette
// that O took is on the screen, so the key has been read.
bool ShowsFourLevelColours(const std::string& pane) {
  static const std::regex colour("[34]8;2;(\\d+);(\\d+);(\\d+)");
  bool lit = false;
  for (std::sregex_iterator it(pane.begin(), pane.end(), colour), end; it != end; ++it) {
    const int red = std::stoi((*it)[1]), green = std::stoi((*it)[2]), blue = std::stoi((*it)[3]);
    if (!IsFourLevelColour(red, green, blue)) return false;
    lit = lit || red + green + blue > 0;
  }
  return lit;
}

class TerminalEarlyEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasCommand("tmux")) GTEST_SKIP() << "tmux is not installed";
    if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
    for (const char* driver : {"SVGA256.BGI", "SVGA16.BGI"}) {
      fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / driver, Work() / driver);
    }
    // With a flat depth picture, every row of the hidden picture is the pattern's value, with
    // the caption's pixels in the rows of its lower fifth.
    BmpSpec pattern = UniformRows8(40, 16, std::vector<std::uint8_t>(40, kPatternValue));
    const Palette own = FourLevelPalette();
    pattern.palette.assign(own.begin(), own.end());
    WriteBmp(Work() / "PT1.BMP", pattern);
  }

  const fs::path& Work() const { return program.Work(); }
  fs::path Hidden() const { return Work() / "HIDDEN.BMP"; }

  // No desktop and no sound card: the picture is drawn in the terminal, a beep is the bell.
  void Start() {
    ASSERT_TRUE(program.Start("-u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy"))
        << "tmux cannot open a terminal here";
    ASSERT_TRUE(program.WaitForText("(Q)uit Program")) << program.Pane();
  }
  // A key of the main menu that asks for a video mode, and mode 0 (320 x 200).
  void InVideoMode0(const std::string& keys) {
    program.Type(keys);
    ASSERT_TRUE(program.WaitForText("Select Video Mode:")) << program.Pane();
    program.Type("0");
  }
  void End(const Ending& ending) {
    if (ending.signal == 0) {
      program.Press("C-\\");
    } else {
      const pid_t id = program.ProgramId();
      ASSERT_GT(id, 0);
      ASSERT_EQ(kill(id, ending.signal), 0);
    }
  }
  void ExpectBreakEnd() {
    EXPECT_EQ(program.ExitCode(), 255);
    EXPECT_TRUE(program.WaitForText("^C")) << program.Pane();
  }
  // The rows are all in the file (the program waits at the palette keys by then), and O has
  // coloured the picture when it is typed.
  void ReachPaletteKeys(const fs::path& file, int width, int height,
                        const std::vector<std::uint8_t>& pixels, const std::string& keys) {
    std::string fault;
    ASSERT_TRUE(WaitUntil([&] {
      fault = PictureFault(file, width, height, std::nullopt, pixels);
      return fault.empty();
    })) << fault;
    ASSERT_FALSE(program.Ended()) << program.Pane();
    if (keys.empty()) return;
    program.Type(keys);
    ASSERT_TRUE(WaitUntil([&] { return ShowsFourLevelColours(program.Pane(true)); }))
        << program.Pane();
  }
  // The output file has grown past its headers and palette: rows are on the disk.
  bool RowsUnderWay() const {
    std::error_code none;
    return WaitUntil([&] { return fs::file_size(Hidden(), none) > 1078 && !none; });
  }

  ProgramInTmux program;
};

// Wide and tall, so that the rows take long enough for an ending to come among them; the width
// has padding, which both sizes must count.
constexpr int kLargeWidth = 4095, kLargeHeight = 4000;

TEST_F(TerminalEarlyEndTest, AnEndAmongTheRowsLeavesThePictureOfTheRowsMade) {
  WriteBmp(Work() / "TORUS.BMP", UniformRows8(kLargeWidth, kLargeHeight, {}));
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.name);
    fs::remove(Hidden());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(InVideoMode0("h"));
    ASSERT_TRUE(RowsUnderWay()) << program.Pane();
    ASSERT_NO_FATAL_FAILURE(End(ending));
    ExpectBreakEnd();
    EXPECT_EQ(PartPictureFault(Hidden(), kLargeWidth, kLargeHeight, kHidePixels), "");
  }
}

TEST_F(TerminalEarlyEndTest, TheStopKeyAmongTheRowsLeavesThePictureOfTheRowsMade) {
  WriteBmp(Work() / "TORUS.BMP", UniformRows8(kLargeWidth, kLargeHeight, {}));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(InVideoMode0("h"));
  ASSERT_TRUE(RowsUnderWay()) << program.Pane();
  program.Type("q");  // stops after the current row
  program.Type("x");  // no palette key: the run ends
  ASSERT_TRUE(program.WaitForText("(Q)uit Program")) << program.Pane();
  program.Type("q");
  EXPECT_EQ(program.ExitCode(), 0);
  EXPECT_EQ(PartPictureFault(Hidden(), kLargeWidth, kLargeHeight, kHidePixels), "");
}

TEST_F(TerminalEarlyEndTest, AnEndAtThePaletteKeysLeavesEveryRowInTheColoursChosen) {
  constexpr int kWidth = 301, kHeight = 180;
  WriteBmp(Work() / "TORUS.BMP", UniformRows8(kWidth, kHeight, {}));
  struct Keys {
    const char* keys;
    Palette palette;
  };
  // No palette key yet: the grey ramp; O: the file's own palette, the pattern's.
  const Keys paletteKeys[] = {{"", GreyRamp()}, {"o", FourLevelPalette()}};
  for (const Ending& ending : kEndings) {
    for (const Keys& keys : paletteKeys) {
      SCOPED_TRACE(std::string(ending.name) + " after \"" + keys.keys + "\"");
      fs::remove(Hidden());
      ASSERT_NO_FATAL_FAILURE(Start());
      ASSERT_NO_FATAL_FAILURE(InVideoMode0("h"));
      ASSERT_NO_FATAL_FAILURE(ReachPaletteKeys(Hidden(), kWidth, kHeight, kHidePixels, keys.keys));
      ASSERT_NO_FATAL_FAILURE(End(ending));
      ExpectBreakEnd();
      EXPECT_EQ(PictureFault(Hidden(), kWidth, kHeight, keys.palette, kHidePixels), "");
    }
  }
}

TEST_F(TerminalEarlyEndTest, AGeneratedFileEndedAtThePaletteKeysHasEveryRowAndTheColoursChosen) {
  // A hide first: the pattern's palette is then the file's own palette that O takes. A key typed
  // while a picture is drawn would be taken by the stop-key polls, so the hide's ending key waits
  // for its rows.
  constexpr int kWidth = 16, kHeight = 8;
  WriteBmp(Work() / "TORUS.BMP", UniformRows8(kWidth, kHeight, {}));
  const struct {
    const char* keys;  // the generator, before its video mode (0: 320 x 200)
    const char* shape;
    const char* file;
    int width, height;
    Ending ending;
  } cases[] = {
      {"gi", "T", "VORLAX.BMP", 320, 200, kEndings[0]},  // the shape of the test boxes
      {"gi", "T", "VORLAX.BMP", 320, 200, kEndings[1]},
      {"gp", "", "PTVORLAX.BMP", 100, 100, kEndings[2]},
      {"gp", "", "PTVORLAX.BMP", 100, 100, kEndings[3]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + ", " + c.ending.name);
    fs::remove(Hidden());
    fs::remove(Work() / c.file);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(InVideoMode0("h"));
    ASSERT_NO_FATAL_FAILURE(ReachPaletteKeys(Hidden(), kWidth, kHeight, kHidePixels, ""));
    program.Type("x");  // no palette key: the hide ends
    ASSERT_TRUE(program.WaitForText("(Q)uit Program")) << program.Pane();
    ASSERT_NO_FATAL_FAILURE(InVideoMode0(c.keys));
    program.Type(c.shape);
    ASSERT_NO_FATAL_FAILURE(ReachPaletteKeys(Work() / c.file, c.width, c.height, {}, "o"));
    ASSERT_NO_FATAL_FAILURE(End(c.ending));
    ExpectBreakEnd();
    EXPECT_EQ(PictureFault(Work() / c.file, c.width, c.height, FourLevelPalette()), "");
  }
}

}  // namespace
