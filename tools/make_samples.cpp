// Writes our own sample files into a folder, so that the program starts with its default input,
// pattern and colour map present: the depth picture "TORUS.BMP", the pattern "PT1.BMP" and the
// colour map "VOR1.MAP".
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bitmap/bmp.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "tools/dot_hash.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double red, green, blue;  // 0 .. 255
};

// An 8-bit uncompressed picture of a width that is a multiple of 4 (so its rows need no padding),
// from pixel(x, y) with y counted from the top.
template <typename PixelRule>
void WritePicture(const fs::path& path, int width, int height, const Palette& palette,
                  PixelRule pixel) {
  SetStandardBmpHeader();
  InputHeaders.info.biWidth = width;
  InputHeaders.info.biHeight = height;
  InputHeaders.info.biSizeImage = width * height;
  InputHeaders.file.bfSize = InputHeaders.file.bfOffBits + width * height;

  BinaryFile file;
  file.Create(path.string());
  WriteHeaders(file, InputHeaders);
  WritePalette(file, palette, 256);
  std::array<std::uint8_t, 4096> row{};
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < width; ++x) row.at(static_cast<std::size_t>(x)) = pixel(x, y);
    file.Write(row.data(), static_cast<std::size_t>(width));
  }
  file.Close();
}

RGBQUAD Quad(const Colour& c) {
  const auto component = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  return RGBQUAD{component(c.blue), component(c.green), component(c.red), 0};
}

// A torus lying flat, seen from above: depths rise smoothly to 40 along its middle ring.
void WriteTorus(const fs::path& path) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  constexpr double kRingRadius = 150.0;
  constexpr double kTubeRadius = 70.0;
  constexpr double kPeak = 40.0;
  Palette greys{};
  for (int k = 0; k < 256; ++k) {
    const double level = std::min(255.0, k * 255.0 / kPeak);  // the depths as light greys
    greys.at(static_cast<std::size_t>(k)) = Quad({level, level, level});
  }
  WritePicture(path, kWidth, kHeight, greys, [&](int x, int y) {
    const double r = std::hypot(x - kWidth / 2.0 + 0.5, y - kHeight / 2.0 + 0.5);
    const double across = (r - kRingRadius) / kTubeRadius;
    if (std::abs(across) >= 1.0) return std::uint8_t{0};
    return static_cast<std::uint8_t>(std::lround(kPeak * std::sqrt(1.0 - across * across)));
  });
}

// Fine grain on broad colour waves: waves of whole periods across and down the 100 pixels, so the
// pattern joins itself seamlessly both ways, and grain that gives the eyes detail to fuse.
void WritePattern(const fs::path& path) {
  constexpr int kSize = 100;
  Palette colours{};
  for (int k = 0; k < 256; ++k) {
    const double hue = k / 256.0 * 2.0 * kPi;
    const double bright = 0.62 + 0.38 * std::sin(k * 0.9);  // neighbouring indices differ
    const Colour c{127.5 + 127.5 * std::cos(hue), 127.5 + 127.5 * std::cos(hue - 2.0 * kPi / 3.0),
                   127.5 + 127.5 * std::cos(hue + 2.0 * kPi / 3.0)};
    colours.at(static_cast<std::size_t>(k)) =
        Quad({c.red * bright + 20.0, c.green * bright + 20.0, c.blue * bright + 20.0});
  }
  WritePicture(path, kSize, kSize, colours, [](int x, int y) {
    const double u = 2.0 * kPi * x / kSize;
    const double v = 2.0 * kPi * y / kSize;
    const double waves = 128.0 + 55.0 * std::sin(u + 2.0 * v) + 35.0 * std::sin(3.0 * u - v) +
                         20.0 * std::cos(2.0 * u + 3.0 * v);
    const double grain = static_cast<double>(Hash(x, y) % 81) - 40.0;
    return static_cast<std::uint8_t>(std::clamp(std::lround(waves + grain), 0L, 255L));
  });
}

// Deep blue through teal, green and gold to a warm rose, and back towards violet.
void WriteColorMap(const fs::path& path) {
  constexpr std::array<Colour, 7> kStops = {{{8, 12, 64},
                                             {20, 90, 160},
                                             {30, 170, 150},
                                             {120, 200, 70},
                                             {240, 200, 60},
                                             {230, 90, 110},
                                             {120, 50, 160}}};
  BinaryFile file;
  file.Create(path.string());
  for (int k = 0; k < 256; ++k) {
    const double at = k / 255.0 * (kStops.size() - 1);
    const auto stop = std::min(static_cast<std::size_t>(at), kStops.size() - 2);
    const double t = at - static_cast<double>(stop);
    const Colour& a = kStops.at(stop);
    const Colour& b = kStops.at(stop + 1);
    const RGBQUAD c = Quad({a.red + t * (b.red - a.red), a.green + t * (b.green - a.green),
                            a.blue + t * (b.blue - a.blue)});
    const std::string line = std::to_string(c.rgbRed) + " " + std::to_string(c.rgbGreen) + " " +
                             std::to_string(c.rgbBlue) + "\r\n";
    file.Write(line.data(), line.size());
  }
  file.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples <folder>\n");
    return 2;
  }
  try {
    const fs::path folder(argv[1]);
    fs::create_directories(folder);
    WriteTorus(folder / "TORUS.BMP");
    WritePattern(folder / "PT1.BMP");
    WriteColorMap(folder / "VOR1.MAP");
  } catch (const ProgramExit& exit) {
    std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.code;
  } catch (const fs::filesystem_error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
