#pragma once
// Rows made on every core: the threads of a pool read the input's rows where they lie in the file
// and make them, while the calling thread reads the pattern's rows in turn and hands the rows made
// on, in order. What the threads work with is kept from one run to the next.
#include <cstdint>
#include <functional>
#include <span>

#include "bitmap/bmp.h"
#include "bitmap/row_source.h"
#include "engine/rows.h"

// A row on its way to the screen and the file, whether it is made on the calling thread or side by
// side.
struct RowOut {
  int row = 0;
  std::span<const std::uint8_t> bytes;  // once finished: the row's pixels, then what padding takes
  std::function<void()> finish;   // makes the row, or throws what went wrong while it was made
  std::function<void()> restore;  // makes RowBuffer what the row made one at a time leaves there
};

// Hands a row on; false once the run stops after it.
using RowDelivery = std::function<bool(const RowOut&)>;

// Where the rows are read from, and the pictures' headers.
struct RowSources {
  RowSource& input;
  const BmpHeaders& inputHeaders;
  RowSource& pattern;  // at its next row
  const BmpHeaders& patternHeaders;
};

// Whether these rows can be made side by side: threads are allowed, the rows are independent of
// each other, and the input's rows can be read in any order (where they lie in a regular file).
bool CanMakeRowsSideBySide(const RowSources& files);

// Bottom row first, until the top row or until `deliver` stops the run; each row is handed to
// `deliver` in order on this thread. RowBuffer is as it would be, made one at a time, wherever a
// row's restore is called and when the run ends. A failed read ends the run after the rows read
// before it, as it would one row at a time. geometry: the run's, its row set for each row made.
void MakeRowsSideBySide(const RowSources& files, RowGeometry geometry, const RowDelivery& deliver);
