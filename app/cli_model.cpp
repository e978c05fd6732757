// vorlax depth, and the model's part in hide and animate.
#include "app/cli_model.h"

#include <vector>

#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_streams.h"
#include "bitmap/png_rows.h"
#include "generators/model_file.h"
#include "platform/signals.h"
#include "shell/refusal.h"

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
  if (static_cast<std::int64_t>(size.width) * size.height > kMaxModelPixels) {
    RefuseOperation("a model's depth picture holds at most " + std::to_string(kMaxModelPixels) +
                    " pixels, not " + std::to_string(size.width) + " x " +
                    std::to_string(size.height));
  }
}

DrawnModel DrawModel(const std::string& path, const std::string& name, const ModelOptions& options,
                     const PictureSize& size, ProgressBar& progress, int top) {
  RequireModelSize(size);
  progress.Phase("reading " + ShownInputName(name));
  const Mesh mesh = LoadModel(path, ShownInputName(name));
  if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
  progress.Phase("drawing " + ShownInputName(name));
  return {size.width, size.height, ModelDepths(mesh, ViewOf(options, size), std::nullopt, top)};
}

void WriteDepthPng(const DrawnModel& model, const std::string& path, const std::string& shownAs,
                   int bits) {
  PngRowWriter png(path,
                   {model.width, model.height, PngRowWriter::Colour::Grey, bits, nullptr,
                    kPngDepthMapCompression},
                   shownAs);
  const auto width = static_cast<std::size_t>(model.width);
  std::vector<std::uint8_t> row(width * (bits == 16 ? 2 : 1));
  for (std::size_t y = 0; y < static_cast<std::size_t>(model.height); ++y) {
    const std::uint16_t* depths = model.depths.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      if (bits == 16) {
        row[2 * x] = static_cast<std::uint8_t>(depths[x] >> 8);
        row[2 * x + 1] = static_cast<std::uint8_t>(depths[x]);
      } else {
        row[x] = static_cast<std::uint8_t>(depths[x]);
      }
    }
    png.WriteRow(row);
  }
  png.Finish();
}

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
    const DrawnModel drawn = DrawModel(model.Path(), options.model, options.view,
                                       options.size.value_or(kModelPictureSize), progress,
                                       options.bits == 8 ? 255 : 65535);
    progress.Phase("writing " + options.output);
    WriteDepthPng(drawn, made.Path(), options.output, options.bits);
    Deliver(made, options.output);
  });
}
