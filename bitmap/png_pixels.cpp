/*
 * Rebuilds pixels from inflated PNG rows in steps that the caller strings together. PngPasses and
 * PassSize give the extent of each pass, RowBytes the length of its rows, Unfilter restores a row
 * in place, and Unpack then reads single pixels from it. Rows must be unfiltered from the top of a
 * pass down, since each one builds on the restored row above. The methods change no field, so
 * colourType, depth, channels and the palette must be set and agree beforehand.
 */
#include "bitmap/png_pixels.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Each entry is x0, y0, dx, dy, in the order the passes are stored: the second takes columns 4,
// 12, 20 of rows 0, 8, 16.
constexpr std::array<Adam7Pass, 7> kAdam7 = {{{0, 0, 8, 8},
                                              {4, 0, 8, 8},
                                              {0, 4, 4, 8},
                                              {2, 0, 4, 4},
                                              {0, 2, 2, 4},
                                              {1, 0, 2, 2},
                                              {0, 1, 1, 2}}};
constexpr Adam7Pass kWhole = {0, 0, 1, 1};

// Ties go to a, then b, then c, as the format demands. With a=10, b=20, c=12, p is 18 and the
// distances are 8, 2 and 6, so b is taken.
std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

bool PngDepthAllowed(int colourType, int depth) {
  const bool small = depth == 1 || depth == 2 || depth == 4;
  switch (colourType) {
    case 0:
      return small || depth == 8 || depth == 16;
    case 3:
      return small || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

int PngChannels(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

std::span<const Adam7Pass> PngPasses(bool interlaced) {
  return interlaced ? std::span<const Adam7Pass>(kAdam7) : std::span<const Adam7Pass>(&kWhole, 1);
}

// Rounds up, so a partial last step counts: size 5 from 4 by 8 gives 1, while size 4 gives 0, an
// empty pass.
int PassSize(int size, int start, int step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

std::size_t PngPixels::RowBytes(int width) const {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(channels * depth) + 7) / 8;
}

bool PngPixels::Unfilter(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                         int filter) const {
  if (filter < 0 || filter > 4) return false;
  // The filters work on bytes, so pixels smaller than a byte use the byte before: one 4-bit
  // channel gives 0, raised to 1.
  const auto bpp = static_cast<std::size_t>(std::max(1, channels * depth / 8));
  for (std::size_t i = 0; i < bytes; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = above != nullptr ? above[i] : 0;
    const int c = above != nullptr && i >= bpp ? above[i - bpp] : 0;
    const std::array<int, 5> predicted = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
    // The sum wraps modulo 256: 200 + 100 is stored as 44. Later bytes read this result as their
    // a.
    row[i] = static_cast<std::uint8_t>(row[i] + predicted[static_cast<std::size_t>(filter)]);
  }
  return true;
}

int PngPixels::Sample(const std::uint8_t* row, std::size_t i) const {
  if (depth == 16) return row[2 * i];
  if (depth == 8) return row[i];
  const std::size_t bit = i * static_cast<std::size_t>(depth);
  // The leftmost sample sits in the highest bits: at depth 2, sample 1 starts at bit 2 and is
  // shifted down by 4.
  const int shift = 8 - depth - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1 << depth) - 1);
}

// The whole 16-bit sample (or the value at a smaller depth), for tRNS's comparison.
int PngPixels::FullSample(const std::uint8_t* row, std::size_t i) const {
  return depth == 16 ? BigEndian16(row + 2 * i) : Sample(row, i);
}

void PngPixels::Unpack(const std::uint8_t* row, int x, std::uint8_t* to) const {
  const auto at = static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
  const auto grey = [&](int v) {
    return static_cast<std::uint8_t>(depth >= 8 ? v : v * 255 / ((1 << depth) - 1));
  };
  switch (colourType) {
    case 3: {
      const int index = Sample(row, at);
      if (index >= paletteEntries) {
        std::fill_n(to, 3, 0);
        to[3] = 255;
      } else {
        std::copy_n(palette.begin() + index * 4, 4, to);
      }
      break;
    }
    case 0:
    case 4:
      to[0] = to[1] = to[2] = grey(Sample(row, at));
      to[3] = colourType == 4 ? static_cast<std::uint8_t>(Sample(row, at + 1)) : 255;
      // Full samples are compared, because 0x1234 and 0x12FF share a high byte yet only one may
      // match.
      if (colourType == 0 && transparency.size() >= 2 &&
          FullSample(row, at) == BigEndian16(transparency.data())) {
        to[3] = 0;
      }
      break;
    default:
      for (std::size_t c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>(Sample(row, at + c));
      to[3] = colourType == 6 ? static_cast<std::uint8_t>(Sample(row, at + 3)) : 255;
      if (colourType == 2 && transparency.size() >= 6 &&
          FullSample(row, at) == BigEndian16(transparency.data()) &&
          FullSample(row, at + 1) == BigEndian16(transparency.data() + 2) &&
          FullSample(row, at + 2) == BigEndian16(transparency.data() + 4)) {
        to[3] = 0;
      }
  }
}
