// Writes a photo-like RGB PNG for timing runs whose pattern is reduced to 256 colours: smooth
// shades crossing one another with a fine grain over them, so that nearly every pixel has a
// colour of its own, as in a photograph.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/png_rows.h"
#include "platform/exit.h"

namespace {

// A channel of a pixel: a wave across the picture and a little grain from the pixel's place.
std::uint8_t Shade(int x, int y, int channel) {
  const double wave = std::sin(x / (11.0 + 7 * channel) + y / (23.0 - 5 * channel) + channel);
  const std::uint32_t grain =
      (static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
       static_cast<std::uint32_t>(channel) * 83492791u) %
      41u;
  return static_cast<std::uint8_t>(std::lround(107 + 100 * wave + static_cast<double>(grain)));
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc == 4 ? std::atoi(argv[2]) : 0;
  const int height = argc == 4 ? std::atoi(argv[3]) : 0;
  if (width < 1 || width > 8192 || height < 1 || height > 8192) {
    std::fprintf(stderr, "usage: make_photo <file.png> <width> <height> (up to 8192 each)\n");
    return 2;
  }
  try {
    PngRowWriter png(argv[1], {width, height, PngRowWriter::Colour::Rgb, 8, nullptr});
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(x) * 3 + c] = Shade(x, y, c);
      }
      png.WriteRow(row);
    }
    png.Finish();
  } catch (const ProgramExit& exit) {
    std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.code;
  }
  return 0;
}
