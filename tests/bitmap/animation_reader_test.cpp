// Animated GIF and APNG frames: files made by PIL, ImageMagick, giflib's encoder and by hand read
// back frame by frame exactly as PIL composes them, with their delays; damaged and hostile files
// refused at the frame where the fault is, naming the file.
#include "bitmap/animation_reader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/refusal.h"
#include "tests/support/animation_builder.h"
#include "tests/support/shell_commands.h"
#include "tests/support/whole_program.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes animations with PIL: "gif" or "png" (APNG) of four frames, each changing part of the one
// before (so that PIL writes the later frames smaller, at offsets), with fully transparent
// pixels; also the still frames a.png, b.png, c.png for ImageMagick. And "dump": every frame of
// a file as PIL composes it, R G B A bytes one frame after another, and the delays in ms.
constexpr const char* kPil = R"(
import sys
from PIL import Image
def frames():
    out = []
    for k in range(4):
        im = Image.new('RGBA', (13, 9), (200, 30, 40, 255))
        for y in range(9):
            for x in range(13):
                if (x + y) % 5 == 0:
                    im.putpixel((x, y), (0, 0, 0, 0))
        for y in range(1 + k, 5 + k):
            for x in range(2 * k, 2 * k + 5):
                im.putpixel((x, y), (20 * k, 250 - 40 * k, 60, 255))
        out.append(im)
    return out
kind, path = sys.argv[1], sys.argv[2]
if kind == 'gif':
    fs = frames()
    fs[0].save(path, save_all=True, append_images=fs[1:], duration=[100, 200, 50, 70], loop=0,
               disposal=[1, 2, 1, 2])
elif kind == 'png':
    fs = frames()
    fs[0].save(path, format='PNG', save_all=True, append_images=fs[1:],
               duration=[100, 200, 50, 70], loop=0, disposal=[0, 1, 2, 0], blend=[0, 1, 0, 1])
elif kind == 'stills':
    for k, im in enumerate(frames()[:3]):
        im.convert('RGB').save('abc'[k] + '.png')
elif kind == 'still':
    frames()[0].save(path)
else:
    im = Image.open(path)
    first = 1 if im.info.get('default_image') else 0
    delays = []
    with open(sys.argv[3], 'wb') as out:
        for k in range(first, getattr(im, 'n_frames', 1)):
            im.seek(k)
            out.write(im.convert('RGBA').tobytes())
            delays.append(str(int(im.info.get('duration', 0))))
    print(' '.join(delays))
)";

std::string Pil(const std::string& arguments) {
  WriteTextFile("pil.py", kPil);
  const std::string command = "/usr/bin/python3 pil.py " + arguments + " > pil.out";
  EXPECT_EQ(ShellStatus(command), 0) << command;
  return ReadTextFile("pil.out");
}

struct Frames {
  int width = 0;
  int height = 0;
  Bytes rgba;  // every frame, one after another
  std::vector<int> delays;
};

Frames ReadAll(const std::string& name, int maxSide = 4096) {
  Frames frames;
  const auto animation = OpenAnimation(name, maxSide);
  frames.width = animation->Width();
  frames.height = animation->Height();
  Bytes frame(static_cast<std::size_t>(frames.width * frames.height * 4));
  while (animation->NextFrame(frame)) {
    frames.rgba.insert(frames.rgba.end(), frame.begin(), frame.end());
    frames.delays.push_back(animation->DelayCentiseconds());
  }
  return frames;
}

// The reason the reading was refused, or "" when it was not.
std::string RefusalOf(const std::string& name, int maxSide = 4096) {
  try {
    ReadAll(name, maxSide);
  } catch (const OperationRefused& refusal) {
    return refusal.reason;
  }
  return "";
}

void ExpectAsPilComposes(const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(IsAnimation(name));
  ASSERT_EQ(RefusalOf(name), "");
  const Frames frames = ReadAll(name);
  std::string delays;
  for (const int delay : frames.delays) {
    delays += (delays.empty() ? "" : " ") + std::to_string(delay * 10);
  }
  EXPECT_EQ(delays + "\n", Pil("dump " + name + " pil.rgba"));
  // A transparent pixel's colour is no part of the picture: both readers' are made black.
  const auto clearTransparent = [](Bytes bytes) {
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
      if (bytes[at + 3] == 0) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 3, 0);
    }
    return bytes;
  };
  const Bytes expected = clearTransparent(ReadFileBytes("pil.rgba"));
  const Bytes rgba = clearTransparent(frames.rgba);
  ASSERT_EQ(rgba.size(), expected.size());
  const std::size_t frameBytes = static_cast<std::size_t>(frames.width * frames.height * 4);
  for (std::size_t at = 0; at < expected.size(); at += frameBytes) {
    EXPECT_TRUE(std::equal(expected.begin() + static_cast<std::ptrdiff_t>(at),
                           expected.begin() + static_cast<std::ptrdiff_t>(at + frameBytes),
                           rgba.begin() + static_cast<std::ptrdiff_t>(at)))
        << "frame " << at / frameBytes;
  }
}

