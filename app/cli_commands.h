#pragma once
// The commands of the command line, each run on options already parsed and checked for form.
// A command that fails throws a CommandFailure (app/cli_console.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/dialog_answers.h"
#include "engine/algorithms.h"

// Where the colours of a finished picture come from: what the palette keys would give.
struct PaletteChoice {
  enum class Source { Pattern, Grey, Map, Random };
  Source source = Source::Pattern;
  std::string mapFile;  // Map
  int degree = 0;       // Random: the palette key 0..8
};
// "pattern", "grey", "map:FILE" or "random:DEGREE" (the words in either case); nothing for any
// other text.
std::optional<PaletteChoice> ParsePaletteChoice(std::string_view text);

struct HideOptions {
  std::string depth;
  std::string pattern;
  std::string output;
  std::string algorithm{kStartAlgorithm.name};
  double zScale = 1.0;
  std::optional<int> repeat;
  bool invert = false;
  std::optional<int> mode;
  bool noCaption = false;
  PaletteChoice palette;
  std::optional<std::uint64_t> seed;
  std::optional<int> depthMax;
  bool quiet = false;
};

// The shapes of the shape command, in the order its help lists them, with the key that draws
// each in the shape menu; one of them types a line of text.
struct Shape {
  std::string_view name;
  char menuKey;
  bool typesText = false;
};
inline constexpr std::array<Shape, 7> kShapes = {{{"doughnut", 'D'},
                                                  {"sphere", 'S'},
                                                  {"pyramid", 'P'},
                                                  {"waves", 'W'},
                                                  {"columns", 'C'},
                                                  {"message", 'M', true},
                                                  {"test", 'T'}}};
// Nothing for a name of none.
constexpr const Shape* FindShape(std::string_view name) {
  const auto found = std::ranges::find(kShapes, name, &Shape::name);
  return found == kShapes.end() ? nullptr : &*found;
}

struct ShapeOptions {
  std::string name;  // a name of kShapes
  std::string output;
  int mode = 2;  // 640 x 480
  std::optional<std::string> text;
  std::optional<std::uint64_t> seed;
};

struct PatternOptions {
  std::string output;
  PaletteChoice palette{PaletteChoice::Source::Random, {}, 8};
  std::optional<std::uint64_t> seed;
};

struct MapOptions {
  std::string output;
  std::optional<std::uint64_t> seed;
};

// The colours a finished picture takes for this choice, as the palette keys would give them.
ChosenColours ColoursOf(const PaletteChoice& choice);
// The video mode of --mode, or the menu's own proposal without it.
VideoModeAnswer VideoModeOf(const std::optional<int>& mode);

// The depth scale of PNG depth pictures when --depth-max is not given: a third of the repeat
// width, so that the nearest points' copies stand two thirds of a repeat apart.
int DefaultDepthMax(int repeat);

void RunHide(const HideOptions& options);
void RunInfo(const std::string& file);
void RunShape(const ShapeOptions& options);
void RunPattern(const PatternOptions& options);
void RunMap(const MapOptions& options);
