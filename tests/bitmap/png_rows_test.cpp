// PNG pictures row by row: files of every colour type and depth made by PIL and by hand read as
// ReadPngFile reads them whole, damaged and hostile files refused or their extra chunks skipped
// at little cost, and the writer's files as PIL and ImageMagick see them.
#include "bitmap/png_rows.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/row_reader.h"
#include "platform/exit.h"
#include "shell/refusal.h"
#include "tests/support/shell_commands.h"
#include "tests/support/whole_program.h"

namespace {

// The samples every test picture holds, so that the maker and the test agree without a table:
// also written in Python below.
int Value(int x, int y, int channel, int depth) {
  // Must stay the same formula as `value` in the Python text below. For x 2, y 3, channel 1 it
  // gives 14 + 39 + 29 + 6 = 88. The product x * y keeps one row from being a mere shift of
  // another.
  const int v = x * 7 + y * 13 + channel * 29 + x * y;
  // Below 16 bits the value is cut to the depth: 88 is 8 at 4 bits. At 16 bits it is multiplied so
  // that both bytes carry something, 88 * 263 = 23144 = 0x5A68, and exchanged bytes would be
  // noticed.
  return depth == 16 ? (v * 263) % 65536 : v % (1 << depth);
}

// Makes PNG files in Python: with PIL ("pil"), or packed by hand with zlib ("raw") for what PIL
// cannot write (small depths, 16-bit colour, interlace, a short palette, tRNS). Arguments: file,
// maker, width, height, colour type, depth, interlace, palette entries, tRNS as hex.
constexpr const char* kMaker = R"(
import struct, sys, zlib
CH = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
def value(x, y, c, depth):
    v = x * 7 + y * 13 + c * 29 + x * y
    return (v * 263) % 65536 if depth == 16 else v % (1 << depth)
def colour(k):
    return (k, 255 - k, k * 3 % 256)
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def pack(samples, depth):
    if depth == 16:
        return b''.join(struct.pack('>H', s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc, bits = acc << depth | s, bits + depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)
def raw(path, w, h, ct, depth, interlace, entries, trns):
    row = lambda y, xs: pack([value(x, y, c, depth) for x in xs for c in range(CH[ct])], depth)
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)] if interlace else [(0, 0, 1, 1)]
    data = b''
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, w, dx))
        if xs:
            for y in range(y0, h, dy):
                data += b'\0' + row(y, xs)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ct, 0, 0, interlace))
    if ct == 3:
        png += chunk(b'PLTE', bytes(v for k in range(entries) for v in colour(k)))
    if trns:
        png += chunk(b'tRNS', bytes.fromhex(trns))
    png += chunk(b'IDAT', zlib.compress(data)) + chunk(b'IEND', b'')
    open(path, 'wb').write(png)
def pil(path, w, h, ct, depth):
    from PIL import Image
    mode = {(0, 1): '1', (0, 8): 'L', (0, 16): 'I;16', (2, 8): 'RGB', (3, 8): 'P', (4, 8): 'LA',
            (6, 8): 'RGBA'}[(ct, depth)]
    im = Image.new(mode, (w, h))
    for y in range(h):
        for x in range(w):
            px = [value(x, y, c, depth) for c in range(CH[ct])]
            im.putpixel((x, y), (255 if px[0] else 0) if mode == '1' else px[0] if len(px) == 1 else tuple(px))
    if mode == 'P':
        im.putpalette([v for k in range(256) for v in colour(k)])
    im.save(path)
path, maker = sys.argv[1], sys.argv[2]
w, h, ct, depth, interlace, entries = (int(a) for a in sys.argv[3:9])
if maker == 'pil':
    pil(path, w, h, ct, depth)
else:
    raw(path, w, h, ct, depth, interlace, entries, sys.argv[9] if len(sys.argv) > 9 else '')
)";

// Describes one picture for the maker script; the last three members are used by "raw" alone.
struct Made {
  const char* maker;
  int colourType;
  int depth;
  bool interlaced = false;
  int paletteEntries = 0;  // PLTE's entries; 0: as many as the depth reaches
  const char* trns = "";   // tRNS's bytes in hex
};

