#include "engine/rows.h"

#include <algorithm>
#include <cmath>

#include "shell/settings.h"

EngineRow PatternRow;
EngineRow DepthRow;
RowGeometry CurrentRow;

namespace {

// PatternRow[j] := RowBuffer[(q + Pw) mod RS], q = (j * Pw) div RS truncated toward zero, folded
// into 0 .. RS - 1 whatever the sign.
void ResampleByDivision(int first, int last, int repeat, std::int32_t patternWidth) {
  for (int j = first; j <= last; ++j) {
    const std::int32_t q = j * patternWidth / repeat;
    int k = (q + patternWidth) % repeat;
    if (k < 0) k += repeat;
    PatternRow[j] = RowBuffer.at(static_cast<std::size_t>(k));
  }
}

// The same values without a division per position: for m = 0, 1, ... the quotient
// f = (m * Pw) div RS grows by Pw div RS, plus one when the remainder passes RS. Position m takes
// (Pw + f) mod RS and position -m, whose quotient truncates to -f, (Pw - f) mod RS.
void ResampleStepwise(std::span<std::int16_t> cells, int repeat, std::int32_t patternWidth) {
  const int last = static_cast<int>(cells.size()) - 1 - repeat;
  const int step = patternWidth / repeat % repeat;
  const int stepRemainder = patternWidth % repeat;
  int remainder = 0;
  int right = patternWidth % repeat;
  int left = right;
  for (int m = 0; m <= std::max(repeat, last); ++m) {
    if (m <= last) cells[repeat + m] = RowBuffer[static_cast<std::size_t>(right)];
    if (m >= 1 && m <= repeat) cells[repeat - m] = RowBuffer[static_cast<std::size_t>(left)];
    int advance = step;
    remainder += stepRemainder;
    if (remainder >= repeat) {
      remainder -= repeat;
      ++advance;
    }
    right += advance;
    if (right >= repeat) right -= repeat;
    left -= advance;
    if (left < 0) left += repeat;
  }
}

}  // namespace

void MakePatternRow() {
  const int repeat = CurrentSettings.RepeatScale;
  const std::int32_t patternWidth = CurrentSettings.PatternWidth;
  const int width = CurrentRow.width;
  // The hide operation refuses such a run before it begins.
  if (repeat < 1 || repeat > kMaxWidth || width < 0) return;
  const int last = width - 1 + repeat;
  if (patternWidth < 0) {
    ResampleByDivision(-repeat, last, repeat, patternWidth);
    return;
  }
  // Every pixel index below lies in 0 .. RS - 1, inside RowBuffer.
  const std::span<std::int16_t> cells = PatternRow.Stretch(-repeat, last);
  if (patternWidth == repeat) {
    // The usual case: the pattern row itself, repeated, its pixel 0 at position -RS.
    int k = 0;
    for (std::int16_t& cell : cells) {
      cell = RowBuffer[static_cast<std::size_t>(k)];
      if (++k == repeat) k = 0;
    }
    return;
  }
  ResampleStepwise(cells, repeat, patternWidth);
}

void MakeDepthRow() {
  // A scale beyond 0 .. 2 (the dialog never gives one) would push the copies out of the rows.
  double scale = CurrentSettings.ZScale;
  if (!(scale >= 0.0)) scale = 0.0;
  if (scale > 2.0) scale = 2.0;
  const bool invert = CurrentSettings.ViewStyle == "INVERT";

  // One product and rounding per palette index, made again only when the settings change;
  // nearbyint rounds halves to even.
  static std::array<std::int16_t, 256> depthOf{};
  static double tableScale = -1.0;
  static bool tableInverted = false;
  if (scale != tableScale || invert != tableInverted) {
    for (int index = 0; index < 256; ++index) {
      const auto depth = static_cast<std::int16_t>(std::nearbyint(index * scale));
      depthOf[static_cast<std::size_t>(index)] = invert ? static_cast<std::int16_t>(-depth) : depth;
    }
    tableScale = scale;
    tableInverted = invert;
  }

  const int width = CurrentRow.width;
  const std::span<std::int16_t> depths = DepthRow.Stretch(0, width - 1);
  for (std::size_t j = 0; j < depths.size(); ++j) depths[j] = depthOf[RowBuffer.at(j)];
  // The neighbours of the picture's edges, which the fall test of a pass's first step compares
  // with, lie flat like the starting targets of the passes.
  DepthRow[-1] = 0;
  DepthRow[width] = 0;
}
