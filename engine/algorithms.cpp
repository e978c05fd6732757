#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "display/graphics.h"
#include "engine/rows.h"
#include "shell/settings.h"

namespace {

enum class GapFill { None, Mean, Ramp };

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
void RightwardPass(int repeat, int first, int last, int previousTarget) {
  if (first > last) return;
  static_cast<void>(DepthRow.Stretch(first - 1, last));
  static_cast<void>(PatternRow.Stretch(first, last));
  const Cells depths(DepthRow);
  const Cells pattern(PatternRow);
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
void LeftwardPass(int repeat, int first, int last, int previousTarget) {
  if (first < last) return;
  static_cast<void>(DepthRow.Stretch(last, first + 1));
  static_cast<void>(PatternRow.Stretch(last, first));
  const Cells depths(DepthRow);
  const Cells pattern(PatternRow);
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

struct Pass {
  int repeat = 0;
  GapFill fill = GapFill::None;
};

// The fill is chosen once per pass, so the loop of a simple algorithm carries no fall test.
void Rightward(const Pass& pass, int first, int last, int previousTarget) {
  switch (pass.fill) {
    case GapFill::None:
      RightwardPass<GapFill::None>(pass.repeat, first, last, previousTarget);
      break;
    case GapFill::Mean:
      RightwardPass<GapFill::Mean>(pass.repeat, first, last, previousTarget);
      break;
    case GapFill::Ramp:
      RightwardPass<GapFill::Ramp>(pass.repeat, first, last, previousTarget);
      break;
  }
}

void Leftward(const Pass& pass, int first, int last, int previousTarget) {
  if (pass.fill == GapFill::None) {
    LeftwardPass<GapFill::None>(pass.repeat, first, last, previousTarget);
  } else {
    LeftwardPass<GapFill::Mean>(pass.repeat, first, last, previousTarget);
  }
}

GapFill FillOf(std::string_view algorithm) {
  if (algorithm == "LTR-EC" || algorithm == "RTL-EC" || algorithm == "SYMM-EC") {
    return GapFill::Mean;
  }
  if (algorithm == "LTR-ECX") return GapFill::Ramp;
  return GapFill::None;
}

// Output column x shows PatternRow[x + shift], for x from `from` to `to` in the direction of step;
// columns left of drawWidth are drawn in that order once the row is stored (the others lie beyond
// the screen's edge, where drawing would change nothing).
void OutputColumns(int from, int to, int step, int shift, int drawWidth) {
  const int low = std::min(from, to);
  const int high = std::max(from, to);
  if (low < 0 || high >= static_cast<int>(RowBuffer.size())) {
    throw std::out_of_range("output column " + std::to_string(low < 0 ? low : high));
  }
  const std::span<const std::int16_t> source = PatternRow.Stretch(low + shift, high + shift);
  std::transform(source.begin(), source.end(), RowBuffer.begin() + low,
                 [](std::int16_t value) { return static_cast<std::uint8_t>(value); });

  // The drawn columns, in the order of the output loop.
  const int row = CurrentRow.row;
  const auto draw = [row](int x) { WritePixel(x, row, RowBuffer[static_cast<std::size_t>(x)]); };
  if (step > 0) {
    for (int x = from; x <= std::min(to, drawWidth - 1); ++x) draw(x);
  } else {
    for (int x = std::min(from, drawWidth - 1); x >= to; --x) draw(x);
  }
}

void LeftToRight(const Pass& pass, int width, int drawWidth) {
  Rightward(pass, 0, width - 1, pass.repeat - 1);
  OutputColumns(0, width - 1, 1, CurrentRow.halfRepeat, drawWidth);
}

void RightToLeft(const Pass& pass, int width, int drawWidth) {
  Leftward(pass, width - 1, 0, width - pass.repeat);
  OutputColumns(0, width - 1, 1, -CurrentRow.halfRepeat, drawWidth);
}

void Symmetric(const Pass& pass, int width, int drawWidth) {
  const int half = CurrentRow.halfWidth;
  const int c = DepthRow[half] / 2;

  // With inverted depths a pass may begin outside the picture, where DepthRow holds nothing of
  // this row: it then begins at the picture's edge, from the target of a flat neighbour there.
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

  if (half <= width - 1) OutputColumns(half, width - 1, 1, CurrentRow.halfRepeat, drawWidth);
  if (half >= 1) OutputColumns(half - 1, 0, -1, -CurrentRow.halfRepeat, drawWidth);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void ComputeHiddenRow() {
  const std::string_view algorithm = CurrentSettings.Algorithm;
  const int width = CurrentRow.width;
  if (width < 1) return;
  const Pass pass{CurrentSettings.RepeatScale, FillOf(algorithm)};
  int drawWidth = 0;  // none in DiskVid, nor without a screen or below its edge
  if (!(CurrentSettings.ScreenMode == "DiskVid") && GraphicsScreenOpen() && CurrentRow.row >= 0 &&
      CurrentRow.row <= ScreenMaxY()) {
    drawWidth = ScreenMaxX() + 1;
  }

  if (StartsWith(algorithm, "SYMM")) {
    Symmetric(pass, width, drawWidth);
  } else if (StartsWith(algorithm, "RTL")) {
    RightToLeft(pass, width, drawWidth);
  } else {
    // "LTR" and its variants; an unknown name (the dialogs never give one) takes the default.
    LeftToRight(pass, width, drawWidth);
  }
}