// Palette entries and tRNS are not part of the name, so two pictures that differ just in those
// overwrite each other within one folder.
std::string FileName(const Made& made) {
  return std::string(made.maker) + "-" + std::to_string(made.colourType) + "-" +
         std::to_string(made.depth) + (made.interlaced ? "-i" : "") + ".png";
}

// Makes the picture (13 x 11 unless told) and gives its file name.
std::string Make(const Made& made, int width = 13, int height = 11) {
  // Written on each call, since every test works in a new folder.
  WriteTextFile("maker.py", kMaker);
  const std::string name = FileName(made);
  // At 16 bits this is 65536, which does no harm: the script writes a PLTE chunk for colour type 3
  // alone.
  const int entries = made.paletteEntries ? made.paletteEntries : 1 << made.depth;
  std::ostringstream command;
  // The quotes keep an empty tRNS as an argument of its own, which the script takes as no tRNS
  // chunk.
  command << "/usr/bin/python3 maker.py " << name << " " << made.maker << " " << width << " "
          << height << " " << made.colourType << " " << made.depth << " "
          << (made.interlaced ? 1 : 0) << " " << entries << " '" << made.trns << "'"
          << " 2> maker.err";
  // What Python printed as its error becomes the failure message, and the test goes on with a name
  // whose file may not exist.
  EXPECT_EQ(ShellStatus(command.str()), 0) << ReadTextFile("maker.err");
  return name;
}

// Reads a picture to its end by the row reader. `maxWidth` is passed on, so tests can also set a
// limit that the picture exceeds.
std::vector<std::vector<std::uint16_t>> AllRows(const std::string& name, int maxWidth = kMaxWidth) {
  PngRowReader reader(name, maxWidth);
  const PngPicture& header = reader.Header();
  std::vector<std::vector<std::uint16_t>> rows;
  // One 16-bit element per sample at every depth, so even a 1-bit row takes width times channels
  // elements. The same buffer is filled again for each row and copied into the result.
  std::vector<std::uint16_t> row(static_cast<std::size_t>(header.width * header.Channels()));
  while (reader.NextRow(row)) rows.push_back(row);
  // The loop has already seen one false; asking again must give false too, not start over or fail.
  EXPECT_FALSE(reader.NextRow(row)) << "a row after the end";
  return rows;
}

// How a reading ended: "read", a refusal's reason, or the run-time error that ended the program.
std::string Outcome(const std::function<void()>& read) {
  // Gives the whole message of a program end, not just its code, since these tests also check
  // which file name it mentions.
  try {
    read();
  } catch (const OperationRefused& refusal) {
    return refusal.reason;
  } catch (const ProgramExit& exit) {
    return exit.message;
  }
  return "read";
}

// The growth of this process's peak memory while `work` runs, in bytes, measured in a child so
// that nothing else the tests do counts; -1 where the work failed.
long PeakGrowth(const std::function<void()>& work) {
  // The child does the work and sends one number through the pipe. The parent reads it and then
  // collects the child, so a crash of the work ends the child alone.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    long growth = -1;
    // A refusal or a program end leaves growth at -1, which callers tell from a real result by
    // asking for at least 0.
    if (Outcome(work) == "read") {
      rusage after{};
      getrusage(RUSAGE_SELF, &after);
      growth = (after.ru_maxrss - before.ru_maxrss) * 1024;  // kilobytes on Linux
    }
    const ssize_t put = write(pipeEnds[1], &growth, sizeof growth);
    // Ends the child at once, without returning into the test runner or destroying the objects
    // that it shares in copy with the parent's test.
    _exit(put == sizeof growth ? 0 : 1);
  }
  // The parent must give up its own writing end: otherwise, if the child died without writing, the
  // read below would wait for ever instead of seeing the end of the pipe.
  close(pipeEnds[1]);
  long growth = -1;
  // Fewer bytes than a long mean that the child ended before it could report, for instance by
  // std::abort in the work.
  if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

