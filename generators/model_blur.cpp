#include "generators/model_blur.h"

#include <algorithm>
#include <cstddef>

namespace {

// The mean of each value's window of 2 radius + 1, the ends repeated beyond the line.
void BoxMean(std::vector<std::uint32_t>& line, std::vector<std::uint32_t>& out, int radius) {
  const int n = static_cast<int>(line.size());
  const auto at = [&](int k) { return line[static_cast<std::size_t>(std::clamp(k, 0, n - 1))]; };
  const std::uint64_t window = 2 * static_cast<std::uint64_t>(radius) + 1;
  std::uint64_t sum = 0;
  for (int k = -radius; k <= radius; ++k) sum += at(k);
  for (int k = 0; k < n; ++k) {
    out[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>((sum + window / 2) / window);
    sum += at(k + radius + 1);
    sum -= at(k - radius);
  }
  line.swap(out);
}

}  // namespace

void BlurDepths(std::vector<std::uint16_t>& depths, int width, int height, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  std::vector<std::uint32_t> line, out;
  line.resize(w);
  out.resize(w);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) line[x] = depths[y * w + x];
    BoxMean(line, out, radius);
    BoxMean(line, out, radius);
    for (std::size_t x = 0; x < w; ++x) depths[y * w + x] = static_cast<std::uint16_t>(line[x]);
  }
  line.resize(h);
  out.resize(h);
  for (std::size_t x = 0; x < w; ++x) {
    for (std::size_t y = 0; y < h; ++y) line[y] = depths[y * w + x];
    BoxMean(line, out, radius);
    BoxMean(line, out, radius);
    for (std::size_t y = 0; y < h; ++y) depths[y * w + x] = static_cast<std::uint16_t>(line[y]);
  }
}
