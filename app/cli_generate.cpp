// vorlax shape, pattern and map: the generators of key G, run in-process. They write under their
// fixed names in the current folder, so each runs in a temporary folder of its own beside the
// output, and its file then takes the output's name.
#include <array>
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

struct ShapeKey {
  std::string_view name;
  char key;  // in the shape menu
};

constexpr std::array<ShapeKey, 7> kShapeKeys = {{{"doughnut", 'D'},
                                                 {"sphere", 'S'},
                                                 {"pyramid", 'P'},
                                                 {"waves", 'W'},
                                                 {"columns", 'C'},
                                                 {"message", 'M'},
                                                 {"test", 'T'}}};

char ShapeMenuKey(std::string_view name) {
  for (const ShapeKey& shape : kShapeKeys) {
    if (shape.name == name) return shape.key;
  }
  FailCommand("no shape is named " + std::string(name), 2);
}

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

}  // namespace

void RunShape(const ShapeOptions& options) {
  const PictureKind kind = OutputPictureKind(options.output);
  const char key = ShapeMenuKey(options.name);
  RequireOutputPlace(options.output);
  TemporaryFolder folder(options.output);
  AnsweringConsole console;
  // The video mode sets the picture's size; then the shape menu, and the message's line.
  console.Answer('0' + options.mode);
  console.Answer(key);
  if (key == 'M') console.Type(options.text.value_or(""));
  console.Answer(kKeyEnter);  // the palette keys: the shape keeps its random palette
  RunInProgram(console, {{"VORLAX.BMP", options.output}}, [&] {
    StartAsFreshProgram();
    Seed(options.seed);
    {
      const WorkingFolder here(folder.Path());
      SaveShapeAsInput();
    }
    Deliver(folder, "VORLAX.BMP", kind, options.output);
  });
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
  RunInProgram(console, {{"PTVORLAX.BMP", options.output}}, [&] {
    StartAsFreshProgram();
    Seed(options.seed);
    {
      const WorkingFolder here(folder.Path());
      MakeRandomDotPattern();
    }
    Deliver(folder, "PTVORLAX.BMP", kind, options.output);
  });
}

void RunMap(const MapOptions& options) {
  RequireOutputPlace(options.output);
  TemporaryFolder folder(options.output);
  AnsweringConsole console;
  console.Answer(kKeyEnter);  // the video mode menu
  console.Answer(kKeyEnter);  // the grid of the new map's colours
  RunInProgram(console, {{"VORLAX.MAP", options.output}}, [&] {
    StartAsFreshProgram();
    Seed(options.seed);
    {
      const WorkingFolder here(folder.Path());
      MakeRandomColorMap();
    }
    MoveIntoPlace((fs::path(folder.Path()) / "VORLAX.MAP").string(), options.output);
  });
}