// Holds neither length nor CRC; FileOf works both out, so a changed chunk is still well formed.
struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

std::vector<Chunk> ChunksOf(const std::vector<std::uint8_t>& bytes) {
  std::vector<Chunk> chunks;
  // The chunks begin after the 8-byte signature. Each takes 12 bytes besides its data: 4 of
  // length, 4 of type and 4 of CRC. The file has to consist of whole chunks, as the writer leaves
  // it.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    // Lengths in PNG are stored high byte first.
    const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                               std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    chunks.push_back(
        {std::string(start + 4, start + 8),
         std::vector<std::uint8_t>(start + 8, start + 8 + static_cast<std::ptrdiff_t>(length))});
    at += 12 + length;
  }
  return chunks;
}

// The reverse of ChunksOf: signature, then each chunk with a new length and CRC. It does not look
// at the contents, so headers that do not fit their data can be written on purpose.
std::vector<std::uint8_t> FileOf(const std::vector<Chunk>& chunks) {
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put32 = [&bytes](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(v >> shift));
  };
  for (const Chunk& chunk : chunks) {
    put32(static_cast<std::uint32_t>(chunk.data.size()));
    std::vector<std::uint8_t> typed(chunk.type.begin(), chunk.type.end());
    typed.insert(typed.end(), chunk.data.begin(), chunk.data.end());
    bytes.insert(bytes.end(), typed.begin(), typed.end());
    // The CRC covers the type and the data but not the length, which is why both are first joined
    // in one buffer.
    put32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  }
  return bytes;
}

// An 8-bit grey picture written by the writer, its samples Value's.
void WriteGrey(const std::string& name, int width, int height) {
  // Grey needs no palette, hence the null pointer. All rows have to be written before Finish, as
  // many as the height given here.
  PngRowWriter writer(name, {width, height, PngRowWriter::Colour::Grey, 8, nullptr});
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] = std::uint8_t(Value(x, y, 0, 8));
    writer.WriteRow(row);
  }
  writer.Finish();
}

TEST(PngRowReader, TakesEveryColourTypeAndDepthAsTheWholeReaderDoes) {
  if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  TempFolder folder;
  // PIL makes what it can write, and the packed-by-hand maker the rest: 2 and 4 bits, 16-bit
  // colour, small palettes and interlaced pictures.
  const Made cases[] = {
      {"pil", kPngGrey, 1},          {"raw", kPngGrey, 2},
      {"raw", kPngGrey, 4},          {"pil", kPngGrey, 8},
      {"pil", kPngGrey, 16},         {"pil", kPngRgb, 8},
      {"raw", kPngRgb, 16},          {"raw", kPngPalette, 1},
      {"raw", kPngPalette, 2},       {"raw", kPngPalette, 4},
      {"pil", kPngPalette, 8},       {"pil", kPngGreyAlpha, 8},
      {"raw", kPngGreyAlpha, 16},    {"pil", kPngRgbAlpha, 8},
      {"raw", kPngRgbAlpha, 16},     {"raw", kPngGrey, 1, true},
      {"raw", kPngGrey, 16, true},   {"raw", kPngRgb, 8, true},
      {"raw", kPngPalette, 4, true}, {"raw", kPngRgbAlpha, 16, true},
  };
  for (const Made& made : cases) {
    const std::string name = Make(made);
    SCOPED_TRACE(name);
    const PngPicture whole = ReadPngFile(name);
    {
      PngRowReader reader(name, kMaxWidth);
      const PngPicture& header = reader.Header();
      EXPECT_EQ(header.width, 13);
      EXPECT_EQ(header.height, 11);
      EXPECT_EQ(header.colourType, made.colourType);
      EXPECT_EQ(header.bitDepth, made.depth);
      EXPECT_EQ(header.interlaced, made.interlaced);
      EXPECT_EQ(header.paletteEntries, whole.paletteEntries);
      EXPECT_EQ(header.palette.at(1).rgbGreen, whole.palette.at(1).rgbGreen);
      // The row reader's header describes the picture but carries no samples; they come by NextRow
      // alone.
      EXPECT_TRUE(header.samples.empty());
      EXPECT_FALSE(reader.Transparency().hasTransparentColour);
      EXPECT_FALSE(reader.Transparency().hasPaletteAlphas);
    }
    const auto rows = AllRows(name);
    ASSERT_EQ(rows.size(), 11u);
    const int channels = whole.Channels();
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 13; ++x) {
        for (int c = 0; c < channels; ++c) {
          const std::uint16_t sample = rows[y].at(static_cast<std::size_t>(x * channels + c));
          // Compared with the whole reader and then with the formula, so an error that both
          // readers had in common would still be found.
          ASSERT_EQ(sample, whole.Sample(x, y, c)) << x << ", " << y << ", " << c;
          ASSERT_EQ(sample, Value(x, y, c, made.depth)) << x << ", " << y << ", " << c;
        }
      }
    }
  }
}

