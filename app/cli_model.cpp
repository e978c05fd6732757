// vorlax depth, and the model's part in hide and animate.
#include "app/cli_model.h"

#include <vector>

#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_streams.h"
#include "bitmap/png_whole.h"
#include "generators/model_file.h"
#include "platform/signals.h"
#include "shell/refusal.h"

// The size comes from the caller, not from the options, because the options may leave it unset.
ModelView ViewOf(const ModelOptions& options, const PictureSize& size) {
  ModelView view;
  view.width = size.width;
  view.height = size.height;
  view.rotate = options.rotate;
  view.scale = options.scale;
  view.perspective = options.perspective;
  view.smooth = options.smooth;
  return view;
}

void RequireModelSize(const PictureSize& size) {
  // Widened before multiplying: 100000 x 100000 would overflow an int. A size of exactly the limit
  // passes.
  if (static_cast<std::int64_t>(size.width) * size.height > kMaxModelPixels) {
    RefuseOperation("a model's depth picture holds at most " + std::to_string(kMaxModelPixels) +
                    " pixels, not " + std::to_string(size.width) + " x " +
                    std::to_string(size.height));
  }
}

// The size is checked before the file is read, so an impossible request fails early. A signal that
// came during the reading is noticed before the drawing starts.
DrawnModel DrawModel(const std::string& path, const std::string& name, const ModelOptions& options,
                     const PictureSize& size, ProgressBar& progress, int top) {
  RequireModelSize(size);
  progress.Phase("reading " + ShownInputName(name));
  const Mesh mesh = LoadModel(path, ShownInputName(name));
  if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
  progress.Phase("drawing " + ShownInputName(name));
  return {size.width, size.height, ModelDepths(mesh, ViewOf(options, size), std::nullopt, top)};
}

// Depth maps, written to be read again: smooth surfaces on a plain ground, which the row above
// predicts well; zlib's fastest level is a tenth larger than its default at a quarter of the
// time, on every core.
constexpr int kDepthMapZlibLevel = 1;

void WriteDepthPng(const DrawnModel& model, const std::string& path, const std::string& shownAs,
                   int bits) {
  std::vector<std::uint8_t> stored(model.depths.size() * (bits == 16 ? 2 : 1));
  for (std::size_t k = 0; k < model.depths.size(); ++k) {
    if (bits == 16) {
      // PNG stores 16-bit samples high byte first: depth 0x1234 becomes 0x12, 0x34.
      stored[2 * k] = static_cast<std::uint8_t>(model.depths[k] >> 8);
      stored[2 * k + 1] = static_cast<std::uint8_t>(model.depths[k]);
    } else {
      // Keeps the low byte alone, so the model must have been drawn with a top of at most 255; a
      // depth of 300 would become 44.
      stored[k] = static_cast<std::uint8_t>(model.depths[k]);
    }
  }
  WriteWholeGreyPng(path, model.width, model.height, bits, stored, kDepthMapZlibLevel, shownAs);
}

// Output kind, model and output place are all checked before the temporary file is made. The map
// is written to that file and delivered to the output's name as the last step, so a failure while
// drawing or encoding comes before the output is touched.
void RunDepth(const DepthOptions& options) {
  if (OutputKind(options.output, options.format) != PictureKind::Png) {
    FailCommand(
        "a depth map is written as a PNG (name the output .png, or --format png) (see vorlax "
        "depth --help)",
        2);
  }
  const InputFile model(options.model);
  RequireReadableFile(model.Path());
  RequireOutputPlace(options.output);
  RequireOtherThan(options.output, options.model, "model");

  CommandConsole console;
  TemporaryFile made(TemporaryBaseFor(options.output));
  ProgressBar progress(options.output, !options.quiet);
  RunInProgram(console, [&] {
    // The top follows the bit depth, which is what lets WriteDepthPng store 8-bit depths by a
    // plain cast.
    const DrawnModel drawn = DrawModel(model.Path(), options.model, options.view,
                                       options.size.value_or(kModelPictureSize), progress,
                                       options.bits == 8 ? 255 : 65535);
    progress.Phase("writing " + options.output);
    WriteDepthPng(drawn, made.Path(), options.output, options.bits);
    Deliver(made, options.output);
  });
}
