#pragma once
// Pictures in the forms other programs write: the report, the display and the hide on them, and
// the hidden output read back by PIL and ImageMagick, which must see the file as it was meant.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "tests/engine/hide_fixture.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/whole_program.h"

namespace formats {

inline constexpr const char* kMagick = "/usr/bin/convert";
inline constexpr const char* kPython = "/usr/bin/python3";

inline int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool PilPresent() {
  return Shell(std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1") == 0;
}
inline bool MagickPresent() {
  return Shell(std::string(kMagick) + " -version >/dev/null 2>&1") == 0;
}

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
inline Rgb ToRgb(const RGBQUAD& q) {
  return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}
inline RGBQUAD ToQuad(const Rgb& c) {
  return {static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.g),
          static_cast<std::uint8_t>(c.r), 0};
}

// A picture as another program's reader sees it.
struct ReaderView {
  bool opened = false;
  std::string complaint;
  int width = 0;
  int height = 0;
  std::string mode;          // PIL's mode; empty for ImageMagick
  std::vector<Rgb> palette;  // PIL's palette; for "L" and "1" the one those modes stand for
  std::vector<int> indices;  // PIL: the palette index of every pixel, top row first
  std::vector<Rgb> pixels;   // top row first, left to right

  Rgb At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * width + x)); }
  int IndexAt(int x, int y) const { return indices.at(static_cast<std::size_t>(y * width + x)); }
};

// PIL stores the pixels of "1" as 0 and 255, and gives "L" and "1" no palette: both stand for
// the grey entries their values index.
inline constexpr const char* kPilViewScript = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
print(im.size[0], im.size[1], im.mode)
if im.mode == "P":
    pal = im.getpalette()
elif im.mode == "L":
    pal = [v for i in range(256) for v in (i, i, i)]
elif im.mode == "1":
    pal = [0, 0, 0, 255, 255, 255]
else:
    pal = []
