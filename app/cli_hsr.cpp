// vorlax hide with the hidden-surface algorithm: the depth picture's rows read in turn, made on
// every core a batch at a time while the batch before is written, so that memory holds a few
// rows whatever the height.
#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_hsr_depth.h"
#include "app/cli_hsr_marks.h"
#include "app/cli_hsr_output.h"
#include "app/cli_hsr_pattern.h"
#include "app/cli_progress.h"
#include "app/cli_streams.h"
#include "bitmap/picture_limits.h"
#include "bitmap/picture_writer.h"
#include "display/palette.h"
#include "engine/hide.h"
#include "engine/hsr.h"
#include "engine/row_pool.h"
#include "platform/signals.h"
#include "shell/random.h"
#include "shell/refusal.h"

namespace {

constexpr int kBatchRows = 16;

int Luma(const RGBQUAD& entry) {
  return 299 * entry.rgbRed + 587 * entry.rgbGreen + 114 * entry.rgbBlue;
}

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
  used.at(kCaptionColour) = true;
  std::vector<std::uint32_t> free;
  for (int k = kPaletteEntries - 1; k >= 0 && free.size() < 2; --k) {
    if (!used.at(static_cast<std::size_t>(k))) free.push_back(static_cast<std::uint32_t>(k));
  }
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
  FilePalette = pattern.palette;
  OutputPalette = Palette{};
  ColoursOf(options.palette)(ColouredPicture{pattern.paletteEntries});
  return OutputPalette;
}

void RequireBmpSize(const std::string& output, int width, int height) {
  const std::int64_t bytes = PaddedRowBytes(width) * height + kStandardRowsOffset;
  if (bytes > INT32_MAX) {
    RefuseOperation(TooLargeWords(output, width, height,
                                  (INT32_MAX - kStandardRowsOffset) / PaddedRowBytes(width)) +
                    " of a BMP, which holds at most 2 GiB (write a .png)");
  }
}

// Rows in flight: their depths, made on the pool's threads into their output bytes.
struct Batch {
  int first = 0;  // output row of the first, strip included
  int count = 0;
  std::vector<std::uint16_t> depths;
  std::vector<std::uint8_t> bytes;
};

class HsrRun {
 public:
  HsrRun(DepthRows& depth, const HsrPattern& pattern, const HsrGeometry& geometry, bool trueColour)
      : depth_(depth),
        pattern_(pattern),
        trueColour_(trueColour),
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

  // Every row of the picture, after `strip` rows above it, to `write` in order.
  void Run(int strip, const std::function<void(Batch&)>& write) {
    const int rows = depth_.Height();
    Batch* pending = nullptr;
    std::function<void(int, int)> work;
    int made = 0;
    for (int k = 0; made < rows; k ^= 1) {
      if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
      Batch& batch = batches_[static_cast<std::size_t>(k)];
      batch.first = strip + made;
      batch.count = std::min(kBatchRows, rows - made);
      for (int r = 0; r < batch.count; ++r) {
        depth_.Next(std::span(batch.depths).subspan(static_cast<std::size_t>(r) * width_, width_));
      }
      made += batch.count;
      work = [this, &batch, strip](int item, int thread) { MakeRow(batch, item, thread, strip); };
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
    if (pending != nullptr) write(*pending);
  }

 private:
  void MakeRow(Batch& batch, int item, int thread, int strip) {
    const auto at = static_cast<std::size_t>(item);
    const auto depth = std::span<const std::uint16_t>(batch.depths).subspan(at * width_, width_);
    const auto out = std::span(batch.bytes).subspan(at * rowBytes_, rowBytes_);
    auto& maker = makers_[static_cast<std::size_t>(thread)];
    const auto colours =
        pattern_.Row(batch.first + item - strip, scratch_[static_cast<std::size_t>(thread)]);
    if (trueColour_) {
      maker.MakeRgb(depth, colours, out);
    } else {
      maker.MakeIndexed(depth, colours, out);
    }
  }

  DepthRows& depth_;
  const HsrPattern& pattern_;
  bool trueColour_;
  std::size_t width_;
  std::size_t rowBytes_;
  RowPool pool_;
  std::vector<HsrRowMaker> makers_;
  std::vector<std::vector<std::uint32_t>> scratch_;
  std::array<Batch, 2> batches_;
};

}  // namespace

