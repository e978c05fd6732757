// The real binary with its picture in a desktop window (a private Xvfb server) and its keys
// typed into its terminal (tmux), ended in the middle of a hide by Ctrl-Break or a terminating
// signal: the picture file it leaves is a picture of the rows it made, in the colours chosen so
// far, as when the picture is drawn in the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/hide.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/early_end.h"
#include "tests/support/shell_commands.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;

// The whole X screen shows the four-level colours alone where it is not black, and some of them:
// the palette that O took is in the window, so the key has been read.
bool ScreenShowsFourLevelColours(const std::string& display, const fs::path& shot) {
  fs::remove(shot);
  const std::string command = "import -display " + display +
                              " -window root -silent ppm:" + Quoted(shot.string()) +
                              " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  const std::string bytes = FileText(shot);
  // P6, width, height, largest sample value, one blank, then the samples.
  std::size_t at = 0;
  std::vector<long> header;
  while (header.size() < 4 && at < bytes.size()) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    const std::size_t start = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    const std::string word = bytes.substr(start, at - start);
    header.push_back(header.empty() ? (word == "P6" ? 6 : -1) : std::atol(word.c_str()));
  }
  ++at;
  if (header.size() < 4 || header[0] != 6 || header[3] <= 0) return false;
  const int sampleBytes = header[3] > 255 ? 2 : 1;
  const std::size_t samples = static_cast<std::size_t>(header[1] * header[2] * 3);
  if (bytes.size() < at + samples * sampleBytes) return false;
  auto sample = [&](std::size_t k) {
    const std::size_t p = at + k * sampleBytes;
    int value = static_cast<unsigned char>(bytes[p]);
    if (sampleBytes == 2) value = value * 256 + static_cast<unsigned char>(bytes[p + 1]);
    return static_cast<int>((value * 255 + header[3] / 2) / header[3]);
  };
  bool lit = false;
  for (std::size_t k = 0; k < samples; k += 3) {
    const int red = sample(k), green = sample(k + 1), blue = sample(k + 2);
    if (red + green + blue == 0) continue;
    if (!IsFourLevelColour(red, green, blue)) return false;
    lit = true;
  }
  return lit;
}

constexpr std::uint8_t kPatternValue = 7;
const std::vector<std::uint8_t> kHidePixels = {kPatternValue, kCaptionColour};

class WindowEarlyEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "tmux", "import"}) {
      if (!HasCommand(tool)) {
        GTEST_SKIP() << tool << " is not installed (packages xvfb, tmux, imagemagick)";
      }
    }
    if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
    ASSERT_EQ(display.Start(program.Work().parent_path() / "xvfb.log"), "");
    for (const char* driver : {"SVGA256.BGI", "SVGA16.BGI"}) {
      fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / driver, program.Work() / driver);
    }
    // A flat depth picture: every row of the hidden picture is the pattern's value, with the
    // caption's pixels in the rows of its lower fifth.
    BmpSpec pattern = UniformRows8(40, 16, std::vector<std::uint8_t>(40, kPatternValue));
    const Palette own = FourLevelPalette();
    pattern.palette.assign(own.begin(), own.end());
    WriteBmp(program.Work() / "PT1.BMP", pattern);
  }

  fs::path Hidden() const { return program.Work() / "HIDDEN.BMP"; }

  // A hide in video mode 0 (320 x 200), its picture in a window on the private display. The X
  // and D-Bus libraries that SDL loads keep a few allocations to the end: a sanitizer build
  // would report them as leaks and end with exit code 1.
  void StartHide() {
    ASSERT_TRUE(program.Start("-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display.Name() +
                              " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"));
    ASSERT_TRUE(program.WaitForText("(Q)uit Program")) << program.Pane();
    program.Type("h");
    ASSERT_TRUE(program.WaitForText("Select Video Mode:")) << program.Pane();
    program.Type("0");
  }

  VirtualDisplay display;  // outlives the program's tmux server, which goes first
  ProgramInTmux program;
};

TEST_F(WindowEarlyEndTest, AnEndAmongTheRowsOrAtThePaletteKeysLeavesThePictureMadeSoFar) {
  // Wide and tall, so that the rows take long enough for an ending to come among them; the width
  // has padding, which both sizes must count. The small one fills the screen.
  constexpr int kLargeWidth = 4095, kLargeHeight = 4000;
  constexpr int kSmallWidth = 301, kSmallHeight = 180;
  const struct {
    const char* name;
    int signal;  // 0: Ctrl-Break, typed into the terminal as Ctrl-backslash
    bool amongTheRows;
  } cases[] = {
      {"SIGHUP among the rows", SIGHUP, true}, {"Ctrl-Break among the rows", 0, true},
      {"SIGTERM after O", SIGTERM, false},     {"SIGINT after O", SIGINT, false},
      {"Ctrl-Break after O", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = c.amongTheRows ? kLargeWidth : kSmallWidth;
    const int height = c.amongTheRows ? kLargeHeight : kSmallHeight;
    WriteBmp(program.Work() / "TORUS.BMP", UniformRows8(width, height, {}));
    fs::remove(Hidden());
    ASSERT_NO_FATAL_FAILURE(StartHide());
    std::string fault;
    if (c.amongTheRows) {
      std::error_code none;
      ASSERT_TRUE(WaitUntil([&] { return fs::file_size(Hidden(), none) > 1078 && !none; }))
          << program.Pane();
    } else {
      // Every row is in the file while the palette keys wait; then O colours the window.
      ASSERT_TRUE(WaitUntil([&] {
        fault = PictureFault(Hidden(), width, height, std::nullopt, kHidePixels);
        return fault.empty();
      })) << fault;
      program.Type("o");
      EXPECT_TRUE(WaitUntil([&] {
        return ScreenShowsFourLevelColours(display.Name(),
                                           program.Work().parent_path() / "shot.ppm");
      })) << "the window never took the pattern's colours";
    }
    if (c.signal == 0) {
      program.Press("C-\\");
    } else {
      ASSERT_EQ(kill(program.ProgramId(), c.signal), 0);
    }
    EXPECT_EQ(program.ExitCode(), 255) << program.Pane();
    EXPECT_TRUE(program.WaitForText("^C")) << program.Pane();

    if (c.amongTheRows) {
      EXPECT_EQ(PartPictureFault(Hidden(), width, height, kHidePixels), "");
    } else {
      EXPECT_EQ(PictureFault(Hidden(), width, height, FourLevelPalette(), kHidePixels), "");
    }
  }
}

}  // namespace
