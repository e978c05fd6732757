#pragma once
// Whole hide runs: the default input and pattern files written from a few numbers, keys handed
// out at the program's key waits, and the output file read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "engine/hide.h"
#include "shell/settings.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/whole_program.h"

// The output file as the run left it.
struct OutputFile {
  std::vector<std::uint8_t> bytes;
  BmpHeaders headers;

  explicit OutputFile(const std::filesystem::path& path)
      : bytes(ReadFileBytes(path)), headers(DecodeHeaders(bytes)) {}

  int Width() const { return headers.info.biWidth; }
  std::size_t RowBytes() const { return (static_cast<std::size_t>(Width()) + 3) / 4 * 4; }

  // The bytes of the b-th row in the file (b = 0 is the bottom row), padding included.
  std::vector<std::uint8_t> StoredRow(int b) const {
    const std::size_t start = static_cast<std::size_t>(headers.file.bfOffBits) + b * RowBytes();
    if (start + RowBytes() > bytes.size()) return {};
    return {bytes.begin() + static_cast<std::ptrdiff_t>(start),
            bytes.begin() + static_cast<std::ptrdiff_t>(start + RowBytes())};
  }
  std::vector<std::uint8_t> Row(int b) const {
    std::vector<std::uint8_t> row = StoredRow(b);
    if (row.size() > static_cast<std::size_t>(Width())) row.resize(Width());
    return row;
  }
  RGBQUAD PaletteEntry(int k) const {
    const std::size_t at = kPaletteOffset + 4 * static_cast<std::size_t>(k);
    return RGBQUAD{bytes.at(at), bytes.at(at + 1), bytes.at(at + 2), bytes.at(at + 3)};
  }
};

class HideTest : public WholeProgramTest {
 protected:
  HideTest() {
    CopyDriverFiles();
    console.OnWait([this] {
      waitScreens.push_back(Screen());
      if (beforeEachWait) beforeEachWait();
      if (console.KeysLeft() == 0 && nextLaterKey < laterKeys.size()) {
        console.Type(laterKeys[nextLaterKey++]);
      }
    });
  }

  static void WriteInput(const BmpSpec& bmp) { WriteBmp("TORUS.BMP", bmp); }
  static void WritePattern(const BmpSpec& bmp) { WriteBmp("PT1.BMP", bmp); }

  // Keys typed now are taken by the first key reads, and also by the stop-key polls between the
  // rows of a display or a run; `later` is handed out one entry per key wait once they are gone,
  // so the palette controls and the menu after a run get their keys.
  ProgramExit RunWith(const std::string& keys, std::vector<std::string> later) {
    laterKeys = std::move(later);
    nextLaterKey = 0;
    return Run(keys);
  }

  // Was some screen at a key wait showing this text?
  bool ShownAtAWait(const std::string& text) const {
    for (const std::string& screen : waitScreens) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::function<void()> beforeEachWait;  // runs at every key wait, before its key is handed out
  std::vector<std::string> waitScreens;
  std::vector<std::string> laterKeys;
  std::size_t nextLaterKey = 0;
};

// A flat input with the repeat scale equal to the (even) pattern width shows, in the b-th row
// from the bottom, the pattern's (b mod pattern height)-th row from the bottom, half a repeat on.
template <typename Rule>
std::vector<std::uint8_t> FlatRowExpected(Rule pattern, int patternWidth, int patternHeight,
                                          int width, int b) {
  const int patternRowFromTop = patternHeight - 1 - b % patternHeight;
  std::vector<std::uint8_t> row;
  for (int x = 0; x < width; ++x) {
    row.push_back(static_cast<std::uint8_t>(
        pattern((x + patternWidth / 2) % patternWidth, patternRowFromTop)));
  }
  return row;
}

// Pixels of the caption as the device draws it for a picture of this height in a video mode of
// the 256-colour kind: mask[y][x] for x < width, y < height (false where the screen has no pixel).
inline std::vector<std::vector<bool>> CaptionMask(int videoMode, int width, int height) {
  std::vector<std::vector<bool>> mask(static_cast<std::size_t>(height),
                                      std::vector<bool>(static_cast<std::size_t>(width), false));
  OpenGraphicsScreen(kScreenSvga256, videoMode);
  EXPECT_TRUE(GraphicsScreenOpen());
  ClearScreen();
  CurrentSettings.VideoMode = static_cast<std::int16_t>(videoMode);
  InputHeaders.info.biHeight = height;
  DrawCaption();
  for (int y = 0; y < height && y <= ScreenMaxY(); ++y) {
    for (int x = 0; x < width && x <= ScreenMaxX(); ++x) {
      mask[y][x] = ReadPixel(x, y) == kCaptionColour;
    }
  }
  CloseGraphicsScreen();
  return mask;
}

// Every row of the output equals expected(b) (b = 0 the bottom row), except that in the rows of
// the bottom fifth the caption's pixels are index 100. Returns the number of caption pixels met.
inline int ExpectRowsWithCaption(const OutputFile& out,
                                 const std::function<std::vector<std::uint8_t>(int b)>& expected,
                                 const std::vector<std::vector<bool>>& mask) {
  const int height = static_cast<int>(mask.size());
  int captionPixels = 0;
  for (int b = 0; b < height; ++b) {
    const int y = height - 1 - b;
    std::vector<std::uint8_t> want = expected(b);
    if (5 * y > 4 * height) {
      for (std::size_t x = 0; x < want.size(); ++x) {
        if (mask[y][x]) {
          want[x] = kCaptionColour;
          ++captionPixels;
        }
      }
    }
    EXPECT_EQ(out.Row(b), want) << "row " << y << " (" << b << " from the bottom)";
    if (out.Row(b) != want) break;  // one row tells the fault
  }
  return captionPixels;
}
