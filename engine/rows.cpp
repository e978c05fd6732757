#include "engine/rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "shell/settings.h"

EngineRow PatternRow;
EngineRow DepthRow;
RowGeometry CurrentRow;
DepthTable Depths;

namespace {

// PatternRow[j] := RowBuffer[(q + Pw) mod RS], q = (j * Pw) div RS truncated toward zero, folded
// into 0 .. RS - 1 whatever the sign.
void ResampleByDivision(std::span<const std::uint8_t> source, EngineRow& pattern, int first,
                        int last, int repeat, std::int32_t patternWidth) {
  for (int j = first; j <= last; ++j) {
    const std::int32_t q = j * patternWidth / repeat;
    int k = (q + patternWidth) % repeat;
    if (k < 0) k += repeat;
    pattern[j] = source[static_cast<std::size_t>(k)];
  }
}

// The same values without a division per position: for m = 0, 1, ... the quotient
// f = (m * Pw) div RS grows by Pw div RS, plus one when the remainder passes RS. Position m takes
// (Pw + f) mod RS and position -m, whose quotient truncates to -f, (Pw - f) mod RS.
void ResampleStepwise(std::span<const std::uint8_t> source, std::span<std::int16_t> cells,
                      int repeat, std::int32_t patternWidth) {
  const int last = static_cast<int>(cells.size()) - 1 - repeat;
  const int step = patternWidth / repeat % repeat;
  const int stepRemainder = patternWidth % repeat;
  int remainder = 0;
  int right = patternWidth % repeat;
  int left = right;
  for (int m = 0; m <= std::max(repeat, last); ++m) {
    if (m <= last) cells[repeat + m] = source[static_cast<std::size_t>(right)];
    if (m >= 1 && m <= repeat) cells[repeat - m] = source[static_cast<std::size_t>(left)];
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
  MakePatternRowFrom(RowBuffer, PatternRow, CurrentRow.width);
}

void MakePatternRowFrom(std::span<const std::uint8_t> source, EngineRow& pattern, int width) {
  const int repeat = CurrentSettings.RepeatScale;
  const std::int32_t patternWidth = CurrentSettings.PatternWidth;
  // The hide operation refuses such a run before it begins.
  if (repeat < 1 || repeat > kMaxWidth || width < 0) return;
  if (source.size() < static_cast<std::size_t>(repeat)) {
    throw std::out_of_range("pattern source shorter than the repeat");
  }
  const int last = width - 1 + repeat;
  if (patternWidth < 0) {
    ResampleByDivision(source, pattern, -repeat, last, repeat, patternWidth);
    return;
  }
  // Every pixel index below lies in 0 .. RS - 1, inside the source.
  const std::span<std::int16_t> cells = pattern.Stretch(-repeat, last);
  if (patternWidth == repeat) {
    // The usual case: the pattern row itself, repeated, its pixel 0 at position -RS. The first
    // repeat is taken from RowBuffer, then what is made so far is copied on after itself: every
    // copy starts at a multiple of RS, so it lines up with the pattern.
    const std::size_t period = std::min(static_cast<std::size_t>(repeat), cells.size());
    std::copy_n(source.begin(), period, cells.begin());
    for (std::size_t made = period; made < cells.size();) {
      const std::size_t count = std::min(made, cells.size() - made);
      std::copy_n(cells.begin(), count, cells.begin() + static_cast<std::ptrdiff_t>(made));
      made += count;
    }
    return;
  }
  ResampleStepwise(source, cells, repeat, patternWidth);
}

void MakeDepthRow() {
  PrepareDepthTable();
  MakeDepthRowFrom(RowBuffer, DepthRow, CurrentRow.width);
}

void PrepareDepthTable() {
  // A scale beyond 0 .. 2 (the dialog never gives one) would push the copies out of the rows.
  double scale = CurrentSettings.ZScale;
  if (!(scale >= 0.0)) scale = 0.0;
  if (scale > 2.0) scale = 2.0;
  const bool invert = CurrentSettings.ViewStyle == "INVERT";

  // One product and rounding per palette index; nearbyint rounds halves to even.
  if (scale != Depths.scale || invert != Depths.inverted) {
    Depths.depthIsIndex = true;
    for (int index = 0; index < 256; ++index) {
      const auto depth = static_cast<std::int16_t>(std::nearbyint(index * scale));
      std::int16_t& entry = Depths.depthOf[static_cast<std::size_t>(index)];
      entry = invert ? static_cast<std::int16_t>(-depth) : depth;
      Depths.depthIsIndex = Depths.depthIsIndex && entry == index;
    }
    Depths.scale = scale;
    Depths.inverted = invert;
  }
}

void MakeDepthRowFrom(std::span<const std::uint8_t> source, EngineRow& depthRow, int width) {
  const std::span<std::int16_t> depths = depthRow.Stretch(0, width - 1);
  if (depths.size() > source.size()) throw std::out_of_range("depth row wider than its source");
  const auto indices = source.begin();
  const auto count = static_cast<std::ptrdiff_t>(depths.size());
  if (Depths.depthIsIndex) {
    std::copy_n(indices, count, depths.begin());  // widened whole, many pixels at a time
  } else {
    std::transform(indices, indices + count, depths.begin(),
                   [](std::uint8_t index) { return Depths.depthOf[index]; });
  }
  // The neighbours of the picture's edges, which the fall test of a pass's first step compares
  // with, lie flat like the starting targets of the passes.
  depthRow[-1] = 0;
  depthRow[width] = 0;
}
