// Writes the program's desktop icon at the sizes desktops ask for, as SIZExSIZE/apps/vorlax.png
// under a folder (the layout of an icon theme): a random-dot stereogram of a dome above a band
// that names the program in its own font.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/png_file.h"
#include "display/font8x8.h"
#include "platform/exit.h"
#include "tools/dot_hash.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 3> kSizes = {48, 128, 256};
constexpr std::string_view kName = "VORLAX";

// The palette: the dots' colours first, then the band and its letters.
constexpr int kDotColours = 64;
constexpr std::uint8_t kBand = 254;
constexpr std::uint8_t kLetters = 255;

constexpr double kPi = 3.14159265358979323846;

RGBQUAD Quad(double red, double green, double blue) {
  const auto component = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  return RGBQUAD{component(blue), component(green), component(red), 0};
}

Palette IconPalette() {
  Palette palette{};
  for (int k = 0; k < kDotColours; ++k) {
    // Round the colour wheel, neighbours apart in brightness so that the dots stand out.
    const double hue = k * 2.0 * kPi / kDotColours;
    const double bright = 0.55 + 0.45 * std::abs(std::sin(k * 1.7));
    palette.at(static_cast<std::size_t>(k)) =
        Quad(bright * (127.5 + 127.5 * std::cos(hue)),
             bright * (127.5 + 127.5 * std::cos(hue - 2.0 * kPi / 3.0)),
             bright * (127.5 + 127.5 * std::cos(hue + 2.0 * kPi / 3.0)));
  }
  palette.at(kBand) = Quad(12, 12, 40);
  palette.at(kLetters) = Quad(255, 214, 64);
  return palette;
}

class Icon {
 public:
  explicit Icon(int size)
      : size_(size), pixels_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {}

  std::uint8_t& At(int x, int y) {
    return pixels_.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) +
                      static_cast<std::size_t>(x));
  }
  int Size() const { return size_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

 private:
  int size_;
  std::vector<std::uint8_t> pixels_;
};

// Rows 0 .. height - 1: each pixel repeats the one a separation to its left, and the separation
// shrinks where the dome rises, so that crossed eyes see the dome stand out of the dots.
void DrawStereogram(Icon& icon, int height) {
  const int width = icon.Size();
  const int period = std::max(8, width / 5);
  const int dot = std::max(1, width / 128);  // larger dots where there are pixels to spare
  const double radius = 0.36 * std::min(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double r = std::hypot(x - width / 2.0 + 0.5, y - height / 2.0 + 0.5) / radius;
      const double depth = r < 1.0 ? std::sqrt(1.0 - r * r) : 0.0;
      const int separation = period - static_cast<int>(std::lround(depth * period / 4.0));
      icon.At(x, y) = x < separation
                          ? static_cast<std::uint8_t>(Hash(static_cast<std::uint32_t>(x / dot),
                                                           static_cast<std::uint32_t>(y / dot)) %
                                                      kDotColours)
                          : icon.At(x - separation, y);
    }
  }
}

// The name across rows top .. the bottom, centred, each glyph pixel a square of `scale`.
void DrawNameBand(Icon& icon, int top, int scale) {
  for (int y = top; y < icon.Size(); ++y) {
    for (int x = 0; x < icon.Size(); ++x) icon.At(x, y) = kBand;
  }
  // A glyph's last column and the capitals' last row are blank: the ink is one short of both.
  const int inkWidth = (static_cast<int>(kName.size()) * 8 - 1) * scale;
  const int left = (icon.Size() - inkWidth) / 2;
  const int textTop = top + (icon.Size() - top - 7 * scale) / 2;
  for (std::size_t k = 0; k < kName.size(); ++k) {
    const auto& rows = GlyphRows(static_cast<unsigned char>(kName[k]));
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 8; ++column) {
        if ((rows.at(static_cast<std::size_t>(row)) & (0x80 >> column)) == 0) continue;
        const int x0 = left + (static_cast<int>(k) * 8 + column) * scale;
        const int y0 = textTop + row * scale;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) icon.At(x0 + dx, y0 + dy) = kLetters;
        }
      }
    }
  }
}

Icon DrawIcon(int size) {
  // The name fills the smallest icon's width; the larger ones keep a margin.
  const int scale = std::max(1, size / 50);
  const int padding = std::max(2, 2 * scale);
  const int bandTop = size - (7 * scale + 2 * padding);
  Icon icon(size);
  DrawStereogram(icon, bandTop);
  DrawNameBand(icon, bandTop, scale);
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <folder>\n");
    return 2;
  }
  try {
    const Palette palette = IconPalette();
    for (const int size : kSizes) {
      const std::string side = std::to_string(size);
      const fs::path folder = fs::path(argv[1]) / (side + "x" + side) / "apps";
      fs::create_directories(folder);
      const Icon icon = DrawIcon(size);
      WritePngFile((folder / "vorlax.png").string(), size, size, icon.Pixels(), palette);
    }
  } catch (const ProgramExit& exit) {
    std::fprintf(stderr, "%s\n", exit.message.c_str());
    return exit.code;
  } catch (const fs::filesystem_error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
