// vorlax hide with the hidden-surface algorithm: the depth picture's rows read in turn, made on
// every core a batch at a time while the batch before is written, so that memory holds a few
// rows whatever the height.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_hsr_depth.h"
#include "app/cli_hsr_marks.h"
#include "app/cli_hsr_output.h"
#include "app/cli_hsr_pattern.h"
#include "app/cli_hsr_run.h"
#include "app/cli_model.h"
#include "app/cli_progress.h"
#include "app/cli_streams.h"
#include "bitmap/picture_limits.h"
#include "bitmap/picture_writer.h"
#include "display/palette.h"
#include "engine/hide.h"
#include "engine/hsr.h"
#include "generators/model_file.h"
#include "platform/signals.h"
#include "shell/random.h"
#include "shell/refusal.h"

namespace {

void RequireBmpSize(const std::string& output, int width, int height) {
  const std::int64_t bytes = PaddedRowBytes(width) * height + kStandardRowsOffset;
  // The refusal names the greatest height that fits at this width: the bytes left after the
  // headers, divided by the padded row and rounded down.
  if (bytes > INT32_MAX) {
    RefuseOperation(TooLargeWords(output, width, height,
                                  (INT32_MAX - kStandardRowsOffset) / PaddedRowBytes(width)) +
                    " of a BMP, which holds at most 2 GiB (write a .png)");
  }
}

}  // namespace

// The far separation is the repeat where one is given, which leaves eye separation and dpi unused
// here; otherwise it is half the eye separation in pixels. The near one follows from the depth of
// field: 2.5 inches at 72 dpi give far 90, and a zScale of 1 (mu 1/3) gives near 90 * 2 * (2/3) /
// (5/3) = 72. A zScale of 0 makes both planes equal.
HsrPlanes HsrPlanesOf(const HideOptions& options) {
  HsrPlanes planes;
  planes.far = options.repeat ? *options.repeat : options.eyeSeparationInches * options.dpi / 2;
  const double mu = HsrDepthOfField(options.zScale);
  planes.near = planes.far * 2 * (1 - mu) / (2 - mu);
  return planes;
}

// HsrPlanesOf needs a result below 1, so a zScale below 3, for a near separation above zero.
double HsrDepthOfField(double zScale) {
  return zScale / 3.0;
}

void RunHsrHide(const HideOptions& options) {
  const PictureKind kind = OutputKind(options.output, options.format);
  // Where the pattern option asks for dots there is no pattern file, so the checks for reading and
  // replacing one are skipped.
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
  // Made outside the work, so that its destructor removes the unfinished file when RunInProgram
  // throws.
  TemporaryFile made(TemporaryBaseFor(options.output));
  ProgressBar progress(options.output, !options.quiet);

  RunInProgram(console, [&] {
    StartAsFreshProgram();
    // Seeded before the pattern and the colours are made, so that what they draw at random follows
    // the seed.
    SeedAsAsked(options.seed);
    const HsrPlanes planes = HsrPlanesOf(options);
    // A BMP is asked for as indexes whatever the pattern; a PNG only when a palette was given.
    const bool indexedOutput = kind == PictureKind::Bmp || options.paletteGiven;
    if (!dots) progress.Phase("reading " + ShownInputName(options.pattern));
    const HsrPattern pattern = PatternOf(options, patternFile.Path(), indexedOutput);
    // A model is drawn at the output's size, as vorlax depth draws it.
    std::optional<DrawnModel> model;
    if (IsModelFile(depthFile.Path(), options.depth)) {
      model = DrawModel(depthFile.Path(), options.depth, options.model,
                        options.size.value_or(kModelPictureSize), progress);
    }
    // A model already has the size asked for, so no size is passed on with it; inversion applies
    // to both sources.
    DepthRows depth(model
                        ? std::make_unique<MemoryDepths>(model->width, model->height, model->depths)
                        : OpenDepthSource(depthFile.Path()),
                    model ? std::nullopt : options.size, options.invert);
    const HsrGeometry geometry = GeometryOf(options, depth.Width());
    const bool trueColour = pattern.trueColour;
    Palette palette = trueColour ? Palette{} : OutputColours(options, pattern);
    const MarkColours colours = MarkColoursOf(options, pattern, palette);
    const int captionScale = options.noCaption ? 0 : HsrCaptionScale(options.mode, depth.Height());
    const HsrMarks marks(options.guideDots, depth.Width(), depth.Height(), planes.far, captionScale,
                         colours);
    // The strip's rows are added to the picture's, so the BMP limit is checked on the total: 600
    // depth rows and a strip of 20 make 620.
    const int height = depth.Height() + marks.StripRows();
    if (kind == PictureKind::Bmp) RequireBmpSize(options.output, depth.Width(), height);

    HsrOutput output(made.Path(), options.output,
                     {kind, depth.Width(), height, trueColour, &palette});
    // Three bytes a pixel in true colour, one index otherwise: a width of 1000 takes 3000 or 1000
    // bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(depth.Width()) * (trueColour ? 3 : 1);
    std::vector<std::uint8_t> strip(rowBytes);
    for (int y = 0; y < marks.StripRows(); ++y) {
      marks.Mark(y, strip);
      output.WriteRow(strip);
    }
    HsrRun run(geometry, trueColour);
    // Batches are numbered in output rows, after the strip: with a strip of 20, a first batch of
    // 16 covers rows 20 to 35 and reports 36 of the whole height.
    run.Run(depth, pattern, marks.StripRows(), [&](Batch& batch) {
      for (int r = 0; r < batch.count; ++r) {
        // A view into the batch, not a copy, so the marks land in the bytes that are written next.
        const auto row =
            std::span(batch.bytes).subspan(static_cast<std::size_t>(r) * rowBytes, rowBytes);
        marks.Mark(batch.first + r, row);
        output.WriteRow(row);
      }
      progress.Update(batch.first + batch.count, height);
    });
    // The file must be complete before Deliver gives it the output's name.
    output.Finish();
    Deliver(made, options.output);
  });
}