TEST(PngRowReader, ReportsTheTransparencyOfTRns) {
  TempFolder folder;
  {
    // Grey has a single transparent value, 0x1234, which is reported for all three components.
    const std::string name = Make({"raw", kPngGrey, 16, false, 0, "1234"});
    PngRowReader reader(name, kMaxWidth);
    ASSERT_TRUE(reader.Transparency().hasTransparentColour);
    EXPECT_EQ(reader.Transparency().transparentColour,
              (std::array<std::uint16_t, 3>{0x1234, 0x1234, 0x1234}));
  }
  {
    // Two bytes per component even at 8 bits: 0001, 0002, 0003.
    const std::string name = Make({"raw", kPngRgb, 8, false, 0, "000100020003"});
    PngRowReader reader(name, kMaxWidth);
    ASSERT_TRUE(reader.Transparency().hasTransparentColour);
    EXPECT_EQ(reader.Transparency().transparentColour, (std::array<std::uint16_t, 3>{1, 2, 3}));
  }
  {
    // Three alphas for a palette of 16 entries. The entries without one count as opaque, and so do
    // the places up to 255 that the palette does not have.
    const std::string name = Make({"raw", kPngPalette, 4, false, 0, "00807f"});
    PngRowReader reader(name, kMaxWidth);
    EXPECT_FALSE(reader.Transparency().hasTransparentColour);
    ASSERT_TRUE(reader.Transparency().hasPaletteAlphas);
    EXPECT_EQ(reader.Transparency().paletteAlpha.at(0), 0);
    EXPECT_EQ(reader.Transparency().paletteAlpha.at(1), 0x80);
    EXPECT_EQ(reader.Transparency().paletteAlpha.at(2), 0x7f);
    EXPECT_EQ(reader.Transparency().paletteAlpha.at(3), 255);
    EXPECT_EQ(reader.Transparency().paletteAlpha.at(255), 255);
  }
}

