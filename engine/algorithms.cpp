#include <cmath>
#include <string_view>

#include "display/graphics.h"
#include "engine/rows.h"
#include "shell/settings.h"

namespace {

enum class GapFill { None, Mean, Ramp };

struct Pass {
  int repeat = 0;
  GapFill fill = GapFill::None;
};

// Positions strictly between the two sides of a gap get one value made from the sides.
void FillGapRightward(int previousTarget, int target, GapFill fill) {
  const int left = PatternRow[previousTarget];
  const int right = PatternRow[target];
  if (fill == GapFill::Mean) {
    const auto mean = static_cast<std::int16_t>((left + right) / 2);
    for (int k = previousTarget + 1; k < target; ++k) PatternRow[k] = mean;
    return;
  }
  const double span = target - previousTarget - 1;
  for (int k = previousTarget + 1; k < target; ++k) {
    const double f = (k - previousTarget - 1) / span;
    const double v = left + f * (right - left);
    PatternRow[k] = static_cast<std::int16_t>(std::nearbyint(v));
  }
}

void FillGapLeftward(int previousTarget, int target) {
  const auto mean =
      static_cast<std::int16_t>((PatternRow[target] + PatternRow[previousTarget]) / 2);
  for (int k = previousTarget - 1; k > target; --k) PatternRow[k] = mean;
}

// Copies each source one repeat width to the right, less its depth.
void RightwardPass(const Pass& pass, int first, int last, int previousTarget) {
  for (int j = first; j <= last; ++j) {
    const int depth = DepthRow[j];
    const int target = pass.repeat + j - depth;
    PatternRow[target] = PatternRow[j];
    if (pass.fill != GapFill::None && depth < DepthRow[j - 1]) {
      FillGapRightward(previousTarget, target, pass.fill);
    }
    previousTarget = target;
  }
}

// Copies each source one repeat width to the left, less its depth.
void LeftwardPass(const Pass& pass, int first, int last, int previousTarget) {
  for (int j = first; j >= last; --j) {
    const int depth = DepthRow[j];
    const int target = j - pass.repeat + depth;
    PatternRow[target] = PatternRow[j];
    if (pass.fill != GapFill::None && depth < DepthRow[j + 1]) {
      FillGapLeftward(previousTarget, target);
    }
    previousTarget = target;
  }
}

GapFill FillOf(std::string_view algorithm) {
  if (algorithm == "LTR-EC" || algorithm == "RTL-EC" || algorithm == "SYMM-EC") {
    return GapFill::Mean;
  }
  if (algorithm == "LTR-ECX") return GapFill::Ramp;
  return GapFill::None;
}

// Output column x shows PatternRow[x + shift]; columns left of drawWidth are drawn as they are
// stored (the others lie beyond the screen's edge, where drawing would change nothing).
void OutputColumns(int from, int to, int step, int shift, int drawWidth) {
  const int row = CurrentRow.row;
  for (int x = from; x != to + step; x += step) {
    const auto value = static_cast<std::uint8_t>(PatternRow[x + shift]);
    RowBuffer.at(static_cast<std::size_t>(x)) = value;
    if (x < drawWidth) WritePixel(x, row, value);
  }
}

void LeftToRight(const Pass& pass, int width, int drawWidth) {
  RightwardPass(pass, 0, width - 1, pass.repeat - 1);
  OutputColumns(0, width - 1, 1, CurrentRow.halfRepeat, drawWidth);
}

void RightToLeft(const Pass& pass, int width, int drawWidth) {
  LeftwardPass(pass, width - 1, 0, width - pass.repeat);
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
  RightwardPass(pass, first, width - 1, previousTarget);

  first = half - c;
  previousTarget = half - pass.repeat + 1;
  if (first > width - 1) {
    first = width - 1;
    previousTarget = width - pass.repeat;
  }
  LeftwardPass(pass, first, 0, previousTarget);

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
