#include "engine/algorithms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/rows.h"
#include "shell/settings.h"

namespace {

// A row seen from position 0, for the inner loops: the passes check the stretch of their sources
// once and each target as it is made, so no index leaves the row.
class Cells {
 public:
  explicit Cells(EngineRow& row) : origin_(row.Stretch(kRowLow, kRowHigh).data() - kRowLow) {}
  std::int16_t& operator[](int position) const { return origin_[position]; }

 private:
  std::int16_t* origin_;
};

[[noreturn]] void OutsideTheRow(int position) {
  throw std::out_of_range("engine row position " + std::to_string(position));
}

inline void RequireInRow(int position) {
  if (position < kRowLow || position > kRowHigh) [[unlikely]]
    OutsideTheRow(position);
}

// Positions strictly between the two sides of a gap get values made from the sides; both sides
// have been checked, so the gap lies inside the row. Fills are rare next to copies, and kept out
// of line so that the copy loop keeps its registers.
template <GapFill kFill>
[[gnu::noinline]] void FillGapRightward(const Cells& pattern, int previousTarget, int target) {
  const int left = pattern[previousTarget];
  const int right = pattern[target];
  if constexpr (kFill == GapFill::Mean) {
    const auto mean = static_cast<std::int16_t>((left + right) / 2);
    for (int k = previousTarget + 1; k < target; ++k) pattern[k] = mean;
  } else {
    const double span = target - previousTarget - 1;
    for (int k = previousTarget + 1; k < target; ++k) {
      const double f = (k - previousTarget - 1) / span;
      const double v = left + f * (right - left);
      pattern[k] = static_cast<std::int16_t>(std::nearbyint(v));
    }
  }
}

[[gnu::noinline]] void FillGapLeftward(const Cells& pattern, int previousTarget, int target) {
  const auto mean = static_cast<std::int16_t>((pattern[target] + pattern[previousTarget]) / 2);
  for (int k = previousTarget - 1; k > target; --k) pattern[k] = mean;
}

// Copies each source one repeat width to the right, less its depth. The fall test compares with
// the source before, from the one before the first; the copies write PatternRow only, so the
// depth of the source before is carried along instead of read again.
template <GapFill kFill>
void RightwardPass(EngineRow& patternRow, EngineRow& depthRow, int repeat, int first, int last,
                   int previousTarget) {
  if (first > last) return;
  static_cast<void>(depthRow.Stretch(first - 1, last));
  static_cast<void>(patternRow.Stretch(first, last));
  const Cells depths(depthRow);
  const Cells pattern(patternRow);
  int previousDepth = depths[first - 1];
  for (int j = first; j <= last; ++j) {
    const int depth = depths[j];
    const int target = repeat + j - depth;
    RequireInRow(target);
    pattern[target] = pattern[j];
    if constexpr (kFill != GapFill::None) {
      if (depth < previousDepth) FillGapRightward<kFill>(pattern, previousTarget, target);
    }
    previousDepth = depth;
    previousTarget = target;
  }
}

// The same to the left; only the mean fills leftward.
template <GapFill kFill>
void LeftwardPass(EngineRow& patternRow, EngineRow& depthRow, int repeat, int first, int last,
                  int previousTarget) {
  if (first < last) return;
  static_cast<void>(depthRow.Stretch(last, first + 1));
  static_cast<void>(patternRow.Stretch(last, first));
  const Cells depths(depthRow);
  const Cells pattern(patternRow);
  int previousDepth = depths[first + 1];
  for (int j = first; j >= last; --j) {
    const int depth = depths[j];
    const int target = j - repeat + depth;
    RequireInRow(target);
    pattern[target] = pattern[j];
    if constexpr (kFill != GapFill::None) {
      if (depth < previousDepth) FillGapLeftward(pattern, previousTarget, target);
    }
    previousDepth = depth;
    previousTarget = target;
  }
}

// One row's passes: its rows, the repeat width and the gap fill.
struct Pass {
  EngineRow& pattern;
  EngineRow& depth;
  const RowGeometry& geometry;
  int repeat = 0;
  GapFill fill = GapFill::None;
};

// The fill is chosen once per pass, so the loop of a simple algorithm carries no fall test.
void Rightward(const Pass& pass, int first, int last, int previousTarget) {
  switch (pass.fill) {
    case GapFill::None:
      RightwardPass<GapFill::None>(pass.pattern, pass.depth, pass.repeat, first, last,
                                   previousTarget);
      break;
    case GapFill::Mean:
      RightwardPass<GapFill::Mean>(pass.pattern, pass.depth, pass.repeat, first, last,
                                   previousTarget);
      break;
    case GapFill::Ramp:
      RightwardPass<GapFill::Ramp>(pass.pattern, pass.depth, pass.repeat, first, last,
                                   previousTarget);
      break;
  }
}

void Leftward(const Pass& pass, int first, int last, int previousTarget) {
  if (pass.fill == GapFill::None) {
    LeftwardPass<GapFill::None>(pass.pattern, pass.depth, pass.repeat, first, last, previousTarget);
  } else {
    LeftwardPass<GapFill::Mean>(pass.pattern, pass.depth, pass.repeat, first, last, previousTarget);
  }
}

// Output column x shows the pattern row's position x + shift, for x from `from` to `to`.
void OutputColumns(const Pass& pass, int from, int to, int shift, std::span<std::uint8_t> output) {
  const int low = std::min(from, to);
  const int high = std::max(from, to);
  if (low < 0 || high >= static_cast<int>(output.size())) {
    throw std::out_of_range("output column " + std::to_string(low < 0 ? low : high));
  }
  const std::span<const std::int16_t> source = pass.pattern.Stretch(low + shift, high + shift);
  std::transform(source.begin(), source.end(), output.begin() + low,
                 [](std::int16_t value) { return static_cast<std::uint8_t>(value); });
}

void LeftToRight(const Pass& pass, int width, std::span<std::uint8_t> output) {
  Rightward(pass, 0, width - 1, pass.repeat - 1);
  OutputColumns(pass, 0, width - 1, pass.geometry.halfRepeat, output);
}

void RightToLeft(const Pass& pass, int width, std::span<std::uint8_t> output) {
  Leftward(pass, width - 1, 0, width - pass.repeat);
  OutputColumns(pass, 0, width - 1, -pass.geometry.halfRepeat, output);
}

void Symmetric(const Pass& pass, int width, std::span<std::uint8_t> output) {
  const int half = pass.geometry.halfWidth;
  const int c = pass.depth[half] / 2;

  // With inverted depths a pass may begin outside the picture, where the depth row holds nothing
  // of this row: it then begins at the picture's edge, from the target of a flat neighbour there.
  int first = half + c;
  int previousTarget = half + pass.repeat - 1;
  if (first < 0) {
    first = 0;
    previousTarget = pass.repeat - 1;
  }
  Rightward(pass, first, width - 1, previousTarget);

  first = half - c;
  previousTarget = half - pass.repeat + 1;
  if (first > width - 1) {
    first = width - 1;
    previousTarget = width - pass.repeat;
  }
  Leftward(pass, first, 0, previousTarget);

  if (half <= width - 1) OutputColumns(pass, half, width - 1, pass.geometry.halfRepeat, output);
  if (half >= 1) OutputColumns(pass, half - 1, 0, -pass.geometry.halfRepeat, output);
}

}  // namespace

void ComputeRow(EngineRow& pattern, EngineRow& depth, const RowGeometry& geometry,
                std::span<std::uint8_t> output) {
  const Algorithm& algorithm = AlgorithmNamed(CurrentSettings.Algorithm);
  const int width = geometry.width;
  if (width < 1) return;
  const Pass pass{pattern, depth, geometry, CurrentSettings.RepeatScale, algorithm.fill};
  switch (algorithm.direction) {
    case Direction::LeftToRight:
      LeftToRight(pass, width, output);
      break;
    case Direction::RightToLeft:
      RightToLeft(pass, width, output);
      break;
    case Direction::Symmetric:
      Symmetric(pass, width, output);
      break;
  }
}

void ComputeHiddenRow() {
  ComputeRow(PatternRow, DepthRow, CurrentRow, RowBuffer);
}