// A zTXt chunk whose text inflates to 1 GiB, before the image data of a small picture.
std::vector<std::uint8_t> TextBomb() {
  WriteGrey("small.png", 13, 11);
  // The start of a zTXt chunk: the keyword, the NUL that ends it, and a 0 for the compression
  // method.
  std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  // Zeroed members make zlib use its own memory functions.
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  const std::vector<std::uint8_t> letters(std::size_t{1} << 20, 'A');
  std::vector<std::uint8_t> out(std::size_t{1} << 16);
  // 1024 rounds feed 1 MiB of the letter A each, which makes 1 GiB; one more round without input
  // finishes the stream.
  for (int block = 0; block <= 1024; ++block) {
    const bool last = block == 1024;
    stream.next_in = const_cast<Bytef*>(letters.data());
    stream.avail_in = last ? 0 : static_cast<uInt>(letters.size());
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room.
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      text.insert(text.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  std::vector<Chunk> chunks = ChunksOf(ReadFileBytes("small.png"));
  // Position 1 is just behind IHDR, so a reader meets the text before it gets to the image data.
  chunks.insert(chunks.begin() + 1, Chunk{"zTXt", text});
  return FileOf(chunks);
}

TEST(PngRowReader, SkipsAHugeTextChunkWithoutInflatingIt) {
  TempFolder folder;
  const std::vector<std::uint8_t> bomb = TextBomb();
  // Makes sure that the chunk really is large: a run of equal letters shrinks about a
  // thousandfold, so 1 GiB still takes about 1 MB.
  ASSERT_GT(bomb.size(), 900'000u);
  WriteFileBytes("bomb.png", bomb);
  const long growth = PeakGrowth([] {
    const auto rows = AllRows("bomb.png");
    // A wrong picture ends the child, and the growth is then reported as -1.
    if (rows.size() != 11 || rows[10][12] != Value(12, 10, 0, 8)) std::abort();
  });
  EXPECT_GE(growth, 0) << "the picture was not read";
  // 64 MiB leaves ample room for reading the file but is far below the 1 GiB of the inflated text.
  EXPECT_LT(growth, 64L << 20);
}

TEST(PngRowReader, RefusesWhatIsNoUsablePng) {
  if (!PythonHasPil()) GTEST_SKIP() << "python3-pil is not installed";
  TempFolder folder;
  WriteGrey("good.png", 13, 11);
  const std::vector<std::uint8_t> good = ReadFileBytes("good.png");
  std::vector<std::uint8_t> badCrc = good;
  const std::vector<Chunk> chunks = ChunksOf(good);
  ASSERT_EQ(chunks.back().type, "IEND");
  // IEND has no data and takes 12 bytes, so one byte further back is the end of the chunk before
  // it.
  badCrc[good.size() - 12 - 1] ^= 1;  // the last byte of IDAT's CRC, before IEND
  WriteFileBytes("crc.png", badCrc);
  // The signature and IHDR take 8 + 25 = 33 bytes, so the cut falls behind a complete header.
  WriteFileBytes("short.png", std::vector<std::uint8_t>(good.begin(), good.begin() + 60));
  WriteTextFile("text.png", "no picture at all\n");
  // Five palette entries for 4-bit samples: the second pixel of row 0 has Value(1, 0, 0, 4) = 7,
  // the first index beyond 4.
  std::string name = Make({"raw", kPngPalette, 4, false, 5});
  std::rename(name.c_str(), "index.png");
  // An interlaced picture of more samples than are decoded whole; it is refused from its header.
  std::vector<Chunk> large = ChunksOf(good);
  // Width 0x1000 = 4096, height 0x4001 = 16385, 8 bits, four channels, and the last byte 1 for
  // interlaced: 268,451,840 samples.
  large.at(0).data = {0, 0, 0x10, 0, 0, 0, 0x40, 0x01, 8, kPngRgbAlpha, 0, 0, 1};
  WriteFileBytes("large.png", FileOf(large));
  // One within the limit whose file is far too short to hold it: refused before its memory is
  // taken.
  large.at(0).data = {0, 0, 0x10, 0, 0, 0, 0x3E, 0x80, 8, kPngGrey, 0, 0, 1};
  // Width 4096 and height 0x3E80 = 16000 in grey are 65,536,000 samples, behind which stands just
  // the image data of a 13 x 11 picture.
  WriteFileBytes("huge.png", FileOf(large));

  struct Case {
    const char* file;
    int maxWidth;
    std::string reason;  // the start of it
  };
  const std::string noPng = " is no PNG picture that can be read (";
  const Case cases[] = {
      {"crc.png", kMaxWidth, std::string("crc.png") + noPng},
      {"short.png", kMaxWidth, std::string("short.png") + noPng + "it ends early)"},
      {"text.png", kMaxWidth, std::string("text.png") + noPng},
      {"index.png", kMaxWidth,
       "index.png" + noPng + "palette index 7 of row 0 is beyond its 5 palette entries)"},
      {"good.png", 12, "good.png is 13 pixels wide: pictures must be 1 to 12 pixels wide"},
      {"large.png", kMaxWidth, "large.png is too large: 4096 x 16385 pixels"},
      {"huge.png", kMaxWidth, "huge.png" + noPng + "it ends early)"},
  };
  for (const Case& c : cases) {
    const std::string outcome = Outcome([&] { AllRows(c.file, c.maxWidth); });
    // Just the start is compared, because some reasons go on with a detail in brackets that the
    // table leaves out.
    EXPECT_EQ(outcome.substr(0, c.reason.size()), c.reason) << c.file << ": " << outcome;
  }
  // The whole-picture reader of the interactive program's algorithms refuses them alike.
  for (const char* file : {"crc.png", "index.png", "short.png"}) {
    // rfind from position 0 gives 0 exactly when the text begins with the file's name and the
    // common sentence.
    EXPECT_EQ(Outcome([&] { ReadPngFile(file); }).rfind(std::string(file) + noPng, 0), 0u) << file;
  }
  // The limit itself is allowed: 13 pixels pass at 13 and are refused at 12. A missing file, in
  // contrast, is no refusal but ends the program.
  EXPECT_EQ(Outcome([] { AllRows("good.png", 13); }), "read");
  EXPECT_EQ(Outcome([] { AllRows("missing.png"); }), "Runtime error 2: cannot open missing.png");
}

// The chunk limits are for the chunks beside the image: its data may come in one chunk of any
// size, as some makers write it.
TEST(PngRowReader, TakesTheImageDataInOneLargeChunk) {
  TempFolder folder;
  constexpr int kWidth = 4096;
  constexpr int kHeight = 300;
  std::vector<std::uint8_t> stored;
  for (int y = 0; y < kHeight; ++y) {
    // Each row of PNG image data starts with the number of its filter.
    stored.push_back(0);  // no filter
    for (int x = 0; x < kWidth; ++x) stored.push_back(std::uint8_t(Value(x, y, 0, 8)));
  }
  std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(stored.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  // Stored without compression, the 300 rows of 4097 bytes stay at 1,229,100 bytes and more, above
  // the 1 MiB that the check below asks for.
  ASSERT_EQ(compress2(packed.data(), &packedSize, stored.data(), static_cast<uLong>(stored.size()),
                      Z_NO_COMPRESSION),
            Z_OK);
  packed.resize(packedSize);
  ASSERT_GT(packed.size(), std::size_t{1} << 20);
  // Width 0x1000 = 4096 and height 0x012C = 300; these must agree with kWidth and kHeight.
  const std::vector<std::uint8_t> header = {0, 0, 0x10, 0, 0, 0, 0x01, 0x2C, 8, kPngGrey, 0, 0, 0};
  WriteFileBytes("one.png", FileOf({{"IHDR", header}, {"IDAT", packed}, {"IEND", {}}}));
  const auto rows = AllRows("one.png");
  ASSERT_EQ(rows.size(), std::size_t{kHeight});
  EXPECT_EQ(rows[299][4095], Value(4095, 299, 0, 8));
}

// What PIL and ImageMagick see of a file: PIL its pixels as numbers (palette pictures as
// indices, with the palette), ImageMagick its colours as 16-bit RGB.
std::string PilView(const std::string& name) {
  // The output is Python's own notation, mode, size and list of pixels, which the caller builds
  // for itself to compare.
  WriteTextFile("view.py",
                "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                "print(im.mode, im.size, list(im.getdata()))\n"
                "if im.mode == 'P': print(im.getpalette()[:768])\n");
  const int code = ShellStatus("/usr/bin/python3 view.py " + name + " > view.out 2> view.err");
  EXPECT_EQ(code, 0) << ReadTextFile("view.err");
  // A mere warning about the file fails the test too, even if the pixels are right.
  EXPECT_EQ(ReadTextFile("view.err"), "");
  return ReadTextFile("view.out");
}

std::vector<std::uint8_t> MagickRgb16(const std::string& name) {
  // Bare samples without a header: red, green and blue of each pixel, two bytes each, high byte
  // first.
  const int code =
      ShellStatus("/usr/bin/convert " + name + " -depth 16 -endian MSB rgb:view.rgb 2> view.err");
  EXPECT_EQ(code, 0) << ReadTextFile("view.err");
  EXPECT_EQ(ReadTextFile("view.err"), "");
  return ReadFileBytes("view.rgb");
}

TEST(PngRowWriter, WritesWhatPilAndImageMagickReadBack) {
  TempFolder folder;
  constexpr int kWidth = 9;
  constexpr int kHeight = 7;
  Palette palette{};
  // RGBQUAD starts with blue, so entry k has blue 3k, which wraps at 256, green 7 and red k.
  for (int k = 0; k < 256; ++k) palette.at(k) = RGBQUAD{std::uint8_t(k * 3), 7, std::uint8_t(k), 0};
  struct Case {
    PngRowWriter::Colour colour;
    int depth;
    int channels;
    const char* pilMode;
  };
  const Case cases[] = {{PngRowWriter::Colour::Grey, 8, 1, "L"},
                        {PngRowWriter::Colour::Grey, 16, 1, "I"},
                        {PngRowWriter::Colour::Rgb, 8, 3, "RGB"},
                        {PngRowWriter::Colour::Palette, 8, 1, "P"}};
  for (const Case& c : cases) {
    const std::string name =
        "out" + std::to_string(c.channels) + "-" + std::to_string(c.depth) + ".png";
    SCOPED_TRACE(name);
    {
      // The inner block destroys the writer before the file is read back. The palette is handed
      // over in every case, though just one of them is a palette picture.
      PngRowWriter writer(name, {kWidth, kHeight, c.colour, c.depth, &palette});
      for (int y = 0; y < kHeight; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < kWidth; ++x) {
          for (int k = 0; k < c.channels; ++k) {
            const int v = Value(x, y, k, c.depth);
            // 16-bit samples are handed to the writer as two bytes, high byte first.
            if (c.depth == 16) row.push_back(std::uint8_t(v >> 8));
            row.push_back(std::uint8_t(v));
          }
        }
        writer.WriteRow(row);
      }
      writer.Finish();
    }
    // Our own reader and the whole reader take it back as written.
    const auto rows = AllRows(name);
    const PngPicture whole = ReadPngFile(name);
    EXPECT_EQ(whole.paletteEntries, c.colour == PngRowWriter::Colour::Palette ? 256 : 0);
    std::ostringstream pixels;
    std::vector<std::uint16_t> rgb;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // PIL lists a pixel of several channels as a tuple in brackets and a single channel as a
        // bare number, and the text has to match to the last space.
        if (c.channels > 1) pixels << "(";
        for (int k = 0; k < c.channels; ++k) {
          const int v = Value(x, y, k, c.depth);
          EXPECT_EQ(rows[y].at(static_cast<std::size_t>(x * c.channels + k)), v);
          EXPECT_EQ(whole.Sample(x, y, k), v);
          pixels << (k ? ", " : "") << v;
        }
        pixels << (c.channels > 1 ? ")" : "") << (x + 1 < kWidth || y + 1 < kHeight ? ", " : "");
        for (int k = 0; k < 3; ++k) {
          // Grey has one channel, which ImageMagick's RGB output repeats three times.
          const int v = Value(x, y, c.channels == 3 ? k : 0, c.depth);
          if (c.colour == PngRowWriter::Colour::Palette) {
            const RGBQUAD& entry = palette.at(static_cast<std::size_t>(v));
            // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes 65535.
            rgb.push_back(std::uint16_t(257 * (k == 0   ? entry.rgbRed
                                               : k == 1 ? entry.rgbGreen
                                                        : entry.rgbBlue)));
          } else {
            rgb.push_back(std::uint16_t(c.depth == 16 ? v : 257 * v));
          }
        }
      }
    }
    if (PythonHasPil()) {
      const std::string view = PilView(name);
      // The mode PIL gives 16-bit grey has changed between its versions: any of its names.
      const std::string mode = view.substr(0, view.find(' '));
      // The mode need only begin with the expected letters, so "I" also accepts "I;16".
      EXPECT_EQ(mode.rfind(c.pilMode, 0), 0u) << mode;
      const std::string expected = " (" + std::to_string(kWidth) + ", " + std::to_string(kHeight) +
                                   ") [" + pixels.str() + "]\n";
      EXPECT_EQ(view.substr(mode.size(), expected.size()), expected);
      if (c.colour == PngRowWriter::Colour::Palette) {
        // The first three entries as red, green, blue: 0, 7, 0, then 1, 7, 3, then 2, 7, 6.
        EXPECT_NE(view.find("[0, 7, 0, 1, 7, 3, 2, 7, 6,"), std::string::npos) << view;
      }
    }
    if (HasImageMagick()) {
      const std::vector<std::uint8_t> seen = MagickRgb16(name);
      ASSERT_EQ(seen.size(), rgb.size() * 2);
      for (std::size_t i = 0; i < rgb.size(); ++i) {
        ASSERT_EQ(seen[2 * i] << 8 | seen[2 * i + 1], rgb[i]) << "sample " << i;
      }
    }
  }
}

TEST(PngRowWriter, AFullDiskEndsTheProgramAtTheRowWhereItHappens) {
  // This device can be opened like a file, but each write to it fails as if the disk were full.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  constexpr int kWidth = 4096;
  constexpr int kHeight = 400;  // far more than the file's buffer once compressed
  int rowsWritten = 0;
  bool finished = false;
  const std::string outcome = Outcome([&] {
    // The third argument is the name that the error message shows in place of the path written to.
    PngRowWriter writer("/dev/full", {kWidth, kHeight, PngRowWriter::Colour::Rgb, 8, nullptr},
                        "SHOWN.PNG");
    std::vector<std::uint8_t> row(kWidth * 3);
    std::uint32_t noise = 12345;  // rows that do not compress
    for (int y = 0; y < kHeight; ++y) {
      for (std::uint8_t& byte : row) {
        // A simple generator of pseudo-random numbers; the top byte is taken because its low bits
        // repeat after short cycles.
        noise = noise * 1103515245u + 12345u;
        byte = std::uint8_t(noise >> 24);
      }
      writer.WriteRow(row);
      ++rowsWritten;
    }
    // Set before Finish, so it stays false just when a WriteRow already reported the full disk.
    finished = true;
    writer.Finish();
  });
  EXPECT_EQ(outcome, "Runtime error 101: cannot write SHOWN.PNG");
  EXPECT_FALSE(finished) << "told only at the end";
  EXPECT_GT(rowsWritten, 0);
}

// A tall picture costs a few rows whatever its height, writing and reading.
TEST(PngRowReader, ATallPictureTakesLittleMemory) {
  TempFolder folder;
  constexpr int kWidth = 4096;
  constexpr int kHeight = 65536;
  // The pixels come to 4096 * 65536 bytes, 256 MiB, so the 64 MiB allowed below rule out holding
  // the picture whole, on either side.
  const long growth = PeakGrowth([] {
    {
      // The writer is gone before the reader opens the file.
      PngRowWriter writer("tall.png", {kWidth, kHeight, PngRowWriter::Colour::Grey, 8, nullptr});
      std::vector<std::uint8_t> row(kWidth);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) row[x] = std::uint8_t(x + y);
        writer.WriteRow(row);
      }
      writer.Finish();
    }
    PngRowReader reader("tall.png", kMaxWidth);
    std::vector<std::uint16_t> row(kWidth);
    int y = 0;
    while (reader.NextRow(row)) {
      // One sample per row is enough to notice a lost, repeated or exchanged neighbour row. Row
      // 4100 is checked at column 4, where 4 + 4100 = 4104 leaves 8 in a byte.
      if (row[y % kWidth] != std::uint8_t(y % kWidth + y)) std::abort();
      ++y;
    }
    // Catches a reading that ended too soon without an error.
    if (y != kHeight) std::abort();
  });
  EXPECT_GE(growth, 0) << "the picture was not written and read back";
  EXPECT_LT(growth, 64L << 20);
}

}  // namespace
