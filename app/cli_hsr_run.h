#pragma once
// The rows of a hidden-surface picture made on every core a batch at a time, each batch handed
// on in order while the next is being made; and the colours a picture of these options takes.
// One run serves any number of pictures of one width (the frames of an animation).
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_hsr_depth.h"
#include "app/cli_hsr_marks.h"
#include "app/cli_hsr_pattern.h"
#include "bitmap/bmp.h"
#include "engine/hsr.h"
#include "engine/row_pool.h"

inline constexpr int kBatchRows = 16;

// Rows in flight: their depths, made on the pool's threads into their output bytes.
struct Batch {
  int first = 0;  // output row of the first, strip included
  int count = 0;
  std::vector<std::uint16_t> depths;
  std::vector<std::uint8_t> bytes;
};

class HsrRun {
 public:
  HsrRun(const HsrGeometry& geometry, bool trueColour);
  // Every row of the picture of `depth` in `pattern`, after `strip` rows above it, to `write` in
  // order. A failure of `write` waits for the rows being made before it goes on.
  void Run(DepthRows& depth, const HsrPattern& pattern, int strip,
           const std::function<void(Batch&)>& write);

 private:
  void MakeRow(Batch& batch, const HsrPattern& pattern, int item, int thread, int strip);

  bool trueColour_;
  std::size_t width_;
  std::size_t rowBytes_;
  RowPool pool_;
  std::vector<HsrRowMaker> makers_;
  std::vector<std::vector<std::uint32_t>> scratch_;
  std::array<Batch, 2> batches_;
};

// The palette of an indexed output: the pattern's own, or the one --palette chooses, as the
// palette keys would make it from the pattern's.
Palette OutputColours(const HideOptions& options, const HsrPattern& pattern);
// The colours of the marks: black and white for the guide dots where the pattern leaves two
// entries unused (set in the palette for them), else the palette's darkest and lightest.
MarkColours IndexedMarks(Palette& palette, const HsrPattern& pattern);
// The marks' colours of a picture: true colour, or indexed into `palette` (which the guide dots
// may take two free entries of).
MarkColours MarkColoursOf(const HideOptions& options, const HsrPattern& pattern, Palette& palette);
// The pattern of these options: random dots, or the file scaled to the far separation.
HsrPattern PatternOf(const HideOptions& options, const std::string& patternPath,
                     bool indexedOutput);
// The viewing geometry of a picture of this width.
HsrGeometry GeometryOf(const HideOptions& options, int width);
