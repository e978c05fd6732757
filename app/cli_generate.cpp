// vorlax shape, pattern and map: the generators of key G, run in-process on a file of their own
// beside the output (given as their file's name), which then takes the output's name.
#include <algorithm>
#include <string>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_hsr_depth.h"
#include "app/cli_hsr_output.h"
#include "app/cli_streams.h"
#include "bitmap/png_sink.h"
#include "display/palette.h"
#include "engine/hsr.h"
#include "generators/generators.h"
#include "shell/random.h"

namespace {

// One generator run as a fresh program would run it, given the dialogs' answers: `make` writes
// its file (a BMP, or a PNG through its rows) under the name in `request`, which then takes the
// output's name.
template <typename Make>
void Generate(GeneratorRequest request, PictureKind kind, const std::string& output,
              const std::optional<std::uint64_t>& seed, const Make& make) {
  CommandConsole console;
  TemporaryFile made(TemporaryBaseFor(output));
  PngRowSink png(output);
  request.fileName = made.Path();
  request.shownAs = output;
  if (kind == PictureKind::Png) request.sink = &png;
  RunInProgram(console, [&] {
    StartAsFreshProgram();
    SeedAsAsked(seed);
    make(request);
    Deliver(made, output);
  });
}

// The shape drawn in its video mode into a file of its own, then scaled smoothly (its indexes are
// depths) to the size asked for, with the shape's palette.
void GenerateScaled(GeneratorRequest request, PictureKind kind, const ShapeOptions& options,
                    const ShapeAnswers& answers) {
  CommandConsole console;
  TemporaryFile drawn(TemporaryBaseFor(options.output));
  TemporaryFile made(TemporaryBaseFor(options.output));
  request.fileName = drawn.Path();
  request.shownAs = options.output;
  RunInProgram(console, [&] {
    StartAsFreshProgram();
    SeedAsAsked(options.seed);
    SaveShapeAsInput(request, answers);
    const Palette palette = OutputPalette;
    DepthRows rows(OpenIndexSource(drawn.Path()), options.size, false);
    HsrOutput output(made.Path(), options.output,
                     {kind, rows.Width(), rows.Height(), false, &palette});
    std::vector<std::uint16_t> depths(static_cast<std::size_t>(rows.Width()));
    std::vector<std::uint8_t> indexes(depths.size());
    for (int y = 0; y < rows.Height(); ++y) {
      rows.Next(depths);
      std::transform(depths.begin(), depths.end(), indexes.begin(), [](std::uint16_t depth) {
        return static_cast<std::uint8_t>((depth * 255 + kHsrNear / 2) / kHsrNear);
      });
      output.WriteRow(indexes);
    }
    output.Finish();
    Deliver(made, options.output);
  });
}

}  // namespace

void RunShape(const ShapeOptions& options) {
  const PictureKind kind = OutputKind(options.output, options.format);
  const Shape* shape = FindShape(options.name);
  if (shape == nullptr) FailCommand("no shape is named " + options.name, 2);
  RequireOutputPlace(options.output);
  // The video mode sets the picture's size; the shape keeps its random palette.
  GeneratorRequest request;
  request.answers.videoMode = {VideoModeAnswer::Kind::Mode, options.mode};
  request.answers.colours = [](const ColouredPicture&) {};
  ShapeAnswers answers{shape->menuKey, std::nullopt};
  if (shape->typesText) answers.message = options.text.value_or("");
  if (options.size) {
    GenerateScaled(request, kind, options, answers);
    return;
  }
  Generate(request, kind, options.output, options.seed,
           [&answers](const GeneratorRequest& made) { SaveShapeAsInput(made, answers); });
}

void RunPattern(const PatternOptions& options) {
  const PictureKind kind = OutputKind(options.output, options.format);
  if (options.palette.source == PaletteChoice::Source::Map) {
    RequireReadableFile(options.palette.mapFile);
    RequireOtherThan(options.output, options.palette.mapFile, "colour map");
  }
  RequireOutputPlace(options.output);
  // The pattern is 100 x 100 in any video mode.
  GeneratorRequest request;
  request.answers.videoMode = VideoModeOf(std::nullopt);
  request.answers.colours = ColoursOf(options.palette);
  Generate(request, kind, options.output, options.seed,
           [](const GeneratorRequest& made) { MakeRandomDotPattern(made); });
}

void RunMap(const MapOptions& options) {
  RequireOutputPlace(options.output);
  GeneratorRequest request;
  request.answers.videoMode = VideoModeOf(std::nullopt);
  request.answers.pauses = false;
  // A map is no picture: it is moved into place as it is.
  Generate(request, PictureKind::Bmp, options.output, options.seed,
           [](const GeneratorRequest& made) { MakeRandomColorMap(made); });
}