// The chunk of a PNG file of the type (the nth of them): the offset of its length.
std::size_t FindChunk(const Bytes& png, const char* type, int nth = 0) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4)) &&
        nth-- == 0) {
      return at;
    }
    at += length + 12;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return 0;
}

// A 32-bit field of the chunk's data set, and its CRC made right again.
void SetField(Bytes& png, std::size_t chunk, std::size_t offset, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) {
    png[chunk + 8 + offset + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
  }
  const std::size_t length = std::size_t{png[chunk + 2]} << 8 | png[chunk + 3];
  const uLong crc = crc32(0, png.data() + chunk + 4, static_cast<uInt>(length + 4));
  for (int k = 0; k < 4; ++k) {
    png[chunk + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  }
}

const std::vector<GifFrame> kGifDisposals = {{0, 0, 12, 10, DISPOSE_DO_NOT, 15, false, false},
                                             {2, 3, 5, 4, DISPOSE_BACKGROUND, 3, false, true},
                                             {4, 1, 6, 7, DISPOSE_PREVIOUS, 0, true, false},
                                             {1, 1, 3, 3, DISPOSE_DO_NOT, 2, false, true},
                                             {6, 5, 6, 5, DISPOSE_BACKGROUND, 7, true, false}};
const std::vector<ApngFrame> kApngMoves = {{0, 0, 10, 8, 0, 0},
                                           {2, 1, 5, 4, 1, 1},
                                           {3, 3, 6, 5, 2, 1},
                                           {0, 0, 4, 4, 0, 0},
                                           {1, 2, 9, 6, 1, 0}};

TEST(AnimationReader, FramesAreComposedAsPilComposesThem) {
  if (!PythonHasPil()) GTEST_SKIP() << "PIL is not installed";
  TempFolder folder;
  Pil("gif pil.gif");
  Pil("png pil.png");
  ExpectAsPilComposes("pil.gif");
  ExpectAsPilComposes("pil.png");
  // Every disposal, transparency, interlace and local tables, frames smaller than the screen.
  WriteGif("disposals.gif", 12, 10, kGifDisposals);
  ExpectAsPilComposes("disposals.gif");
  // Every colour type and depth, the default image a frame or not. PIL blends a pixel of some
  // alpha over another by the source's alpha alone, and has no transparent background in
  // pictures without alpha: here frames replace the canvas, and pictures without alpha are not
  // disposed of to the background (both are checked on their own). Interlaced files, whose
  // frames PIL cannot read, read as the plain ones.
  struct Case {
    const char* name;
    int colourType, depth;
    bool defaultIsFrame;
  };
  std::vector<ApngFrame> replacing = kApngMoves;
  for (ApngFrame& frame : replacing) frame.blend = 0;
  std::vector<ApngFrame> kept = replacing;
  for (ApngFrame& frame : kept) frame.dispose = frame.dispose == 1 ? 0 : frame.dispose;
  for (const Case& c :
       {Case{"rgba", 6, 8, true}, Case{"palette4", 3, 4, false}, Case{"palette1", 3, 1, true},
        Case{"grey-alpha", 4, 8, true}, Case{"rgb16", 2, 16, true}, Case{"rgb8", 2, 8, false},
        Case{"grey1", 0, 1, false}, Case{"grey2", 0, 2, true}, Case{"grey4", 0, 4, true},
        Case{"grey8", 0, 8, true}, Case{"rgba16", 6, 16, true},
        Case{"grey-alpha16", 4, 16, false}}) {
    const auto& moves = c.colourType == 0 || c.colourType == 2 ? kept : replacing;
    const std::string plain = std::string(c.name) + ".png";
    const std::string adam7 = std::string(c.name) + "-adam7.png";
    WriteApng(plain, 10, 8, c.colourType, c.depth, false, c.defaultIsFrame, moves);
    WriteApng(adam7, 10, 8, c.colourType, c.depth, true, c.defaultIsFrame, moves);
    ExpectAsPilComposes(plain);
    EXPECT_EQ(ReadAll(adam7).rgba, ReadAll(plain).rgba) << adam7;
  }
}

// A pixel of some alpha over another, by both alphas: frame 1's first pixel (5, 34, 63, 92) over
// frame 0's (27, 56, 85, 114) at 2, 1.
TEST(AnimationReader, ApngFramesBlendOverTheCanvasByBothAlphas) {
  TempFolder folder;
  WriteApng("over.png", 10, 8, 6, 8, false, true, kApngMoves);
  const Frames frames = ReadAll("over.png");
  const std::size_t at = (std::size_t{10 * 8} + 1 * 10 + 2) * 4;
  EXPECT_EQ(Bytes(frames.rgba.begin() + at, frames.rgba.begin() + at + 4),
            (Bytes{15, 44, 73, 165}));
}

TEST(AnimationReader, ImageMagickGifsAreComposedAsPilComposesThem) {
  if (!PythonHasPil() || !HasImageMagick()) GTEST_SKIP() << "PIL or ImageMagick is not installed";
  TempFolder folder;
  Pil("stills -");
  ASSERT_EQ(ShellStatus("/usr/bin/convert -delay 10 -loop 0 a.png b.png c.png whole.gif"), 0);
  ASSERT_EQ(ShellStatus("/usr/bin/convert -delay 7 -loop 0 a.png b.png c.png -layers optimize "
                        "optimized.gif"),
            0);
  ExpectAsPilComposes("whole.gif");
  ExpectAsPilComposes("optimized.gif");
  EXPECT_EQ(ReadAll("whole.gif").delays, (std::vector<int>{10, 10, 10}));
}

TEST(AnimationReader, TellsAnimationsByTheirBytes) {
  if (!PythonHasPil()) GTEST_SKIP() << "PIL is not installed";
  TempFolder folder;
  Pil("still still.png");
  WriteGif("one.gif", 4, 4,
           {{0, 0, 4, 4, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, false, false}});
  WriteApng("moves.png", 10, 8, 6, 8, false, true, kApngMoves);
  EXPECT_FALSE(IsAnimation("still.png"));
  EXPECT_TRUE(IsAnimation("one.gif"));
  EXPECT_TRUE(IsAnimation("moves.png"));
  EXPECT_EQ(OpenAnimation("moves.png", 100)->DeclaredFrames(), 5);
  EXPECT_EQ(OpenAnimation("one.gif", 100)->DeclaredFrames(), -1);
  EXPECT_EQ(ReadAll("one.gif").delays, std::vector<int>{5});
  EXPECT_EQ(RefusalOf("still.png"), "still.png is no animated GIF or APNG picture");
}

TEST(AnimationReader, GifsBeyondTheLimitsAreRefused) {
  TempFolder folder;
  const GifFrame pixel = {0, 0, 1, 1, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, false};
  WriteGif("many.gif", 1, 1, std::vector<GifFrame>(kMaxAnimationFrames + 1, pixel));
  EXPECT_EQ(RefusalOf("many.gif"),
            "many.gif is no GIF picture that can be read (frame 10001: more "
            "than 10000 frames)");
  WriteGif("limit.gif", 1, 1, std::vector<GifFrame>(kMaxAnimationFrames, pixel));
  EXPECT_EQ(ReadAll("limit.gif").delays.size(), std::size_t{kMaxAnimationFrames});

  WriteGif("wide.gif", 9, 4, {pixel});
  EXPECT_EQ(RefusalOf("wide.gif", 8), "wide.gif is 9 x 4 pixels: at most 8 pixels a side");
  // The global table taken out: the first frame has a table of its own, the second none.
  WriteGif("nomap.gif", 4, 4, {{0, 0, 1, 1, 0, NO_TRANSPARENT_COLOR, false, true}, pixel});
  Bytes nomap = ReadFileBytes("nomap.gif");
  nomap[10] &= 0x7F;
  nomap.erase(nomap.begin() + 13, nomap.begin() + 13 + 48);
  WriteFileBytes("nomap.gif", nomap);
  EXPECT_EQ(RefusalOf("nomap.gif"),
            "nomap.gif is no GIF picture that can be read (frame 2: a frame has no colour table)");

  // The screen's width, and the second frame's left edge, set past what the file allows.
  WriteGif("plain.gif", 8, 6, {pixel, {2, 2, 4, 4, DISPOSE_DO_NOT, 1, false, false}});
  Bytes empty = ReadFileBytes("plain.gif");
  empty[6] = empty[7] = 0;
  WriteFileBytes("empty.gif", empty);
  EXPECT_EQ(RefusalOf("empty.gif"),
            "empty.gif is no GIF picture that can be read (its screen has no pixels)");
  Bytes outside = ReadFileBytes("plain.gif");
  std::size_t second = 0;
  for (std::size_t at = 13 + 48, seen = 0; at < outside.size(); ++at) {
    if (outside[at] == 0x2C && outside[at - 1] == 0 && ++seen == 2) second = at;
  }
  ASSERT_NE(second, 0U);
  outside[second + 1] = 5;
  WriteFileBytes("outside.gif", outside);
  EXPECT_EQ(RefusalOf("outside.gif"),
            "outside.gif is no GIF picture that can be read (frame 2: a "
            "frame of 4 x 4 at 5, 2 lies outside its 8 x 6 screen)");
}

TEST(AnimationReader, TruncatedAndDamagedGifsAreRefused) {
  TempFolder folder;
  WriteGif("whole.gif", 12, 10, kGifDisposals);
  const Bytes whole = ReadFileBytes("whole.gif");
  // In the screen descriptor, in the first frame's data, in a later frame, before the trailer.
  const std::vector<std::size_t> cuts = {10, 80, whole.size() / 2, whole.size() - 1};
  const std::vector<std::string> reasons = {"its screen descriptor is missing", "it ends early",
                                            "it ends early", "it ends early"};
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::size_t size = cuts[k];
    SCOPED_TRACE(size);
    WriteFileBytes("cut.gif",
                   Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    const std::string refusal = RefusalOf("cut.gif");
    EXPECT_EQ(refusal.rfind("cut.gif is no GIF picture that can be read (", 0), 0U) << refusal;
    EXPECT_NE(refusal.find(reasons[k] + ")"), std::string::npos) << refusal;
  }
  // The LZW code size byte of the first frame beyond what LZW allows.
  Bytes damaged = whole;
  const std::size_t first = 13 + 48 + 8;
  ASSERT_EQ(damaged[first], 0x2C);
  damaged[first + 10] = 12;
  WriteFileBytes("lzw.gif", damaged);
  EXPECT_EQ(RefusalOf("lzw.gif").rfind("lzw.gif is no GIF picture that can be read (", 0), 0U);
}

TEST(AnimationReader, DamagedAndHostileApngsAreRefused) {
  TempFolder folder;
  WriteApng("whole.png", 10, 8, 6, 8, false, true, kApngMoves);
  const Bytes whole = ReadFileBytes("whole.png");
  const std::string prefix = " is no APNG picture that can be read (";
  struct Case {
    const char* name;
    const char* chunk;
    int nth;
    std::size_t offset;
    std::uint32_t value;
    const char* refusal;
  };
  for (const Case& c : {
           Case{"frames.png", "acTL", 0, 0, 100000,
                "its acTL says 100000 frames, more than 10000)"},
           Case{"fewer.png", "acTL", 0, 0, 3, "frame 4: more frames than its acTL says, 3)"},
           Case{"more.png", "acTL", 0, 0, 6, "frame 6: it holds 5 of the 6 frames its acTL says)"},
           Case{"sequence.png", "fdAT", 2, 0, 9,
                "frame 3: its chunks' sequence numbers are out of order)"},
           Case{"outside.png", "fcTL", 2, 12, 7,
                "frame 3: a frame of 6 x 5 at 7, 3 lies outside its 10 x 8 picture)"},
       }) {
    SCOPED_TRACE(c.name);
    Bytes png = whole;
    SetField(png, FindChunk(png, c.chunk, c.nth), c.offset, c.value);
    WriteFileBytes(c.name, png);
    EXPECT_EQ(RefusalOf(c.name), c.name + prefix + c.refusal);
  }
  Bytes badCrc = whole;
  badCrc[FindChunk(badCrc, "fdAT", 1) + 14] ^= 1;
  WriteFileBytes("crc.png", badCrc);
  EXPECT_EQ(RefusalOf("crc.png"),
            "crc.png" + prefix + "frame 2: the CRC of a fdAT chunk is wrong)");

  for (const std::size_t size :
       {FindChunk(whole, "IDAT") + 20, FindChunk(whole, "fdAT", 3) + 5, whole.size() - 6}) {
    SCOPED_TRACE(size);
    WriteFileBytes("cut.png",
                   Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    const std::string refusal = RefusalOf("cut.png");
    EXPECT_EQ(refusal.rfind("cut.png" + prefix, 0), 0U) << refusal;
    EXPECT_NE(refusal.find("it ends early)"), std::string::npos) << refusal;
  }
}

}  // namespace
