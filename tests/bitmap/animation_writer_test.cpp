// Animated GIF and APNG files written a frame at a time, read back by PIL and ImageMagick: every
// frame exactly as given whatever the writer left out (cropped or transparent), the delays and
// loop counts as given, a full disk told naming the shown name, and cropping that pays.
#include "bitmap/animation_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "tests/support/shell_commands.h"
#include "tests/support/whole_program.h"

namespace {

// The first field wraps past 255: entry 100 holds 300 - 256 = 44, then 155 and 100. The other two
// fields each run through 0..255 once, so no two entries share a colour and a wrong index always
// shows as wrong RGB.
Palette TestPalette() {
  Palette palette{};
  for (int k = 0; k < 256; ++k) {
    palette.at(k) = RGBQUAD{std::uint8_t(k * 3), std::uint8_t(255 - k), std::uint8_t(k), 0};
  }
  return palette;
}

// Frame k of `count`: a noisy background of indexes 0..199 under a square that moves; the middle
// frame repeats the one before it, and the last but one changes every pixel, using every index.
std::vector<std::uint8_t> Frame(int k, int count, int width, int height) {
  // This goes first because it changes k for all that follows: of 40 frames, frame 20 is drawn as
  // frame 19. Of four frames, frame 2 is drawn as frame 1 and so does not reach the branch below.
  if (count >= 3 && k == count / 2) --k;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width * height));
  if (count >= 4 && k == count - 2) {
    // 7 is odd, so 256 pixels in a row take every index once, modulo 256: 11, 18, 25 and so on. A
    // 16x9 frame has only 144 pixels and so shows 144 different indexes.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::uint8_t(i * 7 + 11);
    return frame;
  }
  // The same seed for each frame gives the same background, so ordinary frames differ only where
  // the square was and is.
  std::uint32_t noise = 2027;
  for (std::uint8_t& pixel : frame) {
    noise = noise * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after a short
    // period.
    pixel = std::uint8_t((noise >> 16) % 200);
  }
  // The square shrinks to fit a small picture, which keeps both divisors below at 1 or more. At
  // 1x1 the side is 1 and the square stays at 0, 0; at 37 wide there are 32 places, so k = 11
  // gives 33 % 32 = 1.
  const int side = std::min({6, width, height});
  const int left = (k * 3) % (width - side + 1);
  const int top = (k * 2) % (height - side + 1);
  for (int y = top; y < top + side; ++y) {
    // 250..254 lies above the background's 0..199, so the square shows on any noise. The colour
    // changes with k, so even a 1x1 picture, where nothing can move, has frames that differ.
    for (int x = left; x < left + side; ++x) frame[std::size_t(y * width + x)] = 250 + k % 5;
  }
  return frame;
}

std::vector<std::uint8_t> Rgb(const std::vector<std::uint8_t>& indexes, const Palette& palette) {
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : indexes) {
    const RGBQUAD& entry = palette.at(index);
    rgb.insert(rgb.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
  }
  return rgb;
}

enum class Kind { Gif, ApngPalette, ApngRgb };

// The delay is in hundredths of a second; loops of 0 means repeating without end.
struct Layout {
  int width;
  int height;
  int frames;
  int delay;
  int loops;
};

// Writes the frames of Frame() and returns what the file shows, frame by frame, in RGB.
std::vector<std::vector<std::uint8_t>> Write(Kind kind, const std::string& name,
                                             const Layout& given, const Palette& palette) {
  AnimationLayout layout;
  layout.width = given.width;
  layout.height = given.height;
  layout.trueColour = kind == Kind::ApngRgb;
  // True colour frames carry their own RGB bytes, so that layout has no palette.
  layout.palette = kind == Kind::ApngRgb ? nullptr : &palette;
  layout.delayCentiseconds = given.delay;
  layout.loops = given.loops;
  const auto writer =
      kind == Kind::Gif ? MakeGifWriter(name, layout) : MakeApngWriter(name, layout);
  std::vector<std::vector<std::uint8_t>> shown;
  for (int k = 0; k < given.frames; ++k) {
    const std::vector<std::uint8_t> frame = Frame(k, given.frames, given.width, given.height);
    shown.push_back(Rgb(frame, palette));
    // The writer is given three bytes a pixel for true colour and one index a pixel otherwise,
    // while what is returned is RGB for all kinds. The index frame lives for this pass of the loop
    // only.
    writer->AddFrame(kind == Kind::ApngRgb ? std::span(shown.back()) : std::span(frame));
  }
  writer->Finish();
  return shown;
}

