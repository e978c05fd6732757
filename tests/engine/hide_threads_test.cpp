// Rows computed side by side give what rows made one at a time give: the file, the screen and the
// row buffer, for every algorithm, the caption's rows, pictures wider than the screen, runs that
// stop and runs whose files end early.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "engine/hide.h"
#include "tests/engine/hide_fixture.h"

namespace {

struct ThreadsCase {
  const char* name;
  int width;
  int height;
  int inputBits;
  int patternWidth;
  int patternHeight;
  const char* keys;  // after the input's display: the run's own keys
  int truncateBy;    // bytes cut off the input's end: its last rows fail to read
};
void PrintTo(const ThreadsCase& c, std::ostream* os) {
  *os << c.name;
}

struct Outcome {
  int code = 0;
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> screen;
  std::array<std::uint8_t, kRowBufferSize> rowBuffer{};
};

class HideThreadsTest : public HideTest, public ::testing::WithParamInterface<ThreadsCase> {
 protected:
  ~HideThreadsTest() override { SetRowThreads(0); }

  Outcome RunWithThreads(int threads) {
    const ThreadsCase& c = GetParam();
    SetRowThreads(threads);
    // The threads started ahead, as a session with a desktop window has them: rows left from
    // their start or from the run before change nothing.
    if (threads > 0) StartRowThreads();
    WriteInput(Picture(
        c.width, c.height, [](int x, int y) { return (x * 7 + y * 13) % 37 + (x / 9 % 3) * 5; },
        c.inputBits));
    WritePattern(Picture(c.patternWidth, c.patternHeight,
                         [](int x, int y) { return (x * 29 + y * 31) % 256; }));
    if (c.inputBits == 8 && c.width % 4 != 0) {
      // Padding bytes that are not zero: a narrow row's padding reaches past its pixels.
      std::vector<std::uint8_t> bytes = ReadFileBytes("TORUS.BMP");
      const std::size_t stride = (static_cast<std::size_t>(c.width) + 3) / 4 * 4;
      for (std::size_t row = 0; row < static_cast<std::size_t>(c.height); ++row) {
        for (std::size_t x = static_cast<std::size_t>(c.width); x < stride; ++x) {
          bytes.at(1078 + row * stride + x) = static_cast<std::uint8_t>(0xA0 + row * 3 + x);
        }
      }
      WriteFileBytes("TORUS.BMP", bytes);
    }
    if (c.truncateBy > 0) {
      std::vector<std::uint8_t> bytes = ReadFileBytes("TORUS.BMP");
      bytes.resize(bytes.size() - static_cast<std::size_t>(c.truncateBy));
      WriteFileBytes("TORUS.BMP", bytes);
    }
    std::filesystem::remove("HIDDEN.BMP");
    waitScreens.clear();
    // A key for every row of the display (Esc ends it after the first), then the run's.
    Outcome outcome;
    std::vector<std::uint8_t> screen;
    beforeEachWait = [&] {
      const auto frame = Framebuffer();
      if (!frame.empty()) screen.assign(frame.begin(), frame.end());
    };
    outcome.code = RunWith(std::string("h0\x1b") + c.keys, {"\r", "q"}).code;
    if (std::filesystem::exists("HIDDEN.BMP")) outcome.file = ReadFileBytes("HIDDEN.BMP");
    outcome.screen = screen;
    outcome.rowBuffer = RowBuffer;
    return outcome;
  }
};

TEST_P(HideThreadsTest, SideBySideRowsAreTheRowsMadeOneAtATime) {
  // Each algorithm chosen through its dialog before the run, some with the inverted view.
  const std::vector<std::string> settings = {"sl", "sr", "ss",   "s1",   "s2",
                                             "s3", "sx", "slvi", "s2vi", "sxvi"};
  for (const std::string& choose : settings) {
    SCOPED_TRACE(choose);
    const auto run = [&](int threads) {
      console.Type(choose);
      return RunWithThreads(threads);
    };
    const Outcome alone = run(-1);
    const Outcome sideBySide = run(4);
    EXPECT_EQ(sideBySide.code, alone.code);
    EXPECT_EQ(sideBySide.file, alone.file);
    EXPECT_EQ(sideBySide.screen, alone.screen);
    // After a run-time error the program ends, and the row buffer is no one's to read.
    if (alone.code == 0) {
      EXPECT_EQ(sideBySide.rowBuffer, alone.rowBuffer);
    }
    EXPECT_FALSE(alone.file.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HideThreadsTest,
    ::testing::Values(
        // Many batches of rows, the caption's rows among them, an odd width padded.
        ThreadsCase{"Tall", 101, 700, 8, 40, 16, "", 0},
        ThreadsCase{"WiderThanTheScreen", 700, 60, 8, 64, 9, "", 0},
        ThreadsCase{"FourBitInput", 33, 90, 4, 12, 5, "", 0},
        ThreadsCase{"OneBitInput", 45, 70, 1, 20, 7, "", 0},
        // The padding of rows narrower than 3 pixels comes from what the reads left there.
        ThreadsCase{"OnePixelWide", 1, 50, 8, 8, 5, "", 0},
        ThreadsCase{"TwoPixelsWide", 2, 50, 4, 8, 5, "", 0},
        // Stopped after the third row: the rows computed ahead are not written.
        ThreadsCase{"Stopped", 64, 300, 8, 32, 8, "xx\x1b", 0},
        // The input's last rows cannot be read: the rows before them are written, then the
        // program ends with the read error.
        ThreadsCase{"InputCutShort", 64, 300, 8, 32, 8, "", 64 * 20 + 5}),
    [](const ::testing::TestParamInfo<ThreadsCase>& info) { return info.param.name; });

}  // namespace
