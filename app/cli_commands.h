#pragma once
// The commands of the command line, each run on options already parsed and checked for form.
// A command that fails throws a CommandFailure (app/cli_console.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_files.h"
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

// The command line's own algorithm beside the interactive program's seven, and its default.
inline constexpr std::string_view kHsrName = "HSR";

// Where the guide dots go: nowhere, in a strip added above the picture, or over its top rows.
enum class GuideDots { None, Above, Over };

// A picture size such as "1920x1080".
struct PictureSize {
  int width = 0;
  int height = 0;
};
// The widest and tallest picture the command line's own algorithm makes.
inline constexpr int kMaxCommandWidth = 32768;
inline constexpr int kMaxCommandHeight = 1 << 20;

// How a model given as the depth is drawn: by vorlax depth, and by hide and animate of a model.
struct ModelOptions {
  std::array<double, 3> rotate{};  // degrees about x, then y, then z
  std::optional<double> scale;     // pixels a model unit; nothing: fitted with a margin
  double perspective = 0;          // field of view in degrees; 0: seen from afar
  int smooth = 0;                  // radius of the blur that softens the edges
};
// A model's depth picture without --size: a still's, and an animation's (as the scenes').
inline constexpr PictureSize kModelPictureSize{1024, 768};
inline constexpr PictureSize kAnimationPictureSize{640, 480};

struct DepthOptions {
  std::string model;
  std::string output;
  std::optional<PictureKind> format;
  std::optional<PictureSize> size;
  ModelOptions view;
  int bits = 16;
  bool quiet = false;
};
// vorlax depth: a model's depth map as a grey PNG, the nearest point white.
void RunDepth(const DepthOptions& options);

struct HideOptions {
  std::string depth;
  std::string pattern;
  std::string output;
  std::string algorithm{kHsrName};
  double zScale = 1.0;
  std::optional<int> repeat;
  // HSR only: the viewing geometry and what is added to the picture.
  int oversample = 1;
  double dpi = 96.0;
  double eyeSeparationInches = 2.5;
  std::optional<int> patternWidth;
  GuideDots guideDots = GuideDots::None;
  std::optional<PictureSize> size;
  bool paletteGiven = false;  // --palette was given: a palette output however the pattern is
  std::optional<PictureKind> format;  // --format: the output's, whatever its name
  bool invert = false;
  std::optional<int> mode;
  bool noCaption = false;
  PaletteChoice palette;
  std::optional<std::uint64_t> seed;
  std::optional<int> depthMax;
  ModelOptions model;  // where the depth is a model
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
  std::optional<PictureKind> format;
  int mode = 2;  // 640 x 480
  // A size of no video mode's: the shape drawn in the smallest mode that holds it (the largest
  // where none does) and scaled smoothly to it.
  std::optional<PictureSize> size;
  std::optional<std::string> text;
  std::optional<std::uint64_t> seed;
};

struct PatternOptions {
  std::string output;
  std::optional<PictureKind> format;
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

// vorlax animate: the frames' depth pictures (files, a printf pattern, or one animated GIF or
// APNG), or a built-in scene; every hide option applies, the pattern and OUTPUT in `hide`.
struct AnimateOptions {
  HideOptions hide;
  std::vector<std::string> depths;
  std::optional<std::string> scene;
  int frames = 36;
  double turn = 360.0;
  double fps = 10.0;
  int loops = 0;  // 0: for ever
  bool dynamicDots = false;
};
void RunAnimate(const AnimateOptions& options);
// The smallest 256-colour video mode at least this size, or the largest.
int SmallestModeHolding(const PictureSize& size);

void RunHide(const HideOptions& options);
// The same with the hidden-surface algorithm (HideOptions::algorithm HSR).
void RunHsrHide(const HideOptions& options);

// The far and near planes' separations, in pixels, that a hidden-surface hide takes from these
// options: the far one half the eye separation at the picture's dots per inch (or --repeat).
struct HsrPlanes {
  double far = 0;
  double near = 0;
};
HsrPlanes HsrPlanesOf(const HideOptions& options);
// The depth of field (how far towards the eyes the near plane lies) of a Z-scale: a third at 1.
double HsrDepthOfField(double zScale);
void RunInfo(const std::string& file);
void RunShape(const ShapeOptions& options);
void RunPattern(const PatternOptions& options);
void RunMap(const MapOptions& options);