// PIL's view: "frames loop duration..." on the first line, then every frame's RGB bytes.
constexpr const char* kPilReader = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
durations = []
frames = b''
for k in range(image.n_frames):
    image.seek(k)
    durations.append(str(round(image.info.get('duration'))))
    frames += image.convert('RGB').tobytes()
with open(sys.argv[2], 'wb') as out:
    out.write((' '.join([str(image.n_frames), str(image.info.get('loop'))] + durations) +
               '\n').encode() + frames)
)";

// The first line that reader.py prints, without its newline. PIL gives milliseconds, hence the
// factor 10: three frames of delay 5 with loops 0 give "3 0 50 50 50". A repeated frame merged
// into the one before would change both the count and the durations.
std::string Expected(const Layout& layout) {
  std::ostringstream line;
  line << layout.frames << " " << layout.loops;
  for (int k = 0; k < layout.frames; ++k) line << " " << layout.delay * 10;
  return line.str();
}

std::vector<std::uint8_t> Joined(const std::vector<std::vector<std::uint8_t>>& frames) {
  std::vector<std::uint8_t> all;
  for (const auto& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
  return all;
}

// In the order of Layout's fields. Among them are a single frame, a single pixel, a tall narrow
// picture, and loop counts both endless and finite.
const Layout kLayouts[] = {
    {37, 23, 40, 7, 0}, {37, 23, 1, 100, 3}, {1, 1, 3, 5, 0}, {16, 9, 5, 12, 3}, {5, 40, 4, 2, 0},
};
// Runs in step with kExtensions: the PIL test takes both by the same index.
const Kind kKinds[] = {Kind::Gif, Kind::ApngPalette, Kind::ApngRgb};
const char* const kExtensions[] = {".gif", ".png", ".png"};

TEST(AnimationWriter, PilReadsEveryFrameDelayAndLoopAsGiven) {
  if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  TempFolder folder;
  WriteTextFile("reader.py", kPilReader);
  const Palette palette = TestPalette();
  for (std::size_t kind = 0; kind < std::size(kKinds); ++kind) {
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << layout.width << "x"
                                      << layout.height << ", " << layout.frames << " frames");
      const std::string name = "anim" + std::string(kExtensions[kind]);
      const auto shown = Write(kKinds[kind], name, layout, palette);
      ASSERT_EQ(ShellStatus("/usr/bin/python3 reader.py " + name + " seen 2> seen.err"), 0)
          << ReadTextFile("seen.err");
      const std::vector<std::uint8_t> seen = ReadFileBytes("seen");
      // The frame bytes may hold the value 10 too, but the first newline is the one that ends the
      // text line.
      const auto newline = std::find(seen.begin(), seen.end(), '\n');
      ASSERT_NE(newline, seen.end());
      EXPECT_EQ(std::string(seen.begin(), newline), Expected(layout));
      const std::vector<std::uint8_t> frames(newline + 1, seen.end());
      const std::vector<std::uint8_t> expected = Joined(shown);
      ASSERT_EQ(frames.size(), expected.size());
      for (std::size_t i = 0; i < frames.size(); ++i) {
        // Stops at the first wrong byte instead of reporting thousands. At 37x23 a frame is 2553
        // bytes, so i = 5200 is told as frame 2, byte 94.
        ASSERT_EQ(frames[i], expected[i])
            << "frame " << i / shown[0].size() << ", byte " << i % shown[0].size();
      }
    }
  }
}

