#pragma once
// PNG pictures, through libspng: read whole with their samples as stored (no gamma, no scaling),
// written as 8-bit palette files. Files are read and written with BinaryFile, so a failed open,
// read or write is the program's run-time error; a file that is no usable PNG is refused.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bitmap/bmp.h"

// The colour types of the PNG header.
inline constexpr int kPngGrey = 0;
inline constexpr int kPngRgb = 2;
inline constexpr int kPngPalette = 3;
inline constexpr int kPngGreyAlpha = 4;
inline constexpr int kPngRgbAlpha = 6;

// Samples of a decoded picture beyond this are refused before they are allocated (512 MiB).
inline constexpr std::int64_t kMaxPngSamples = std::int64_t{1} << 28;

// What a PNG's tRNS chunk says is transparent, which depth maps treat as they treat alpha.
struct PngTransparency {
  // A grey or RGB picture's transparent colour, as stored: grey in all three, else red, green,
  // blue.
  bool hasTransparentColour = false;
  std::array<std::uint16_t, 3> transparentColour{};
  // A palette picture's alpha per entry: tRNS's first entries, 255 (opaque) for the rest.
  bool hasPaletteAlphas = false;
  std::array<std::uint8_t, 256> paletteAlpha{};
};

struct PngPicture {
  int width = 0;
  int height = 0;
  int bitDepth = 0;  // bits per sample: 1, 2, 4, 8 or 16
  int colourType = kPngGrey;
  bool interlaced = false;
  int paletteEntries = 0;  // PLTE entries; their colours are the first entries of `palette`
  Palette palette{};
  PngTransparency transparency;  // tRNS, where the file has it
  // Rows from the top, a pixel's channels side by side, each 0 .. MaxValue().
  std::vector<std::uint16_t> samples;

  int Channels() const;
  // A grey or RGB pixel (its channels from `pixel` on) of the colour tRNS makes transparent.
  bool TransparentColour(const std::uint16_t* pixel) const {
    if (!transparency.hasTransparentColour) return false;
    if (colourType == kPngGrey) return pixel[0] == transparency.transparentColour[0];
    return colourType == kPngRgb && pixel[0] == transparency.transparentColour[0] &&
           pixel[1] == transparency.transparentColour[1] &&
           pixel[2] == transparency.transparentColour[2];
  }
  int MaxValue() const { return (1 << bitDepth) - 1; }
  std::uint16_t Sample(int x, int y, int channel) const {
    const std::size_t pixel =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    return samples.at(pixel * static_cast<std::size_t>(Channels()) +
                      static_cast<std::size_t>(channel));
  }
};

// The eight bytes every PNG file starts with.
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                              '\r', '\n', 0x1A, '\n'};
// The eight signature bytes of a PNG file.
bool HasPngSignature(std::span<const std::uint8_t> start);
// The file starts with the PNG signature (false for a file that cannot be read).
bool IsPngFile(std::string_view name);

// The header only: size, depth, colour type, interlace and palette; no samples.
PngPicture ReadPngHeader(std::string_view name);
// The whole picture. Pictures wider than kMaxWidth or of more than kMaxPngSamples samples are
// refused.
PngPicture ReadPngFile(std::string_view name);

// An 8-bit palette PNG of `indices` (rows from the top, width x height) with all 256 entries of
// `palette`, so that it holds what a BMP of the program holds. A file made under a temporary name
// gives `shownAs` in its failures.
void WritePngFile(std::string_view name, int width, int height,
                  std::span<const std::uint8_t> indices, const Palette& palette,
                  std::string_view shownAs = {});

// Words for a colour type: "grey", "RGB", "palette", "grey and alpha", "RGBA".
std::string_view PngColourTypeName(int colourType);