HsrPlanes HsrPlanesOf(const HideOptions& options) {
  HsrPlanes planes;
  planes.far = options.repeat ? *options.repeat : options.eyeSeparationInches * options.dpi / 2;
  const double mu = HsrDepthOfField(options.zScale);
  planes.near = planes.far * 2 * (1 - mu) / (2 - mu);
  return planes;
}

double HsrDepthOfField(double zScale) {
  return zScale / 3.0;
}

void RunHsrHide(const HideOptions& options) {
  const PictureKind kind = OutputKind(options.output, options.format);
  const std::optional<DotsChoice> dots = ParseDots(options.pattern);
  RequireOneStandardInput(options.depth, dots ? "" : options.pattern);
  const InputFile depthFile(options.depth);
  const InputFile patternFile(dots ? "" : options.pattern);
  RequireReadableFile(depthFile.Path());
  if (!dots) RequireReadableFile(patternFile.Path());
  const bool mapped = options.palette.source == PaletteChoice::Source::Map;
  if (mapped) RequireReadableFile(options.palette.mapFile);
  RequireOutputPlace(options.output);
  RequireOtherThan(options.output, options.depth, "depth picture");
  if (!dots) RequireOtherThan(options.output, options.pattern, "pattern");
  if (mapped) RequireOtherThan(options.output, options.palette.mapFile, "colour map");

  CommandConsole console;  // terminating signals stop the run between batches
  TemporaryFile made(TemporaryBaseFor(options.output));
  ProgressBar progress(options.output, !options.quiet);

  RunInProgram(console, [&] {
    StartAsFreshProgram();
    if (options.seed) {
      SeedRandom(*options.seed);
    } else {
      SeedRandomFromTimeOfDay();
    }
    const HsrPlanes planes = HsrPlanesOf(options);
    const auto repeat = static_cast<int>(std::lround(planes.far));
    const bool indexedOutput = kind == PictureKind::Bmp || options.paletteGiven;
    if (!dots) progress.Phase("reading " + ShownInputName(options.pattern));
    const HsrPattern pattern =
        dots ? MakeDotsPattern(*dots, repeat,
                               options.seed ? *options.seed
                                            : static_cast<std::uint64_t>(Random(1 << 30)) << 30 |
                                                  static_cast<std::uint64_t>(Random(1 << 30)))
             : LoadHsrPattern(patternFile.Path(), options.patternWidth.value_or(repeat),
                              indexedOutput);
    DepthRows depth(OpenDepthSource(depthFile.Path()), options.size, options.invert);

    HsrGeometry geometry;
    geometry.width = depth.Width();
    geometry.oversample = options.oversample;
    geometry.farSeparation = planes.far;
    geometry.depthOfField = HsrDepthOfField(options.zScale);

    const bool trueColour = pattern.trueColour;
    Palette palette = trueColour ? Palette{} : OutputColours(options, pattern);
    const bool marked = options.guideDots != GuideDots::None;
    MarkColours colours{false, 0, 0, kCaptionColour};
    if (trueColour) {
      colours = {true, 0, 0xFFFFFF, 0xFFFFFF};
    } else if (marked) {
      colours = IndexedMarks(palette, pattern);
    }
    const int captionScale = options.noCaption ? 0 : HsrCaptionScale(options.mode, depth.Height());
    const HsrMarks marks(options.guideDots, depth.Width(), depth.Height(), planes.far, captionScale,
                         colours);
    const int height = depth.Height() + marks.StripRows();
    if (kind == PictureKind::Bmp) RequireBmpSize(options.output, depth.Width(), height);

    HsrOutput output(made.Path(), options.output,
                     {kind, depth.Width(), height, trueColour, &palette});
    const std::size_t rowBytes = static_cast<std::size_t>(depth.Width()) * (trueColour ? 3 : 1);
    std::vector<std::uint8_t> strip(rowBytes);
    for (int y = 0; y < marks.StripRows(); ++y) {
      marks.Mark(y, strip);
      output.WriteRow(strip);
    }
    HsrRun run(depth, pattern, geometry, trueColour);
    run.Run(marks.StripRows(), [&](Batch& batch) {
      for (int r = 0; r < batch.count; ++r) {
        const auto row =
            std::span(batch.bytes).subspan(static_cast<std::size_t>(r) * rowBytes, rowBytes);
        marks.Mark(batch.first + r, row);
        output.WriteRow(row);
      }
      progress.Update(batch.first + batch.count, height);
    });
    output.Finish();
    Deliver(made, options.output);
  });
}
