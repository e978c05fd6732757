// Writes the operations fuzzer's seeds into a folder: small input pictures of 8, 4 and 1 bits and
// RLE8, each with a pattern, a colour map and settings that reach every algorithm, both view
// styles, a typed repeat scale, the 16-colour screen, the palette keys and a stopped run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/algorithms.h"
#include "fuzz/operations_input.h"
#include "tests/support/bmp_builder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Options = std::array<std::uint8_t, kOptionCount>;

// Depths that rise towards the middle: a small bump the algorithms must shift the pattern for.
Bytes Depths(int width, int height, int bitCount) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = bitCount;
  const int top = (1 << bitCount) - 1;
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) {
      const int edge = std::min({x, width - 1 - x, y, height - 1 - y});
      row.push_back(static_cast<std::uint8_t>(std::min(edge * 2, top)));
    }
    bmp.rows.push_back(row);
  }
  return MakeBmp(bmp);
}

// A pattern of every value its bit count allows, with a grey palette.
Bytes Pattern(int width, int height, int bitCount) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = bitCount;
  const int values = 1 << bitCount;
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x)
      row.push_back(static_cast<std::uint8_t>((x * 5 + y * 3) % values));
    bmp.rows.push_back(row);
  }
  for (int k = 0; k < values; ++k) {
    const auto v = static_cast<std::uint8_t>(k * 255 / (values - 1));
    bmp.palette.push_back(RGBQUAD{v, v, static_cast<std::uint8_t>(255 - v), 0});
  }
  return MakeBmp(bmp);
}

Bytes Rle8(int width, int height, Bytes codes) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = 8;
  bmp.compression = 1;
  bmp.rawData = std::move(codes);
  bmp.useRawData = true;
  return MakeBmp(bmp);
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Options MakeOptions(int algorithm, int flags, int zScale, int repeat, int videoKey,
                    std::string_view hidePalette, int hideStop, char showPalette, int showStop) {
  Options options{};
  const auto keyOption = [](char key) {
    for (std::size_t k = 0; k < kPaletteKeys.size(); ++k) {
      if (kPaletteKeys[k] == key) return static_cast<std::uint8_t>(k);
    }
    return static_cast<std::uint8_t>(kPaletteKeys.size() - 1);
  };
  options[kOptionAlgorithm] = static_cast<std::uint8_t>(algorithm);
  options[kOptionFlags] = static_cast<std::uint8_t>(flags);
  options[kOptionZScale] = static_cast<std::uint8_t>(zScale);
  options[kOptionRepeatLow] = static_cast<std::uint8_t>(repeat & 0xFF);
  options[kOptionRepeatHigh] = static_cast<std::uint8_t>((repeat >> 8) & 0xFF);
  options[kOptionVideoKey] = static_cast<std::uint8_t>(videoKey);
  options[kOptionHidePalette1] = keyOption(hidePalette.size() > 0 ? hidePalette[0] : 'x');
  options[kOptionHidePalette2] = keyOption(hidePalette.size() > 1 ? hidePalette[1] : 'x');
  options[kOptionHidePalette3] = keyOption(hidePalette.size() > 2 ? hidePalette[2] : 'x');
  options[kOptionHideStop] = static_cast<std::uint8_t>(hideStop);
  options[kOptionShowPalette] = keyOption(showPalette);
  options[kOptionShowStop] = static_cast<std::uint8_t>(showStop);
  return options;
}

void Write(const fs::path& folder, const std::string& name, const Options& options,
           const Bytes& picture, const Bytes& pattern, const Bytes& colorMap) {
  if (picture.size() > 0xFFFF || pattern.size() > 0xFFFF) {
    std::fprintf(stderr, "%s: a file too long for its length field\n", name.c_str());
    std::exit(1);
  }
  WriteBytes(folder / name, JoinOperationsInput(options, picture, pattern, colorMap));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);

  const Bytes map = Text("255 0 0\r\n0 255 0\r\n0 0 255\r\n128 128 128\r\n");
  const Bytes oddMap = Text(
      "300 -5 17 trailing words\n\n7 8\r9 10 11\n+4 abc 2\x1A"
      "1 2 3\n");

  // 8 bits, every algorithm once, in the usual 256-colour mode 0 with the pattern's width.
  const Bytes depths8 = Depths(40, 12, 8);
  const Bytes pattern8 = Pattern(10, 4, 8);
  for (int algorithm = 0; algorithm < static_cast<int>(kAlgorithms.size()); ++algorithm) {
    Write(folder, "rgb8_algorithm" + std::to_string(algorithm),
          MakeOptions(algorithm, 0, 100, 0, 0, "x", 0, 'x', 0), depths8, pattern8, map);
  }
  // Inverted, doubled depth, a typed repeat scale (brought down to the pattern's width).
  Write(folder, "rgb8_invert_typed", MakeOptions(4, 3, 200, 12, 7, "Mx", 0, 'M', 0), depths8,
        Pattern(24, 6, 8), map);

  // 4 bits on the 16-colour screen, the palette keys that randomise and restore.
  Write(folder, "rgb4_sixteen", MakeOptions(1, 12, 100, 0, 0, "4Ox", 0, 'O', 0), Depths(21, 9, 4),
        Pattern(9, 5, 4), oddMap);
  // 1 bit, flat depth, the palette map display.
  Write(folder, "rgb1_flat", MakeOptions(0, 0, 0, 0, 1, "Px", 0, 'P', 0), Depths(35, 7, 1),
        Pattern(8, 3, 1), map);

  // RLE8: an input of encoded and absolute runs closed by end of line, a pattern that ends with
  // end of line and end of bitmap.
  const Bytes rleInput = Rle8(12, 4, {6,  0, 6, 3, 0, 0,              //
                                      0,  4, 1, 2, 3, 4, 8, 5, 0, 0,  //
                                      0,  3, 6, 7, 8, 0, 9, 2, 0, 0,  //
                                      12, 1, 0, 0, 0, 1});
  const Bytes rlePattern = Rle8(6, 2, {3, 10, 3, 20, 0, 0, 6, 30, 0, 0, 0, 1});
  Write(folder, "rle8_runs", MakeOptions(1, 0, 100, 0, 0, "x", 0, 'x', 0), rleInput, rlePattern,
        map);
  // The same run stopped after two rows; the display stopped after one.
  Write(folder, "rle8_stopped", MakeOptions(3, 0, 150, 0, 7, "x", 2, 'x', 1), rleInput, rlePattern,
        map);
  // A delta code in the input, an uncompressed pattern, no colour map text at all.
  Write(folder, "rle8_delta", MakeOptions(6, 1, 100, 0, 0, "8x", 0, '8', 0),
        Rle8(8, 3, {2, 4, 0, 2, 3, 0, 3, 9, 0, 0, 8, 1, 0, 0, 8, 2, 0, 1}), pattern8, {});
  return 0;
}
