#include "app/cli.h"

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "display/graphics.h"

namespace {

constexpr int kUsageStatus = 2;

const std::vector<std::string> kAlgorithms = {"LTR",     "SYMM",   "RTL",    "LTR-EC",
                                              "SYMM-EC", "RTL-EC", "LTR-ECX"};
const std::vector<std::string> kShapes = {"doughnut", "sphere",  "pyramid", "waves",
                                          "columns",  "message", "test"};

// The 256-colour video mode of a size such as "640x480".
std::optional<int> ModeOfSize(const std::string& size) {
  for (int mode = 0; mode < kVideoModeCount; ++mode) {
    const VideoModeInfo& info = ModeInfo(false, mode);
    const std::string name = std::to_string(info.width) + "x" + std::to_string(info.height);
    if (size == name || size == std::to_string(info.width) + "X" + std::to_string(info.height)) {
      return mode;
    }
  }
  return std::nullopt;
}

std::string SizeNames() {
  std::string names;
  for (int mode = 0; mode < kVideoModeCount; ++mode) {
    const VideoModeInfo& info = ModeInfo(false, mode);
    if (!names.empty()) names += ", ";
    names += std::to_string(info.width) + "x" + std::to_string(info.height);
  }
  return names;
}

CLI::Validator PaletteValidator(bool patternAllowed) {
  return CLI::Validator(
      [patternAllowed](std::string& text) -> std::string {
        const auto choice = ParsePaletteChoice(text);
        if (!choice || (!patternAllowed && choice->source == PaletteChoice::Source::Pattern)) {
          return std::string(patternAllowed ? "pattern, " : "") +
                 "grey, map:FILE or random:0..8 expected, not '" + text + "'";
        }
        return {};
      },
      patternAllowed ? "pattern|grey|map:FILE|random:0..8" : "grey|map:FILE|random:0..8");
}

// Z-scales as the dialog takes them; no infinities or not-a-numbers.
const CLI::Validator kZScale(
    [](std::string& text) -> std::string {
      double value = 0;
      if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < 0.0 ||
          value > 2.0) {
        return "a number from 0 to 2 expected, not '" + text + "'";
      }
      return {};
    },
    "0..2");

const CLI::Validator kSize(
    [](std::string& text) -> std::string {
      return ModeOfSize(text) ? std::string() : "one of " + SizeNames() + " expected";
    },
    "WxH");

// Seeds as the digits of a whole number: the unsigned parse would take "-1" as the largest.
const CLI::Validator kSeed(
    [](std::string& text) -> std::string {
      const bool digits =
          !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "a whole number from 0 expected, not '" + text + "'";
    },
    "N");

// One line, naming the command: "vorlax hide: --zscale: ... (see vorlax hide --help)".
std::string UsageLine(const CLI::App* app, const CLI::Error& error) {
  std::string command = app->get_name();
  for (const CLI::App* sub : app->get_subcommands()) command += " " + sub->get_name();
  return command + ": " + error.what() + " (see " + command + " --help)\n";
}