// PNG stores numbers with the high byte first: 0, 0, 1, 44 is 300. at() throws beyond the end, so
// a file cut short fails the test.
std::uint32_t Big(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t(bytes.at(at)) << 24 | std::uint32_t(bytes.at(at + 1)) << 16 |
         std::uint32_t(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

// Readers pass over bad CRCs and sequence numbers: every chunk's CRC is checked here, with the
// frame count that acTL was given again at the end and the numbers of fcTL and fdAT in turn.
TEST(AnimationWriter, ApngChunksHoldTheirCrcFrameCountAndSequence) {
  TempFolder folder;
  const Palette palette = TestPalette();
  for (const Kind kind : {Kind::ApngPalette, Kind::ApngRgb}) {
    Write(kind, "anim.png", {37, 23, 7, 4, 3}, palette);
    const std::vector<std::uint8_t> bytes = ReadFileBytes("anim.png");
    std::vector<std::string> kinds;
    std::uint32_t sequence = 0;
    int frameControls = 0;
    // Starts after the 8-byte signature. A chunk is length, type, data and CRC, 12 bytes besides
    // the data; the bound checked in each pass means the loop can only end exactly at the file's
    // end.
    for (std::size_t at = 8; at < bytes.size();) {
      const std::uint32_t length = Big(bytes, at);
      ASSERT_LE(at + 12 + length, bytes.size());
      const std::string type(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8);
      // The CRC covers the type and the data but not the length field, so it starts at at + 4 and
      // runs for length + 4 bytes.
      const std::uint32_t crc = crc32(0, bytes.data() + at + 4, length + 4);
      EXPECT_EQ(Big(bytes, at + 8 + length), crc) << type;
      if (type == "acTL") {
        EXPECT_EQ(Big(bytes, at + 8), 7u);
        EXPECT_EQ(Big(bytes, at + 12), 3u);
      }
      // Both chunk types open their data with a number from one shared count, starting at 0.
      if (type == "fcTL" || type == "fdAT") {
        EXPECT_EQ(Big(bytes, at + 8), sequence++) << type;
      }
      frameControls += type == "fcTL";
      // Neighbouring chunks of one type count once, so picture data split over several chunks does
      // not alter the list.
      if (kinds.empty() || kinds.back() != type) kinds.push_back(type);
      at += 12 + length;
    }
    // Frame 3 of the seven repeats frame 2 and must still have a control chunk of its own.
    EXPECT_EQ(frameControls, 7);
    ASSERT_GE(kinds.size(), 4u);
    EXPECT_EQ(kinds.front(), "IHDR");
    EXPECT_EQ(kinds.back(), "IEND");
  }
}

TEST(AnimationWriter, ImageMagickCoalescesTheGifToTheFramesGiven) {
  if (!HasImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TempFolder folder;
  const Palette palette = TestPalette();
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message()
                 << layout.width << "x" << layout.height << ", " << layout.frames << " frames");
    const auto shown = Write(Kind::Gif, "anim.gif", layout, palette);
    // Coalescing lays each cropped frame over those before it, giving whole pictures again,
    // written as raw RGB one after another.
    ASSERT_EQ(ShellStatus("/usr/bin/convert anim.gif -coalesce -depth 8 rgb:seen.rgb 2> seen.err"),
              0);
    // A warning can leave the exit status at 0, so the error text must be empty as well.
    EXPECT_EQ(ReadTextFile("seen.err"), "");
    EXPECT_EQ(ReadFileBytes("seen.rgb"), Joined(shown));
    ASSERT_EQ(ShellStatus("/usr/bin/identify -format '%T ' anim.gif > delays 2> seen.err"), 0);
    EXPECT_EQ(ReadTextFile("seen.err"), "");
    std::string delays;
    // ImageMagick's %T is in hundredths of a second, as the layout is, so there is no factor 10
    // here.
    for (int k = 0; k < layout.frames; ++k) delays += std::to_string(layout.delay) + " ";
    EXPECT_EQ(ReadTextFile("delays"), delays);
  }
}

TEST(AnimationWriter, ImageMagickReadsTheApngsFirstFrame) {
  if (!HasImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TempFolder folder;
  const Palette palette = TestPalette();
  for (const Kind kind : {Kind::ApngPalette, Kind::ApngRgb}) {
    const auto shown = Write(kind, "anim.png", {37, 23, 6, 9, 0}, palette);
    // The quotes keep the shell from taking the brackets as a file name pattern.
    ASSERT_EQ(ShellStatus("/usr/bin/convert 'anim.png[0]' -depth 8 rgb:seen.rgb 2> seen.err"), 0)
        << ReadTextFile("seen.err");
    EXPECT_EQ(ReadTextFile("seen.err"), "");
    EXPECT_EQ(ReadFileBytes("seen.rgb"), shown[0]);
  }
}

TEST(AnimationWriter, AFullDiskEndsTheProgramNamingTheShownName) {
  // Every write to this device fails as if the disk were full.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const Palette palette = TestPalette();
  for (const bool gif : {true, false}) {
    AnimationLayout layout;
    layout.width = 400;
    layout.height = 300;
    layout.palette = &palette;
    std::string outcome = "written";
    try {
      // Making, adding and finishing all stand inside the try, so the test does not depend on
      // which of them meets the error. With no error the outcome stays "written" and the
      // comparison fails.
      const auto writer = gif ? MakeGifWriter("/dev/full", layout, "SHOWN.GIF")
                              : MakeApngWriter("/dev/full", layout, "SHOWN.GIF");
      for (int k = 0; k < 3; ++k) writer->AddFrame(Frame(k, 3, layout.width, layout.height));
      writer->Finish();
    } catch (const ProgramExit& exit) {
      outcome = exit.message;
    }
    EXPECT_EQ(outcome, "Runtime error 101: cannot write SHOWN.GIF") << (gif ? "GIF" : "APNG");
  }
}

// A small square moving over a large still frame: each later frame costs about its square.
TEST(AnimationWriter, CroppingKeepsTheFileSmall) {
  TempFolder folder;
  const Palette palette = TestPalette();
  constexpr int kSide = 200;
  constexpr int kFrames = 20;
  for (const Kind kind : kKinds) {
    AnimationLayout layout;
    layout.width = layout.height = kSide;
    layout.trueColour = kind == Kind::ApngRgb;
    layout.palette = &palette;
    const auto frame = [&](int k) {
      std::vector<std::uint8_t> indexes(kSide * kSide, 3);
      for (int y = 0; y < 8; ++y) {
        // The square moves 7 right and 5 down a frame; at k = 19 it covers columns 133..140 and
        // rows 95..102, still inside. Old and new place together span 15 x 13 pixels of the 40000.
        for (int x = 0; x < 8; ++x) indexes[std::size_t((y + 5 * k) * kSide + x + 7 * k)] = 200;
      }
      return layout.trueColour ? Rgb(indexes, palette) : indexes;
    };
    const auto one =
        kind == Kind::Gif ? MakeGifWriter("one", layout) : MakeApngWriter("one", layout);
    one->AddFrame(frame(0));
    one->Finish();
    const auto many =
        kind == Kind::Gif ? MakeGifWriter("many", layout) : MakeApngWriter("many", layout);
    for (int k = 0; k < kFrames; ++k) many->AddFrame(frame(k));
    many->Finish();
    // Whole frames would cost kFrames times the first; cropped ones a small part of that.
    const auto first = std::filesystem::file_size("one");
    // With 20 frames the limit is six times the one-frame file, against about twenty times for
    // whole frames.
    EXPECT_LT(std::filesystem::file_size("many"), first + kFrames * first / 4)
        << "kind " << int(kind);
  }
}

TEST(AnimationWriter, RefusesWhatItCannotWrite) {
  TempFolder folder;
  AnimationLayout layout;
  layout.width = layout.height = 4;
  layout.trueColour = true;
  // A GIF's pixels are palette indexes, so true colour is refused when the writer is made, before
  // any frame is given.
  EXPECT_THROW(MakeGifWriter("x.gif", layout), std::invalid_argument);
}

}  // namespace
