#pragma once
// Builds BMP files in memory from a few numbers, so tests never carry binary blobs.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "bitmap/bmp.h"

struct BmpSpec {
  int width = 0;
  int height = 0;
  int bitCount = 8;         // 1, 4, 8 (or any other value, to build files the readers must refuse)
  int compression = 0;      // written as given
  int paletteEntries = -1;  // -1: 1 << bitCount entries (none above 8 bits)
  // Pixel rows from the TOP row down, palette indices; packed and padded as the bit count asks.
  // Left empty: every pixel is 0.
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<RGBQUAD> palette;  // missing entries are written as 0
  // Raw data after the palette instead of packed rows (RLE8 codes, truncated rows, ...).
  std::vector<std::uint8_t> rawData;
  bool useRawData = false;
  // biSize. From 40 up, the bytes past the first 40 are zeros and the palette starts at
  // 14 + infoHeaderSize; below 40 the 40 bytes of fields are written all the same, as a file
  // whose size field alone is wrong, with the palette at 54.
  int infoHeaderSize = 40;
  int clrUsed = 0;       // biClrUsed, written as given
  bool topDown = false;  // a negative biHeight, with the rows stored from the top row down
};

// The headers as MakeBmp writes them: "BM", the sizes, bfOffBits 14 + the info header's room +
// 4 * palette entries (54 + 4 * entries for the usual 40-byte header).
BmpHeaders BmpSpecHeaders(const BmpSpec& bmp);
std::vector<std::uint8_t> MakeBmp(const BmpSpec& bmp);
// The two header records at the start of a file's bytes (all zero where the bytes are fewer
// than the 54 they take), and the 256 palette entries at 54 (zero where the bytes end).
BmpHeaders DecodeHeaders(const std::vector<std::uint8_t>& bytes);
Palette DecodePalette(const std::vector<std::uint8_t>& bytes);
void WriteBmp(const std::filesystem::path& path, const BmpSpec& bmp);
// Writes the bytes as the whole file; throws std::runtime_error when that fails.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A picture whose every row is `row` (left to right), `height` rows high, 8 bits.
BmpSpec UniformRows8(int width, int height, const std::vector<std::uint8_t>& row);

// A picture whose pixel (x, y), y from the top, is rule(x, y); 8 bits unless told otherwise.
template <typename Rule>
BmpSpec Picture(int width, int height, Rule rule, int bitCount = 8) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = bitCount;
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<std::uint8_t>(rule(x, y)));
    bmp.rows.push_back(row);
  }
  return bmp;
}