void AddPicturePalette(CLI::App* command, PaletteChoice& palette, bool patternAllowed,
                       const std::string& description) {
  command
      ->add_option_function<std::string>(
          "--palette", [&palette](const std::string& text) { palette = *ParsePaletteChoice(text); },
          description)
      ->check(PaletteValidator(patternAllowed));
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // A file size limit fails the write, which is reported, instead of killing the run unseen.
  signal(SIGXFSZ, SIG_IGN);

  CLI::App app(
      "Makes single-image stereograms: the command line of VORLAX v2.1. Without "
      "arguments the interactive program starts.",
      "vorlax");
  app.set_version_flag("--version", "vorlax 2.1");
  // At most one command; a word that names none is reported as such by the parser.
  app.require_subcommand(0, 1);
  app.failure_message(UsageLine);

  HideOptions hide;
  std::string zScale = "1";
  CLI::App* hideCommand = app.add_subcommand(
      "hide", "Hide a depth picture in a pattern, as key H does, and write the stereogram");
  hideCommand
      ->add_option("DEPTH", hide.depth, "Depth picture (BMP or PNG; white or a high index is near)")
      ->required();
  hideCommand->add_option("PATTERN", hide.pattern, "Pattern picture (BMP or PNG)")->required();
  hideCommand->add_option("OUTPUT", hide.output, "Output picture, .png or .bmp")->required();
  hideCommand
      ->add_option("--algorithm", hide.algorithm,
                   "LTR, SYMM, RTL, LTR-EC, SYMM-EC, RTL-EC or LTR-ECX (any case)")
      ->transform(CLI::IsMember(kAlgorithms, CLI::ignore_case))
      ->default_str("SYMM");
  hideCommand->add_option("--zscale", zScale, "Depth multiplier, 0 (flat) to 2")
      ->check(kZScale)
      ->default_str("1");
  hideCommand
      ->add_option("--repeat", hide.repeat,
                   "Repeat width in pixels, brought into 30 .. the pattern's width "
                   "(default: the pattern's width)")
      ->check(CLI::Range(-32768, 32767));
  hideCommand->add_flag("--invert", hide.invert, "Inverted depth (view style INVERT)");
  hideCommand
      ->add_option("--mode", hide.mode,
                   "Video mode 0..6 whose caption size is used (default: the one the "
                   "video mode menu proposes)")
      ->check(CLI::Range(0, kVideoModeCount - 1));
  hideCommand->add_flag("--no-caption", hide.noCaption, "No caption in the bottom fifth");
  AddPicturePalette(hideCommand, hide.palette, true,
                    "Colours: pattern (default), grey, map:FILE or random:DEGREE (0..8)");
  hideCommand
      ->add_option("--seed", hide.seed, "Seed of the random palettes, for the same one again")
      ->check(kSeed);
  hideCommand
      ->add_option("--depth-max", hide.depthMax,
                   "Depth of white in a grey or colour PNG depth picture, 0..255 "
                   "(default: a third of the repeat width)")
      ->check(CLI::Range(0, 255));
  hideCommand->add_flag("-q,--quiet", hide.quiet, "No progress bar");

  std::string infoFile;
  CLI::App* infoCommand =
      app.add_subcommand("info", "Report a file's headers and palette, as key I does");
  infoCommand->add_option("FILE", infoFile, "A BMP or PNG file")->required();

  ShapeOptions shape;
  std::string size;
  std::optional<int> shapeMode;
  CLI::App* shapeCommand =
      app.add_subcommand("shape", "Draw a standard depth shape, as keys G then I do, and save it");
  shapeCommand
      ->add_option("NAME", shape.name, "doughnut, sphere, pyramid, waves, columns, message or test")
      ->required()
      ->transform(CLI::IsMember(kShapes, CLI::ignore_case));
  shapeCommand->add_option("OUTPUT", shape.output, "Output picture, .png or .bmp")->required();
  CLI::Option* sizeOption =
      shapeCommand
          ->add_option("--size", size, "Picture size: " + SizeNames() + " (default 640x480)")
          ->check(kSize);
  CLI::Option* modeOption =
      shapeCommand->add_option("--mode", shapeMode, "Video mode 0..6 of that size")
          ->check(CLI::Range(0, kVideoModeCount - 1));
  sizeOption->excludes(modeOption);
  CLI::Option* textOption =
      shapeCommand->add_option("--text", shape.text, "The message's text (default VORLAX)");
  shapeCommand->add_option("--seed", shape.seed, "Seed of the columns and the palette")
      ->check(kSeed);

  PatternOptions pattern;
  CLI::App* patternCommand = app.add_subcommand(
      "pattern", "Make the random-dot pattern of keys G then P, 100 x 100 pixels");
  patternCommand->add_option("OUTPUT", pattern.output, "Output picture, .png or .bmp")->required();
  AddPicturePalette(patternCommand, pattern.palette, false,
                    "Colours: random:DEGREE (default random:8), grey or map:FILE");
  patternCommand->add_option("--seed", pattern.seed, "Seed of the dots and the palette")
      ->check(kSeed);

  MapOptions map;
  CLI::App* mapCommand =
      app.add_subcommand("map", "Make the random colour map of keys G then C, as text");
  mapCommand->add_option("OUTPUT", map.output, "Output colour map file (for instance NEW.MAP)")
      ->required();
  mapCommand->add_option("--seed", map.seed, "Seed of the colours")->check(kSeed);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kUsageStatus;
  }

  try {
    if (*hideCommand) {
      CLI::detail::lexical_cast(zScale, hide.zScale);
      RunHide(hide);
    } else if (*infoCommand) {
      RunInfo(infoFile);
    } else if (*shapeCommand) {
      if (*textOption && shape.name != "message") {
        std::fputs("vorlax shape: --text is for the message shape only (see vorlax shape --help)\n",
                   stderr);
        return kUsageStatus;
      }
      if (*sizeOption) shape.mode = *ModeOfSize(size);
      if (shapeMode) shape.mode = *shapeMode;
      RunShape(shape);
    } else if (*patternCommand) {
      RunPattern(pattern);
    } else if (*mapCommand) {
      RunMap(map);
    } else {
      std::fputs("vorlax: a command is needed: hide, info, shape, pattern or map (see vorlax --help)\n",
                 stderr);
      return kUsageStatus;
    }
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "vorlax: %s\n", failure.message.c_str());
    return failure.code;
  }
  return 0;
}
