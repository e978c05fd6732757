/*
 * Turns depth rows and a pattern into rows of output bytes on several threads, and derives the
 * pattern, palette, mark colours and geometry from the options. Run reads a batch of depths on the
 * calling thread, starts the pool on it and meanwhile writes the batch made before, so two batches
 * take turns. Threads share the pattern, but each row has its own slices of the batch. A batch
 * must be finished before it is written, and its predecessor written before its storage is filled
 * again.
 */
#include "app/cli_hsr_run.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/cli_console.h"
#include "display/palette.h"
#include "engine/hide.h"
#include "platform/signals.h"
#include "shell/random.h"

namespace {

// Luma in thousandths, left undivided because it is just compared: full green gives 149685 and
// outranks full red's 76245.
int Luma(const RGBQUAD& entry) {
  return 299 * entry.rgbRed + 587 * entry.rgbGreen + 114 * entry.rgbBlue;
}

}  // namespace

// Black and white for the guide dots where the pattern leaves two entries unused (set in the
// palette for them), else the palette's darkest and lightest entries.
MarkColours IndexedMarks(Palette& palette, const HsrPattern& pattern) {
  MarkColours colours;
  colours.caption = kCaptionColour;
  std::array<bool, kPaletteEntries> used{};
  if (pattern.dots) {
    std::fill_n(used.begin(), pattern.dots->colours, true);
  } else {
    for (const std::uint32_t index : pattern.colours) used.at(index & 255) = true;
  }
  // The caption's entry counts as used, so the guide dots cannot repaint it.
  used.at(kCaptionColour) = true;
  std::vector<std::uint32_t> free;
  for (int k = kPaletteEntries - 1; k >= 0 && free.size() < 2; --k) {
    if (!used.at(static_cast<std::size_t>(k))) free.push_back(static_cast<std::uint32_t>(k));
  }
  // Both entries are needed: with a single free one the palette stays unchanged and the marks
  // borrow existing colours below.
  if (free.size() == 2) {
    colours.light = free[0];
    colours.dark = free[1];
    palette.at(colours.light) = RGBQUAD{255, 255, 255, 0};
    palette.at(colours.dark) = RGBQUAD{0, 0, 0, 0};
    return colours;
  }
  for (std::uint32_t k = 0; k < palette.size(); ++k) {
    if (Luma(palette[k]) < Luma(palette[colours.dark])) colours.dark = k;
    if (Luma(palette[k]) > Luma(palette[colours.light])) colours.light = k;
  }
  return colours;
}

// The palette of an indexed output: the pattern's own, or the one --palette chooses, as the
// palette keys would make it from the pattern's.
Palette OutputColours(const HideOptions& options, const HsrPattern& pattern) {
  // The chosen colouring works through these two shared palettes, so the input must be in place
  // before the call and the result is read back after it.
  FilePalette = pattern.palette;
  OutputPalette = Palette{};
  ColoursOf(options.palette)(ColouredPicture{pattern.paletteEntries});
  return OutputPalette;
}

MarkColours MarkColoursOf(const HideOptions& options, const HsrPattern& pattern, Palette& palette) {
  // True colour marks are RGB values, not indexes, so the palette is left alone.
  if (pattern.trueColour) return {true, 0, 0xFFFFFF, 0xFFFFFF};
  if (options.guideDots != GuideDots::None) return IndexedMarks(palette, pattern);
  return {false, 0, 0, kCaptionColour};
}

HsrPattern PatternOf(const HideOptions& options, const std::string& patternPath,
                     bool indexedOutput) {
  const auto repeat = static_cast<int>(std::lround(HsrPlanesOf(options).far));
  if (const std::optional<DotsChoice> dots = ParseDots(options.pattern)) {
    // A given seed is used as it stands; otherwise two draws are joined, one shifted up by 30
    // bits.
    const std::uint64_t seed = options.seed ? *options.seed
                                            : static_cast<std::uint64_t>(Random(1 << 30)) << 30 |
                                                  static_cast<std::uint64_t>(Random(1 << 30));
    return MakeDotsPattern(*dots, repeat, seed);
  }
  return LoadHsrPattern(patternPath, options.patternWidth.value_or(repeat), indexedOutput);
}

HsrGeometry GeometryOf(const HideOptions& options, int width) {
  HsrGeometry geometry;
  geometry.width = width;
  geometry.oversample = options.oversample;
  geometry.farSeparation = HsrPlanesOf(options).far;
  geometry.depthOfField = HsrDepthOfField(options.zScale);
  return geometry;
}

// hardware_concurrency may return 0 when the count is unknown, hence the lower clamp: 0 gives 1
// thread, 8 gives 8, 128 gives 64.
HsrRun::HsrRun(const HsrGeometry& geometry, bool trueColour)
    : trueColour_(trueColour),
      width_(static_cast<std::size_t>(geometry.width)),
      rowBytes_(width_ * (trueColour ? 3 : 1)),
      pool_(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 64U))) {
  for (int k = 0; k < pool_.Threads(); ++k) makers_.emplace_back(geometry);
  scratch_.resize(static_cast<std::size_t>(pool_.Threads()));
  for (Batch& batch : batches_) {
    batch.depths.resize(width_ * kBatchRows);
    batch.bytes.resize(rowBytes_ * kBatchRows);
  }
}

// With 40 rows and a strip of 20, the batches hold 16, 16 and 8 rows and start at output rows 20,
// 36 and 52.
void HsrRun::Run(DepthRows& depth, const HsrPattern& pattern, int strip,
                 const std::function<void(Batch&)>& write) {
  const int rows = depth.Height();
  Batch* pending = nullptr;
  std::function<void(int, int)> work;
  int made = 0;
  for (int k = 0; made < rows; k ^= 1) {
    // The pool is idle at the top of each pass, because the pass before ended with Wait.
    if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
    Batch& batch = batches_[static_cast<std::size_t>(k)];
    batch.first = strip + made;
    batch.count = std::min(kBatchRows, rows - made);
    for (int r = 0; r < batch.count; ++r) {
      depth.Next(std::span(batch.depths).subspan(static_cast<std::size_t>(r) * width_, width_));
    }
    made += batch.count;
    work = [this, &batch, &pattern, strip](int item, int thread) {
      MakeRow(batch, pattern, item, thread, strip);
    };
    pool_.Start(batch.count, work);
    try {
      if (pending != nullptr) write(*pending);
    } catch (...) {
      // The threads still make this batch's rows in memory the unwinding frees.
      pool_.Wait();
      throw;
    }
    pool_.Wait();
    pending = &batch;
  }
  // The loop writes a batch one pass late, so the last one is still owed here.
  if (pending != nullptr) write(*pending);
}

// Pattern rows count from below the strip: with strip 20, first 36 and item 3, the output row is
// 39 and the pattern row 19.
void HsrRun::MakeRow(Batch& batch, const HsrPattern& pattern, int item, int thread, int strip) {
  const auto at = static_cast<std::size_t>(item);
  const auto depth = std::span<const std::uint16_t>(batch.depths).subspan(at * width_, width_);
  const auto out = std::span(batch.bytes).subspan(at * rowBytes_, rowBytes_);
  auto& maker = makers_[static_cast<std::size_t>(thread)];
  const auto colours =
      pattern.Row(batch.first + item - strip, scratch_[static_cast<std::size_t>(thread)]);
  if (trueColour_) {
    maker.MakeRgb(depth, colours, out);
  } else {
    maker.MakeIndexed(depth, colours, out);
  }
}
