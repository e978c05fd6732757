#pragma once
// The pixels of PNG image data as it is stored: the five row filters undone, Adam7's passes,
// and a pixel of any colour type and bit depth as R G B A bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline int BigEndian16(const std::uint8_t* bytes) {
  return bytes[0] << 8 | bytes[1];
}

// Whether PNG has the bit depth for the colour type, and the samples of a pixel of the type.
bool PngDepthAllowed(int colourType, int depth);
int PngChannels(int colourType);

// A pass over the picture: start and step in x, then in y.
struct Adam7Pass {
  int x0, y0, dx, dy;
};
// Adam7's seven passes, or one pass over every pixel.
std::span<const Adam7Pass> PngPasses(bool interlaced);
// The columns (or rows) of `size` a pass from `start` by `step` takes.
int PassSize(int size, int start, int step);

struct PngPixels {
  int colourType = 0;
  int depth = 8;
  int channels = 1;
  std::array<std::uint8_t, 1024> palette{};  // R G B A of each entry
  int paletteEntries = 0;
  std::vector<std::uint8_t> transparency;  // a grey or RGB picture's tRNS, as it came

  std::size_t RowBytes(int width) const;
  // The row's filter undone over the unfiltered row above (nullptr for the first); false for a
  // filter PNG does not have.
  bool Unfilter(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, int filter) const;
  // Pixel x of an unfiltered row: 16-bit samples by their high byte, small grey depths scaled
  // to 0-255, palette entries beyond the palette opaque black, tRNS's colour transparent.
  void Unpack(const std::uint8_t* row, int x, std::uint8_t* to) const;

 private:
  int Sample(const std::uint8_t* row, std::size_t i) const;
  int FullSample(const std::uint8_t* row, std::size_t i) const;
};
