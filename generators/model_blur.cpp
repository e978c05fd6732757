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

// `count` lines of `length` depths, `step` apart within a line, each line `stride` after the last.
void BlurLines(std::vector<std::uint16_t>& depths, std::size_t count, std::size_t length,
               std::size_t step, std::size_t stride, int radius) {
  std::vector<std::uint32_t> line(length), out(length);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint16_t* first = depths.data() + k * stride;
    for (std::size_t i = 0; i < length; ++i) line[i] = first[i * step];
    BoxMean(line, out, radius);
    BoxMean(line, out, radius);
    for (std::size_t i = 0; i < length; ++i) first[i * step] = static_cast<std::uint16_t>(line[i]);
  }
}

}  // namespace

void BlurDepths(std::vector<std::uint16_t>& depths, int width, int height, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  BlurLines(depths, h, w, 1, w, radius);  // rows
  BlurLines(depths, w, h, w, 1, radius);  // columns
}