print(len(pal) // 3, " ".join(map(str, pal)))
if im.mode in ("P", "L"):
    idx = list(im.getdata())
elif im.mode == "1":
    idx = [v // 255 for v in im.getdata()]
else:
    idx = []
print(len(idx), " ".join(map(str, idx)))
rgb = list(im.convert("RGB").getdata())
print(len(rgb), " ".join("%d %d %d" % p for p in rgb))
)";

inline ReaderView PilView(const std::string& path) {
  WriteTextFile("view.py", kPilViewScript);
  ReaderView view;
  const int code = Shell(std::string(kPython) + " view.py '" + path + "' > pil.out 2> pil.err");
  if (code != 0) {
    view.complaint = ReadTextFile("pil.err");
    return view;
  }
  std::istringstream in(ReadTextFile("pil.out"));
  in >> view.width >> view.height >> view.mode;
  std::size_t count = 0;
  in >> count;
  for (std::size_t k = 0; k < count; ++k) {
    Rgb c;
    in >> c.r >> c.g >> c.b;
    view.palette.push_back(c);
  }
  in >> count;
  view.indices.resize(count);
  for (int& v : view.indices) in >> v;
  in >> count;
  view.pixels.resize(count);
  for (Rgb& c : view.pixels) in >> c.r >> c.g >> c.b;
  view.opened = static_cast<bool>(in) &&
                view.pixels.size() == static_cast<std::size_t>(view.width) * view.height;
  if (!view.opened) view.complaint = "unreadable view: " + ReadTextFile("pil.out");
  return view;
}

// ImageMagick's own view of a file: both of its runs must end with exit 0 and say nothing on
// standard error for the file to count as opened.
inline ReaderView MagickView(const std::string& path) {
  ReaderView view;
  const std::string source = "'BMP:" + path + "'";
  std::filesystem::remove("magick.rgb");
  std::filesystem::remove("magick.size");
  const int sized =
      Shell(std::string(kMagick) + " " + source + " -format '%w %h' info:magick.size 2> im.err");
  const int converted =
      Shell(std::string(kMagick) + " " + source + " -depth 8 rgb:magick.rgb 2>> im.err");
  view.complaint = ReadTextFile("im.err");
  std::istringstream size(ReadTextFile("magick.size"));
  size >> view.width >> view.height;
  const std::vector<std::uint8_t> bytes = ReadFileBytes("magick.rgb");
  for (std::size_t at = 0; at + 2 < bytes.size(); at += 3) {
    view.pixels.push_back({bytes[at], bytes[at + 1], bytes[at + 2]});
  }
  if (sized != 0 || converted != 0) {
    view.complaint += "(exit " + std::to_string(sized) + " and " + std::to_string(converted) + ")";
  }
  view.opened = sized == 0 && converted == 0 && view.complaint.empty() && view.width > 0 &&
                view.pixels.size() == static_cast<std::size_t>(view.width) * view.height;
  return view;
}

// The first 54 bytes of a file, as the two records.
inline BmpHeaders HeadersOf(const std::filesystem::path& path) {
  return DecodeHeaders(ReadFileBytes(path));
}

// Palette entries that a file with this header holds: a short palette says its length in
// biClrUsed.
inline int EntriesHeld(const BITMAPINFOHEADER& info) {
  const int full = 1 << info.biBitCount;
  return info.biClrUsed > 0 && info.biClrUsed < full ? info.biClrUsed : full;
}

inline std::string PaletteLine(int k, const Rgb& c) {
  char text[64];
  std::snprintf(text, sizeof text, "Col:%3d R:%3d G:%3d B:%3d", k, c.r, c.g, c.b);
  return text;
}

inline std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool HasLine(const std::string& screen, const std::string& line) {
  const std::vector<std::string> lines = Lines(screen);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The grey ramp that a hide ends with unless a palette key changed it.
inline std::vector<Rgb> GreyRamp() {
  std::vector<Rgb> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back({i, i, i});
  return ramp;
}

// Every pixel of the output, in the colour its palette gives it, top row first.
inline std::vector<Rgb> OutputColours(const OutputFile& out) {
  std::vector<Rgb> colours;
  const int height = out.headers.info.biHeight;
  for (int y = 0; y < height; ++y) {
    for (std::uint8_t index : out.Row(height - 1 - y)) {
      colours.push_back(ToRgb(out.PaletteEntry(index)));
    }
  }
  return colours;
}

// The pixels a reader sees are the expected ones; a few wrong ones are named.
inline void ExpectSamePixels(const std::vector<Rgb>& seen, const std::vector<Rgb>& expected,
                             int width, const std::string& who) {
  ASSERT_EQ(seen.size(), expected.size()) << who << ": pixel count";
  int wrong = 0;
  for (std::size_t at = 0; at < seen.size(); ++at) {
    if (seen[at] == expected[at]) continue;
    if (++wrong <= 3) {
      ADD_FAILURE() << who << ": pixel (" << at % width << ", " << at / width << ") is " << seen[at]
                    << ", the file says " << expected[at];
    }
  }
  EXPECT_EQ(wrong, 0) << who << ": pixels in another colour";
}

// The header fields, palette and size of a hidden output made from an input with these headers.
inline void ExpectOutputLayout(const OutputFile& out, const BmpHeaders& input) {
  const std::int32_t rowsOffset = std::max(input.file.bfOffBits, 1078);
  const int width = input.info.biWidth;
  const int height = input.info.biHeight;
  ASSERT_GE(out.bytes.size(), static_cast<std::size_t>(kPaletteOffset)) << "no output file";
  EXPECT_EQ(out.headers.file.bfType, kBmpType);
  EXPECT_EQ(out.headers.info.biSize, 40);
  EXPECT_EQ(out.headers.info.biWidth, width);
  EXPECT_EQ(out.headers.info.biHeight, height);
  EXPECT_EQ(out.headers.info.biBitCount, 8);
  EXPECT_EQ(out.headers.info.biCompression, kBiRgb);
  EXPECT_EQ(out.headers.info.biClrUsed, input.info.biClrUsed == 0 ? 0 : 256);
  EXPECT_EQ(out.headers.file.bfOffBits, rowsOffset);
  EXPECT_EQ(out.headers.info.biSizeImage, height * out.RowBytes());
  EXPECT_EQ(out.headers.file.bfSize, rowsOffset + height * out.RowBytes());
  EXPECT_EQ(out.bytes.size(), static_cast<std::size_t>(out.headers.file.bfSize));
}

// The palette at 54 begins with `chosen` (only the entries given are compared).
inline void ExpectOutputPalette(const OutputFile& out, const std::vector<Rgb>& chosen) {
  ASSERT_GE(out.bytes.size(), 1078u);
  for (std::size_t k = 0; k < chosen.size() && k < 256; ++k) {
    EXPECT_EQ(ToRgb(out.PaletteEntry(static_cast<int>(k))), chosen[k]) << "entry " << k;
    if (ToRgb(out.PaletteEntry(static_cast<int>(k))) != chosen[k]) return;  // one tells it
  }
}

// PIL and ImageMagick open the output and see its rows in the colours of its palette; PIL's
// palette is the file's 256 entries. A missing tool is noted, not failed.
inline void ExpectReadersAgree(const OutputFile& out, const std::string& path) {
  ASSERT_GE(out.bytes.size(), 1078u) << "no palette of 256 entries in " << path;
  const std::vector<Rgb> colours = OutputColours(out);
  if (PilPresent()) {
    const ReaderView pil = PilView(path);
    ASSERT_TRUE(pil.opened) << "PIL: " << pil.complaint;
    EXPECT_EQ(pil.width, out.headers.info.biWidth);
    EXPECT_EQ(pil.height, out.headers.info.biHeight);
    ExpectSamePixels(pil.pixels, colours, pil.width, "PIL");
    ASSERT_EQ(pil.palette.size(), 256u) << "PIL's palette, mode " << pil.mode;
    for (int k = 0; k < 256; ++k) {
      ASSERT_EQ(pil.palette[k], ToRgb(out.PaletteEntry(k))) << "PIL's entry " << k;
    }
  } else {
    std::cout << "python3-pil is not installed: PIL's view is not checked\n";
  }
  if (MagickPresent()) {
    const ReaderView magick = MagickView(path);
    ASSERT_TRUE(magick.opened) << "ImageMagick: " << magick.complaint;
    EXPECT_EQ(magick.width, out.headers.info.biWidth);
    EXPECT_EQ(magick.height, out.headers.info.biHeight);
    ExpectSamePixels(magick.pixels, colours, magick.width, "ImageMagick");
  } else {
    std::cout << "ImageMagick is not installed: its view is not checked\n";
  }
}

// The whole program in a folder with the drivers, its files written by the test.
class FormatsTest : public HideTest {
 protected:
  // What the graphics screen held at the palette keys' wait of a display.
  struct Shown {
    std::vector<std::vector<int>> pixels;  // [y][x] over the picture's size
    Palette palette{};                     // FilePalette as the display left it
  };

  // Runs the keys and the later keys (see RunWith) and expects a normal end.
  bool RunToTheEnd(const std::string& keys, std::vector<std::string> later) {
    const ProgramExit exit = RunWith(keys, std::move(later));
    EXPECT_EQ(exit.code, 0) << exit.message << "\n"
                            << LastScreens(2) << "---- at the end\n"
                            << Screen();
    return exit.code == 0;
  }

  std::string LastScreens(std::size_t count) const {
    std::string text;
    for (std::size_t at = waitScreens.size() - std::min(count, waitScreens.size());
         at < waitScreens.size(); ++at) {
      text += "---- screen at wait " + std::to_string(at + 1) + "\n" + waitScreens[at] + "\n";
    }
    return text;
  }

  // Key I on the input ('i') or pattern ('p'): the report's two pages.
  std::vector<std::string> Report(char kind) {
    waitScreens.clear();
    if (!RunToTheEnd(std::string("i") + kind, {" ", " ", "q"})) return {};
    for (std::size_t at = 0; at + 1 < waitScreens.size(); ++at) {
      if (waitScreens[at].rfind("Information about File: ", 0) == 0) {
        return {waitScreens[at], waitScreens[at + 1]};
      }
    }
    ADD_FAILURE() << "no report among " << waitScreens.size() << " screens";
    return {};
  }

  // Key D on the input, pattern or output in video mode 0 (320 x 200), ended at the palette keys.
  Shown Display(char kind, int width, int height) {
    Shown shown;
    beforeEachWait = [&shown, width, height] {
      if (!GraphicsScreenOpen() || !shown.pixels.empty()) return;
      for (int y = 0; y < height; ++y) {
        std::vector<int> line;
        for (int x = 0; x < width; ++x) line.push_back(ReadPixel(x, y));
        shown.pixels.push_back(line);
      }
      shown.palette = FilePalette;
    };
    RunToTheEnd(std::string("d") + kind + "0", {"\r", "q"});
    beforeEachWait = nullptr;
    EXPECT_EQ(shown.pixels.size(), static_cast<std::size_t>(height)) << "nothing was shown";
    return shown;
  }

  // Key H in video mode 0; "o" takes the pattern's own palette, "\r" keeps the grey ramp.
  bool Hide(const std::string& endKey) {
    return RunToTheEnd("h0", endKey == "o" ? std::vector<std::string>{"o", "\r", "q"}
                                           : std::vector<std::string>{endKey, "q"});
  }
};

// Every shown pixel is in the colour the reader sees there.
inline void ExpectShownAsSeen(const std::vector<std::vector<int>>& pixels, const Palette& palette,
                              const ReaderView& view) {
  ASSERT_EQ(static_cast<int>(pixels.size()), view.height);
  int wrong = 0;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      const Rgb shown = ToRgb(palette.at(static_cast<std::size_t>(pixels[y][x])));
      if (shown == view.At(x, y)) continue;
      if (++wrong <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): index " << pixels[y][x] << " shows "
                      << shown << ", the reader sees " << view.At(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels in another colour";
}

// The report's palette page lists exactly `palette` (as far as the page still shows it), the
// last line being the last entry.
inline void ExpectListedPalette(const std::string& page, const std::vector<Rgb>& palette) {
  std::vector<std::string> listed;
  for (const std::string& line : Lines(page)) {
    if (line.rfind("Col:", 0) == 0) listed.push_back(line);
  }
  ASSERT_FALSE(listed.empty()) << page;
  const std::size_t first = palette.size() - std::min(palette.size(), listed.size());
  ASSERT_EQ(listed.size(), palette.size() - first) << page;
  for (std::size_t k = first; k < palette.size(); ++k) {
    EXPECT_EQ(listed[k - first], PaletteLine(static_cast<int>(k), palette[k]));
  }
  EXPECT_EQ(Lines(page).back(), listed.back()) << "lines after the palette:\n" << page;
}

// The refusal's screen: the reason (wrapped at column 80, each row without its trailing
// blanks), a blank line, the prompt.
inline std::string RefusalScreen(const std::string& reason) {
  std::string screen;
  for (std::size_t at = 0; at < reason.size(); at += 80) {
    std::string row = reason.substr(at, 80);
    row.erase(row.find_last_not_of(' ') + 1);
    screen += row + "\n";
  }
  return screen + "\nPress any key to return to the main menu";
}

inline std::string TooSmall(const std::string& name, int size) {
  return name + " has an info header of " + std::to_string(size) +
         " bytes: only Windows BMP files (info header of 40 bytes or more) can be used";
}

}  // namespace formats
