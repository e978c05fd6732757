#pragma once
// The engine's two working rows and the row computation.
#include <array>
#include <cstdint>
#include <span>

#include "bitmap/row_reader.h"

// Positions every algorithm can reach for inputs up to kMaxWidth wide and repeat scales up to
// kMaxWidth: -RS - 510 .. W - 1 + RS + 510 for the pattern row, -1 .. W for the depth row.
inline constexpr int kMaxDepth = 510;
inline constexpr int kRowLow = -(kMaxWidth + kMaxDepth + 1);
inline constexpr int kRowHigh = 2 * kMaxWidth + kMaxDepth + 1;

// A row indexed by signed position; an index outside the row is a fault and is checked.
class EngineRow {
 public:
  std::int16_t& operator[](int position) { return cells_.at(position - kRowLow); }
  std::int16_t operator[](int position) const { return cells_.at(position - kRowLow); }

  // Positions first .. last as one stretch, checked once, for loops over every one of them.
  std::span<std::int16_t> Stretch(int first, int last) {
    if (first > last) return {};
    static_cast<void>(cells_.at(first - kRowLow));  // throws when the stretch leaves the row
    static_cast<void>(cells_.at(last - kRowLow));
    return {cells_.data() + (first - kRowLow), static_cast<std::size_t>(last - first + 1)};
  }

 private:
  std::array<std::int16_t, kRowHigh - kRowLow + 1> cells_{};
};

extern EngineRow PatternRow;
extern EngineRow DepthRow;

// The values of the run that the row operations read.
struct RowGeometry {
  int width = 0;       // W, the input's biWidth
  int halfWidth = 0;   // W div 2
  int halfRepeat = 0;  // RepeatScale div 2
  int row = 0;         // screen line of the row being made
};
extern RowGeometry CurrentRow;

// The depth of every palette index under the current Z-scale and view style, made again only
// when they change.
struct DepthTable {
  std::array<std::int16_t, 256> depthOf{};
  double scale = -1.0;  // no table made yet
  bool inverted = false;
  bool depthIsIndex = false;  // a Z-scale of 1, not inverted: the usual case
};
extern DepthTable Depths;

// The row operations on the program's records: RowBuffer, PatternRow, DepthRow, CurrentRow. The
// hide draws each row as it hands it on.
void MakePatternRow();
void MakeDepthRow();
void ComputeHiddenRow();

// The same on rows of the caller's, for rows made side by side: the depth table is made beforehand
// (PrepareDepthTable) and only read.
void MakePatternRowFrom(std::span<const std::uint8_t> source, EngineRow& pattern, int width);
void PrepareDepthTable();
void MakeDepthRowFrom(std::span<const std::uint8_t> source, EngineRow& depth, int width);
void ComputeRow(EngineRow& pattern, EngineRow& depth, const RowGeometry& geometry,
                std::span<std::uint8_t> output);
