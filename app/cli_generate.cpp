// vorlax shape, pattern and map: the generators of key G, run in-process. They write under their
// fixed names in the current folder, so each runs in a temporary folder of its own beside the
// output, and its file then takes the output's name.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_pictures.h"
#include "generators/generators.h"
#include "shell/console.h"
#include "shell/random.h"

namespace fs = std::filesystem;

namespace {

void Seed(const std::optional<std::uint64_t>& seed) {
  if (seed) {
    SeedRandom(*seed);
  } else {
    SeedRandomFromTimeOfDay();
  }
}

// The generator's file, made in `folder` under `fixedName`, as the output: moved as it is, or
// written as a PNG first.
void Deliver(const TemporaryFolder& folder, std::string_view fixedName, PictureKind kind,
             const std::string& output) {
  const std::string made = (fs::path(folder.Path()) / fixedName).string();
  if (kind == PictureKind::Bmp) {
    MoveIntoPlace(made, output);
    return;
  }
  const std::string png = (fs::path(folder.Path()) / "OUTPUT.PNG").string();
  WriteBmpAsPng(made, png);
  MoveIntoPlace(png, output);
}

// One generator run as a fresh program would run it, with the keys the console answers: `make`
// writes its file under `fixedName` in `folder`, which is then delivered as the output.
void Generate(AnsweringConsole& console, const TemporaryFolder& folder, std::string_view fixedName,
              PictureKind kind, const std::string& output, const std::optional<std::uint64_t>& seed,
              void (*make)()) {
  RunInProgram(console, {{std::string(fixedName), output}}, [&] {
    StartAsFreshProgram();
    Seed(seed);
    {
      const WorkingFolder here(folder.Path());
      make();
    }
    Deliver(folder, fixedName, kind, output);
  });
}

}  // namespace

void RunShape(const ShapeOptions& options) {
  const PictureKind kind = OutputPictureKind(options.output);
  const Shape* shape = FindShape(options.name);
  if (shape == nullptr) FailCommand("no shape is named " + options.name, 2);
  RequireOutputPlace(options.output);
  TemporaryFolder folder(options.output);
  AnsweringConsole console;
  // The video mode sets the picture's size; then the shape menu, and the message's line.
  console.Answer('0' + options.mode);
  console.Answer(shape->menuKey);
  if (shape->typesText) console.Type(options.text.value_or(""));
  console.Answer(kKeyEnter);  // the palette keys: the shape keeps its random palette
  Generate(console, folder, "VORLAX.BMP", kind, options.output, options.seed, SaveShapeAsInput);
}

void RunPattern(const PatternOptions& options) {
  const PictureKind kind = OutputPictureKind(options.output);
  PaletteChoice palette = options.palette;
  if (palette.source == PaletteChoice::Source::Map) {
    RequireReadableFile(palette.mapFile);
    RequireOtherThan(options.output, palette.mapFile, "colour map");
    palette.mapFile = fs::absolute(palette.mapFile).string();  // read from the temporary folder
  }
  RequireOutputPlace(options.output);
  TemporaryFolder folder(options.output);
  AnsweringConsole console;
  console.Answer(kKeyEnter);  // the video mode menu: the pattern is 100 x 100 in any mode
  AnswerPaletteKeys(console, palette);
  Generate(console, folder, "PTVORLAX.BMP", kind, options.output, options.seed,
           MakeRandomDotPattern);
}

void RunMap(const MapOptions& options) {
  RequireOutputPlace(options.output);
  TemporaryFolder folder(options.output);
  AnsweringConsole console;
  console.Answer(kKeyEnter);  // the video mode menu
  console.Answer(kKeyEnter);  // the grid of the new map's colours
  // A map is no picture: it is moved into place as it is.
  Generate(console, folder, "VORLAX.MAP", PictureKind::Bmp, options.output, options.seed,
           MakeRandomColorMap);
}
