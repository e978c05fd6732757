// Writes the fuzzer's seed pictures into a folder: small files of every row coding the reader
// takes, the codes of RLE8 one by one, and a few files it must refuse or stop on.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bmp_builder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

BmpSpec Picture(int width, int height, int bitCount, int compression = 0) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = bitCount;
  bmp.compression = compression;
  return bmp;
}

// Rows of a pattern that uses every value the bit count allows.
BmpSpec Packed(int width, int height, int bitCount) {
  BmpSpec bmp = Picture(width, height, bitCount);
  const int values = 1 << bitCount;
  for (int y = 0; y < height; ++y) {
    Bytes row(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>((x * 7 + y * 3) % values);
    bmp.rows.push_back(row);
  }
  for (int k = 0; k < values; ++k) {
    const auto v = static_cast<std::uint8_t>(k * 255 / (values - 1));
    bmp.palette.push_back(RGBQUAD{v, v, v, 0});
  }
  return bmp;
}

BmpSpec Coded(int width, int height, int bitCount, int compression, Bytes data) {
  BmpSpec bmp = Picture(width, height, bitCount, compression);
  bmp.rawData = std::move(data);
  bmp.useRawData = true;
  return bmp;
}

Bytes Repeated(int times, const Bytes& code) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), code.begin(), code.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

void Write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  WriteBytes(folder / name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);

  // Uncompressed rows: padding behind the last pixel, nibbles, bits.
  Write(folder, "rgb8_101x3.bmp", MakeBmp(Packed(101, 3, 8)));
  Write(folder, "rgb8_4x4.bmp", MakeBmp(Packed(4, 4, 8)));
  Write(folder, "rgb4_5x3.bmp", MakeBmp(Packed(5, 3, 4)));
  Write(folder, "rgb4_33x2.bmp", MakeBmp(Packed(33, 2, 4)));
  Write(folder, "rgb1_10x3.bmp", MakeBmp(Packed(10, 3, 1)));
  Write(folder, "rgb1_70x2.bmp", MakeBmp(Packed(70, 2, 1)));

  // RLE8: encoded runs closed by end of line, end of bitmap at the very end.
  Write(folder, "rle8_runs.bmp",
        MakeBmp(Coded(3, 3, 8, 1, {3, 1, 0, 0, 2, 2, 1, 3, 0, 0, 2, 4, 1, 6, 0, 1})));
  // Absolute runs of odd and even length, each with its padding.
  Write(folder, "rle8_absolute.bmp",
        MakeBmp(Coded(8, 3, 8, 1,
                      Join({
                          {0, 3, 11, 12, 13, 0, 0, 0},
                          {0, 4, 11, 12, 13, 14, 2, 9, 0, 0},
                          {2, 8, 0, 5, 1, 2, 3, 4, 5, 0, 1, 4, 0, 0},
                          {0, 1},
                      }))));
  // A row that ends at its width, losing the pair read after it.
  Write(folder, "rle8_full_width.bmp", MakeBmp(Coded(2, 2, 8, 1, {2, 5, 2, 6, 3, 8, 0, 0, 0, 1})));
  // Delta codes: one that moves right only, one that moves up.
  Write(folder, "rle8_delta.bmp",
        MakeBmp(Coded(6, 4, 8, 1,
                      Join({
                          {2, 1, 0, 2, 3, 0, 1, 7, 0, 0},
                          {1, 1, 0, 2, 1, 2},
                          {1, 2, 0, 0},
                          {0, 1},
                      }))));
  // A pattern whose last row is closed by end of line and then end of bitmap.
  Write(folder, "rle8_pattern.bmp", MakeBmp(Coded(2, 2, 8, 1, {2, 4, 0, 0, 2, 5, 0, 0, 0, 1})));
  // Runs far past the row buffer in a picture as wide as the program takes.
  Write(folder, "rle8_overlong.bmp",
        MakeBmp(Coded(4096, 2, 8, 1, Join({Repeated(20, {255, 7}), {0, 0, 3, 5, 0, 0, 0, 1}}))));

  // Files cut off: in the middle of an uncompressed row, an absolute run, the palette.
  Bytes cutRow = MakeBmp(Packed(8, 2, 8));
  cutRow.resize(cutRow.size() - 5);
  Write(folder, "cut_row.bmp", cutRow);
  Write(folder, "cut_absolute.bmp", MakeBmp(Coded(8, 1, 8, 1, {2, 3, 0, 5, 1, 2})));
  Bytes cutPalette = MakeBmp(Packed(4, 1, 8));
  cutPalette.resize(300);
  Write(folder, "cut_palette.bmp", cutPalette);

  // Files the reader refuses or reads nothing of.
  Write(folder, "rle4.bmp", MakeBmp(Coded(4, 2, 4, 2, {4, 0x12, 0, 0, 4, 0x34, 0, 1})));
  Write(folder, "rgb24_2x2.bmp", MakeBmp(Picture(2, 2, 24)));
  Write(folder, "wide_4097.bmp", MakeBmp(Coded(4097, 1, 8, 0, Bytes(64, 3))));
  return 0;
}
