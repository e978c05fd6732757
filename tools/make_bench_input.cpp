// Writes a large depth picture for timing whole hide runs: an 8-bit uncompressed square BMP (or a
// grey PNG) of a grid of tori, four to a side, with depths of at most 40, so that every row has
// the rises and falls that the algorithms and their gap fills work on.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/png_rows.h"
#include "bitmap/row_reader.h"
#include "platform/exit.h"
#include "platform/files.h"

namespace {

constexpr int kTori = 4;  // to a side
constexpr double kPeak = 40.0;

std::uint8_t Depth(int x, int y, int size) {
  const double cell = static_cast<double>(size) / kTori;
  const double cx = (std::floor(x / cell) + 0.5) * cell;
  const double cy = (std::floor(y / cell) + 0.5) * cell;
  const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
  const double across = (r - cell * 0.3) / (cell * 0.15);
  if (std::abs(across) >= 1.0) return 0;
  return static_cast<std::uint8_t>(std::lround(kPeak * std::sqrt(1.0 - across * across)));
}

void WriteInput(const std::string& path, int size, int height) {
  SetStandardBmpHeader();
  InputHeaders.info.biWidth = size;
  InputHeaders.info.biHeight = height;
  InputHeaders.info.biSizeImage = size * height;
  InputHeaders.file.bfSize = InputHeaders.file.bfOffBits + size * height;

  Palette greys{};
  for (int k = 0; k < 256; ++k) {
    const auto level = static_cast<std::uint8_t>(std::min(255.0, k * 255.0 / kPeak));
    greys.at(static_cast<std::size_t>(k)) = RGBQUAD{level, level, level, 0};
  }
  BinaryFile file;
  file.Create(path);
  WriteHeaders(file, InputHeaders);
  WritePalette(file, greys, 256);
  std::array<std::uint8_t, kMaxWidth> row{};
  for (int y = height - 1; y >= 0; --y) {  // bottom row first; a multiple of 4 wide, no padding
    for (int x = 0; x < size; ++x) row.at(static_cast<std::size_t>(x)) = Depth(x, y, size);
    file.Write(row.data(), static_cast<std::size_t>(size));
  }
  file.Close();
}

// The same tori as a grey PNG, their depths spread over the whole range (white the peak), for the
// command line's own algorithm, which takes a depth picture's whole range.
void WritePngInput(const std::string& path, int size, int height) {
  PngRowWriter png(path, {size, height, PngRowWriter::Colour::Grey, 8, nullptr});
  std::vector<std::uint8_t> row(static_cast<std::size_t>(size));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < size; ++x) {
      row[static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(std::lround(Depth(x, y, size) * 255.0 / kPeak));
    }
    png.WriteRow(row);
  }
  png.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  int size = kMaxWidth;
  if (argc >= 3) size = std::atoi(argv[2]);
  const int height = argc >= 4 ? std::atoi(argv[3]) : size;  // square unless told
  if (argc < 2 || argc > 4 || size < 4 || size > kMaxWidth || size % 4 != 0 || height < 1 ||
      height > 65536) {
    std::fprintf(stderr,
                 "usage: make_bench_input <file.bmp | file.png> [size: a multiple of 4, up to %d] "
                 "[height]\n",
                 kMaxWidth);
    return 2;
  }
  try {
    const std::string path = argv[1];
    if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
      WritePngInput(path, size, height);
    } else {
      WriteInput(path, size, height);
    }
  } catch (const ProgramExit& exit) {
    std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.code;
  }
  return 0;
}
